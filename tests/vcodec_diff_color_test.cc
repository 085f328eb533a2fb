// The colour difference-frame decoder over hand-made frames: the four
// header forms and their tables, the macroblock codes and inter block
// modes, the right-edge and bottom pieces, the raw-sample order, the
// position checks, the bit budget, and malformed frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kelvo_delta_tables.h"
#include "kelvo_vcodec.h"
#include "support/log_capture.h"
#include "vcodec_diff_frames.h"
#include "vcodec/block_decoders.h"

namespace kelvo::test {
namespace {

uint16_t add(uint32_t base, int32_t entry) { return static_cast<uint16_t>(base + entry); }

// Sample codes of a predicted or delta block.
Bits& copySample(Bits& b) { return b.put(1, 1); }
Bits& deltaSample(Bits& b, uint32_t k, uint32_t v, bool longForm = false) {
  return b.put(0, 1).cls(k).put(v, static_cast<int>(k + (longForm ? 2 : 1)));
}
Bits& copies(Bits& b, int n) {
  for (int i = 0; i < n; ++i) copySample(b);
  return b;
}
Bits& raws(Bits& b, int n) {
  for (int i = 0; i < n; ++i) rawSample(b);
  return b;
}

DiffResult color(const Bytes& frame, const KelvoDecoderInfo& info, const Plane& prev,
                 int64_t size = kWholeFrame) {
  return runDiff(Decoder::kColor, frame, info, prev, size);
}

Plane prevFor(const KelvoDecoderInfo& info) {
  return patternPlane(colorStride(info) * info.height);
}

// ---------------------------------------------------------------------------
// Unchanged frames, every header form.

class UnchangedFrame : public ::testing::TestWithParam<int> {};

// Width 40, height 35, padding 3: two strips of two macroblocks (11 each)
// and a right-edge piece (skip 1), then three bottom groups (skip 1).
TEST_P(UnchangedFrame, KeepsThePreviousPlaneOverTheWholeStride) {
  const int form = GetParam();
  const KelvoDecoderInfo info = diffInfo(40, 35, form, 3);
  Bits bits;
  for (int strip = 0; strip < 2; ++strip) bits.put(0b11, 2).put(0b11, 2).put(1, 1);
  bits.put(0b111, 3);
  const Plane prev = prevFor(info);
  const DiffResult d = color(diffFrame(form, bits), info, prev);
  EXPECT_EQ(d.result, kFrameSize);
  EXPECT_EQ(d.plane, prev);
}

INSTANTIATE_TEST_SUITE_P(Forms, UnchangedFrame, ::testing::Values(1, 2, 3, 4));

// ---------------------------------------------------------------------------
// The bottom piece and the raw-sample order.

// 8 x 8: no strips; one partial bottom group of 8 block columns, two bands.
TEST(DiffColorBottom, EightByEightIsTwoBandsOfTwoIntraBlocks) {
  const KelvoDecoderInfo info = diffInfo(8, 8);
  Bits bits;
  bits.put(0, 1);              // group not skipped
  raws(bits.put(0, 2), 16);    // (0,0) left, every sample raw
  bits.put(3, 2);              // (4,0) fill-left
  copies(bits.put(1, 2), 16);  // (0,4) up, every sample copied
  bits.put(0, 2);              // (4,4) left, every sample predictor - 32
  for (int i = 0; i < 16; ++i) deltaSample(bits, 0, 0);
  const std::vector<uint16_t> raw = sequence(16);
  Plane prev = prevFor(info);
  const DiffResult d = color(diffFrame(4, bits, rawSamples(raw)), info, prev);
  ASSERT_EQ(d.result, kFrameSize);

  Plane want = prev;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) at(want, 8, x, y) = raw[y * 4 + x];
  for (int y = 0; y < 4; ++y)
    for (int x = 4; x < 8; ++x) at(want, 8, x, y) = at(want, 8, 3, y);
  const int32_t minus32 = Kelvo_ori_deltaRGB_new[4];
  ASSERT_EQ(minus32, -32);
  for (int y = 4; y < 8; ++y) {
    for (int x = 0; x < 4; ++x) at(want, 8, x, y) = at(want, 8, x, 3);
    for (int x = 4; x < 8; ++x) at(want, 8, x, y) = add(at(want, 8, 3, y), minus32 * (x - 3));
  }
  EXPECT_EQ(d.plane, want);
}

struct RawOrderCase {
  const char* name;
  int width, height, padding;
  // Group skip bits, in group order; 0 groups are coded with fill-left
  // blocks (mode 3) and raw samples.
  std::vector<int> skips;
  // Where the raw samples land, in stream order.
  std::vector<std::pair<int, int>> rawAt;
  // Fill-left blocks, in stream order (top-left corners).
  std::vector<std::pair<int, int>> fillAt;
};

std::vector<std::pair<int, int>> rows(int x0, int x1, int y0, int y1) {
  std::vector<std::pair<int, int>> v;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) v.push_back({x, y});
  return v;
}
std::vector<std::pair<int, int>> cat(std::vector<std::vector<std::pair<int, int>>> parts) {
  std::vector<std::pair<int, int>> v;
  for (auto& p : parts) v.insert(v.end(), p.begin(), p.end());
  return v;
}

