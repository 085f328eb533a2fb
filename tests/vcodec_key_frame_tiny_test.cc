// The small-header key-frame decoder over hand-made frames: its 12-byte
// head, the fixed border predictors of the first block, the predictor
// substitutions of edge blocks, results and truncated frames.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "kelvo_delta_tables.h"
#include "kelvo_vcodec.h"
#include "support/log_capture.h"
#include "vcodec_hand_bytes.h"
#include "vcodec/block_decoders.h"

namespace kelvo::test {
namespace {

constexpr const char* kPosition = "error pixel position out of image range.";

struct Streams {
  Bits bits;
  Bits classes;
  Bytes aux;
};

// 8 header bytes, the class and aux offsets, the bit stream from 12, then
// the class stream and the aux stream (at auxAt when given).
Bytes tinyFrame(const Streams& s, int64_t auxAt = -1, int64_t* auxOut = nullptr) {
  Bytes f(12, 0);
  f[0] = 'I';
  f[1] = 'T';
  append(f, s.bits.bytes());
  const size_t classAt = f.size();
  append(f, s.classes.bytes());
  if (auxAt >= 0) f.resize(static_cast<size_t>(auxAt), 0);
  const size_t aux = f.size();
  append(f, s.aux);
  f[8] = static_cast<uint8_t>(classAt);
  f[9] = static_cast<uint8_t>(classAt >> 8);
  f[10] = static_cast<uint8_t>(aux);
  f[11] = static_cast<uint8_t>(aux >> 8);
  if (auxOut) *auxOut = static_cast<int64_t>(aux);
  return f;
}

KelvoDecoderInfo tinyInfo(int width, int height) {
  KelvoDecoderInfo info = makeInfo(width, height);
  info.vdec.modeBits = 3;
  info.vdec.tiny = 1;
  // Fields the small-header decoder ignores.
  info.vdec.padding = 5;
  info.vdec.headerVersion = 12;
  info.vdec.localTable = 1;
  return info;
}

struct Decoded {
  uint32_t result;
  std::vector<uint16_t> plane;
};

Decoded decode(const Bytes& frame, const KelvoDecoderInfo& info, int64_t size = -1,
               uint16_t fill = 0xA5A5) {
  const int64_t n = size < 0 ? static_cast<int64_t>(frame.size()) : size;
  std::vector<uint8_t> exact(frame.begin(), frame.begin() + n);
  exact.shrink_to_fit();
  Decoded d;
  d.plane.assign(static_cast<size_t>(info.width * info.height), fill);
  d.result = decodeTinyKeyFrame(exact.empty() ? nullptr : exact.data(), d.plane.data(), &info,
                                &info.vdec, n, static_cast<int64_t>(d.plane.size()));
  return d;
}

uint16_t add(uint32_t pred, int32_t entry) { return static_cast<uint16_t>(pred + entry); }
int32_t t(int n) { return Kelvo_ori_deltaRGB[n]; }

// A 4x4 first block of `mode`: pixel 0 raw p, pixel i (i >= 1) class 1 with
// mantissa i mod 4, so entry 6 + i mod 4.
Streams firstBlockExample(uint32_t mode, uint16_t p, int modeBits = 3, uint32_t select = 0) {
  Streams s;
  s.bits.put(mode, modeBits);
  s.bits.put(select, 1);
  putU16(s.aux, 0);
  s.classes.cls(7);
  putU16(s.aux, p);
  for (int i = 1; i < 16; ++i) {
    s.classes.cls(1);
    s.bits.put(i % 4, 2);
  }
  return s;
}

TEST(TinyKeyFrame, FirstBlockBorderPredictors) {
  const uint16_t p = 0x4321;
  const Decoded d = decode(tinyFrame(firstBlockExample(0, p)), tinyInfo(4, 4));
  ASSERT_NE(d.result, 0u);
  // Row 0 from the left, column 0 from above, the inner nine by the mode.
  EXPECT_EQ(d.plane[0], p);
  EXPECT_EQ(d.plane[1], add(p, t(7)));
  EXPECT_EQ(d.plane[2], add(p, t(7) + t(8)));
  EXPECT_EQ(d.plane[3], add(p, t(7) + t(8) + t(9)));
  EXPECT_EQ(d.plane[4], add(p, t(6)));
  EXPECT_EQ(d.plane[8], add(p, 2 * t(6)));
  EXPECT_EQ(d.plane[12], add(p, 3 * t(6)));
  EXPECT_EQ(pKelvo_ori_deltaRGB, Kelvo_ori_deltaRGB + 2);
  EXPECT_EQ(pKelvo_deltaRGB_RGB121, Kelvo_deltaRGB_RGB121 + 2);

  // The pixel (row 1, column 1) by mode.
  struct Case {
    uint32_t mode;
    int from;  // raster index of its predictor
  } cases[] = {{0, 4}, {1, 1}, {2, 0}};
  for (const Case& c : cases) {
    const Decoded m = decode(tinyFrame(firstBlockExample(c.mode, p)), tinyInfo(4, 4));
    ASSERT_NE(m.result, 0u);
    EXPECT_EQ(m.plane[5], add(m.plane[c.from], t(7))) << c.mode;
  }
}

TEST(TinyKeyFrame, TableSelectBitInEveryPredictedBlock) {
  // 2-bit modes still carry the bit; 1 picks the coarse table.
  for (uint32_t select : {0u, 1u}) {
    const Decoded d = decode(tinyFrame(firstBlockExample(0, 0x100, 2, select)), [] {
      KelvoDecoderInfo i = tinyInfo(4, 4);
      i.vdec.modeBits = 2;
      return i;
    }());
    ASSERT_NE(d.result, 0u);
    const int32_t* table = select ? Kelvo_deltaRGB_RGB121 : Kelvo_ori_deltaRGB;
    EXPECT_EQ(d.plane[1], add(0x100, table[7])) << select;
  }
}

TEST(TinyKeyFrame, FirstBlockFailures) {
  {
    Streams s;
    s.bits.put(3, 3);
    s.classes.cls(0);
    LogCapture log;
    EXPECT_EQ(decode(tinyFrame(s), tinyInfo(4, 4)).result, 0u);
    ASSERT_EQ(log.messages().size(), 1u);
    EXPECT_EQ(log.messages()[0].function, "__KL_DecodeOneFrame_A9LL_TINY");
    EXPECT_EQ(log.messages()[0].body, "mode is 3. error ");
  }
  for (uint32_t mode : {0u, 1u, 2u}) {
    Streams s;
    s.bits.put(mode, 3);
    s.bits.put(0, 1);
    putU16(s.aux, 0xFFFF);
    s.classes.cls(0);
    LogCapture log;
    EXPECT_EQ(decode(tinyFrame(s), tinyInfo(4, 4)).result, 0u);
    ASSERT_EQ(log.messages().size(), 1u);
    EXPECT_EQ(log.messages()[0].text, kPosition);
  }
}

TEST(TinyKeyFrame, FirstBlockRowAtXFour) {
  // 8 x 4: a raw first block, then mode 1: a predicted pixel of row 0 fails;
  // with row 0 raw and rows 1-3 predicted the block decodes.
  for (bool rowZeroRaw : {false, true}) {
    Streams s;
    s.bits.put(4, 3);
    for (int i = 0; i < 16; ++i) putU16(s.aux, 0x20 + i);
    s.bits.put(1, 3);
    s.bits.put(0, 1);
    putU16(s.aux, 0);
    for (int i = 0; i < 16; ++i) {
      if (rowZeroRaw && i < 4) {
        s.classes.cls(7);
        putU16(s.aux, 0x40 + i);
      } else {
        s.classes.cls(0);
        s.bits.put(1, 1);  // entry 5
      }
    }
    LogCapture log;
    const Decoded d = decode(tinyFrame(s), tinyInfo(8, 4));
    if (!rowZeroRaw) {
      EXPECT_EQ(d.result, 0u);
      EXPECT_TRUE(log.has(kPosition));
      continue;
    }
    ASSERT_NE(d.result, 0u);
    for (int r = 1; r < 4; ++r)
      for (int c = 4; c < 8; ++c)
        EXPECT_EQ(d.plane[r * 8 + c], add(d.plane[(r - 1) * 8 + c], t(5)));
  }
}

TEST(TinyKeyFrame, NarrowPlaneTakesThePixelAbove) {
  // Width 3: each block row is one right-edge block at x = 0. In the first
  // block row every pixel predicts from above whatever the mode; below it
  // mode 0 takes column 0 from the last pixel of the row above.
  {
    Streams s;
    s.bits.put(0, 3);  // mode 0, yet "up"
    s.bits.put(0, 1);
    putU16(s.aux, 0);
    for (int i = 0; i < 12; ++i) {
      if (i < 3) {
        s.classes.cls(7);
        putU16(s.aux, 0x600 + i);
      } else {
        s.classes.cls(0);
        s.bits.put(1, 1);
      }
    }
    s.bits.put(0, 3);
    s.bits.put(0, 1);
    putU16(s.aux, 0xFFFF);  // all copies from the left
    const Decoded d = decode(tinyFrame(s), tinyInfo(3, 8));
    ASSERT_NE(d.result, 0u);
    for (int i = 3; i < 12; ++i) EXPECT_EQ(d.plane[i], add(d.plane[i - 3], t(5))) << i;
    for (int i = 12; i < 24; ++i) EXPECT_EQ(d.plane[i], d.plane[11]) << i;
  }
  // A predicted pixel of row 0 fails.
  {
    Streams s;
    s.bits.put(0, 3);
    s.bits.put(0, 1);
    putU16(s.aux, 0);
    s.classes.cls(7);
    putU16(s.aux, 1);
    s.classes.cls(0);
    LogCapture log;
    EXPECT_EQ(decode(tinyFrame(s), tinyInfo(3, 4)).result, 0u);
    EXPECT_TRUE(log.has(kPosition));
  }
}

TEST(TinyKeyFrame, ShortPlaneTakesThePixelOnTheLeft) {
  // Height 3, width 8: two bottom-band blocks; mode 1 (up) acts as "left".
  // In the block at x = 0, column 0 of rows 1 and 2 takes the last pixel of
  // the row above, which the second block has not written yet.
  Streams s;
  s.bits.put(1, 3);
  s.bits.put(0, 1);
  putU16(s.aux, 0xFFFE);
  s.classes.cls(7);
  putU16(s.aux, 0x0777);
  s.bits.put(2, 3);
  s.bits.put(0, 1);
  putU16(s.aux, 0xFFFF);
  const Decoded d = decode(tinyFrame(s), tinyInfo(8, 3), -1, 0x0F0F);
  ASSERT_NE(d.result, 0u);
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 4; ++c) EXPECT_EQ(d.plane[r * 8 + c], r == 0 ? 0x0777 : 0x0F0F) << r << c;
    // The second block copies from its left, row by row.
    for (int c = 4; c < 8; ++c) EXPECT_EQ(d.plane[r * 8 + c], d.plane[r * 8 + 3]);
  }
}

