// The plane dispatcher and the one-channel and gray-with-alpha decoders:
// every path of the dispatcher's table over planes from the test encoder,
// the mode gate, zip sections and their packing, the narrow-plane rules,
// and malformed sections.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/guarded_buffer.h"
#include "support/log_capture.h"
#include "support/w_plane_encoder.h"
#include "support/w_plane_images.h"
#include "support/w_plane_sections.h"
#include "wcodec/colour_decoders.h"
#include "wcodec/gray_decoder.h"
#include "wcodec/inflate_retry.h"
#include "wcodec/one_channel_decoders.h"
#include "wcodec/plane_dispatch.h"

namespace kelvo::test {
namespace {

enum Flags { kIndex = 1, kGray = 2, kOpaque = 4 };

KelvoDecoderInfo record(int flags, int quality = 11, int colorCount = 256) {
  KelvoDecoderInfo info{};
  info.quality = quality;
  info.ColorCount = colorCount;
  info.vdec.colorMode = 8;
  info.vdec.alphaMode = 8;
  info.vdec.localTable = 1;
  info.vdec.indexColor = (flags & kIndex) ? 1 : 0;
  info.vdec.gray = (flags & kGray) ? 1 : 0;
  info.vdec.opaque = (flags & kOpaque) ? 1 : 0;
  return info;
}

struct Outcome {
  int result;
  Bytes out;
  bool guardIntact;
  bool untouched;
};

// The bounded dispatcher over an exact copy of the plane, into w x h x bpp
// bytes of guarded output.
Outcome dispatch(const Bytes& planeIn, int w, int h, KelvoDecoderInfo& info, int bpp) {
  const Bytes plane(planeIn);
  GuardedBuffer out(static_cast<size_t>(w) * h * bpp);
  Outcome r;
  r.result = decodePlaneNew(plane.empty() ? nullptr : plane.data(), plane.size(), out.data(),
                            out.size(), w, h, &info.vdec, &info);
  r.out = out.contents();
  r.guardIntact = out.guardIntact();
  r.untouched = out.untouched();
  return r;
}

std::vector<uint8_t> indexImage(int w, int h, int colours, uint32_t seed) {
  std::vector<uint8_t> v(static_cast<size_t>(w) * h);
  const auto src = uiImage(w, h, seed);
  for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<uint8_t>((src[i] >> 3) % colours);
  return v;
}
std::vector<uint32_t> widen(const std::vector<uint8_t>& v) { return {v.begin(), v.end()}; }

const int kSizes[][2] = {{1, 1}, {2, 3}, {3, 5}, {4, 4}, {7, 9}, {16, 16}, {17, 5}, {45, 23}};

// Selectors 0 and 1 on the palette-index and opaque-gray paths: the
// one-channel decoders, with and without flag sections.
TEST(WPlaneDispatch, OneChannelRoundTrips) {
  for (WPlaneKind kind : {WPlaneKind::kOneChannel16, WPlaneKind::kOneChannel32})
    for (const EncodeVariant& v : encodeVariants())
      for (const auto& s : kSizes) {
        const int w = s[0], h = s[1];
        const uint8_t selector = kind == WPlaneKind::kOneChannel16 ? 0 : 1;
        const auto src = indexImage(w, h, 37, w + h);
        const EncodedPlane e = encodeLosslessPlane(kind, widen(src), w, h, v.options);
        const Bytes plane = withPlaneSelector(selector, e.plane);
        const uint32_t r = selector == 0
                               ? e.layout.sectionOffset + e.layout.planeLength - 6
                               : static_cast<uint32_t>(w * h);
        SCOPED_TRACE("selector " + std::to_string(selector) + " " + std::to_string(w) + "x" +
                     std::to_string(h) + " " + v.name);
        KelvoDecoderInfo info = record(kIndex, 4);
        const Outcome index = dispatch(plane, w, h, info, 1);
        EXPECT_EQ(index.result, static_cast<int>(4 * r));
        EXPECT_EQ(index.out, Bytes(src.begin(), src.end()));
        EXPECT_EQ(info.quality, 11);  // palette-index planes are lossless
        KelvoDecoderInfo gray = record(kGray | kOpaque);
        const Outcome g = dispatch(plane, w, h, gray, 4);
        EXPECT_EQ(g.result, static_cast<int>(4 * r));
        for (size_t i = 0; i < src.size(); ++i)
          ASSERT_EQ(Bytes(g.out.begin() + 4 * i, g.out.begin() + 4 * i + 4),
                    (Bytes{src[i], src[i], src[i], 0xFF}))
              << i;
        EXPECT_TRUE(index.guardIntact && g.guardIntact);
      }
}

// An empty plane: the 32-bit form reports w x h = 0 (a failure to its
// caller), the 16-bit form still its stream sum.
TEST(WPlaneDispatch, OneChannelResultsOfAnEmptyPlane) {
  const EncodedPlane e16 = encodeLosslessPlane(WPlaneKind::kOneChannel16, {}, 4, 0);
  const EncodedPlane e32 = encodeLosslessPlane(WPlaneKind::kOneChannel32, {}, 4, 0);
  KelvoDecoderInfo info = record(kIndex);
  uint8_t out[1] = {0x77};
  EXPECT_EQ(decodeOneChannel16Plane(e16.plane.data(), e16.plane.size(), out, 0, 4, 0, &info),
            e16.layout.sectionOffset + e16.layout.planeLength - 6);
  EXPECT_EQ(decodeOneChannel32Plane(e32.plane.data(), e32.plane.size(), out, 0, 4, 0, &info), 0u);
  EXPECT_EQ(out[0], 0x77);
}

// Every block mode the format allows, in narrow and wide planes.
TEST(WPlaneDispatch, OneChannelEveryMode) {
  for (WPlaneKind kind : {WPlaneKind::kOneChannel16, WPlaneKind::kOneChannel32})
    for (int mode = 0; mode < 16; ++mode)
      for (int w : {1, 3, 8, 11}) {
        const int h = 9;
        auto src = indexImage(w, h, 200, mode * 7 + w);
        EncodeOptions o;
        o.forcedMode = static_cast<uint8_t>(mode);
        const EncodedPlane e = encodeLosslessPlane(kind, widen(src), w, h, o);
        Bytes out(static_cast<size_t>(w) * h);
        KelvoDecoderInfo info = record(kIndex);
        const uint32_t r = kind == WPlaneKind::kOneChannel16
                               ? decodeOneChannel16Plane(e.plane.data(), e.plane.size(), out.data(),
                                                         out.size(), w, h, &info)
                               : decodeOneChannel32Plane(e.plane.data(), e.plane.size(), out.data(),
                                                         out.size(), w, h, &info);
        ASSERT_NE(r, 0u) << "mode " << mode << " width " << w;
        ASSERT_EQ(out, Bytes(src.begin(), src.end())) << "mode " << mode << " width " << w;
      }
}

// The gray decoder's own edge rules (mode 4 at the ends of groups, the
// first literal) under every mode, at widths with and without a tail.
TEST(WPlaneDispatch, GrayEveryMode) {
  for (int mode = 0; mode < 16; ++mode)
    for (int w : {1, 3, 8, 13}) {
      const int h = 10;
      const auto src = photoImage(w, h, 40 + mode);
      std::vector<uint32_t> gray(src.size());
      for (size_t i = 0; i < src.size(); ++i) gray[i] = src[i] & 0xFFFF;
      EncodeOptions o;
      o.forcedMode = static_cast<uint8_t>(mode);
      const EncodedPlane e = encodeLosslessPlane(WPlaneKind::kGray16, gray, w, h, o);
      std::vector<uint16_t> out(gray.size());
      KelvoDecoderInfo info = record(kGray);
      ASSERT_EQ(decodeGray16Plane(e.plane.data(), e.plane.size(),
                                  reinterpret_cast<uint8_t*>(out.data()), out.size() * 2, w, h,
                                  &info.vdec, &info),
                4 * w * h)
          << "mode " << mode << " width " << w;
      ASSERT_EQ(std::vector<uint32_t>(out.begin(), out.end()), gray) << "mode " << mode << " width " << w;
    }
}

ClassDecision cls(uint8_t k, bool forced = false) {
  ClassDecision c;
  c.cls = k;
  c.forced = forced;
  return c;
}

// Width 3, row 0, mode 1, class 1 in every unit: in the 16-bit decoder
// pixels 0 and 2 (each first in its unit) take their residual bytes as
// values and pixel 1 adds its byte to pixel 0; in the 32-bit decoder the row
// is one unit, so pixels 1 and 2 add theirs to W.
TEST(WPlaneDispatch, NarrowPlaneEscapesOnRowZero) {
  AssembleOptions o;
  PlaneEvents ev;
  ev.modes = {{1}};
  ev.classes = {cls(1), cls(1)};
  ev.escapes = {10, 5, 40, 0};
  Bytes out(3);
  KelvoDecoderInfo info = record(kIndex);
  const Bytes p16 = assemblePlane(WPlaneKind::kOneChannel16, ev, o);
  ASSERT_NE(decodeOneChannel16Plane(p16.data(), p16.size(), out.data(), 3, 3, 1, &info), 0u);
  EXPECT_EQ(out, (Bytes{10, 15, 40}));
  ev.classes = {cls(1)};
  const Bytes p32 = assemblePlane(WPlaneKind::kOneChannel32, ev, o);
  ASSERT_EQ(decodeOneChannel32Plane(p32.data(), p32.size(), out.data(), 3, 3, 1, &info), 3u);
  EXPECT_EQ(out, (Bytes{10, 15, 55}));
  // Mode 3 (no edge rule): each class-1 pixel takes the low byte of a
  // further literal read after its unit's own.
  ev.modes = {{3}};
  ev.classes = {cls(1)};
  ev.escapes = {1, 2, 0x21, 0x99, 0x42, 0x99};
  const Bytes p3 = assemblePlane(WPlaneKind::kOneChannel16, ev, o);
  ASSERT_NE(decodeOneChannel16Plane(p3.data(), p3.size(), out.data(), 2, 2, 1, &info), 0u);
  EXPECT_EQ(Bytes(out.begin(), out.begin() + 2), (Bytes{0x21, 0x42}));
}

// A 16-bit residual with low byte 5 and high byte 3 in a lossless pair adds
// 5 to the left pixel and 3 to the right one, predicted from the left one;
// a 32-bit literal 1, 2, 3, 4 adds to the four pixels of a group.
TEST(WPlaneDispatch, ResidualUnitsCoverTwoOrFourPixels) {
  AssembleOptions o;
  o.classParam = 0x00;
  PlaneEvents ev;
  ev.modes = {{1}, {1}};  // two bands of a 4 x 5 plane
  // Row 0: W prediction; (0, 0) predicts 0.
  ev.table = {0x0305};
  for (int i = 0; i < 10; ++i) ev.classes.push_back(cls(i % 2 ? 0 : 2));
  Bytes out(20);
  KelvoDecoderInfo info = record(kIndex);
  const Bytes p16 = assemblePlane(WPlaneKind::kOneChannel16, ev, o);
  ASSERT_NE(decodeOneChannel16Plane(p16.data(), p16.size(), out.data(), 20, 4, 5, &info), 0u);
  // Units (0,1) and (2,3) per row; table class on even units only.
  EXPECT_EQ(Bytes(out.begin(), out.begin() + 4), (Bytes{5, 8, 8, 8}));
  EXPECT_EQ(Bytes(out.begin() + 4, out.begin() + 8), (Bytes{10, 11, 8, 8}));  // N below row 0
  PlaneEvents e32;
  e32.modes = {{1}};
  e32.classes = {cls(1)};
  e32.escapes = {1, 2, 3, 4};
  const Bytes p32 = assemblePlane(WPlaneKind::kOneChannel32, e32, o);
  ASSERT_EQ(decodeOneChannel32Plane(p32.data(), p32.size(), out.data(), 4, 4, 1, &info), 4u);
  EXPECT_EQ(Bytes(out.begin(), out.begin() + 4), (Bytes{1, 3, 6, 10}));
}

// Selector 2: a zip section, stored or zlib, packed by ColorCount.
TEST(WPlaneDispatch, ZipSectionsAndPacking) {
  struct Case {
    int colorCount;
    int bits;  // 8: the content is the plane itself
  } const cases[] = {{2, 1}, {3, 2}, {4, 2}, {1, 2}, {0, 2}, {-5, 2}, {5, 4}, {16, 4}, {17, 8}, {256, 8}};
  for (const Case& c : cases)
    for (bool deflated : {false, true})
      for (const auto& s : {std::pair{5, 2}, std::pair{10, 1}, std::pair{9, 7}}) {
        const int w = s.first, h = s.second;
        const int colours = c.bits == 8 ? 256 : 1 << c.bits;
        const auto src = indexImage(w, h, colours, w * 3 + c.colorCount);
        const Bytes content =
            c.bits == 8 ? Bytes(src.begin(), src.end()) : packIndices(src, c.bits);
        const Bytes section = deflated ? zlibZipSection(content) : storedZipSection(content);
        KelvoDecoderInfo info = record(kIndex, 11, c.colorCount);
        const Outcome r = dispatch(withPlaneSelector(2, section), w, h, info, 1);
        SCOPED_TRACE("ColorCount " + std::to_string(c.colorCount) + (deflated ? " zlib" : " stored") +
                     " " + std::to_string(w) + "x" + std::to_string(h));
        EXPECT_EQ(r.result, c.bits == 8 ? static_cast<int>(4 * content.size()) : 4 * w * h);
        EXPECT_EQ(r.out, Bytes(src.begin(), src.end()));
        EXPECT_TRUE(r.guardIntact);
      }
  // Opaque gray: the section holds 8-bit gray, widened to 32-bit pixels.
  KelvoDecoderInfo gray = record(kGray | kOpaque);
  const Outcome g = dispatch(withPlaneSelector(2, storedZipSection({7, 200})), 2, 1, gray, 4);
  EXPECT_EQ(g.result, 8);
  EXPECT_EQ(g.out, (Bytes{7, 7, 7, 255, 200, 200, 200, 255}));
}

// ColorCount 2, 10 pixels: the indices are bits 7 to 0 of byte 0, then
// bits 7 and 6 of byte 1.
TEST(WPlaneDispatch, OneBitPackingByHand) {
  KelvoDecoderInfo info = record(kIndex, 11, 2);
  const Outcome r = dispatch(withPlaneSelector(2, storedZipSection({0xB4, 0x80})), 5, 2, info, 1);
  EXPECT_EQ(r.result, 40);
  EXPECT_EQ(r.out, (Bytes{1, 0, 1, 1, 0, 1, 0, 0, 1, 0}));
}

TEST(WPlaneDispatch, SelectorsWithoutDataAndFailingSelectors) {
  KelvoDecoderInfo info = record(kIndex, 3);
  Outcome r = dispatch({3}, 4, 3, info, 1);
  EXPECT_EQ(r.result, 48);
  EXPECT_EQ(r.out, Bytes(12, 0));
  EXPECT_EQ(info.quality, 11);
  for (uint8_t s : {4, 9, 255}) {
    KelvoDecoderInfo bad = record(kIndex, 5);
    r = dispatch({s, 1, 2, 3}, 4, 3, bad, 1);
    EXPECT_EQ(r.result, 0) << int(s);
    EXPECT_TRUE(r.untouched) << int(s);
    EXPECT_EQ(bad.quality, 11) << int(s);  // set whatever the selector
  }
  for (uint8_t s : {3, 4, 255}) {
    KelvoDecoderInfo gray = record(kGray | kOpaque);
    r = dispatch({s, 1, 2, 3}, 4, 3, gray, 4);
    EXPECT_EQ(r.result, 0) << int(s);
    EXPECT_TRUE(r.untouched) << int(s);
  }
}

// After the mode check a palette-index plane leaves quality 11 however the
// dispatcher under its own name refuses it: an extent above the largest
// buffer (a zlib length that doubles past 32 bits, a zip section as long),
// a negative w x h, a section table behind the zlib data. Before the mode check it is untouched.
TEST(WPlaneDispatch, RefusedPaletteIndexPlanesLeaveQuality11) {
  const int w = 6, h = 4;
  const Bytes indices = {0, 1, 2, 3, 0, 1, 2, 3, 3, 2, 1, 0, 3, 2, 1, 0, 0, 0, 1, 1, 2, 2, 3, 3};
  const EncodedPlane e = encodeLosslessPlane(
      WPlaneKind::kOneChannel32, std::vector<uint32_t>(indices.begin(), indices.end()), w, h);
  const Bytes good = withPlaneSelector(1, e.plane);
  Bytes longZlib = good;
  const size_t zlibField =
      1 + e.layout.entropyOffset + 8 + e.layout.classBytes + e.layout.modeBytes;
  for (int i = 0; i < 4; ++i) longZlib[zlibField + i] = i == 3 ? 0x80 : 0;  // Z = 2^31
  Bytes tableBehind = good;
  moveSectionTableBehind(tableBehind, 1, false, 0);
  tableBehind.resize(tableBehind.size() + 16, 0);
  struct Case {
    const char* name;
    const Bytes* plane;
    int w, h;
  };
  const Bytes longZip = {2, 1, 0, 0, 0, 0x80};  // a zip section of 2^31 bytes
  const Case cases[] = {{"zlib length 2^31", &longZlib, w, h},
                        {"zip section of 2^31 bytes", &longZip, w, h},
                        {"negative width", &good, -w, h},
                        {"section table behind the zlib data", &tableBehind, w, h}};
  LogCapture log;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KelvoDecoderInfo info = record(kIndex, 3);
    GuardedBuffer out(size_t{w} * h);
    EXPECT_EQ(PVcodecDecoder_NEW(c.plane->data(), out.data(), c.w, c.h, &info.vdec, &info), 0);
    EXPECT_EQ(info.quality, 11);
    EXPECT_TRUE(out.untouched());
  }
  // The good plane decodes; under another coding mode quality stays.
  KelvoDecoderInfo info = record(kIndex, 3);
  GuardedBuffer out(size_t{w} * h);
  EXPECT_EQ(PVcodecDecoder_NEW(good.data(), out.data(), w, h, &info.vdec, &info), 4 * w * h);
  EXPECT_EQ(out.contents(), indices);
  info = record(kIndex, 3);
  info.vdec.colorMode = 7;
  EXPECT_EQ(PVcodecDecoder_NEW(good.data(), out.data(), w, h, &info.vdec, &info), 0);
  EXPECT_EQ(info.quality, 3);
}

TEST(WPlaneDispatch, ModeGate) {
  const EncodedPlane e = encodeLosslessPlane(WPlaneKind::kColour32, photoImage(4, 4, 1), 4, 4);
  KelvoDecoderInfo colour = record(0);
  colour.vdec.colorMode = 7;
  EXPECT_TRUE(dispatch(e.plane, 4, 4, colour, 4).untouched);
  EXPECT_EQ(dispatch(e.plane, 4, 4, colour, 4).result, 0);
  // The alpha pass checks alphaMode only.
  colour.vdec.alphaPass = 1;
  colour.vdec.alphaMode = 8;
  EXPECT_EQ(dispatch(e.plane, 4, 4, colour, 4).result, 64);
  colour.vdec.colorMode = 8;
  colour.vdec.alphaMode = 7;
  const Outcome r = dispatch(e.plane, 4, 4, colour, 4);
  EXPECT_EQ(r.result, 0);
  EXPECT_TRUE(r.untouched);
}

// The colour paths give the colour decoders' results unchanged; a failed
// plane gives 0 at every quality, 11 included.
TEST(WPlaneDispatch, ColourPaths) {
  const int w = 6, h = 5;
  const auto src = photoImage(w, h, 4);
  for (bool opaque : {false, true}) {
    const WPlaneKind kind = opaque ? WPlaneKind::kColour24 : WPlaneKind::kColour32;
    const EncodedPlane e = encodeLosslessPlane(kind, src, w, h);
    KelvoDecoderInfo info = record(opaque ? kOpaque : 0);
    const Outcome r = dispatch(e.plane, w, h, info, 4);
    EXPECT_EQ(r.result, opaque ? static_cast<int>(e.layout.planeLength) : 4 * w * h);
    Bytes want(4 * w * h);
    std::memcpy(want.data(), e.decoded.data(), want.size());
    EXPECT_EQ(r.out, want);
    Bytes broken = e.plane;
    broken.resize(broken.size() - 3);
    for (int q : {11, 5}) {
      KelvoDecoderInfo failing = record(opaque ? kOpaque : 0, q);
      EXPECT_EQ(dispatch(broken, w, h, failing, 4).result, 0) << q;
    }
  }
}

// Gray with alpha: lossless through the encoder, then by hand the carry from
// gray into alpha, and the 4 skipped bytes of a quantised plane.
TEST(WPlaneDispatch, GrayWithAlpha) {
  for (const EncodeVariant& v : encodeVariants())
    for (const auto& s : kSizes) {
      const int w = s[0], h = s[1];
      const auto src = photoImage(w, h, 9);
      std::vector<uint32_t> gray(src.size());
      for (size_t i = 0; i < src.size(); ++i) gray[i] = src[i] & 0xFFFF;
      const EncodedPlane e = encodeLosslessPlane(WPlaneKind::kGray16, gray, w, h, v.options);
      KelvoDecoderInfo info = record(kGray);
      const Outcome r = dispatch(e.plane, w, h, info, 4);
      SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h) + " " + v.name);
      EXPECT_EQ(r.result, 16 * w * h);
      for (size_t i = 0; i < gray.size(); ++i) {
        const uint8_t g = gray[i] & 255, a = gray[i] >> 8;
        ASSERT_EQ(Bytes(r.out.begin() + 4 * i, r.out.begin() + 4 * i + 4), (Bytes{g, g, g, a})) << i;
      }
    }
  // Pg 250, Pa 7 and residual 10: lossless gives gray 4, alpha 8; quantised
  // (step 0 on row 0) gray 4, alpha 7. The literal FA 07 is low byte first,
  // the table entry 00 0A high byte first.
  AssembleOptions o;
  o.classParam = 0x00;
  PlaneEvents ev;
  ev.modes = {{0}};
  ev.table = {0x000A};
  ev.classes = {cls(1, true), cls(2)};
  ev.escapes = {0xFA, 0x07};
  KelvoDecoderInfo lossless = record(kGray);
  Outcome r = dispatch(assemblePlane(WPlaneKind::kGray16, ev, o), 2, 1, lossless, 4);
  EXPECT_EQ(r.result, 32);
  EXPECT_EQ(r.out, (Bytes{250, 250, 250, 7, 4, 4, 4, 8}));
  o.lossless = false;
  ev.quantLevels = {0};
  KelvoDecoderInfo lossy = record(kGray, 5);
  r = dispatch(quantisedGrayPlane(assemblePlane(WPlaneKind::kGray16, ev, o)), 2, 1, lossy, 4);
  EXPECT_EQ(r.result, 32);
  EXPECT_EQ(r.out, (Bytes{250, 250, 250, 7, 4, 4, 4, 7}));
  // Without its own table the gray decoder fails; the output is widened from
  // the zeroed work buffer and the result is 0.
  KelvoDecoderInfo noTable = record(kGray);
  noTable.vdec.localTable = 0;
  EXPECT_EQ(dispatch(assemblePlane(WPlaneKind::kGray16, ev, o), 2, 1, noTable, 4).result, 0);
}