class DiffRawOrder : public ::testing::TestWithParam<RawOrderCase> {};

// Builds the bottom piece of a frame below 16 rows: each coded group's
// blocks are fill-left blocks; the raw samples take the values 0x100, 0x101,
// ... in stream order.
TEST_P(DiffRawOrder, RawSamplesLandWhereTheWalkTakesThem) {
  const RawOrderCase& c = GetParam();
  const KelvoDecoderInfo info = diffInfo(c.width, c.height, 4, c.padding);
  const int64_t stride = colorStride(info);
  Bits bits;
  // Bits: skip bits and 2-bit mode 3 per block, interleaved as the walk
  // reads them; the case lists the blocks in stream order, and every coded
  // group's blocks follow its skip bit.
  size_t block = 0;
  const int64_t w4 = c.width & ~3;
  const int64_t hb = c.height & ~3;
  for (size_t g = 0; g < c.skips.size(); ++g) {
    bits.put(static_cast<uint32_t>(c.skips[g]), 1);
    if (c.skips[g]) continue;
    const int64_t x = static_cast<int64_t>(g) * 16;
    const int64_t gw = x + 16 <= c.width ? 16 : w4 - x;
    for (int64_t by = 0; by < hb; by += 4)
      for (int64_t bx = 0; bx < gw; bx += 4, ++block) bits.put(3, 2);
  }
  ASSERT_EQ(block, c.fillAt.size());
  const std::vector<uint16_t> raw = sequence(static_cast<int>(c.rawAt.size()));
  Plane prev = prevFor(info);
  const DiffResult d = color(diffFrame(4, bits, rawSamples(raw)), info, prev);
  ASSERT_EQ(d.result, kFrameSize);

  // The fill-left blocks read only columns left of them that no raw sample
  // of these cases writes, so the blocks can be applied first.
  Plane want = prev;
  for (const auto& f : c.fillAt)
    for (int y = f.second; y < f.second + 4; ++y)
      for (int x = f.first; x < f.first + 4; ++x)
        at(want, stride, x, y) = at(want, stride, f.first - 1, y);
  for (size_t r = 0; r < c.rawAt.size(); ++r)
    at(want, stride, c.rawAt[r].first, c.rawAt[r].second) = raw[r];
  EXPECT_EQ(d.plane, want);
}

INSTANTIATE_TEST_SUITE_P(
    Geometries, DiffRawOrder,
    ::testing::Values(
        // One group of no block columns: 9 raw samples, row by row.
        RawOrderCase{"w3h3", 3, 3, 0, {0}, rows(0, 2, 0, 2), {}},
        // Group 0 skipped; group 16 has 3 block columns and 3 raw columns:
        // band rows 0-3 take 3 blocks then 4 x 3 raw samples; rows 4-5 take
        // 3 blocks of 2 x 4 raw samples, then 2 x 3.
        RawOrderCase{"w31h6",
                     31,
                     6,
                     0,
                     {1, 0},
                     cat({rows(28, 30, 0, 3), rows(16, 19, 4, 5), rows(20, 23, 4, 5),
                          rows(24, 27, 4, 5), rows(28, 30, 4, 5)}),
                     {{16, 0}, {20, 0}, {24, 0}}},
        // No bands: the raw rows lie at columns 16-27 (blocks) and 28-30.
        RawOrderCase{
            "w31h2",
            31,
            2,
            0,
            {1, 0},
            cat({rows(16, 19, 0, 1), rows(20, 23, 0, 1), rows(24, 27, 0, 1), rows(28, 30, 0, 1)}),
            {}},
        // Padding 16: the second group is still the partial one (x + 16 >
        // width although x + 16 <= stride): one block column.
        RawOrderCase{"w20pad16", 20, 4, 16, {1, 0}, {}, {{16, 0}}}),
    [](const ::testing::TestParamInfo<RawOrderCase>& i) { return std::string(i.param.name); });

