// The alpha difference-frame decoder over hand-made streams: its head and
// offset bases, the sample-pair geometry, the alpha table without a select
// bit, the raw-sample order, and the bounds it applies to its stream.
#include <gtest/gtest.h>

#include <climits>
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
  return patternPlane(alphaStride(info) * info.height, 0x2000);
}

DiffResult alpha(const Bytes& stream, const KelvoDecoderInfo& info, const Plane& prev,
                 int64_t size = kWholeFrame) {
  return runDiff(Decoder::kAlpha, stream, info, prev, size);
}

// ---------------------------------------------------------------------------
// Geometry.

struct GeometryCase {
  int width, padding;
  int64_t alphaWidth, alphaStride;
};

class DiffAlphaGeometry : public ::testing::TestWithParam<GeometryCase> {};

// Height 4: one partial bottom group of alphaWidth samples, one 4 x 4 block
// of raw samples (alphaWidth 4); the padding samples keep their values.
TEST_P(DiffAlphaGeometry, PairsOfPixelsAtTheAlphaStride) {
  const GeometryCase& c = GetParam();
  const KelvoDecoderInfo info = alphaInfo(c.width, 4, c.padding);
  ASSERT_EQ(alphaStride(info), c.alphaStride);
  Bits b;
  b.put(0, 1).put(0, 2);
  for (int i = 0; i < 16; ++i) rawSample(b);
  const std::vector<uint16_t> raw = sequence(16);
  const Plane prev = prevFor(info);
  const DiffResult d = alpha(alphaStream(b, rawSamples(raw), 7), info, prev);
  ASSERT_EQ(d.result, kAlphaSize);
  Plane want = prev;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < c.alphaWidth; ++x) at(want, c.alphaStride, x, y) = raw[y * 4 + x];
  EXPECT_EQ(d.plane, want);
}

INSTANTIATE_TEST_SUITE_P(Widths, DiffAlphaGeometry,
                         ::testing::Values(GeometryCase{7, 0, 4, 4}, GeometryCase{7, 1, 4, 4},
                                           GeometryCase{8, 0, 4, 4}, GeometryCase{8, 1, 4, 5}));

// Width 7, height 16: a strip without macroblocks; its right-edge piece has
// one block column and no raw column.
TEST(DiffAlpha, NarrowStripIsOneBlockColumn) {
  const KelvoDecoderInfo info = alphaInfo(7, 16);
  Bits b;
  b.put(0, 1).put(0, 2);
  for (int i = 0; i < 16; ++i) rawSample(b);
  for (int band = 1; band < 4; ++band) b.put(3, 2);  // fill-left
  const std::vector<uint16_t> raw = sequence(16);
  const Plane prev = prevFor(info);
  const DiffResult d = alpha(alphaStream(b, rawSamples(raw), 7), info, prev);
  ASSERT_EQ(d.result, kAlphaSize);
  Plane want = prev;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) at(want, 4, x, y) = raw[y * 4 + x];
  // Each fill-left row takes the last sample of the row above: all of them
  // end up with the last raw sample.
  for (int y = 4; y < 16; ++y)
    for (int x = 0; x < 4; ++x) at(want, 4, x, y) = raw[15];
  EXPECT_EQ(d.plane, want);
}

// Width 33: alphaWidth 17, one macroblock (pixels 0-31) and a right-edge
// piece of one raw column (pixels 32 and 33).
TEST(DiffAlpha, RightEdgeOfOneRawColumn) {
  const KelvoDecoderInfo info = alphaInfo(33, 16);
  Bits b;
  b.put(0b11, 2).put(0, 1);
  const std::vector<uint16_t> raw = sequence(16);
  const Plane prev = prevFor(info);
  const DiffResult d = alpha(alphaStream(b, rawSamples(raw), 7), info, prev);
  ASSERT_EQ(d.result, kAlphaSize);
  Plane want = prev;
  for (int y = 0; y < 16; ++y) at(want, 17, 16, y) = raw[y];
  EXPECT_EQ(d.plane, want);
}