// Mode 4 in the gray decoder: NE also at the fourth pixel of a full group,
// so with a width of 4 the last pixel of a row below row 0 predicts from the
// first pixel of its own row.
TEST(WPlaneDispatch, GrayModeFourAtTheRowEnd) {
  AssembleOptions o;
  PlaneEvents e2;  // 4 x 5: band 0 in mode 0, band 1 (row 4) in mode 4
  e2.modes = {{0}, {4}};
  for (int i = 0; i < 16; ++i) e2.classes.push_back(i == 0 ? cls(1, true) : cls(0));
  e2.classes.push_back(cls(1));  // (0, 4): N + 5
  e2.classes.push_back(cls(0));  // (1, 4): NE
  e2.classes.push_back(cls(0));  // (2, 4): NE
  e2.classes.push_back(cls(0));  // (3, 4): NE = first pixel of row 4
  e2.escapes = {50, 0, 5, 0};
  KelvoDecoderInfo info = record(kGray);
  const Outcome r = dispatch(assemblePlane(WPlaneKind::kGray16, e2, o), 4, 5, info, 4);
  ASSERT_EQ(r.result, 320);  // four times the decoder's 4 x w x h
  // Rows 0-3 are all 50 (mode 0, class 0); row 4: 55, 50, 50, 55.
  EXPECT_EQ(r.out[4 * 16], 55);
  EXPECT_EQ(r.out[4 * 17], 50);
  EXPECT_EQ(r.out[4 * 19], 55);
}

