// The older inter-frame decoders: round trips of frames that copy blocks
// from the previous frame (motion to every edge, with and without a motion
// table), the output aliasing the previous frame, bad motion, and the
// Part's worked examples.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "kelvo_wolder.h"
#include "support/guarded_buffer.h"
#include "support/older_hand_plane.h"
#include "support/older_plane_writer.h"
#include "wcodec/older/older_decoders.h"

namespace kelvo::test {
namespace {

enum class Anim { kRGB, kValues16 };

OlderEncoding encodingOf(Anim a) {
  OlderEncoding e;
  e.interFrame = true;
  e.modeLengths = {2, 3, 3, 3, 3, 3, 4, 4};
  if (a == Anim::kRGB) {
    e.pixel = OlderPixel::kRGB;
  } else {
    e.pixel = OlderPixel::kGray16;
    e.formB = true;
    e.byteEscapes = true;
    e.mode3TakesWW = true;
    e.lastRowsNoColumnRule = true;
    e.base = 3;  // room in the table, since one-byte escapes cannot carry every residual
  }
  return e;
}

std::vector<uint32_t> frame(int w, int h, Anim a, uint32_t seed) {
  std::vector<uint32_t> f;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint32_t v = (x * 7 + y * 13 + seed) & 0x3F;
      if (a == Anim::kRGB)
        v = 0xFF000000u | (v << 16) | (((x + seed) & 0x1F) << 8) | ((y * 3) & 0x1F);
      else
        v |= ((x + y + seed) & 3) << 8;
      f.push_back(v);
    }
  return f;
}

// Motion vectors that reach every edge the source may touch: none, right
// to the last column, down to the last row, and the largest that fits.
std::vector<std::pair<uint8_t, uint8_t>> motionFor(int w, int h, int variant) {
  const int bw = (w + 7) / 8, bh = (h + 7) / 8;
  std::vector<std::pair<uint8_t, uint8_t>> m;
  for (int by = 0; by < bh; ++by)
    for (int bx = 0; bx < bw; ++bx) {
      const int right = std::max(0, w - 4 - 8 * bx);
      const int down = std::max(0, h - 8 * by - 8);
      switch ((bx + by + variant) % 4) {
        case 0:
          m.push_back({0, 0});
          break;
        case 1:
          m.push_back({static_cast<uint8_t>(std::min(right, 255)), 0});
          break;
        case 2:
          m.push_back({0, static_cast<uint8_t>(std::min(down, 255))});
          break;
        default:
          m.push_back({static_cast<uint8_t>(std::min(right, 255)),
                       static_cast<uint8_t>(std::min(down, 255))});
      }
    }
  return m;
}

uint32_t decodeAnim(Anim a, const Bytes& plane, void* out, int w, int h, const void* previous,
                    int hasMotion) {
  VDec_info vdec{};
  vdec.localTable = 1;
  if (a == Anim::kRGB)
    return PVcodecDecoder_24bits_Animation(plane.data(), static_cast<uint32_t*>(out), w, h, &vdec,
                                           static_cast<const uint32_t*>(previous));
  return PVcodecDecoder_16bits_Animation(plane.data(), static_cast<uint16_t*>(out), w, h, &vdec,
                                         static_cast<const uint16_t*>(previous), hasMotion);
}

template <class Sample>
std::vector<Sample> narrow(const std::vector<uint32_t>& v) {
  return std::vector<Sample>(v.begin(), v.end());
}

template <class Sample>
void roundTrips(Anim a) {
  struct Size {
    int w, h;
  };
  for (Size s : {Size{1, 1}, Size{3, 9}, Size{8, 8}, Size{17, 9}, Size{21, 14}}) {
    for (int variant = 0; variant < 3; ++variant) {
      for (bool withMotion : {true, false}) {
        if (a == Anim::kRGB && !withMotion) continue;  // the 24-bit plane always has one
        SCOPED_TRACE(testing::Message() << s.w << "x" << s.h << " variant " << variant
                                        << (withMotion ? " motion" : " no motion"));
        OlderEncoding e = encodingOf(a);
        e.previous = frame(s.w, s.h, a, 5 + variant);
        if (withMotion) e.motion = motionFor(s.w, s.h, variant);
        e.mode = [variant](int bx, int by) {
          return static_cast<uint8_t>((bx * 5 + by * 3 + variant) % 8);
        };
        e.classFlags = variant == 1;
        e.defaultClass = 8;
        e.modeFlags = variant == 2;
        e.defaultMode = 7;
        OlderImage img{s.w, s.h, frame(s.w, s.h, a, 9 + variant)};
        const EncodedOlderPlane enc = encodeOlderPlane(img, e);
        const std::vector<Sample> previous = narrow<Sample>(e.previous);
        std::vector<Sample> out(img.pixels.size(), 0);
        const uint32_t r =
            decodeAnim(a, enc.plane, out.data(), s.w, s.h, previous.data(), withMotion ? 1 : 0);
        ASSERT_EQ(r, enc.plane.size());
        ASSERT_EQ(out, narrow<Sample>(enc.decoded));
        // The output may be the previous frame itself.
        std::vector<Sample> shared = previous;
        ASSERT_EQ(
            decodeAnim(a, enc.plane, shared.data(), s.w, s.h, shared.data(), withMotion ? 1 : 0),
            enc.plane.size());
        ASSERT_EQ(shared, out);
      }
    }
  }
}

TEST(OlderInterFrame, RGBRoundTrips) { roundTrips<uint32_t>(Anim::kRGB); }
TEST(OlderInterFrame, Values16RoundTrips) { roundTrips<uint16_t>(Anim::kValues16); }

// All blocks mode 7 with (0, 0) and every class the flag default 8: the
// previous frame word for word, its top bytes included.
TEST(OlderInterFrame, StillMotionReproducesThePreviousFrame) {
  const int w = 9, h = 6;
  HandPlane p(TableEntry::kRGB);
  p.p.interFrame = true;
  p.p.modeCode = explicitCode({0, 0, 0, 0, 0, 0, 0, 1});
  p.p.motion.assign(2 * 2 * 1, 0);
  p.p.flags.mode = true;
  p.p.flags.defaultMode = 7;
  p.p.flags.modeFlags = Bytes(2, 0xFF);
  p.p.flags.classes = true;
  p.p.flags.defaultClass = 8;
  p.p.flags.classFlags = Bytes(7, 0xFF);
  const Bytes plane = p.bytes();
  std::vector<uint32_t> previous;
  for (int i = 0; i < w * h; ++i) previous.push_back(0x01020304u * (i + 1));
  std::vector<uint32_t> out(previous.size());
  EXPECT_EQ(decodeAnim(Anim::kRGB, plane, out.data(), w, h, previous.data(), 1), plane.size());
  EXPECT_EQ(out, previous);
}

// A mode-7 block whose vector takes the last source at w x h - 1 decodes;
// one more column of displacement gives 0.
TEST(OlderInterFrame, MotionToTheLastPixelAndBeyond) {
  const int w = 8, h = 8;
  for (uint8_t dx : {4, 5}) {
    SCOPED_TRACE(static_cast<int>(dx));
    HandPlane p(TableEntry::kRGB);
    p.p.interFrame = true;
    p.p.modeCode = explicitCode({1, 0, 0, 0, 0, 0, 0, 1});
    p.p.motion = {dx, 4};  // the one 8x8 block
    p.p.flags.classes = true;
    p.p.flags.defaultClass = 8;
    p.p.flags.classFlags = Bytes(8, 0xFF);
    p.mode(7).mode(0).mode(0).mode(0);  // only block (0, 0) copies
    const Bytes plane = p.bytes();
    std::vector<uint32_t> previous(w * h);
    for (int i = 0; i < w * h; ++i) previous[i] = 0xFF000000u | i;
    GuardedBuffer out(w * h * 4);
    const uint32_t r = decodeAnim(Anim::kRGB, plane, out.data(), w, h, previous.data(), 1);
    if (dx == 4) {
      EXPECT_EQ(r, plane.size());
      uint32_t corner;  // pixel (3, 3) takes (7, 7)
      std::memcpy(&corner, out.data() + 4 * (3 * w + 3), 4);
      EXPECT_EQ(corner, 0xFF000000u | 63);
    } else {
      EXPECT_EQ(r, 0u);
    }
    EXPECT_TRUE(out.guardIntact());
  }
}

TEST(OlderInterFrame, WorkedExamples) {
  VDec_info vdec{};
  vdec.localTable = 1;
  // 16-bit, no motion table, mode 1: (0, 0) from table entry 31; one-byte
  // escapes added to 16-bit predictions, 0x12F0 + 0x20 = 0x1310 and
  // 0xFFF0 + 0x20 = 0x0010.
  {
    HandPlane p(TableEntry::kU16BE);
    p.p.interFrame = true;
    p.p.modeCode = explicitCode({2, 2, 0, 0, 0, 0, 0, 1});
    p.p.table.assign(32, 0);
    p.p.table[0] = 0xED00;
    p.p.table[31] = 0x12F0;
    p.mode(1).index(0, 5).cls(8).cls(2);
    p.cls(1).cls(8).cls(1);
    p.p.escapes = {0x20, 0x20};
    const Bytes plane = p.bytes();
    std::vector<uint16_t> prev(6, 0), out(6, 0);
    EXPECT_EQ(
        PVcodecDecoder_16bits_Animation(plane.data(), out.data(), 3, 2, &vdec, prev.data(), 0),
        plane.size());
    EXPECT_EQ(out, (std::vector<uint16_t>{0x12F0, 0x12F0, 0xFFF0, 0x1310, 0x12F0, 0x0010}));
  }
  // Mode 7 without a motion table fails the 16-bit plane.
  {
    HandPlane p(TableEntry::kU16BE);
    p.p.interFrame = true;
    p.p.modeCode = explicitCode({1, 0, 0, 0, 0, 0, 0, 1});
    p.mode(7).cls(8);
    const Bytes plane = p.bytes();
    std::vector<uint16_t> prev(1, 7), out(1, 0);
    EXPECT_EQ(
        PVcodecDecoder_16bits_Animation(plane.data(), out.data(), 1, 1, &vdec, prev.data(), 0), 0u);
  }
  // A null previous frame.
  {
    const Bytes plane = HandPlane(TableEntry::kRGB).bytes();
    uint32_t out = 0;
    EXPECT_EQ(PVcodecDecoder_24bits_Animation(plane.data(), &out, 1, 1, &vdec, nullptr), 0u);
  }
}

}  // namespace
}  // namespace kelvo::test