TEST(TinyKeyFrame, CornerBlockOfAThreeByThreePlane) {
  // Mode 0, pixel (0, 0) raw, every other pixel a copy: row 0 from the left,
  // rows 1 and 2 from above; all nine equal the first.
  Streams s;
  s.bits.put(0, 3);
  s.bits.put(0, 1);
  putU16(s.aux, 0x01FE);
  s.classes.cls(7);
  putU16(s.aux, 0x1357);
  const Decoded d = decode(tinyFrame(s), tinyInfo(3, 3));
  ASSERT_NE(d.result, 0u);
  EXPECT_EQ(d.plane, std::vector<uint16_t>(9, 0x1357));
}

TEST(TinyKeyFrame, OddSizes) {
  // 1 x 1: a corner block at the origin.
  {
    Streams s;
    s.bits.put(0, 3);
    s.bits.put(0, 1);
    putU16(s.aux, 0);
    s.classes.cls(7);
    putU16(s.aux, 0x2468);
    int64_t auxAt = 0;
    const Bytes frame = tinyFrame(s, -1, &auxAt);
    const Decoded d = decode(frame, tinyInfo(1, 1));
    EXPECT_EQ(d.result, static_cast<uint32_t>(auxAt + 4));
    EXPECT_EQ(d.plane[0], 0x2468);
  }
  // 3 x 5: a raw right-edge block, then a 1 x 3 corner block at (0, 4)
  // whose pixels all take the pixel above (mode 0 notwithstanding).
  {
    Streams s;
    s.bits.put(4, 3);
    for (int i = 0; i < 12; ++i) putU16(s.aux, 0x30 + i);
    s.bits.put(0, 3);
    s.bits.put(1, 1);  // coarse table
    putU16(s.aux, 0x0002);
    s.classes.cls(0);
    s.bits.put(0, 1);
    s.classes.cls(0);
    s.bits.put(1, 1);
    const Decoded d = decode(tinyFrame(s), tinyInfo(3, 5));
    ASSERT_NE(d.result, 0u);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(d.plane[i], 0x30 + i);
    EXPECT_EQ(d.plane[12], add(0x30 + 9, Kelvo_deltaRGB_RGB121[4]));
    EXPECT_EQ(d.plane[13], 0x30 + 10);
    EXPECT_EQ(d.plane[14], add(0x30 + 11, Kelvo_deltaRGB_RGB121[5]));
  }
  // 17 x 9: raw block row, a copied block row, a fill-left bottom band and
  // a copying corner.
  {
    Streams s;
    std::vector<uint16_t> want(17 * 9);
    for (int x = 0; x < 16; x += 4) {
      s.bits.put(4, 3);
      for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
          want[r * 17 + x + c] = static_cast<uint16_t>(0x100 + r * 17 + x + c);
          putU16(s.aux, want[r * 17 + x + c]);
        }
    }
    s.bits.put(4, 3);
    for (int r = 0; r < 4; ++r) {
      want[r * 17 + 16] = static_cast<uint16_t>(0x900 + r);
      putU16(s.aux, want[r * 17 + 16]);
    }
    for (int x = 0; x <= 16; x += 4) {
      s.bits.put(1, 3);
      s.bits.put(0, 1);
      putU16(s.aux, 0xFFFF);
    }
    for (int r = 4; r < 8; ++r)
      for (int c = 0; c < 17; ++c) want[r * 17 + c] = want[3 * 17 + c];
    for (int x = 0; x < 16; x += 4) {
      s.bits.put(3, 3);
      for (int c = 0; c < 4; ++c) want[8 * 17 + x + c] = want[8 * 17 + x - 1];
    }
    s.bits.put(1, 3);
    s.bits.put(0, 1);
    putU16(s.aux, 0x0001);
    want[8 * 17 + 16] = want[7 * 17 + 16];
    const Decoded d = decode(tinyFrame(s), tinyInfo(17, 9));
    ASSERT_NE(d.result, 0u);
    EXPECT_EQ(d.plane, want);
  }
}

