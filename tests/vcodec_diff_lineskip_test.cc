// The strip-skipping difference-frame decoder over hand-made frames: the
// strip skip bit and its place in the bit stream, its equivalences with the
// plain decoder, and the stream checks and bit budget it shares with it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kelvo_delta_tables.h"
#include "kelvo_vcodec.h"
#include "support/log_capture.h"
#include "vcodec_diff_frames.h"
#include "vcodec/block_decoders.h"

namespace kelvo::test {
namespace {

Plane prevFor(const KelvoDecoderInfo& info) {
  return patternPlane(colorStride(info) * info.height);
}

DiffResult lineSkip(const Bytes& frame, const KelvoDecoderInfo& info, const Plane& prev,
                    int64_t size = kWholeFrame) {
  return runDiff(Decoder::kLineSkip, frame, info, prev, size);
}
DiffResult plain(const Bytes& frame, const KelvoDecoderInfo& info, const Plane& prev) {
  return runDiff(Decoder::kColor, frame, info, prev);
}

Bits& motion(Bits& b, int mvx, int mvy, int fullCopy) {
  return b.put(0b100, 3)
      .put(static_cast<uint32_t>(mvx + 127), 8)
      .put(static_cast<uint32_t>(mvy + 63), 7)
      .put(static_cast<uint32_t>(fullCopy), 1);
}

// A frame written strip by strip: each strip's bits (without a skip bit),
// then the bottom piece's bits, and the raw samples. stripBits(true) puts a
// skip bit 0 before every strip, as the strip-skipping decoder reads it.
struct StripFrame {
  std::vector<Bits> strips;
  Bits bottom;
  Bytes raw;

  Bytes build(bool skipBits, int form = 4) const {
    Bits all;
    for (const Bits& s : strips) {
      if (skipBits) all.put(0, 1);
      appendBits(all, s);
    }
    appendBits(all, bottom);
    return diffFrame(form, all, raw);
  }