// Bottom pieces: width 1 or 2 and height 17 puts the raw sample of row 16
// in row 16; width 10 and height 18 takes samples 0-3 of rows 16 and 17,
// then sample 4 of each.
TEST(DiffAlpha, BottomRawOrder) {
  for (int width : {1, 2}) {
    const KelvoDecoderInfo info = alphaInfo(width, 17);
    Bits b;
    b.put(1, 1).put(0, 1);  // strip's right edge skipped, bottom group coded
    const Plane prev = prevFor(info);
    const DiffResult d = alpha(alphaStream(b, rawSamples({0xABCD}), 7), info, prev);
    ASSERT_EQ(d.result, kAlphaSize);
    Plane want = prev;
    want[16] = 0xABCD;
    EXPECT_EQ(d.plane, want) << width;
  }
  const KelvoDecoderInfo info = alphaInfo(10, 18);
  Bits b;
  b.put(1, 1).put(0, 1);
  const std::vector<uint16_t> raw = sequence(10);
  const Plane prev = prevFor(info);
  const DiffResult d = alpha(alphaStream(b, rawSamples(raw), 7), info, prev);
  ASSERT_EQ(d.result, kAlphaSize);
  Plane want = prev;
  for (int x = 0; x < 4; ++x) {
    at(want, 5, x, 16) = raw[static_cast<size_t>(x)];
    at(want, 5, x, 17) = raw[static_cast<size_t>(4 + x)];
  }
  at(want, 5, 4, 16) = raw[8];
  at(want, 5, 4, 17) = raw[9];
  EXPECT_EQ(d.plane, want);
}

// Motion vectors count in samples (pairs of pixels) and rows.
TEST(DiffAlpha, MotionCountsInSamples) {
  const KelvoDecoderInfo info = alphaInfo(64, 32);  // 32 samples a row
  Bits b;
  b.put(0b100, 3).put(1 + 127, 8).put(2 + 63, 7).put(1, 1);
  for (int i = 0; i < 3; ++i) b.put(0b11, 2);
  const Plane prev = prevFor(info);
  const DiffResult d = alpha(alphaStream(b, {}, 7), info, prev);
  ASSERT_EQ(d.result, kAlphaSize);
  Plane want = prev;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) at(want, 32, x, y) = at(prev, 32, x + 1, y + 2);
  EXPECT_EQ(d.plane, want);
  // Displaced above the plane.
  Bits up;
  up.put(0b100, 3).put(127, 8).put(62, 7).put(1, 1);
  LogCapture log;
  EXPECT_EQ(alpha(alphaStream(up, {}, 7), info, prev).result, 0);
  EXPECT_EQ(log.bodies(), std::vector<std::string>{kPositionMessage});
}

// ---------------------------------------------------------------------------
// Head: offset bases and the result.

TEST(DiffAlpha, OffsetsCountFromByteZeroOnlyWithVersionSeven) {
  // Width 2, height 1: one bottom group, one raw sample. Raw bytes at 40
  // and at 48; size_stream 40 in the head.
  for (int version : {7, 2, 6}) {
    KelvoDecoderInfo info = alphaInfo(2, 1, 0, version);
    Bytes s(56, 0);
    const Bytes head = [] {
      Bytes h;
      putU32(h, 100);
      putU32(h, 40);
      return h;
    }();
    std::copy(head.begin(), head.end(), s.begin());
    s[40] = 0x11;
    s[41] = 0x22;
    s[48] = 0x33;
    s[49] = 0x44;
    const DiffResult d = alpha(s, info, Plane{0});
    EXPECT_EQ(d.result, version == 7 ? 100 : 108) << version;
    EXPECT_EQ(d.plane[0], version == 7 ? 0x2211 : 0x4433) << version;
  }
}

// ---------------------------------------------------------------------------
// Deltas: the alpha table, short form, no table-select bit.

struct AlphaDeltaCase {
  uint16_t base;
  uint32_t k, v;
  uint16_t want;
};

class DiffAlphaDelta : public ::testing::TestWithParam<AlphaDeltaCase> {};