// Width 17, height 21: the right-edge piece and the partial bottom group
// have no block columns; their raw column is column 16, in the strip (four
// bands of 4 rows), in the bottom band (rows 16-19) and in the last row.
TEST(DiffColorBottom, RawColumnOfWidthSeventeen) {
  const KelvoDecoderInfo info = diffInfo(17, 21);
  Bits bits;
  bits.put(0b11, 2);  // macroblock unchanged
  bits.put(0, 1);     // right-edge piece coded
  bits.put(1, 1);     // bottom group 0 skipped
  bits.put(0, 1);     // bottom group 16 coded
  const std::vector<uint16_t> raw = sequence(21);
  Plane prev = prevFor(info);
  const DiffResult d = color(diffFrame(4, bits, rawSamples(raw)), info, prev);
  ASSERT_EQ(d.result, kFrameSize);
  Plane want = prev;
  for (int y = 0; y < 21; ++y) at(want, 17, 16, y) = raw[y];
  EXPECT_EQ(d.plane, want);
}

// Width 22, height 16: the right-edge piece has one block column (16-19)
// and two raw columns (20-21); each band takes its block, then its 4 rows
// of raw samples.
TEST(DiffColorRightEdge, BlocksThenRawColumnsBandByBand) {
  const KelvoDecoderInfo info = diffInfo(22, 16);
  Bits bits;
  bits.put(0b11, 2);  // macroblock unchanged
  bits.put(0, 1);     // right-edge piece coded: per band 1 fill-left block + 2 raw columns
  for (int band = 0; band < 4; ++band) bits.put(3, 2);
  const std::vector<uint16_t> raw = sequence(32);
  Plane prev = prevFor(info);
  const DiffResult d = color(diffFrame(4, bits, rawSamples(raw)), info, prev);
  ASSERT_EQ(d.result, kFrameSize);
  Plane want = prev;
  for (int y = 0; y < 16; ++y) {
    for (int x = 16; x < 20; ++x) at(want, 22, x, y) = at(want, 22, 15, y);
    at(want, 22, 20, y) = raw[2 * y];
    at(want, 22, 21, y) = raw[2 * y + 1];
  }
  EXPECT_EQ(d.plane, want);
}

// ---------------------------------------------------------------------------
// Macroblock codes and motion.

constexpr int kMb = 32;  // 32 x 32: two strips of two macroblocks

// Bits of the three macroblocks after the first, all unchanged.
void restUnchanged(Bits& b, int n = 3) {
  for (int i = 0; i < n; ++i) b.put(0b11, 2);
}

Bits& motion(Bits& b, int mvx, int mvy, int fullCopy) {
  return b.put(0b100, 3)
      .put(static_cast<uint32_t>(mvx + 127), 8)
      .put(static_cast<uint32_t>(mvy + 63), 7)
      .put(static_cast<uint32_t>(fullCopy), 1);
}

TEST(DiffColorMotion, DisplacedCopyTakesTheShiftedPreviousSamples) {
  const KelvoDecoderInfo info = diffInfo(kMb, kMb);
  Bits bits;
  restUnchanged(bits, 3);
  motion(bits, 1, 1, 1);  // macroblock (16, 16): rows 17..32 would leave the plane
  Plane prev = prevFor(info);
  {
    LogCapture log;
    EXPECT_EQ(color(diffFrame(4, bits), info, prev).result, 0);
    EXPECT_TRUE(log.has(kPositionMessage));
  }
  Bits ok;
  motion(ok, 3, 2, 1);  // macroblock (0, 0) from (3, 2)
  restUnchanged(ok);
  const DiffResult d = color(diffFrame(4, ok), info, prev);
  ASSERT_EQ(d.result, kFrameSize);
  Plane want = prev;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) at(want, kMb, x, y) = at(prev, kMb, x + 3, y + 2);
  EXPECT_EQ(d.plane, want);
}

TEST(DiffColorMotion, CodedZeroMotionEqualsTheZeroMotionCode) {
  const KelvoDecoderInfo info = diffInfo(kMb, kMb);
  // Sixteen inter blocks of mode 6 (delta on the displaced sample): every
  // sample class 0, mantissa 1.
  auto blocks = [](Bits& b) {
    for (int i = 0; i < 16; ++i) {
      b.put(6, 3);
      for (int s = 0; s < 16; ++s) deltaSample(b, 0, 1);
    }
  };
  Bits coded, zero;
  motion(coded, 0, 0, 0);
  blocks(coded);
  restUnchanged(coded);
  zero.put(0b101, 3);
  blocks(zero);
  restUnchanged(zero);
  const Plane prev = prevFor(info);
  const DiffResult a = color(diffFrame(4, coded), info, prev);
  const DiffResult b = color(diffFrame(4, zero), info, prev);
  ASSERT_EQ(a.result, kFrameSize);
  ASSERT_EQ(b.result, kFrameSize);
  EXPECT_EQ(a.plane, b.plane);
  Plane want = prev;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x)
      at(want, kMb, x, y) = add(at(prev, kMb, x, y), Kelvo_ori_deltaRGB_new[5]);
  EXPECT_EQ(a.plane, want);

  // Coded zero motion with a full copy leaves the macroblock as it is.
  Bits still;
  motion(still, 0, 0, 1);
  restUnchanged(still);
  const DiffResult c = color(diffFrame(4, still), info, prev);
  EXPECT_EQ(c.result, kFrameSize);
  EXPECT_EQ(c.plane, prev);
}

