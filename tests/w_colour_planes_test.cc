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
#include "wcodec/inflate_retry.h"
#include "wcodec/plane_open.h"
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

TEST(WColourPlanes, LosslessRoundTrips) {
  const int sizes[][2] = {{1, 1}, {3, 5}, {4, 4}, {7, 9}, {16, 16}, {17, 5}, {67, 45}};
  for (WPlaneKind kind : kColourKinds)
    for (const EncodeVariant& v : encodeVariants())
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


// Hand-made planes from their decisions; expected pixels worked out by hand.
ClassDecision cls(uint8_t k, bool forced = false) {
  ClassDecision c;
  c.cls = k;
  c.forced = forced;
  return c;
}

struct HandPlane {
  WPlaneKind kind;
  int w, h, quality;
  PlaneEvents events;
  AssembleOptions options;
  std::vector<uint32_t> expected;
};

Bytes rgb(uint32_t v) {
  return {static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
}
Bytes le(uint32_t v, int n) {
  Bytes b;
  for (int i = 0; i < n; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
  return b;
}
Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes b;
  for (const Bytes& p : parts) b.insert(b.end(), p.begin(), p.end());
  return b;
}

std::vector<HandPlane> handPlanes() {
  std::vector<HandPlane> v;
  AssembleOptions lossy;
  lossy.lossless = false;
  lossy.classParam = 0x00;  // class 2 = entry 0, class 3 = entry 1, no index bits
  {
    // 24-bit, quality 10 (limit 8), level 3: threshold 9 >= 8, step 8 / 3 = 2
    // off row 0 and column 0. Residual 0xFFFFFF lowers each channel by 1
    // there and by 3 elsewhere.
    HandPlane p{WPlaneKind::kColour24, 4, 2, 10, {}, lossy, {}};
    p.events.modes = {{1}};
    p.events.quantLevels = {3};
    p.events.table = {0xFFFFFF};
    p.events.classes = {cls(1, true), cls(2), cls(2), cls(2), cls(2), cls(2), cls(2), cls(2)};
    p.events.escapes = rgb(0x102030);
    p.expected = {0xFF102030, 0xFF0F1F2F, 0xFF0E1E2E, 0xFF0D1D2D,
                  0xFF0F1F2F, 0xFF0C1C2C, 0xFF0B1B2B, 0xFF0A1A2A};
    v.push_back(p);
  }
  {
    // The same plane at 32 bits: alpha takes the residual without the step.
    HandPlane p{WPlaneKind::kColour32, 4, 2, 10, {}, lossy, {}};
    p.events.modes = {{1}};
    p.events.quantLevels = {3};
    p.events.table = {0xFFFFFFFF};
    p.events.classes = {cls(1, true), cls(2), cls(2), cls(2), cls(2), cls(2), cls(2), cls(2)};
    p.events.escapes = le(0x80102030, 4);
    p.expected = {0x80102030, 0x7F0F1F2F, 0x7E0E1E2E, 0x7D0D1D2D,
                  0x7F0F1F2F, 0x7E0C1C2C, 0x7D0B1B2B, 0x7C0A1A2A};
    v.push_back(p);
  }
  {
    // 24-bit, quality 0 (limit 88), level 1 (threshold 3): the step follows
    // the activity. At (1, 1): N 0x0A0A0A, W 0, NW 0 give 20 per channel,
    // 60 in all, step 20; entry 0x010203 adds 21, 42 and 63.
    HandPlane p{WPlaneKind::kColour24, 2, 2, 0, {}, lossy, {}};
    p.events.modes = {{1}};
    p.events.quantLevels = {1};
    p.events.table = {0x010203};
    p.events.classes = {cls(1, true), cls(1), cls(0), cls(2)};
    p.events.escapes = cat({rgb(0), rgb(0x0A0A0A)});  // the second escape is a residual
    p.expected = {0xFF000000, 0xFF0A0A0A, 0xFF000000, 0xFF1F3449};
    v.push_back(p);
  }
  {
    // 24-bit block order: an escape at column 2 of row 1 in the first block,
    // with none before it, is the pixel itself; the next one is a residual.
    AssembleOptions lossless;
    lossless.classParam = 0x00;
    HandPlane p{WPlaneKind::kColour24, 4, 2, 11, {}, lossless, {}};
    p.events.modes = {{0}};
    p.events.table = {0x000001};
    // (0, 0) is forced: with a class-flag default of 0 it takes the prediction.
    p.options.classFlags = true;
    p.options.defaultClass = 0;
    ClassDecision first = cls(0, true);
    first.byFlag = true;
    ClassDecision zero = cls(0);
    zero.byFlag = true;
    p.events.classes = {first, zero, zero, zero, zero, zero, cls(1), cls(1)};
    p.events.escapes = cat({rgb(0x445566), rgb(0x010101)});
    p.expected = {0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000,
                  0xFF000000, 0xFF000000, 0xFF445566, 0xFF455667};
    v.push_back(p);
  }
  {
    // 16-bit lossless: 0x12FF + 0x0001 carries into the high byte. The
    // literal's bytes FF 12 are low first; the entry's bytes 00 01 high first.
    AssembleOptions lossless;
    lossless.classParam = 0x00;
    HandPlane p{WPlaneKind::kRgb16, 2, 1, 11, {}, lossless, {}};
    p.events.modes = {{0}};
    p.events.table = {0x0001};
    p.events.classes = {cls(1, true), cls(2)};
    p.events.escapes = {0xFF, 0x12};
    p.expected = {0x12FF, 0x1300};
    v.push_back(p);
    // Quantised with step 0 (row 0): no carry, 0x1200.
    HandPlane q = p;
    q.quality = 10;
    q.options.lossless = false;
    q.events.quantLevels = {0};
    q.expected = {0x12FF, 0x1200};
    v.push_back(q);
  }
  {
    // 16-bit, quality 10, level 4: threshold 8 >= 8, step 4: the low byte of
    // residual 0x02FF counts 5 times, the high byte once: 0x4010 -> 0x420B.
    HandPlane p{WPlaneKind::kRgb16, 2, 2, 10, {}, lossy, {}};
    p.events.modes = {{1}};
    p.events.quantLevels = {4};
    p.events.table = {0x0000};
    p.events.classes = {cls(1, true), cls(0), cls(0), cls(1)};
    p.events.escapes = {0x10, 0x40, 0xFF, 0x02};
    p.expected = {0x4010, 0x4010, 0x4010, 0x420B};
    v.push_back(p);
  }
  {
    // Eight class trees: the tree follows the quant level of each 16-column
    // block. Levels 1 and 2; the two trees code different classes.
    AssembleOptions eight = lossy;
    eight.selector = 1;
    HandPlane p{WPlaneKind::kColour32, 32, 1, 5, {}, eight, {}};
    p.events.quantLevels = {1, 2};
    p.events.table = {0x01010101, 0x00000100};
    for (int g = 0; g < 8; ++g) p.events.modes.push_back({0});
    uint32_t px = 0x10203040;
    for (int x = 0; x < 32; ++x) {
      ClassDecision c = x == 0 ? cls(1, true) : cls(x < 16 ? (x % 3 ? 2 : 0) : (x % 2 ? 3 : 2));
      c.context = x < 16 ? 1 : 2;
      p.events.classes.push_back(c);
      if (c.cls == 2) px = px + 0x01010101;
      if (c.cls == 3) px = px + 0x00000100;
      p.expected.push_back(px);
    }
    p.events.escapes = le(0x10203040, 4);
    v.push_back(p);
  }
  return v;
}

TEST(WColourPlanes, HandMadePlanes) {
  int i = 0;
  for (const HandPlane& p : handPlanes()) {
    const Bytes plane = assemblePlane(p.kind, p.events, p.options);
    const Decoded d = decode(p.kind, plane, p.w, p.h, infoFor(p.quality));
    SCOPED_TRACE("hand plane " + std::to_string(i++) + " " + nameOf(p.kind));
    EXPECT_NE(d.result, 0);
    EXPECT_EQ(where(d.px, p.expected, p.w), "");
  }
}

TEST(WColourPlanes, PremultipliedClampsColourToAlpha) {
  AssembleOptions o;
  PlaneEvents ev;
  ev.modes = {{0}};
  ev.classes = {cls(1, true), cls(1)};
  ev.escapes = cat({le(0x645A0AC8, 4), le(0x00000000, 4)});  // bytes 200, 10, 90, alpha 100
  const Bytes plane = assemblePlane(WPlaneKind::kColour32, ev, o);
  KelvoDecoderInfo info = infoFor(11);
  info.premultiplied = 1;
  const Decoded d = decode(WPlaneKind::kColour32, plane, 2, 1, info);
  EXPECT_EQ(d.result, 8);
  EXPECT_EQ(d.px[0], 0x645A0A64u);  // 100, 10, 90, 100
  EXPECT_EQ(d.px[1], 0x645A0A64u);
}

// Malformed planes: each must give 0, or at least write nothing past the
// output, and never read outside the plane (the plane is an exact copy).
TEST(WColourPlanes, MalformedPlanesFailCleanly) {
  const int w = 9, h = 7;
  for (WPlaneKind kind : kColourKinds) {
    SCOPED_TRACE(nameOf(kind));
    const EncodedPlane good = encodeLosslessPlane(kind, photoImage(w, h, 2), w, h);
    const WPlaneLayout& L = good.layout;
    struct Case {
      std::string name;
      Bytes plane;
      bool mustFail;
    };
    std::vector<Case> cases;
    auto patched = [&](size_t at, std::initializer_list<uint8_t> bytes) {
      Bytes b = good.plane;
      size_t i = at;
      for (uint8_t v : bytes) b.at(i++) = v;
      return b;
    };
    cases.push_back({"tableCount 0", patched(2, {0, 0}), true});
    cases.push_back({"nOne 15", patched(1, {0xF2}), true});
    cases.push_back({"section offset past the end", patched(4, {0xFF, 0xFF}), true});
    cases.push_back({"entropy offset past the end",
                     patched(L.sectionOffset, {0xFF, 0xFF, 0xFF, 0x7F}), true});
    cases.push_back({"escape area past the side block",
                     patched(L.sectionOffset + 4, {0xFF, 0xFF, 0xFF, 0x0F}), true});
    cases.push_back({"class stream length past the end",
                     patched(L.entropyOffset, {0x7F, 0xFF, 0xFF, 0xFF}), true});
    Bytes badZlib = good.plane;
    badZlib[L.planeLength - L.zlibBytes] ^= 0xFF;
    cases.push_back({"bad zlib header", badZlib, true});
    cases.push_back({"zlib length past the end",
                     patched(L.planeLength - L.zlibBytes - 4, {0xFF, 0xFF, 0, 0}), true});
    for (size_t n : {size_t{0}, size_t{5}, size_t{L.sectionOffset + 7u}, size_t{L.planeLength - 1u}})
      cases.push_back({"truncated to " + std::to_string(n),
                       Bytes(good.plane.begin(), good.plane.begin() + n), true});

    // Decision-level faults.
    auto from = [&](auto&& change, AssembleOptions o = AssembleOptions()) {
      PlaneEvents ev = good.events;
      change(ev, o);
      return assemblePlane(kind, ev, o);
    };
    cases.push_back({"escape literals past the escape area",
                     from([](PlaneEvents& ev, AssembleOptions&) { ev.escapes.resize(ev.escapes.size() / 2); }),
                     true});
    cases.push_back({"table index past tableCount",
                     from([](PlaneEvents& ev, AssembleOptions& o) {
                       o.classParam = 0x00;
                       ev.table = {1, 2};  // classes 2 and 3 only
                       ev.index.clear();
                       for (ClassDecision& c : ev.classes)
                         if (c.cls >= 2) c.cls = 4;
                     }),
                     true});
    cases.push_back({"block mode 20 from the default",
                     from([](PlaneEvents& ev, AssembleOptions& o) {
                       o.modeFlags = true;
                       o.defaultMode = 20;
                       ev.modes.back().byFlag = true;
                     }),
                     true});
    cases.push_back({"default class 16 used",
                     from([](PlaneEvents& ev, AssembleOptions& o) {
                       o.classFlags = true;
                       o.defaultClass = 16;
                       ev.classes.back().byFlag = true;
                     }),
                     true});
    cases.push_back({"default class 16 unused",
                     from([](PlaneEvents&, AssembleOptions& o) {
                       o.classFlags = true;
                       o.defaultClass = 16;
                     }),
                     false});
    for (const Case& c : cases) {
      const Decoded d = decode(kind, c.plane, w, h, infoFor(11));
      EXPECT_TRUE(d.guardIntact) << c.name;
      if (c.mustFail)
        EXPECT_EQ(d.result, 0) << c.name;
      else
        EXPECT_EQ(where(d.px, good.decoded, w), "") << c.name;
    }
    // Every prefix of the plane fails.
    for (size_t n = 0; n < L.planeLength; n += 3)
      ASSERT_EQ(decode(kind, Bytes(good.plane.begin(), good.plane.begin() + n), w, h, infoFor(11)).result, 0)
          << "prefix " << n;
  }
}

TEST(WColourPlanes, QuantLevelWithoutAContextTreeFails) {
  AssembleOptions eight;
  eight.lossless = false;
  eight.selector = 1;
  PlaneEvents ev;
  ev.modes = {{0}};
  ev.quantLevels = {8};  // eight trees: levels 0 to 7 only
  ev.classes = {cls(1, true), cls(0)};
  ev.escapes = le(0x01020304, 4);
  const Bytes plane = assemblePlane(WPlaneKind::kColour32, ev, eight);
  EXPECT_EQ(decode(WPlaneKind::kColour32, plane, 2, 1, infoFor(5)).result, 0);
  ev.quantLevels = {7};
  const Bytes ok = assemblePlane(WPlaneKind::kColour32, ev, eight);
  EXPECT_EQ(decode(WPlaneKind::kColour32, ok, 2, 1, infoFor(5)).result, 8);
}

TEST(WColourPlanes, OutputTooSmallWritesNothing) {
  const EncodedPlane e = encodeLosslessPlane(WPlaneKind::kColour32, photoImage(5, 5, 1), 5, 5);
  KelvoDecoderInfo info = infoFor(11);
  const Bytes plane = e.plane;
  GuardedBuffer out(5 * 5 * 4 - 1);
  EXPECT_EQ(decodeColour32Plane(plane.data(), plane.size(), out.data(), out.size(), 5, 5,
                                &info.vdec, &info),
            0);
  EXPECT_TRUE(out.untouched());
  EXPECT_EQ(decodeColour24Plane(plane.data(), plane.size(), out.data(), out.size(), 5, 5,
                                &info.vdec, &info),
            0);
  EXPECT_TRUE(out.untouched());
  EXPECT_EQ(decodeColour32Plane(plane.data(), plane.size(), out.data(), out.size(), -5, 5,
                                &info.vdec, &info),
            0);
}

TEST(WColourPlanes, InflateFailureIsLoggedBy24And16BitDecoders) {
  LogCapture log;
  const Bytes bomb = zlibCompress(Bytes(kCap10MiB, 0), 9);
  WPlaneFields f;
  f.tableCount = 1;
  f.zlibRaw = bomb;
  const Bytes plane = writeWPlane(f);
  for (WPlaneKind kind : kColourKinds) decode(kind, plane, 4, 4, infoFor(11));
  EXPECT_TRUE(log.has("ok != ret. ret: -5", "Kelvo_WDecoder_Low"));
  ASSERT_EQ(log.messages().size(), 1u);  // 16-bit: 50 x Z reaches 10 MiB; 32-bit is silent
  EXPECT_EQ(log.messages()[0].function, "PVcodecDecoder_RGB_16bits_NEW");
}

// A side block that inflates far beyond what its plane can address (here
// 12 MiB of padding behind the descriptor block) decodes as before, while
// the plane holds only the bytes its geometry can use.
TEST(WColourPlanes, InflatedPaddingIsNotKept) {
  const int w = 8, h = 8;
  const EncodedPlane e = encodeLosslessPlane(WPlaneKind::kColour24, photoImage(w, h, 3), w, h);
  // The same plane again with the padding behind its inflated side block.
  const Bytes& plane = e.plane;
  PlaneContainer c;
  ASSERT_TRUE(readPlaneContainer(plane.data(), plane.size(), SectionForm::kCurrent, &c));
  InflatedBlock original;
  ASSERT_EQ(inflateWithRetry(c.zlibData(), c.zlibBytes, inflate_rules::k24New, &original), 0);
  Bytes raw(original.data.get(), original.data.get() + original.size);
  raw.resize(raw.size() + (12u << 20), 0);
  WPlaneFields f;
  f.classParam = plane[1];
  f.tableCount = static_cast<uint16_t>(c.tableCount);
  f.escapeBytes = c.escapeBytes;
  f.indexStream.assign(plane.begin() + c.indexStart, plane.begin() + c.entropyOffset);
  f.classStream.assign(plane.begin() + c.classStart, plane.begin() + c.modeStart);
  f.modeStream.assign(plane.begin() + c.modeStart, plane.begin() + c.modeStart + c.modeBytes);
  f.side = raw;
  f.zlibLevel = 9;
  const Bytes padded = writeWPlane(f);
  const Decoded d = decode(WPlaneKind::kColour24, padded, w, h, infoFor(11));
  EXPECT_NE(d.result, 0);
  EXPECT_EQ(where(d.px, e.decoded, w), "");

  const SideBudget budget = currentSideBudget(w, h, 1, 3);
  PlaneFormat format;
  format.entries = EntryForm::kRGB;
  format.inflate = &inflate_rules::k24New;
  format.budget = &budget;
  CurrentPlane opened;
  ASSERT_TRUE(openCurrentPlane(padded.data(), padded.size(), format, 11, &opened));
  EXPECT_EQ(opened.opened.side.total, raw.size());
  EXPECT_LT(opened.opened.side.peak, 256u << 10);
}

}  // namespace
}  // namespace kelvo::test