  static void appendBits(Bits& to, const Bits& from) {
    for (int i = 0; i < from.count(); ++i)
      to.put((from.bytes()[static_cast<size_t>(i / 8)] >> (7 - i % 8)) & 1u, 1);
  }
};

// 40 x 35, padding 2: two strips of two macroblocks and a right-edge piece
// of 8 columns, then a bottom piece of 3 rows. Strip 0: a displaced copy and
// an intra macroblock of fill-left blocks; its right edge coded. Strip 1:
// zero motion with unchanged blocks, and unchanged. Bottom: every group coded
// with raw samples.
StripFrame richFrame() {
  StripFrame f;
  f.strips.resize(2);
  Bits& s0 = f.strips[0];
  motion(s0, 4, 3, 1);
  s0.put(0, 1);
  // Intra macroblock at (16, 0): fill-left everywhere but at no origin.
  for (int i = 0; i < 16; ++i) s0.put(3, 2);
  s0.put(0, 1);  // right edge coded: per band 2 fill-left blocks
  for (int i = 0; i < 8; ++i) s0.put(3, 2);
  Bits& s1 = f.strips[1];
  s1.put(0b101, 3);
  for (int i = 0; i < 16; ++i) s1.put(5, 3);
  s1.put(0b11, 2);
  s1.put(1, 1);            // right edge skipped
  f.bottom.put(0b000, 3);  // three groups coded, raw rows only (3 rows)
  for (int i = 0; i < 3 * 40; ++i) putU16(f.raw, static_cast<uint32_t>(0x0200 + i));
  return f;
}

// With every strip skip bit 0, a frame decodes as the plain decoder decodes
// it without those bits.
TEST(DiffLineSkip, NoStripSkippedEqualsThePlainDecoder) {
  const StripFrame f = richFrame();
  for (int form = 1; form <= 4; ++form) {
    const KelvoDecoderInfo info = diffInfo(40, 35, form, 2);
    const Plane prev = prevFor(info);
    const DiffResult a = lineSkip(f.build(true, form), info, prev);
    const DiffResult b = plain(f.build(false, form), info, prev);
    ASSERT_EQ(b.result, kFrameSize) << form;
    EXPECT_EQ(a.result, kFrameSize) << form;
    EXPECT_EQ(a.plane, b.plane) << form;
    EXPECT_NE(a.plane, prev) << form;
  }
}

// Height 32, width 48: both strip skip bits 1 keep the whole plane; the
// strip-skip bits are the only two bits of the frame (all others are 0).
TEST(DiffLineSkip, BothStripsSkipped) {
  const KelvoDecoderInfo info = diffInfo(48, 32, 4, 5);
  Bits b;
  b.put(0b11, 2);
  const Plane prev = prevFor(info);
  const DiffResult d = lineSkip(diffFrame(4, b, {}, 1), info, prev);
  EXPECT_EQ(d.result, kFrameSize);
  EXPECT_EQ(d.plane, prev);
}

// Skip bits 1 then 0: strip 1's first macroblock bit is the third bit.
TEST(DiffLineSkip, SecondStripFollowsTheSkipBits) {
  const KelvoDecoderInfo info = diffInfo(48, 32);
  Bits b;
  b.put(1, 1).put(0, 1);
  motion(b, 0, -16, 1);  // macroblock (0, 16) := rows 0..15 of the previous frame
  b.put(0b11, 2).put(0b11, 2);
  const Plane prev = prevFor(info);
  const DiffResult d = lineSkip(diffFrame(4, b), info, prev);
  ASSERT_EQ(d.result, kFrameSize);
  Plane want = prev;
  for (int y = 16; y < 32; ++y)
    for (int x = 0; x < 16; ++x) at(want, 48, x, y) = at(prev, 48, x, y - 16);
  EXPECT_EQ(d.plane, want);
}

// A skip bit 1 covers the right-edge piece too (no right-edge skip bit is
// read); a skip bit 0 with every macroblock unchanged and the right edge
// skipped decodes to the same plane.
TEST(DiffLineSkip, SkippedStripEqualsAnUnchangedOne) {
  const KelvoDecoderInfo info = diffInfo(40, 16);
  const Plane prev = prevFor(info);
  // Skip bit 1 and nothing more: the zero bits past the budget would code
  // the right edge if its skip bit were read.
  Bits skipped;
  skipped.put(1, 1);
  Bits unchanged;
  unchanged.put(0, 1).put(0b11, 2).put(0b11, 2).put(1, 1);
  const DiffResult a = lineSkip(diffFrame(4, skipped), info, prev);
  const DiffResult b = lineSkip(diffFrame(4, unchanged), info, prev);
  EXPECT_EQ(a.result, kFrameSize);
  EXPECT_EQ(a.plane, prev);
  EXPECT_EQ(b.result, kFrameSize);
  EXPECT_EQ(b.plane, prev);
}

// Width below 16: a strip is its right-edge piece alone; bits 0, 1 leave it
// as the single bit 1 does.
TEST(DiffLineSkip, NarrowStripIsItsRightEdge) {
  const KelvoDecoderInfo info = diffInfo(12, 16);
  const Plane prev = prevFor(info);
  Bits one, zeroOne;
  one.put(1, 1);
  zeroOne.put(0, 1).put(1, 1);
  EXPECT_EQ(lineSkip(diffFrame(4, one), info, prev).plane, prev);
  EXPECT_EQ(lineSkip(diffFrame(4, zeroOne), info, prev).plane, prev);
  // Bits 0, 0: the right edge is coded: an all-raw block of mode 0 at the
  // origin, then fill-left blocks.
  Bits coded;
  coded.put(0, 1).put(0, 1).put(0, 2);
  for (int i = 0; i < 16; ++i) coded.put(0, 1).cls(7);
  for (int i = 0; i < 11; ++i) coded.put(3, 2);
  std::vector<uint16_t> raw;
  for (int i = 0; i < 16; ++i) raw.push_back(static_cast<uint16_t>(0x0300 + i));
  const DiffResult d = lineSkip(diffFrame(4, coded, rawSamples(raw)), info, prev);
  ASSERT_EQ(d.result, kFrameSize);
  Plane want = prev;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 12; ++x)
      at(want, 12, x, y) = raw[static_cast<size_t>(y * 4 + (x < 4 ? x : 3))];
  // Each later band's first block fills its rows from the last sample of the
  // row above as it stands: decoded for the band's first row, still the
  // previous frame's for the others (their right blocks come later).
  for (int y = 4; y < 16; ++y) {
    const uint16_t v = y % 4 == 0 ? at(want, 12, 11, y - 1) : at(prev, 12, 11, y - 1);
    for (int x = 0; x < 12; ++x) at(want, 12, x, y) = v;
  }
  EXPECT_EQ(d.plane, want);
}

// Height below 16: no strips, no strip skip bit; the frame is the bottom
// piece and decodes as under the plain decoder.
TEST(DiffLineSkip, NoStripsMeansNoSkipBit) {
  const KelvoDecoderInfo info = diffInfo(20, 3);
  StripFrame f;
  f.bottom.put(0b00, 2);
  for (int i = 0; i < 60; ++i) putU16(f.raw, static_cast<uint32_t>(i));
  const Plane prev = prevFor(info);
  const DiffResult a = lineSkip(f.build(true), info, prev);
  const DiffResult b = plain(f.build(false), info, prev);
  ASSERT_EQ(a.result, kFrameSize);
  EXPECT_EQ(a.plane, b.plane);
}

// The header checks log under the decoder's own name; a record that selects
// no header form fails without a message. (The checks it shares with the
// other difference-frame decoders are in vcodec_diff_walk_test.cc.)
TEST(DiffLineSkip, HeaderChecksUnderItsOwnName) {
  KelvoDecoderInfo info = diffInfo(4, 1);
  const Bytes f = diffFrame(4, Bits{}, rawSamples({1, 2, 3, 4}), 0);
  const Plane prev = prevFor(info);
  {
    LogCapture log;
    EXPECT_EQ(lineSkip(f, info, prev, 19).result, 0);
    ASSERT_EQ(log.messages().size(), 1u);
    EXPECT_EQ(log.messages()[0].function, "__KL_DecodeOneFrame_A9LL_ani_LineSkip");
    EXPECT_EQ(log.messages()[0].body,
              "Fuzzing error kelvo dec header len12 + 8  = 20, EncSize = 19");
  }
  {
    // diffHeaderForm 0 with vdecVersion 4: no header form, no message.
    info.vdec.vdecVersion = 4;
    LogCapture log;
    EXPECT_EQ(lineSkip(f, info, prev).result, 0);
    EXPECT_TRUE(log.messages().empty());
  }
}

}  // namespace
}  // namespace kelvo::test