TEST(DiffColorMotion, FullCopyAboveThePlaneFails) {
  const KelvoDecoderInfo info = diffInfo(kMb, kMb);
  Bits bits;
  motion(bits, 0, -63, 1);
  restUnchanged(bits);
  LogCapture log;
  EXPECT_EQ(color(diffFrame(4, bits), info, prevFor(info)).result, 0);
  ASSERT_EQ(log.messages().size(), 1u);
  EXPECT_EQ(log.messages()[0].text, kPositionMessage);
  EXPECT_EQ(log.messages()[0].tag, "KelvoVDecoderLow");
}

// A displaced read inside the buffer but outside the image reads the padding.
TEST(DiffColorMotion, DisplacedReadMayReachThePadding) {
  const KelvoDecoderInfo info = diffInfo(16, 16, 4, 8);
  Bits bits;
  motion(bits, 8, 0, 1);
  const Plane prev = prevFor(info);
  const DiffResult d = color(diffFrame(4, bits), info, prev);
  ASSERT_EQ(d.result, kFrameSize);
  Plane want = prev;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) at(want, 24, x, y) = at(prev, 24, x + 8, y);
  EXPECT_EQ(d.plane, want);
  // One column further, the last row's read passes the plane's end.
  Bits far;
  motion(far, 9, 0, 1);
  EXPECT_EQ(color(diffFrame(4, far), info, prev).result, 0);
}

// Mode 6 samples that are all raw read no displaced sample, so a motion
// vector pointing above the plane decodes; a copy bit 1 there fails.
TEST(DiffColorMotion, DisplacedChecksOnlyTheSamplesRead) {
  const KelvoDecoderInfo info = diffInfo(kMb, kMb);
  auto frame = [](bool copyFirst) {
    Bits b;
    motion(b, 0, -63, 0);
    b.put(6, 3);
    if (copyFirst)
      copySample(b);
    else
      rawSample(b);
    raws(b, 15);
    for (int i = 1; i < 16; ++i) b.put(5, 3);
    restUnchanged(b);
    return b;
  };
  const Plane prev = prevFor(info);
  const std::vector<uint16_t> raw = sequence(16);
  const DiffResult d = color(diffFrame(4, frame(false), rawSamples(raw)), info, prev);
  ASSERT_EQ(d.result, kFrameSize);
  Plane want = prev;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) at(want, kMb, x, y) = raw[y * 4 + x];
  EXPECT_EQ(d.plane, want);
  LogCapture log;
  EXPECT_EQ(color(diffFrame(4, frame(true), rawSamples(raw)), info, prev).result, 0);
  EXPECT_TRUE(log.has(kPositionMessage));
}