// Width 8, height 4: one block of mode 0: sample 0 raw (the base), sample 1
// coded, the rest copies of their left neighbour.
TEST_P(DiffAlphaDelta, AddsTheAlphaEntryToBothPixels) {
  const AlphaDeltaCase& c = GetParam();
  for (int modeBits : {2, 3}) {
    for (int tableSelect : {0, 1}) {
      KelvoDecoderInfo info = alphaInfo(8, 4);
      info.vdec.modeBits = modeBits;
      info.vdec.tableSelect = tableSelect;
      Bits b;
      b.put(0, 1).put(0, 2);
      rawSample(b);
      b.put(0, 1).cls(c.k).put(c.v, static_cast<int>(c.k + 1));
      for (int i = 2; i < 16; ++i) b.put(1, 1);
      const DiffResult d = alpha(alphaStream(b, rawSamples({c.base}), 7), info, prevFor(info));
      ASSERT_EQ(d.result, kAlphaSize);
      EXPECT_EQ(d.plane[1], c.want) << modeBits << tableSelect;
      EXPECT_EQ(d.plane[3], c.want);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Entries, DiffAlphaDelta,
    ::testing::Values(AlphaDeltaCase{alphaPair(10, 20), 0, 0, alphaPair(11, 20)},  // +1
                      AlphaDeltaCase{alphaPair(10, 20), 0, 1, alphaPair(10, 19)},  // -256
                      AlphaDeltaCase{alphaPair(10, 20), 1, 0, alphaPair(9, 20)},   // -1
                      AlphaDeltaCase{alphaPair(10, 20), 1, 1, alphaPair(10, 21)},  // +256
                      AlphaDeltaCase{alphaPair(10, 20), 1, 2, alphaPair(10, 18)},  // -512
                      AlphaDeltaCase{alphaPair(10, 20), 1, 3, alphaPair(10, 22)},  // +512
                      AlphaDeltaCase{alphaPair(0, 18), 1, 0, alphaPair(255, 17)},  // the borrow
                      AlphaDeltaCase{alphaPair(255, 0), 0, 0, alphaPair(0, 1)}));  // the carry

// The alpha decoder reads its table directly: the process-wide pointers
// keep whatever the colour decoder left in them.
TEST(DiffAlpha, LeavesTheTablePointersAlone) {
  const KelvoDecoderInfo info = alphaInfo(8, 4);
  Bits b;
  b.put(0, 1).put(0, 2);
  for (int i = 0; i < 16; ++i) rawSample(b);
  const int32_t* sentinel = Kelvo_ori_deltaRGB + 7;
  pKelvo_ori_deltaRGB = sentinel;
  pKelvo_deltaRGB_RGB121 = sentinel;
  pKelvo_ori_deltaRGB_8bit = sentinel;
  ASSERT_EQ(alpha(alphaStream(b, rawSamples(sequence(16)), 7), info, prevFor(info)).result,
            kAlphaSize);
  EXPECT_EQ(pKelvo_ori_deltaRGB, sentinel);
  EXPECT_EQ(pKelvo_deltaRGB_RGB121, sentinel);
  EXPECT_EQ(pKelvo_ori_deltaRGB_8bit, sentinel);
}

// ---------------------------------------------------------------------------
// Bounds of its own; those it shares with the colour decoders are in
// vcodec_diff_walk_test.cc.

struct AlphaMalformedCase {
  const char* name;
  void (*edit)(Bytes& s, KelvoDecoderInfo& info, int64_t& size);
  const char* message;
};

// A valid stream for 8 x 4: one block of 16 raw samples.
Bytes validAlpha(int version) {
  Bits b;
  b.put(0, 1).put(0, 2);
  for (int i = 0; i < 16; ++i) rawSample(b);
  return alphaStream(b, rawSamples(sequence(16)), version);
}

class DiffAlphaMalformed : public ::testing::TestWithParam<AlphaMalformedCase> {};

TEST_P(DiffAlphaMalformed, FailsCleanly) {
  const AlphaMalformedCase& c = GetParam();
  for (int version : {7, 5}) {
    KelvoDecoderInfo info = alphaInfo(8, 4, 0, version);
    Bytes s = validAlpha(version);
    int64_t size = static_cast<int64_t>(s.size());
    c.edit(s, info, size);
    LogCapture log;
    EXPECT_EQ(alpha(s, info, patternPlane(16), size).result, 0) << version;
    if (c.message) {
      ASSERT_EQ(log.bodies(), std::vector<std::string>{c.message});
      EXPECT_EQ(log.messages()[0].function, "__KL_DecodeOneFrame_A9LL_ani_alpha");
    } else {
      EXPECT_EQ(log.bodies(), std::vector<std::string>{});
    }
  }
}

void setWord(Bytes& s, size_t at, uint32_t v) {
  Bytes w;
  putU32(w, v);
  std::copy(w.begin(), w.end(), s.begin() + static_cast<std::ptrdiff_t>(at));
}

INSTANTIATE_TEST_SUITE_P(
    Streams, DiffAlphaMalformed,
    ::testing::Values(
        AlphaMalformedCase{"head_cut", [](Bytes&, KelvoDecoderInfo&, int64_t& n) { n = 7; },
                           nullptr},
        AlphaMalformedCase{
            "size_stream_negative",
            [](Bytes& s, KelvoDecoderInfo&, int64_t&) { setWord(s, 4, static_cast<uint32_t>(-9)); },
            nullptr},
        // The result is a 32-bit count: alpha size + 8 must fit.
        AlphaMalformedCase{"alpha_size_overflows",
                           [](Bytes& s, KelvoDecoderInfo& i, int64_t&) {
                             i.vdec.vdecVersion = 3;
                             setWord(s, 0, INT32_MAX);
                             setWord(s, 4, static_cast<uint32_t>(s.size() - 32 - 8));
                           },
                           nullptr}),
    [](const ::testing::TestParamInfo<AlphaMalformedCase>& i) {
      return std::string(i.param.name);
    });

}  // namespace
}  // namespace kelvo::test
