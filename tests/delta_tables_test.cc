// The delta tables: fixed entries, zero entries, ranges and the F table link.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "kelvo_delta_tables.h"

namespace {

template <size_t N>
std::vector<int32_t> entries(const int32_t (&t)[N], size_t from, size_t to) {
  return std::vector<int32_t>(t + from, t + to);
}

TEST(DeltaTables, FixedEntries) {
  using V = std::vector<int32_t>;
  EXPECT_EQ(entries(Kelvo_ori_deltaRGB, 4, 12), (V{-32, 32, -1, -2080, -2048, -33, 1, 2048}));
  EXPECT_EQ(entries(Kelvo_ori_deltaRGB_new, 4, 12), (V{-32, 32, -1, 1, -2048, 2048, -2081, -33}));
  EXPECT_EQ(entries(Kelvo_deltaRGB_RGB121, 4, 12), (V{2, -2, -4096, 4226, 4096, -4226, -128, 128}));
  EXPECT_EQ(entries(Kelvo_ori_deltaRGB_8bit, 4, 12), (V{1, -256, -1, 256, -512, 512, 2, -2}));
  EXPECT_EQ(entries(Kelvo_dec_deltaYCbCr420, 4, 12), (V{256, -256, 1, -1, -257, 257, -255, 255}));
  EXPECT_EQ(Kelvo_ori_deltaRGB_8bit[15], -45312);
  EXPECT_EQ(Kelvo_ori_deltaRGB[514], -4126);
  EXPECT_EQ(Kelvo_ori_deltaRGB_new[511], -44405);
  EXPECT_EQ(Kelvo_deltaRGB_RGB121[514], -21394);
  EXPECT_EQ(Kelvo_ori_deltaRGB_8bit[257], 2056);
}

TEST(DeltaTables, ZeroEntriesAndRange) {
  struct Table {
    const int32_t* t;
    size_t n;
    std::set<size_t> zeros;
  } tables[] = {
      {Kelvo_ori_deltaRGB, 515, {0, 1, 2, 3}},
      {Kelvo_ori_deltaRGB_new, 515, {0, 1, 2, 3, 512, 513, 514}},
      {Kelvo_deltaRGB_RGB121, 515, {0, 1, 2, 3}},
      {Kelvo_ori_deltaRGB_8bit, 259, {0, 1, 2, 3, 258}},
      {Kelvo_dec_deltaYCbCr420, 512, {0, 1, 2, 3}},
  };
  for (const Table& tb : tables) {
    std::set<int32_t> seen;
    for (size_t i = 0; i < tb.n; ++i) {
      if (tb.zeros.count(i)) {
        EXPECT_EQ(tb.t[i], 0) << i;
        continue;
      }
      EXPECT_NE(tb.t[i], 0) << i;
      EXPECT_LE(tb.t[i], 65535);
      EXPECT_GE(tb.t[i], -65535);
      // Each non-zero delta appears once, so no code is wasted.
      EXPECT_TRUE(seen.insert(tb.t[i]).second) << "duplicate at " << i;
    }
  }
  for (int32_t v : Kelvo_deltaRGB_RGB121) EXPECT_EQ(v % 2, 0);
}

TEST(DeltaTables, SmallDeltasComeFirst) {
  // The RGB565 tables grow in size: no free entry after the fixed ones is
  // larger (in channel steps) than one that follows it.
  auto size = [](int32_t v) {
    int b = ((v % 32) + 32 + 16) % 32 - 16;
    int rest = (v - b) / 32;
    int g = ((rest % 64) + 64 + 32) % 64 - 32;
    int r = (rest - g) / 64;
    return 2 * std::abs(r) + std::abs(g) + 2 * std::abs(b);
  };
  for (size_t i = 13; i < 514; ++i)
    EXPECT_LE(size(Kelvo_ori_deltaRGB[i - 1]), size(Kelvo_ori_deltaRGB[i])) << i;
}

TEST(DeltaTables, FTableFollowsTheRGBTable) {
  for (size_t i = 0; i < 511; ++i) EXPECT_EQ(DRAVO_FDEC_TABLE[i], Kelvo_ori_deltaRGB[4 + i]) << i;
  EXPECT_EQ(DRAVO_FDEC_TABLE[511], 4126);
}

TEST(DeltaTables, ActivePointersStartNull) {
  // Nothing runs at load: the process-wide state starts zeroed.
  for (int32_t v : Kelvo_ori_deltaRGB_LOCAL) EXPECT_EQ(v, 0);
}

}  // namespace