// Malformed zip sections and planes on the dispatcher's paths.
TEST(WPlaneDispatch, MalformedSectionsFail) {
  const Bytes content(12, 3);
  Bytes zlibSection = zlibZipSection(content);
  struct Case {
    const char* name;
    Bytes plane;
    int colorCount;
    int w, h;
  } cases[] = {
      {"csize past the plane", withPlaneSelector(2, Bytes(zlibSection.begin(), zlibSection.end() - 1)), 256, 4, 3},
      {"stored count past the plane", withPlaneSelector(2, Bytes{0, 20, 1, 2, 3}), 256, 4, 3},
      {"content longer than the plane (8-bit)", withPlaneSelector(2, zlibSection), 256, 3, 3},
      {"stored content longer than the plane", withPlaneSelector(2, storedZipSection(content)), 256, 2, 2},
      {"content longer than the work buffer", withPlaneSelector(2, zlibZipSection(Bytes(1100, 1))), 4, 4, 3},
      {"empty stored section", withPlaneSelector(2, storedZipSection({})), 256, 4, 3},
      {"empty packed section", withPlaneSelector(2, storedZipSection({})), 4, 4, 3},
      {"corrupt zlib", withPlaneSelector(2, [&] { Bytes b = zlibSection; b[6] ^= 0xFF; return b; }()), 256, 4, 3},
      {"selector only", Bytes{0}, 256, 4, 3},
      {"empty plane", Bytes{}, 256, 4, 3},
      {"one-channel plane cut short", withPlaneSelector(1, Bytes(9, 0)), 256, 4, 3},
  };
  for (Case& c : cases) {
    KelvoDecoderInfo info = record(kIndex, 11, c.colorCount);
    const Outcome r = dispatch(c.plane, c.w, c.h, info, 1);
    EXPECT_EQ(r.result, 0) << c.name;
    EXPECT_TRUE(r.guardIntact) << c.name;
  }
  // A short 8-bit content is kept and the rest of the plane zero-filled.
  KelvoDecoderInfo info = record(kIndex, 11, 200);
  const Outcome r = dispatch(withPlaneSelector(2, storedZipSection({9, 8, 7})), 3, 2, info, 1);
  EXPECT_EQ(r.result, 12);
  EXPECT_EQ(r.out, (Bytes{9, 8, 7, 0, 0, 0}));
  // 20 x csize at the cap: refused before any inflate, with the log line.
  LogCapture log;
  Bytes huge = {1, 0, 0, 0x50, 0x01, 0x78, 0x9C};  // csize 0x01500000
  huge.resize(0x01500000u + 5, 0);
  KelvoDecoderInfo big = record(kIndex, 11, 200);
  EXPECT_EQ(dispatch(withPlaneSelector(2, huge), 4, 4, big, 1).result, 0);
  EXPECT_TRUE(log.has("ok != ret. ret: -5", "Kelvo_WDecoder_Low"));
  EXPECT_EQ(log.messages().at(0).function, "PVcodecDecoder_zip");
}