TEST(TinyKeyFrame, ResultRoundsTheAuxBytes) {
  // Aux at 55 with 4 bytes used: 59; at 46 with 6 bytes used: 54.
  struct Case {
    int64_t auxAt;
    int raws;
    uint32_t want;
  } cases[] = {{55, 1, 59}, {46, 2, 54}};
  for (const Case& c : cases) {
    Streams s;
    s.bits.put(0, 3);
    s.bits.put(0, 1);
    putU16(s.aux, c.raws == 1 ? 0xFFFE : 0xFFFA);
    for (int i = 0; i < c.raws; ++i) {
      s.classes.cls(7);
      putU16(s.aux, 0x10 + i);
    }
    const Bytes frame = tinyFrame(s, c.auxAt);
    EXPECT_EQ(decode(frame, tinyInfo(4, 4)).result, c.want) << c.auxAt;
  }
}

TEST(TinyKeyFrame, HeadAndTruncation) {
  Streams s = firstBlockExample(0, 0x1111);
  const Bytes frame = tinyFrame(s);
  const KelvoDecoderInfo info = tinyInfo(4, 4);
  ASSERT_NE(decode(frame, info).result, 0u);
  for (int64_t n = 0; n < static_cast<int64_t>(frame.size()); ++n)
    EXPECT_EQ(decode(frame, info, n).result, 0u) << n;

  struct Case {
    const char* what;
    int at;
    uint16_t value;
  } bad[] = {{"class offset past the end", 8, 0xFFFF}, {"aux offset past the end", 10, 0x8000}};
  for (const Case& c : bad) {
    Bytes f = frame;
    f[c.at] = static_cast<uint8_t>(c.value);
    f[c.at + 1] = static_cast<uint8_t>(c.value >> 8);
    EXPECT_EQ(decode(f, info).result, 0u) << c.what;
  }
  // Too small a destination, odd mode widths, null arguments.
  std::vector<uint16_t> plane(15, 0);
  EXPECT_EQ(decodeTinyKeyFrame(frame.data(), plane.data(), &info, &info.vdec,
                               static_cast<int64_t>(frame.size()), 15),
            0u);
  KelvoDecoderInfo odd = info;
  odd.vdec.modeBits = 7;
  EXPECT_EQ(decode(frame, odd).result, 0u);
  EXPECT_EQ(decodeTinyKeyFrame(nullptr, plane.data(), &info, &info.vdec, 100, 16), 0u);
  EXPECT_EQ(decodeTinyKeyFrame(frame.data(), nullptr, &info, &info.vdec, 100, 16), 0u);
  EXPECT_EQ(plane, std::vector<uint16_t>(15, 0));
}

TEST(TinyKeyFrame, ExportedFormMatchesTheCore) {
  const Bytes frame = tinyFrame(firstBlockExample(2, 0x7777));
  const KelvoDecoderInfo info = tinyInfo(4, 4);
  const Decoded d = decode(frame, info);
  std::vector<uint16_t> plane(16, 0xA5A5);
  EXPECT_EQ(__KL_DecodeOneFrame_A9LL_TINY(frame.data(), plane.data(), &info, &info.vdec), d.result);
  EXPECT_EQ(plane, d.plane);
}

}  // namespace
}  // namespace kelvo::test
