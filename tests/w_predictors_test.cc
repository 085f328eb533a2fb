// The reconstruction arithmetic of the W plane decoders: the fold, the
// predictors of the block modes, the quantiser step and the byte-wise
// reconstruction. Packed results are checked against a per-channel reading
// of the format's formulas.
#include <gtest/gtest.h>

#include <cstdlib>

#include "support/w_plane_encoder.h"
#include "wcodec/predictors.h"

namespace kelvo::test {
namespace {

using namespace kelvo::wpredict;

TEST(WPredictors, Fold) {
  struct Case {
    int64_t v;
    uint32_t folded;
  } const cases[] = {{0, 0}, {255, 255}, {256, 255}, {300, 211}, {511, 0}, {-1, 0}, {-5, 4}};
  for (const Case& c : cases)
    EXPECT_EQ(fold(static_cast<uint32_t>(c.v)), c.folded) << c.v;
}

// One channel, the format's formula written out plainly (the test encoder's).
uint32_t reference(uint32_t mode, int w, int n, int nw, int ne) {
  return channelPrediction(static_cast<int>(mode), w, n, nw, ne);
}

TEST(WPredictors, ModeCases) {
  struct Case {
    uint32_t mode;
    int w, n, nw, ne;
    uint32_t expected;
  } const cases[] = {
      {3, 10, 20, 25, 0, 10},   // NW above both: the smaller
      {3, 10, 20, 5, 0, 20},    // NW below both: the larger
      {3, 10, 20, 10, 0, 20},   // NW equal to the smaller: the larger
      {3, 10, 20, 15, 0, 15},   // between: W + N - NW
      {8, 9, 3, 0, 6, 5},       // (3 + (6 + 9) / 2) / 2
      {12, 1, 1, 1, 2, 1},      // (1 + 1 + 1 + 2) / 4, not an average of averages
      {13, 5, 9, 7, 0, 5},      // equal distances: W
      {13, 5, 9, 6, 0, 9},      // otherwise N
      {14, 200, 100, 0, 0, 211},  // 300 folds to 211
      {14, 0, 0, 1, 0, 0},      // -1 folds to 0
      {14, 200, 56, 0, 0, 255},   // 256 folds to 255
      {15, 10, 20, 0, 0, 250},  // W < N: the logical shift of a negative difference
      {15, 40, 20, 0, 0, 50},   // W + (W - N) / 2
      {15, 255, 0, 0, 0, 129},  // 255 + 127 = 382 folds to 511 - 382
  };
  for (const Case& c : cases) {
    EXPECT_EQ(predict<1>(c.mode, c.w, c.n, c.nw, c.ne), c.expected) << "mode " << c.mode;
    EXPECT_EQ(reference(c.mode, c.w, c.n, c.nw, c.ne), c.expected) << "mode " << c.mode;
  }
}

// Packed predictions equal four separate channel predictions.
TEST(WPredictors, PackedChannelsAreIndependent) {
  uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return seed >> 8;
  };
  for (int trial = 0; trial < 2000; ++trial) {
    const uint32_t w = next(), n = next(), nw = next(), ne = next();
    for (uint32_t mode : {3u, 7u, 8u, 9u, 10u, 11u, 12u, 13u, 14u, 15u}) {
      const uint32_t packed = predict<4>(mode, w, n, nw, ne);
      for (int b = 0; b < 4; ++b) {
        const int s = 8 * b;
        const uint32_t expected = reference(mode, (w >> s) & 255, (n >> s) & 255,
                                            (nw >> s) & 255, (ne >> s) & 255);
        ASSERT_EQ((packed >> s) & 255, expected) << "mode " << mode << " byte " << b;
      }
    }
    const uint32_t sum = addBytes(w, n);
    for (int b = 0; b < 4; ++b)
      ASSERT_EQ((sum >> (8 * b)) & 255, (((w >> (8 * b)) & 255) + ((n >> (8 * b)) & 255)) & 255);
  }
}

TEST(WPredictors, QuantStep) {
  struct Case {
    int quality;
    int32_t threshold;
    uint32_t activity;
    int32_t divisor;
    int32_t step;
  } const cases[] = {
      {10, 9, 0, 3, 2},     // T 9 >= L 8: L / 3
      {10, 8, 0, 2, 4},     // T 8 >= L 8: L / 2
      {0, 6, 2, 3, 2},      // activity below T: T / 3
      {0, 6, 40, 3, 13},    // activity between: 40 / 3
      {0, 6, 500, 3, 29},   // activity above L 88: 88 / 3
      {12, 0, 0, 2, -4},    // negative limit: -8 / 2
      {13, 0, 0, 3, -5},    // -16 / 3 toward zero
  };
  for (const Case& c : cases)
    EXPECT_EQ(quantStep(c.threshold, quantLimit(c.quality), c.activity, c.divisor), c.step)
        << "quality " << c.quality;
}

TEST(WPredictors, ReconstructBytes) {
  // Residual 0xFF with step 2 lowers a scaled byte by 3, an unscaled one by 1.
  EXPECT_EQ(reconstructBytes(0x64646464u, 0xFFFFFFFFu, 2, 0x00FFFFFFu), 0x63616161u);
  // Lossless: R 0xFF + 0x01 wraps without touching the next byte.
  EXPECT_EQ(reconstructBytes(0xFF0000FFu, 0x00000001u, 0, 0), 0xFF000000u);
  // A negative step: factor -3 mod 256.
  EXPECT_EQ(reconstructBytes(0x10u, 0x01u, -4, 0xFFu), 0x0Du);
  // The 16-bit example: P 0x4010, R 0x02FF, step 2 on the low byte only.
  EXPECT_EQ(reconstructBytes(0x4010u, 0x02FFu, 2, 0xFFu), 0x420Du);
}

TEST(WPredictors, Activity) {
  // |N - NW| + |W - N| + |NW - W| per channel, over the masked channels only.
  EXPECT_EQ(activity<0x1>(0x0105u, 0x0209u, 0x0307u), 2u + 4u + 2u);
  EXPECT_EQ(activity<0x3>(0x0105u, 0x0209u, 0x0307u), 8u + (1u + 1u + 2u));
}

}  // namespace
}  // namespace kelvo::test