// Every inter block mode in one macroblock with motion (2, 1).
TEST(DiffColorInter, EveryBlockMode) {
  KelvoDecoderInfo info = diffInfo(kMb, kMb);
  info.vdec.modeBits = 3;  // a table-select bit follows every block mode
  const int mvx = 2, mvy = 1;
  const int32_t* table = Kelvo_ori_deltaRGB_new + 2;
  const int32_t* coarse = Kelvo_deltaRGB_RGB121 + 2;
  Bits b;
  motion(b, mvx, mvy, 0);
  // (0,0) mode 4, coarse table: s0 +entry(2), s1 raw, the rest kept.
  b.put(4, 3).put(1, 1);
  deltaSample(b, 0, 0);
  rawSample(b);
  copies(b, 14);
  // (4,0) mode 5.
  b.put(5, 3).put(0, 1);
  // (8,0) mode 6: s0 copy, s1 class 1 mantissa 2, s2 raw, rest copies.
  b.put(6, 3).put(0, 1);
  copySample(b);
  deltaSample(b, 1, 2);
  rawSample(b);
  copies(b, 13);
  // (12,0) mode 7.
  b.put(7, 3).put(0, 1);
  // (0,4) mode 3: fill from the last sample of each row above's stride.
  b.put(3, 3).put(0, 1);
  // (4,4) mode 0, (8,4) mode 1, (12,4) mode 2: all copies.
  for (uint32_t m = 0; m < 3; ++m) copies(b.put(m, 3).put(0, 1), 16);
  for (int i = 8; i < 16; ++i) b.put(5, 3).put(0, 1);
  restUnchanged(b);

  const std::vector<uint16_t> raw = {0xAAAA, 0xBBBB};
  const Plane prev = prevFor(info);
  const DiffResult d = color(diffFrame(4, b, rawSamples(raw)), info, prev);
  ASSERT_EQ(d.result, kFrameSize);

  Plane w = prev;
  auto disp = [&](int x, int y) { return prev[static_cast<size_t>((y + mvy) * kMb + x + mvx)]; };
  at(w, kMb, 0, 0) = add(at(w, kMb, 0, 0), coarse[2]);
  at(w, kMb, 1, 0) = raw[0];
  at(w, kMb, 8, 0) = disp(8, 0);
  at(w, kMb, 9, 0) = add(disp(9, 0), table[(2 << 1) + 2]);
  at(w, kMb, 10, 0) = raw[1];
  for (int y = 0; y < 4; ++y)
    for (int x = 8; x < 12; ++x)
      if (y > 0 || x > 10) at(w, kMb, x, y) = disp(x, y);
  for (int y = 0; y < 4; ++y)
    for (int x = 12; x < 16; ++x) at(w, kMb, x, y) = disp(x, y);
  for (int y = 4; y < 8; ++y) {
    const uint16_t left = at(w, kMb, kMb - 1, y - 1);
    for (int x = 0; x < 4; ++x) at(w, kMb, x, y) = left;
  }
  // Chains of copies end at the sample outside the block they start from:
  // left at column 3, up at row 3, up-left on the diagonal through (11, 3).
  // (Written in closed form: a loop nest copying (x - 1, y - 1) into (x, y)
  // is miscompiled by GCC 12 at -O3.)
  for (int y = 4; y < 8; ++y) {
    for (int x = 4; x < 8; ++x) at(w, kMb, x, y) = at(w, kMb, 3, y);
    for (int x = 8; x < 12; ++x) at(w, kMb, x, y) = at(w, kMb, x, 3);
    for (int x = 12; x < 16; ++x) {
      const int k = std::min(x - 11, y - 3);
      at(w, kMb, x, y) = at(w, kMb, x - k, y - k);
    }
  }
  EXPECT_EQ(d.plane, w);
}

// Mode 4 with every copy bit 1 leaves the block as mode 5 does.
TEST(DiffColorInter, DeltaBlockOfCopiesEqualsUnchanged) {
  const KelvoDecoderInfo info = diffInfo(16, 16);
  Bits a, b;
  a.put(0b101, 3);
  b.put(0b101, 3);
  copies(a.put(4, 3), 16);
  b.put(5, 3);
  for (int i = 1; i < 16; ++i) {
    a.put(5, 3);
    b.put(5, 3);
  }
  const Plane prev = prevFor(info);
  const DiffResult da = color(diffFrame(4, a), info, prev);
  const DiffResult db = color(diffFrame(4, b), info, prev);
  EXPECT_EQ(da.result, kFrameSize);
  EXPECT_EQ(da.plane, prev);
  EXPECT_EQ(db.plane, prev);
}

// ---------------------------------------------------------------------------
// Code forms and tables.

struct TableCase {
  const char* name;
  int form;
  int headerVersion;
  int modeBits;
  uint32_t select;  // table-select bit, written when modeBits is 3
  uint32_t k, v;
  const int32_t* want;  // the entry the code must reach
  const int32_t* rgbPointer;
  const int32_t* coarsePointer;
  const int32_t* alphaPointer;
};

class DiffTables : public ::testing::TestWithParam<TableCase> {};

// 4 x 4: one intra block of mode 0 (left): sample 0 raw, sample 1 coded with
// the case's class and mantissa, the rest copies of their left neighbour.
TEST_P(DiffTables, CodeReachesTheEntryOfTheActiveTable) {
  const TableCase& c = GetParam();
  KelvoDecoderInfo info = diffInfo(4, 4, c.form);
  info.vdec.headerVersion = c.headerVersion;
  info.vdec.modeBits = c.modeBits;
  const bool longForm = c.form <= 2;
  Bits b;
  b.put(0, 1).put(0, 2);
  if (c.modeBits == 3) b.put(c.select, 1);
  rawSample(b);
  deltaSample(b, c.k, c.v, longForm);
  copies(b, 14);
  pKelvo_ori_deltaRGB = nullptr;
  pKelvo_deltaRGB_RGB121 = nullptr;
  pKelvo_ori_deltaRGB_8bit = nullptr;
  const Plane prev = prevFor(info);
  const DiffResult d = color(diffFrame(c.form, b, rawSamples({0x4000})), info, prev);
  ASSERT_EQ(d.result, kFrameSize);
  const uint16_t second = add(0x4000, *c.want);
  EXPECT_EQ(d.plane[0], 0x4000);
  for (int i = 1; i < 4; ++i) EXPECT_EQ(d.plane[static_cast<size_t>(i)], second) << i;
  EXPECT_EQ(pKelvo_ori_deltaRGB, c.rgbPointer);
  EXPECT_EQ(pKelvo_deltaRGB_RGB121, c.coarsePointer);
  EXPECT_EQ(pKelvo_ori_deltaRGB_8bit, c.alphaPointer);
}