// An output too small for the path fails before anything is written.
TEST(WPlaneDispatch, CapacityIsCheckedBeforeWriting) {
  const EncodedPlane e = encodeLosslessPlane(WPlaneKind::kOneChannel32, widen(indexImage(4, 4, 9, 1)), 4, 4);
  const Bytes plane = withPlaneSelector(1, e.plane);
  for (int flags : {int{kIndex}, kGray | kOpaque}) {
    KelvoDecoderInfo info = record(flags);
    GuardedBuffer out(flags == kIndex ? 15 : 63);
    EXPECT_EQ(decodePlaneNew(plane.data(), plane.size(), out.data(), out.size(), 4, 4, &info.vdec, &info), 0);
    EXPECT_TRUE(out.untouched());
  }
  KelvoDecoderInfo zero = record(kIndex);
  GuardedBuffer out(15);
  EXPECT_EQ(decodePlaneNew(Bytes{3}.data(), 1, out.data(), out.size(), 4, 4, &zero.vdec, &zero), 0);
  EXPECT_TRUE(out.untouched());
}

// The entry under its own name takes the plane's extent from its fields.
TEST(WPlaneDispatch, UnboundedEntryDecodesTheSamePlanes) {
  const auto src = indexImage(5, 3, 50, 2);
  const EncodedPlane e = encodeLosslessPlane(WPlaneKind::kOneChannel16, widen(src), 5, 3);
  const Bytes plane = withPlaneSelector(0, e.plane);
  KelvoDecoderInfo info = record(kIndex);
  Bytes out(15);
  EXPECT_GT(PVcodecDecoder_NEW(plane.data(), out.data(), 5, 3, &info.vdec, &info), 0);
  EXPECT_EQ(out, Bytes(src.begin(), src.end()));
  KelvoDecoderInfo zip = record(kIndex, 11, 16);
  const Bytes section = withPlaneSelector(2, zlibZipSection(packIndices({1, 2, 3, 15, 0, 9}, 4)));
  EXPECT_EQ(PVcodecDecoder_NEW(section.data(), out.data(), 3, 2, &zip.vdec, &zip), 24);
  EXPECT_EQ(Bytes(out.begin(), out.begin() + 6), (Bytes{1, 2, 3, 15, 0, 9}));
}

}  // namespace
}  // namespace kelvo::test
