// The frame scaler: nearest neighbour for 2 and 4 bytes per pixel, the
// average of four samples for 3, and its refusals.
#include "core/frame_scaler.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/last_error.h"
#include "kelvo_scaler.h"
#include "kelvo_types.h"
#include "support/guarded_buffer.h"
#include "support/log_capture.h"

namespace kelvo::test {
namespace {

using Bytes = std::vector<uint8_t>;

// Stored in the last error before a call, so that reading it back unchanged shows the call stored
// nothing. It equals none of the codes the refusal table expects.
constexpr int32_t kSentinel = 12345;

int bppOf(int32_t type) { return type == RGB565 ? 2 : (type == RGB888 || type == BGR888) ? 3 : 4; }

KelvoDecoderInfo frameInfo(int32_t type, int32_t width, int32_t height) {
  KelvoDecoderInfo info;
  std::memset(&info, 0, sizeof info);
  info.raw_type = type;
  info.width = width;
  info.height = height;
  return info;
}

// A frame whose bytes differ from pixel to pixel and byte to byte.
Bytes makeFrame(int32_t width, int32_t height, int bpp) {
  Bytes b(static_cast<size_t>(width) * height * bpp);
  // 131 is odd, so 256 neighbouring bytes take 256 different values, and the second term shifts
  // the next run: byte 0 is 3, byte 1 is 134, byte 256 is 10. A sample taken one pixel off gives a
  // wrong value.
  for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>(i * 131 + (i >> 8) * 7 + 3);
  return b;
}

// The sampling rule written as closed formulas, one division per sample.
int64_t sampleAt(int64_t start, int64_t i, int64_t srcSize, int64_t dstSize) {
  // A start below srcSize keeps the result below srcSize for every i below dstSize. Shrinking 4 to
  // 2 with start 2 gives 2 / 2 = 1 and 6 / 2 = 3. The 64-bit operands keep large products exact.
  return (start + i * srcSize) / dstSize;
}

Bytes reference(const Bytes& src, int64_t W, int64_t H, int bpp, int64_t w, int64_t h) {
  Bytes out(static_cast<size_t>(w * h * bpp));
  // Equal sizes need no sampling: every start used below is less than the source size, so each
  // index would come out as i or j itself and the four samples would be one pixel.
  if (W == w && H == h) return src;
  auto at = [&](int64_t x, int64_t y, int k) {
    return src[static_cast<size_t>((y * W + x) * bpp + k)];
  };
  for (int64_t j = 0; j < h; ++j) {
    for (int64_t i = 0; i < w; ++i) {
      uint8_t* o = &out[static_cast<size_t>((j * w + i) * bpp)];
      if (bpp != 3) {
        // Starting at half the source size picks the pixel under the middle of the output pixel.
        // From width 5 to 3 the start is 2, giving 2 / 3 = 0, 7 / 3 = 2 and 12 / 3 = 4.
        const int64_t x = sampleAt(W >> 1, i, W, w), y = sampleAt(H >> 1, j, H, h);
        for (int k = 0; k < bpp; ++k) o[k] = at(x, y, k);
      } else {
        // The samples sit at one and three quarters of the output pixel. Going from 4 to 2, the
        // starts 1 and 3 give rows 0 and 1 for j = 0 and rows 2 and 3 for j = 1. Enlarging 2 to 4,
        // both starts land on the same row.
        const int64_t top = sampleAt(H >> 2, j, H, h), bottom = sampleAt((3 * H) >> 2, j, H, h);
        const int64_t left = sampleAt(W >> 2, i, W, w), right = sampleAt((3 * W) >> 2, i, W, w);
        // The bytes are promoted to int before adding, so a sum of up to 1020 fits, and the
        // division drops the remainder.
        for (int k = 0; k < 3; ++k)
          o[k] = static_cast<uint8_t>(
              (at(left, top, k) + at(right, top, k) + at(left, bottom, k) + at(right, bottom, k)) /
              4);
      }
    }
  }
  return out;
}

// Scales through the exported function into a guarded destination.
struct Scaled {
  int result;
  Bytes out;
  bool guardIntact;
};
// The exported function takes no buffer lengths, so src must hold W x H pixels of the given type.
// The destination gets exactly w x h pixels, with no spare room for an overrun. Both w and h must
// be positive, as they are cast to an unsigned size.
Scaled scale(int32_t type, Bytes src, int32_t W, int32_t H, int32_t w, int32_t h) {
  GuardedBuffer dst(static_cast<size_t>(w) * h * bppOf(type));
  const int r =
      KelvoDecCommon_ScaleAniImage_ANI(frameInfo(type, W, H), src.data(), dst.data(), w, h);
  return {r, dst.contents(), dst.guardIntact()};
}

TEST(FrameScaler, WorkedExamples) {
  // 4 x 4 of type 6 to 2 x 2 takes source pixels (1,1), (3,1), (1,3), (3,3).
  Bytes src(4 * 4 * 4);
  // Each byte's value equals its own offset in the buffer, so the expected output reads as source
  // offsets: pixel (1,1) starts at 16 + 4 = 20 and (3,3) at 48 + 12 = 60.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x)
      for (int k = 0; k < 4; ++k)
        src[(y * 4 + x) * 4 + k] = static_cast<uint8_t>(16 * y + 4 * x + k);
  Scaled s = scale(RGBA, src, 4, 4, 2, 2);
  ASSERT_EQ(s.result, 1);
  EXPECT_EQ(s.out, (Bytes{20, 21, 22, 23, 28, 29, 30, 31, 52, 53, 54, 55, 60, 61, 62, 63}));
  EXPECT_TRUE(s.guardIntact);

  // 2 x 2 of type 0 to 4 x 4 repeats every pixel in a 2 x 2 block.
  s = scale(RGB565, Bytes{1, 2, 3, 4, 5, 6, 7, 8}, 2, 2, 4, 4);
  ASSERT_EQ(s.result, 1);
  EXPECT_EQ(s.out, (Bytes{1, 2, 1, 2, 3, 4, 3, 4, 1, 2, 1, 2, 3, 4, 3, 4,
                          5, 6, 5, 6, 7, 8, 7, 8, 5, 6, 5, 6, 7, 8, 7, 8}));
  EXPECT_TRUE(s.guardIntact);

  // 4 x 4 of type 1 to 2 x 2: output (0,0) averages (0,0), (1,0), (0,1),
  // (1,1); bytes 10, 11, 12, 13 give 46 / 4 = 11.
  Bytes rgb(4 * 4 * 3, 0);
  auto put = [&](int x, int y, uint8_t v0, uint8_t v1, uint8_t v2) {
    uint8_t* p = &rgb[(y * 4 + x) * 3];
    p[0] = v0, p[1] = v1, p[2] = v2;
  };
  // The second channel sums to 1019 and the third to 7, which truncate to 254 and 1; rounding to
  // nearest would give 255 and 2.
  put(0, 0, 10, 255, 0);
  put(1, 0, 11, 255, 1);
  put(0, 1, 12, 255, 2);
  put(1, 1, 13, 254, 4);
  put(3, 3, 200, 100, 7);
  s = scale(RGB888, rgb, 4, 4, 2, 2);
  ASSERT_EQ(s.result, 1);
  EXPECT_EQ(s.out, (Bytes{11, 254, 1, 0, 0, 0, 0, 0, 0, 50, 25, 1}));
  EXPECT_TRUE(s.guardIntact);

  // The same size copies, without averaging.
  const Bytes odd = makeFrame(3, 2, 3);
  s = scale(BGR888, odd, 3, 2, 3, 2);
  ASSERT_EQ(s.result, 1);
  EXPECT_EQ(s.out, odd);
}

TEST(FrameScaler, MatchesTheSamplingRule) {
  struct Size {
    int32_t W, H, w, h;
  };
  // The pairs mix shrinking and enlarging, also within one frame, as in 7x5 to 3x11. 10x6 to 10x7
  // keeps only one dimension, which must not be taken for the same-size copy.
  const Size sizes[] = {
      {1, 1, 1, 1},   {1, 1, 5, 3},    {7, 5, 1, 1},     {7, 5, 3, 11}, {5, 7, 13, 2},
      {16, 16, 5, 5}, {3, 3, 8, 8},    {1, 9, 13, 1},    {9, 1, 2, 17}, {10, 6, 10, 7},
      {6, 10, 7, 10}, {33, 17, 64, 9}, {64, 48, 31, 47}, {2, 3, 3, 2},
  };
  for (int32_t type : {RGB565, RGB888, BGR888, ARGB, RGBA, BGRA}) {
    for (const Size& z : sizes) {
      SCOPED_TRACE("type " + std::to_string(type) + " " + std::to_string(z.W) + "x" +
                   std::to_string(z.H) + " to " + std::to_string(z.w) + "x" + std::to_string(z.h));
      const int bpp = bppOf(type);
      const Bytes src = makeFrame(z.W, z.H, bpp);
      const Scaled s = scale(type, src, z.W, z.H, z.w, z.h);
      ASSERT_EQ(s.result, 1);
      EXPECT_EQ(s.out, reference(src, z.W, z.H, bpp, z.w, z.h));
      EXPECT_TRUE(s.guardIntact);
    }
  }
}

// Sizes whose products (source size x destination size) pass 2^31: the
// accumulators must not wrap.
TEST(FrameScaler, LargeRatiosKeepExactSampling) {
  struct Size {
    int32_t type, W, H, w, h;
  };
  // 70000 x 40000 is 2.8e9 and 70000 x 33333 about 2.33e9, both above 2^31 = 2147483648, while the
  // frames stay small because their other side is at most 3 pixels.
  const Size sizes[] = {
      {RGB565, 70000, 1, 40000, 1}, {RGB565, 1, 70000, 1, 40000}, {RGB888, 70000, 1, 35000, 1},
      {RGB888, 1, 70000, 1, 33333}, {RGBA, 3, 50000, 2, 60000},
  };
  for (const Size& z : sizes) {
    SCOPED_TRACE(std::to_string(z.W) + "x" + std::to_string(z.H));
    const int bpp = bppOf(z.type);
    const Bytes src = makeFrame(z.W, z.H, bpp);
    const Scaled s = scale(z.type, src, z.W, z.H, z.w, z.h);
    ASSERT_EQ(s.result, 1);
    EXPECT_TRUE(s.out == reference(src, z.W, z.H, bpp, z.w, z.h));
    EXPECT_TRUE(s.guardIntact);
  }
}

TEST(FrameScaler, RefusalsStoreTheirCodeAndWriteNothing) {
  struct Case {
    const char* name;
    int32_t type, W, H;
    bool dst, src;
    int32_t w, h;
    int32_t code;
    const char* body;
  };
  const char* kType = "KL ScaleAniImage_ANI unsupported type ani";
  const char* kMemory = "KL ScaleAniImage_ANI out of memory ani";
  const char* kSize = "KL ScaleAniImage_ANI invalid size ani";
  const char* kAddress = "KL ScaleAniImage_ANI out of bound address ani";
  // Some rows sit at a limit: 65536 x 8192 x 4 is exactly 2^31, one more than a signed 32-bit
  // integer holds, and -5 x -5 has a positive product that a check of the area alone would accept.
  // In the line buffer row the output is only 900000000 bytes, so the refusal has to come from the
  // buffers' own size. Type 9 with equal sizes shows that the plain copy does not skip the type
  // check.
  const Case cases[] = {
      {"type 3", RGB565_A, 4, 4, true, true, 2, 2, -4, kType},
      {"type 4", A_RGB565, 4, 4, true, true, 2, 2, -4, kType},
      // The type is checked before the destination and the sizes.
      {"type 3, no destination", RGB565_A, 4, 4, false, true, 2, 2, -4, kType},
      {"type 9, same size", 9, 4, 4, true, true, 4, 4, -4, kType},
      {"type -1", -1, 4, 4, true, true, 2, 2, -4, kType},
      {"no destination", RGBA, 4, 4, false, true, 2, 2, -6, kMemory},
      {"destination width 0", RGBA, 4, 4, true, true, 0, 2, -8, kSize},
      {"destination height -1", RGB888, 4, 4, true, true, 2, -1, -8, kSize},
      {"destination -5 x -5", RGB565, 4, 4, true, true, -5, -5, -8, kSize},
      {"source width 0", RGB565, 0, 4, true, true, 2, 2, -8, kSize},
      {"source height -4", RGB888, 4, -4, true, true, 2, 2, -8, kSize},
      {"destination over 2^31 bytes", RGBA, 4, 4, true, true, 65536, 8192, -8, kSize},
      {"source over 2^31 bytes", RGB888, 32768, 32768, true, true, 2, 2, -8, kSize},
      {"line buffers over 2^31 bytes", RGB888, 4, 4, true, true, 300000000, 1, -8, kSize},
      {"no source", RGBA, 4, 4, true, false, 2, 2, -7, kAddress},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // These 64 bytes hold a 4 x 4 frame of 4-byte pixels but not the huge frames in the table, so
    // those refusals must come before any pixel is touched.
    Bytes src(64, 1);
    GuardedBuffer dst(64);
    storeError(kSentinel);
    LogCapture log;
    EXPECT_EQ(
        KelvoDecCommon_ScaleAniImage_ANI(frameInfo(c.type, c.W, c.H), c.src ? src.data() : nullptr,
                                         c.dst ? dst.data() : nullptr, c.w, c.h),
        0);
    EXPECT_EQ(lastError(), c.code);
    EXPECT_TRUE(dst.untouched());
    ASSERT_EQ(log.messages().size(), 1u);
    EXPECT_EQ(log.messages()[0].tag, "KelvoDecCommon");
    EXPECT_EQ(log.messages()[0].function, "KelvoDecCommon_ScaleAniImage_ANI");
    EXPECT_EQ(log.messages()[0].body, c.body);
  }
}

// The bounded core refuses buffers shorter than the frames' sizes.
TEST(FrameScaler, CoreCapacitiesAreExactBounds) {
  for (int32_t type : {RGB565, RGB888, RGBA}) {
    SCOPED_TRACE(type);
    const int bpp = bppOf(type);
    const Bytes src = makeFrame(5, 3, bpp);  // exact size: ASan sees any over-read
    // The frames have 5 x 3 = 15 and 4 x 7 = 28 pixels. One byte off either stated capacity must
    // already cause a refusal, although the buffers themselves keep their full size.
    const int64_t srcBytes = 15 * bpp, dstBytes = 4 * 7 * bpp;
    for (int shortSrc : {0, 1}) {
      for (int shortDst : {0, 1}) {
        GuardedBuffer dst(static_cast<size_t>(dstBytes));
        storeError(kSentinel);
        LogCapture log;
        const int r = scaleFrame(frameInfo(type, 5, 3), src.data(), srcBytes - shortSrc, dst.data(),
                                 dstBytes - shortDst, 4, 7);
        if (shortSrc || shortDst) {
          EXPECT_EQ(r, 0);
          EXPECT_EQ(lastError(), KL_DEC_INVALID_ADDRESS_ANI);
          EXPECT_TRUE(dst.untouched());
          EXPECT_TRUE(log.has("KL ScaleAniImage_ANI out of bound address ani", "KelvoDecCommon"));
        } else {
          EXPECT_EQ(r, 1);
          EXPECT_EQ(lastError(), kSentinel);
          EXPECT_EQ(dst.contents(), reference(src, 5, 3, bpp, 4, 7));
          EXPECT_TRUE(dst.guardIntact());
          EXPECT_TRUE(log.messages().empty());
        }
      }
    }
  }
}

}  // namespace
}  // namespace kelvo::test