const int32_t* kOri = Kelvo_ori_deltaRGB;
const int32_t* kNew = Kelvo_ori_deltaRGB_new;
const int32_t* kCoarse = Kelvo_deltaRGB_RGB121;
const int32_t* kAlpha = Kelvo_ori_deltaRGB_8bit;

INSTANTIATE_TEST_SUITE_P(
    FormsAndVersions, DiffTables,
    ::testing::Values(
        // Short form from entry 2: class 0 mantissa 0 is entry 4.
        TableCase{"form4_new", 4, 0, 2, 0, 0, 0, kNew + 4, kNew + 2, kCoarse + 2, kAlpha + 2},
        TableCase{"form4_v11", 4, 11, 2, 0, 1, 3, kOri + 9, kOri + 2, kCoarse + 2, kAlpha + 2},
        // Form 3 codes against the older table whatever the version.
        TableCase{"form3_v12", 3, 12, 2, 0, 2, 7, kOri + 17, kOri + 2, kCoarse + 2, kAlpha + 2},
        // Long form from entry 0: class k, k + 2 mantissa bits, 4 << k + v.
        TableCase{"form1_new", 1, 0, 2, 0, 1, 5, kNew + 13, kNew, kCoarse, kAlpha},
        TableCase{"form1_v11", 1, 11, 2, 0, 6, 255, kOri + 511, kOri, kCoarse, kAlpha},
        TableCase{"form2_new", 2, 0, 2, 0, 0, 3, kNew + 7, kNew, kCoarse, kAlpha},
        // A select bit 1 picks the coarse table, in either form.
        TableCase{"form4_coarse", 4, 0, 3, 1, 0, 1, kCoarse + 5, kNew + 2, kCoarse + 2, kAlpha + 2},
        TableCase{"form4_select0", 4, 0, 3, 0, 0, 1, kNew + 5, kNew + 2, kCoarse + 2, kAlpha + 2},
        TableCase{"form1_coarse", 1, 0, 3, 1, 0, 1, kCoarse + 5, kNew, kCoarse, kAlpha}),
    [](const ::testing::TestParamInfo<TableCase>& i) { return std::string(i.param.name); });

// With 2-bit modes, tableSelect asks for the select bit.
TEST(DiffColorTables, TableSelectAddsTheBitToTwoBitModes) {
  KelvoDecoderInfo info = diffInfo(4, 4);
  info.vdec.tableSelect = 1;
  Bits b;
  b.put(0, 1).put(0, 2).put(1, 1);
  rawSample(b);
  deltaSample(b, 0, 0);
  copies(b, 14);
  const DiffResult d = color(diffFrame(4, b, rawSamples({0x4000})), info, prevFor(info));
  ASSERT_EQ(d.result, kFrameSize);
  EXPECT_EQ(d.plane[1], add(0x4000, Kelvo_deltaRGB_RGB121[4]));
}

// ---------------------------------------------------------------------------
// Position checks.

struct PositionCase {
  const char* name;
  uint32_t mode;
  std::vector<int> samples;  // 0 raw, 1 copy, per sample in raster order
  bool decodes;
};

class DiffPosition : public ::testing::TestWithParam<PositionCase> {};

TEST_P(DiffPosition, PredictorBeforeThePlaneStartFails) {
  const PositionCase& c = GetParam();
  const KelvoDecoderInfo info = diffInfo(4, 4);
  Bits b;
  b.put(0, 1).put(c.mode, 2);
  int raws = 0;
  for (int s : c.samples) {
    if (s) {
      copySample(b);
    } else {
      rawSample(b);
      ++raws;
    }
  }
  LogCapture log;
  const DiffResult d = color(diffFrame(4, b, rawSamples(sequence(raws))), info, prevFor(info));
  EXPECT_EQ(d.result, c.decodes ? kFrameSize : 0);
  EXPECT_EQ(log.has(kPositionMessage), !c.decodes);
}

std::vector<int> samplesOf(std::initializer_list<int> head, int fill) {
  std::vector<int> v(head);
  v.resize(16, fill);
  return v;
}

