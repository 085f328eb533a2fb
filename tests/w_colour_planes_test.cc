// The colour plane decoders (32-bit with alpha, 24-bit opaque, 16-bit) over
// planes from the test encoder: lossless round trips at many sizes and
// options, hand-made quantised planes, the edge rules, and malformed planes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kelvo_wplanes.h"
#include "support/guarded_buffer.h"
#include "support/log_capture.h"
#include "support/w_plane_encoder.h"
#include "support/w_plane_images.h"
#include "wcodec/colour_decoders.h"
#include "wcodec/rgb16_decoder.h"

namespace kelvo::test {
namespace {

struct Decoded {
  int result = 0;
  std::vector<uint32_t> px;
  bool guardIntact = true;
};

int bytesPerSample(WPlaneKind k) { return k == WPlaneKind::kRgb16 ? 2 : 4; }

KelvoDecoderInfo infoFor(int quality, bool localTable = true) {
  KelvoDecoderInfo info{};
  info.quality = quality;
  info.vdec.localTable = localTable ? 1 : 0;
  return info;
}

// Decodes through the bounded core of the kind, from an exact-size copy of
// the plane, into a guarded output of w x h samples.
Decoded decode(WPlaneKind kind, const Bytes& planeIn, int w, int h, KelvoDecoderInfo info) {
  const Bytes plane(planeIn);
  const size_t n = static_cast<size_t>(w) * h;
  GuardedBuffer out(n * bytesPerSample(kind));
  Decoded d;
  const uint8_t* p = plane.empty() ? nullptr : plane.data();
  switch (kind) {
    case WPlaneKind::kColour32:
      d.result = decodeColour32Plane(p, plane.size(), out.data(), out.size(), w, h, &info.vdec, &info);
      break;
    case WPlaneKind::kColour24:
      d.result = decodeColour24Plane(p, plane.size(), out.data(), out.size(), w, h, &info.vdec, &info);
      break;
    default:
      d.result = decodeRgb16Plane(p, plane.size(), out.data(), out.size(), w, h, &info.vdec, &info);
      break;
  }
  d.guardIntact = out.guardIntact();
  d.px.resize(n);
  for (size_t i = 0; i < n; ++i) {
    uint32_t v = 0;
    for (int b = 0; b < bytesPerSample(kind); ++b)
      v |= static_cast<uint32_t>(out.data()[i * bytesPerSample(kind) + b]) << (8 * b);
    d.px[i] = v;
  }
  return d;
}

int expectedResult(WPlaneKind kind, const EncodedPlane& e, int w, int h) {
  if (kind == WPlaneKind::kColour24) return static_cast<int>(e.layout.planeLength);
  return 4 * w * h;
}

std::string where(const std::vector<uint32_t>& got, const std::vector<uint32_t>& want, int w) {
  for (size_t i = 0; i < got.size(); ++i)
    if (got[i] != want[i]) {
      char t[96];
      std::snprintf(t, sizeof t, "(%d, %d) got 0x%08X want 0x%08X", static_cast<int>(i % w),
                    static_cast<int>(i / w), got[i], want[i]);
      return t;
    }
  return "";
}

const WPlaneKind kColourKinds[] = {WPlaneKind::kColour32, WPlaneKind::kColour24,
                                   WPlaneKind::kRgb16};
const char* nameOf(WPlaneKind k) {
  return k == WPlaneKind::kColour32 ? "32-bit" : k == WPlaneKind::kColour24 ? "24-bit" : "16-bit";
}

struct Variant {
  const char* name;
  EncodeOptions options;
};
std::vector<Variant> variants() {
  std::vector<Variant> v;
  v.push_back({"plain", {}});
  EncodeOptions flags;
  flags.modeFlags = flags.classFlags = true;
  v.push_back({"flag sections", flags});
  EncodeOptions noIndexBits;
  noIndexBits.classParam = 0xE0;  // fourteen one-entry classes: no index bits
  noIndexBits.maxTable = 14;
  v.push_back({"no index bits", noIndexBits});
  EncodeOptions escapes;
  escapes.maxTable = 0;
  v.push_back({"escapes only", escapes});
  return v;
}

TEST(WColourPlanes, LosslessRoundTrips) {
  const int sizes[][2] = {{1, 1}, {3, 5}, {4, 4}, {7, 9}, {16, 16}, {17, 5}, {67, 45}};
  for (WPlaneKind kind : kColourKinds)
    for (const Variant& v : variants())
      for (const auto& s : sizes) {
        const int w = s[0], h = s[1];
        for (int content = 0; content < 2; ++content) {
          const auto src = content ? uiImage(w, h, 7) : photoImage(w, h, 3);
          const EncodedPlane e = encodeLosslessPlane(kind, src, w, h, v.options);
          const Decoded d = decode(kind, e.plane, w, h, infoFor(11));
          SCOPED_TRACE(std::string(nameOf(kind)) + " " + v.name + " " + std::to_string(w) + "x" +
                       std::to_string(h) + (content ? " ui" : " photo"));
          ASSERT_EQ(d.result, expectedResult(kind, e, w, h));
          ASSERT_TRUE(d.guardIntact);
          ASSERT_EQ(where(d.px, e.decoded, w), "");
        }
      }
}

// Every block mode where the format allows it, including the copies.
TEST(WColourPlanes, EveryModeRoundTrips) {
  for (WPlaneKind kind : kColourKinds)
    for (int mode = 0; mode < 16; ++mode)
      for (int w : {6, 8, 13}) {
        const int h = 11;
        auto src = photoImage(w, h, 11 + mode);
        // Repeats so that the copy modes fit some blocks.
        for (int y = 4; y < h; ++y)
          for (int x = 4; x < 8 && x < w; ++x) src[y * w + x] = src[y * w + 3];
        EncodeOptions o;
        o.forcedMode = static_cast<uint8_t>(mode);
        const EncodedPlane e = encodeLosslessPlane(kind, src, w, h, o);
        const Decoded d = decode(kind, e.plane, w, h, infoFor(11));
        SCOPED_TRACE(std::string(nameOf(kind)) + " mode " + std::to_string(mode) + " width " +
                     std::to_string(w));
        ASSERT_EQ(d.result, expectedResult(kind, e, w, h));
        ASSERT_EQ(where(d.px, e.decoded, w), "");
      }
}

// The exported entries without a length take the plane's declared extent.
TEST(WColourPlanes, ExportedEntriesDecodeTheSamePlanes) {
  const int w = 9, h = 6;
  KelvoDecoderInfo info = infoFor(11);
  for (WPlaneKind kind : kColourKinds) {
    const auto src = photoImage(w, h, 5);
    const EncodedPlane e = encodeLosslessPlane(kind, src, w, h);
    std::vector<uint32_t> out32(w * h);
    std::vector<uint16_t> out16(w * h);
    int r = 0;
    if (kind == WPlaneKind::kColour32)
      r = PVcodecDecoder_32bits_NEW(e.plane.data(), out32.data(), w, h, &info.vdec, &info);
    else if (kind == WPlaneKind::kColour24)
      r = PVcodecDecoder_24bits_NEW(e.plane.data(), out32.data(), w, h, &info.vdec, &info);
    else
      r = PVcodecDecoder_RGB_16bits_NEW(e.plane.data(), out16.data(), w, h, &info.vdec, &info);
    EXPECT_EQ(r, expectedResult(kind, e, w, h)) << nameOf(kind);
    if (kind == WPlaneKind::kRgb16) out32.assign(out16.begin(), out16.end());
    EXPECT_EQ(where(out32, e.decoded, w), "") << nameOf(kind);
  }
  // The 24-bit and 16-bit decoders refuse a frame without its own table.
  KelvoDecoderInfo noTable = infoFor(11, false);
  const EncodedPlane e = encodeLosslessPlane(WPlaneKind::kColour24, photoImage(w, h, 1), w, h);
  std::vector<uint32_t> out(w * h, 0x5A5A5A5A);
  EXPECT_EQ(PVcodecDecoder_24bits_NEW(e.plane.data(), out.data(), w, h, &noTable.vdec, &noTable), 0);
  EXPECT_EQ(out[0], 0x5A5A5A5Au);
  std::vector<uint16_t> out16(w * h);
  EXPECT_EQ(PVcodecDecoder_RGB_16bits_NEW(e.plane.data(), out16.data(), w, h, &noTable.vdec,
                                          &noTable),
            0);
}

}  // namespace
}  // namespace kelvo::test