INSTANTIATE_TEST_SUITE_P(
    Modes, DiffPosition,
    ::testing::Values(
        // Up in the top row: raw samples need no predictor; a copy fails.
        PositionCase{"up_all_raw", 1, samplesOf({}, 0), true},
        PositionCase{"up_copy_top_row", 1, samplesOf({0, 0, 1}, 0), false},
        // Left: only the very first sample of the plane has none.
        PositionCase{"left_first_copy", 0, samplesOf({1}, 1), false},
        PositionCase{"left_after_raw", 0, samplesOf({0}, 1), true},
        // Up-left: column 0 of the second row fails, column 1 reads sample 0.
        PositionCase{"upleft_row1_col0", 2, samplesOf({0, 0, 0, 0, 1}, 0), false},
        PositionCase{"upleft_row1_col1", 2, samplesOf({0, 0, 0, 0, 0, 1, 1, 1}, 0), true},
        // Fill-left at the plane origin.
        PositionCase{"fill_left_origin", 3, {}, false}),
    [](const ::testing::TestParamInfo<PositionCase>& i) { return std::string(i.param.name); });

// An empty bit stream in a frame of 16 x 16: every bit reads 0, so the first
// sample of the first intra block is a left delta at the plane start.
TEST(DiffColorPosition, EmptyBitStreamFailsAtTheFirstSample) {
  const KelvoDecoderInfo info = diffInfo(16, 16);
  LogCapture log;
  EXPECT_EQ(color(diffFrame(4, Bits{}), info, prevFor(info)).result, 0);
  EXPECT_TRUE(log.has(kPositionMessage));
}

// Form 2 stores size_stream / 4: the 16-bit value 5 is offset 20.
TEST(DiffColorHeader, FormTwoScalesSizeStream) {
  KelvoDecoderInfo info = diffInfo(4, 1, 2);
  info.vdec.header_len = 4;
  Bytes f(4, 0);
  putU32(f, static_cast<uint32_t>(kFrameSize));
  putU16(f, 5);
  putU16(f, 0);
  f.resize(20, 0xFF);  // bit stream 12..19: skip bit 1 would keep the plane
  append(f, rawSamples({1, 2, 3, 4}));
  // The bit stream is bytes 12..19 (all ones): the group is skipped.
  const Plane prev = prevFor(info);
  DiffResult d = color(f, info, prev);
  EXPECT_EQ(d.result, kFrameSize);
  EXPECT_EQ(d.plane, prev);
  // Clear the bit stream: the four raw samples come from offset 20.
  std::fill(f.begin() + 12, f.begin() + 20, 0);
  d = color(f, info, prev);
  EXPECT_EQ(d.result, kFrameSize);
  EXPECT_EQ(d.plane, (Plane{1, 2, 3, 4}));
}

// The frame size is the form's: the word at H for forms 1-3, bytes 12-15
// of the frame for form 4, taken as it stands.
TEST(DiffColorHeader, ResultIsTheFrameSizeOfTheForm) {
  const Plane prev = patternPlane(4);
  for (int form = 1; form <= 4; ++form) {
    const KelvoDecoderInfo info = diffInfo(4, 1, form);
    Bits skip;
    skip.put(1, 1);
    EXPECT_EQ(color(diffFrame(form, skip, {}, -1, 777), info, prev).result, 777) << form;
  }
}

// ---------------------------------------------------------------------------
// Malformed frames: each fails cleanly with 0 and the message it owes. The
// checks all three difference-frame decoders share are in
// vcodec_diff_walk_test.cc.

struct MalformedCase {
  const char* name;
  int form;
  // Edits a valid 4 x 4 frame (validFrame), its records or its byte count.
  void (*edit)(Bytes& frame, KelvoDecoderInfo& info, int64_t& size);
  const char* message;  // body of the one message expected, or null for none
};

// A valid 4 x 4 frame: group coded, one intra block of 16 raw samples.
Bytes validFrame(int form) {
  Bits b;
  b.put(0, 1).put(0, 2);
  raws(b, 16);
  return diffFrame(form, b, rawSamples(sequence(16)));
}

class DiffMalformed : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(DiffMalformed, FailsCleanly) {
  const MalformedCase& c = GetParam();
  KelvoDecoderInfo info = diffInfo(4, 4, c.form);
  Bytes f = validFrame(c.form);
  int64_t size = static_cast<int64_t>(f.size());
  c.edit(f, info, size);
  const Plane prev = patternPlane(16);
  LogCapture log;
  const DiffResult d = color(f, info, prev, size);
  EXPECT_EQ(d.result, 0);
  if (c.message) {
    ASSERT_EQ(log.bodies(), std::vector<std::string>{c.message});
    EXPECT_EQ(log.messages()[0].function, "__KL_DecodeOneFrame_A9LL_ani");
  } else {
    EXPECT_EQ(log.bodies(), std::vector<std::string>{});
  }
}

INSTANTIATE_TEST_SUITE_P(
    Frames, DiffMalformed,
    ::testing::Values(
        MalformedCase{"form4_below_20_bytes", 4,
                      [](Bytes&, KelvoDecoderInfo&, int64_t& n) { n = 19; },
                      "Fuzzing error kelvo dec header len12 + 8  = 20, EncSize = 19"},
        MalformedCase{"form4_negative_size", 4,
                      [](Bytes&, KelvoDecoderInfo&, int64_t& n) { n = -5; },
                      "Fuzzing error kelvo dec header len12 + 8  = 20, EncSize = -5"},
        MalformedCase{"form4_head_cut", 4,
                      [](Bytes&, KelvoDecoderInfo& i, int64_t& n) {
                        i.vdec.header_len = 16;
                        n = 23;
                      },
                      nullptr},
        MalformedCase{"form1_head_cut", 1, [](Bytes&, KelvoDecoderInfo&, int64_t& n) { n = 23; },
                      nullptr},
        MalformedCase{"form2_head_cut", 2, [](Bytes&, KelvoDecoderInfo&, int64_t& n) { n = 23; },
                      "Fuzzing error header_len + 8  = 24, EncSize = 23"},
        MalformedCase{"form3_head_cut", 3, [](Bytes&, KelvoDecoderInfo&, int64_t& n) { n = 27; },
                      nullptr},
        MalformedCase{"size_stream_negative", 1,
                      [](Bytes& f, KelvoDecoderInfo&, int64_t& n) {
                        n = 60;
                        f[20] = f[21] = f[22] = f[23] = 0xFF;
                      },
                      "Fuzzing error size_stream = -1, EncSize = 60"},
        MalformedCase{"no_header_form", 4,
                      [](Bytes&, KelvoDecoderInfo& i, int64_t&) { i.vdec.vdecVersion = 4; },
                      nullptr},
        MalformedCase{"negative_header_len", 4,
                      [](Bytes&, KelvoDecoderInfo& i, int64_t&) { i.vdec.header_len = -4; },
                      nullptr},
        MalformedCase{"header_len_past_end", 4,
                      [](Bytes&, KelvoDecoderInfo& i, int64_t&) {
                        i.vdec.header_len = 0x7FFFFFF0;
                      },
                      nullptr},
        MalformedCase{"negative_height", 4,
                      [](Bytes&, KelvoDecoderInfo& i, int64_t&) { i.height = -1; },
                      " error. WDT : 4  HGT : -1 "},
        MalformedCase{"negative_width", 4,
                      [](Bytes&, KelvoDecoderInfo& i, int64_t&) {
                        i.width = -4;
                        i.vdec.padding = 8;
                      },
                      nullptr}),
                         [](const ::testing::TestParamInfo<MalformedCase>& i) {
                           return std::string(i.param.name);
                         });

TEST(DiffColorArguments, NullPlanesAreNamedPreImageFirst) {
  const KelvoDecoderInfo info = diffInfo(4, 4);
  const Bytes f = validFrame(4);
  Plane plane(16), prev(16);
  struct Case {
    uint16_t* plane;
    const uint16_t* prev;
    std::vector<std::string> bodies;
  } cases[] = {
      {nullptr, nullptr, {" error PreImage is NULL.", " error pDecBuf is NULL."}},
      {plane.data(), nullptr, {" error PreImage is NULL."}},
      {nullptr, prev.data(), {" error pDecBuf is NULL."}},
  };
  for (const Case& c : cases) {
    LogCapture log;
    EXPECT_EQ(decodeDiffFrameColor(f.data(), c.plane, &info, &info.vdec, c.prev,
                                   static_cast<int64_t>(f.size()), 16, 16),
              0);
    EXPECT_EQ(log.bodies(), c.bodies);
  }
}

TEST(DiffColorArguments, PlaneCapacitiesAreChecked) {
  const KelvoDecoderInfo info = diffInfo(4, 4);
  const Bytes f = validFrame(4);
  Plane plane(16), prev = patternPlane(16);
  const int64_t n = static_cast<int64_t>(f.size());
  EXPECT_EQ(decodeDiffFrameColor(f.data(), plane.data(), &info, &info.vdec, prev.data(), n, 15, 16),
            0);
  EXPECT_EQ(decodeDiffFrameColor(f.data(), plane.data(), &info, &info.vdec, prev.data(), n, 16, 15),
            0);
  EXPECT_EQ(decodeDiffFrameColor(f.data(), plane.data(), &info, &info.vdec, prev.data(), n, 16, 16),
            kFrameSize);
}

// A frame decoded over its own reference reads and writes one buffer.
TEST(DiffColorArguments, PlaneMayBeItsOwnReference) {
  const KelvoDecoderInfo info = diffInfo(4, 4);
  const Bytes f = validFrame(4);
  Plane p = patternPlane(16);
  EXPECT_EQ(decodeDiffFrameColor(f.data(), p.data(), &info, &info.vdec, p.data(),
                                 static_cast<int64_t>(f.size()), 16, 16),
            kFrameSize);
  EXPECT_EQ(p, sequence(16));
}

}  // namespace
}  // namespace kelvo::test
