// The alpha key-frame decoder over hand-made streams: its stream head and
// offset bases, the sample-pair geometry, its tables and select bit, the
// block-corner position check of full blocks, results and truncation.
#include <gtest/gtest.h>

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

// The head (class and aux offsets, counted from byte 0 with vdecVersion 7
// and from byte 8 otherwise), the bit stream from 8, the class stream (at
// classAt when given) and the aux stream (at auxAt when given).
Bytes alphaStream(const Streams& s, int vdecVersion, int64_t classAt = -1, int64_t auxAt = -1,
                  int64_t* auxOut = nullptr) {
  Bytes f(8, 0);
  append(f, s.bits.bytes());
  if (classAt >= 0) f.resize(static_cast<size_t>(classAt), 0);
  const uint32_t cls = static_cast<uint32_t>(f.size());
  append(f, s.classes.bytes());
  if (auxAt >= 0) f.resize(static_cast<size_t>(auxAt), 0);
  const uint32_t aux = static_cast<uint32_t>(f.size());
  append(f, s.aux);
  const uint32_t base = vdecVersion == 7 ? 0 : 8;
  Bytes head;
  putU32(head, cls - base);
  putU32(head, aux - base);
  std::copy(head.begin(), head.end(), f.begin());
  if (auxOut) *auxOut = aux;
  return f;
}

KelvoDecoderInfo alphaInfo(int width, int height, int modeBits = 3, int vdecVersion = 7) {
  KelvoDecoderInfo info = makeInfo(width, height);
  info.vdec.modeBits = modeBits;
  info.vdec.vdecVersion = vdecVersion;
  return info;
}

struct Decoded {
  uint32_t result;
  std::vector<uint16_t> plane;
};

int64_t strideOf(const KelvoDecoderInfo& info) { return (info.width + 1 + info.vdec.padding) / 2; }

Decoded decode(const Bytes& stream, const KelvoDecoderInfo& info, int64_t size = -1,
               uint16_t fill = 0xA5A5) {
  const int64_t n = size < 0 ? static_cast<int64_t>(stream.size()) : size;
  std::vector<uint8_t> exact(stream.begin(), stream.begin() + n);
  exact.shrink_to_fit();
  Decoded d;
  d.plane.assign(static_cast<size_t>(strideOf(info) * info.height), fill);
  d.result = decodeKeyFrameAlpha(exact.empty() ? nullptr : exact.data(), d.plane.data(), &info,
                                 &info.vdec, n, static_cast<int64_t>(d.plane.size()));
  return d;
}

uint16_t add(uint32_t pred, int32_t entry) { return static_cast<uint16_t>(pred + entry); }

// Width 16 (8 samples a row) x 4, 3-bit modes: a raw full block (the top-left full
// block has no left neighbour for its corner), then a full block of mode 0:
// sample 0 raw, samples 1..3 class 0 with mantissas 0, 1, 0 (entries 4, 5,
// 4), the rest copies.
constexpr int kWidth = 16, kRow = 8;
Streams twoBlocks(bool selectBit, uint32_t select) {
  Streams s;
  s.bits.put(4, 3);
  for (int i = 0; i < 16; ++i) putU16(s.aux, 0x0101 * i);
  s.bits.put(0, 3);
  if (selectBit) s.bits.put(select, 1);
  putU16(s.aux, 0xFFF0);
  s.classes.cls(7);
  putU16(s.aux, alphaPair(0xFF, 0x10));
  for (uint32_t v : {0u, 1u, 0u}) {
    s.classes.cls(0);
    s.bits.put(v, 1);
  }
  return s;
}

TEST(KeyFrameAlpha, SamplePairsAndTables) {
  // 3-bit modes: the table-select bit picks the alpha or the coarse table.
  struct Case {
    bool selectBit;
    uint32_t select;
    const int32_t* table;
  } cases[] = {{true, 0, Kelvo_ori_deltaRGB_8bit}, {true, 1, Kelvo_deltaRGB_RGB121}};
  for (const Case& c : cases) {
    KelvoDecoderInfo info = alphaInfo(kWidth, 4, 3);
    info.vdec.tableSelect = 0;  // plays no part here
    const Decoded d = decode(alphaStream(twoBlocks(c.selectBit, c.select), 7), info);
    ASSERT_NE(d.result, 0u) << c.select;
    uint16_t want = alphaPair(0xFF, 0x10);
    EXPECT_EQ(d.plane[4], want);
    const int entries[3] = {4, 5, 4};
    for (int i = 0; i < 3; ++i) {
      want = add(want, c.table[entries[i]]);
      EXPECT_EQ(d.plane[5 + i], want) << i;
    }
    // Rows 1-3 copy from the left: from the raw block's column 3.
    EXPECT_EQ(d.plane[3 * kRow + 7], d.plane[3 * kRow + 3]);
    EXPECT_EQ(pKelvo_ori_deltaRGB_8bit, Kelvo_ori_deltaRGB_8bit + 2);
    EXPECT_EQ(pKelvo_deltaRGB_RGB121, Kelvo_deltaRGB_RGB121 + 2);
  }
  // Entry 4 of the alpha table (+1) carries out of the even pixel's alpha:
  // 0x10FF + 1 = 0x1100; entry 5 (-256) lowers the odd pixel's alpha.
  const Decoded d = decode(alphaStream(twoBlocks(true, 0), 7), alphaInfo(kWidth, 4, 3));
  EXPECT_EQ(d.plane[5], alphaPair(0x00, 0x11));
  EXPECT_EQ(d.plane[6], alphaPair(0x00, 0x10));
}

TEST(KeyFrameAlpha, TwoBitModesHaveNoSelectBit) {
  // Width 6 (3 samples a row): the plane is right-edge blocks, which check
  // each sample's own position. 2-bit modes with tableSelect set still
  // read no table-select bit and take every delta from the alpha table.
  Streams s;
  s.bits.put(0, 2);
  putU16(s.aux, 0xFFFC);
  s.classes.cls(7);
  putU16(s.aux, alphaPair(0x20, 0x30));
  s.classes.cls(1);
  s.bits.put(3, 2);  // entry 9: 512
  KelvoDecoderInfo info = alphaInfo(6, 4, 2);
  info.vdec.tableSelect = 1;
  const Decoded d = decode(alphaStream(s, 7), info);
  ASSERT_NE(d.result, 0u);
  EXPECT_EQ(d.plane[1], add(alphaPair(0x20, 0x30), Kelvo_ori_deltaRGB_8bit[9]));
  EXPECT_EQ(d.plane[1], alphaPair(0x20, 0x32));
  EXPECT_EQ(d.plane[11], d.plane[1]);
}

TEST(KeyFrameAlpha, OffsetsCountFromByteEightUnlessVersionSeven) {
  // The class stream at byte 48: the head says 48 with version 7 and 40
  // with version 1; both decode alike.
  for (int version : {7, 1}) {
    const Bytes stream = alphaStream(twoBlocks(true, 0), version, 48, 56);
    EXPECT_EQ(stream[0], version == 7 ? 48 : 40);
    const Decoded d = decode(stream, alphaInfo(kWidth, 4, 3, version));
    EXPECT_EQ(d.result, 56u + 36u) << version;
    EXPECT_EQ(d.plane[7], add(add(add(alphaPair(0xFF, 0x10), 1), -256), 1));
  }
}

TEST(KeyFrameAlpha, ResultRoundsTheAuxEnd) {
  // The aux stream ends at 82: 84; at 83: 85; at 112: 112. (Width 6: one
  // right-edge block, a raw sample and copies.)
  struct Case {
    int64_t auxAt;
    uint32_t want;
  } cases[] = {{78, 84}, {79, 85}, {108, 112}};
  for (const Case& c : cases) {
    Streams s;
    s.bits.put(0, 3);
    s.bits.put(0, 1);
    putU16(s.aux, 0xFFFE);
    s.classes.cls(7);
    putU16(s.aux, 0x0102);
    EXPECT_EQ(decode(alphaStream(s, 7, -1, c.auxAt), alphaInfo(6, 4)).result, c.want);
  }
}

TEST(KeyFrameAlpha, FullBlocksCheckTheirCorner) {
  // The top-left full block, mode 0, a raw first sample and a copied
  // second: its corner has no left neighbour, so the copy fails although
  // sample 0 exists.
  {
    Streams s;
    s.bits.put(0, 3);
    s.bits.put(0, 1);
    putU16(s.aux, 0x0002);
    s.classes.cls(7);
    putU16(s.aux, 0x1111);
    LogCapture log;
    EXPECT_EQ(decode(alphaStream(s, 7), alphaInfo(8, 4)).result, 0u);
    ASSERT_EQ(log.messages().size(), 1u);
    EXPECT_EQ(log.messages()[0].text, kPosition);
  }
  // A full block of mode 1 at x = 4 of the first block row fails at its
  // first predicted sample even in row 1; mode 0 there passes.
  for (uint32_t mode : {1u, 0u}) {
    Streams s;
    s.bits.put(4, 3);
    for (int i = 0; i < 16; ++i) putU16(s.aux, i);
    s.bits.put(mode, 3);
    s.bits.put(0, 1);
    putU16(s.aux, 0xFFF0);  // rows 1-3 copy
    for (int i = 0; i < 4; ++i) {
      s.classes.cls(7);
      putU16(s.aux, 0x20 + i);
    }
    LogCapture log;
    const Decoded d = decode(alphaStream(s, 7), alphaInfo(16, 4));
    EXPECT_EQ(d.result != 0, mode == 0) << mode;
    EXPECT_EQ(log.has(kPosition), mode == 1);
  }
  // Edge blocks check each sample's own position: a right-edge block at
  // the origin (width 5: 3 samples a row) with a raw first sample and a
  // copy from its left decodes.
  {
    Streams s;
    s.bits.put(0, 3);
    s.bits.put(0, 1);
    putU16(s.aux, 0x0FFE);
    s.classes.cls(7);
    putU16(s.aux, 0x4242);
    const Decoded d = decode(alphaStream(s, 7), alphaInfo(5, 4));
    ASSERT_NE(d.result, 0u);
    EXPECT_EQ(d.plane, std::vector<uint16_t>(12, 0x4242));
  }
}

TEST(KeyFrameAlpha, SkippedBlockAndModeThree) {
  // 16 x 4 (8 samples a row): a full block of mode 5 keeps its samples and
  // takes only its mode bits; the next block fills from the left.
  Streams s;
  s.bits.put(5, 3);
  s.bits.put(3, 3);
  s.classes.cls(0);
  putU16(s.aux, 0);
  const Decoded d = decode(alphaStream(s, 7), alphaInfo(16, 4), -1, 0x3C3C);
  ASSERT_NE(d.result, 0u);
  EXPECT_EQ(d.plane, std::vector<uint16_t>(32, 0x3C3C));

  Streams m;
  m.bits.put(3, 2);
  m.classes.cls(0);
  putU16(m.aux, 0);
  LogCapture log;
  EXPECT_EQ(decode(alphaStream(m, 7), alphaInfo(2, 1, 2)).result, 0u);
  ASSERT_EQ(log.messages().size(), 1u);
  EXPECT_EQ(log.messages()[0].function, "__KL_DecodeOneFrame_A9LL_alpha");
  EXPECT_EQ(log.messages()[0].body, "mode is 3. error ");
}

TEST(KeyFrameAlpha, Geometry) {
  // Width 7 and 8 give 4 samples a row; width 11 gives 6, so each block row
  // ends in a 4 x 2 right-edge block whose mask bits are r * 2 + c; height
  // 6 ends in a 2-row bottom band (mask bits 4r + c).
  struct Case {
    int width, height, padding;
    int64_t stride;
  } cases[] = {{7, 4, 0, 4}, {8, 4, 0, 4}, {7, 4, 1, 4}, {8, 4, 1, 5}, {11, 4, 0, 6}, {8, 6, 0, 4}};
  for (const Case& c : cases) {
    KelvoDecoderInfo info = alphaInfo(c.width, c.height);
    info.vdec.padding = c.padding;
    ASSERT_EQ(strideOf(info), c.stride);
    const int aw = (c.width + 1) / 2;
    Streams s;
    // A raw full block, then (width 11) the edge block copying from the
    // left except its sample (r = 2, c = 1), which is raw, and (height 6)
    // the bottom band copying from above except its sample (1, 3).
    s.bits.put(4, 3);
    for (int i = 0; i < 16; ++i) putU16(s.aux, 0x100 + i);
    std::vector<uint16_t> want(static_cast<size_t>(c.stride * c.height), 0xA5A5);
    for (int r = 0; r < 4; ++r)
      for (int x = 0; x < 4; ++x) want[r * c.stride + x] = static_cast<uint16_t>(0x100 + r * 4 + x);
    if (aw == 6) {
      s.bits.put(0, 3);
      s.bits.put(0, 1);
      putU16(s.aux, 0xFF & ~(1u << (2 * 2 + 1)));
      s.classes.cls(7);
      putU16(s.aux, 0x0777);
      for (int r = 0; r < 4; ++r)
        for (int x = 4; x < 6; ++x)
          want[r * c.stride + x] = (r == 2 && x == 5) ? 0x0777 : want[r * c.stride + x - 1];
    }
    if (c.height == 6) {
      s.bits.put(1, 3);
      s.bits.put(0, 1);
      putU16(s.aux, 0xFF & ~(1u << (4 * 1 + 3)));
      s.classes.cls(7);
      putU16(s.aux, 0x0888);
      for (int r = 4; r < 6; ++r)
        for (int x = 0; x < 4; ++x)
          want[r * c.stride + x] = (r == 5 && x == 3) ? 0x0888 : want[(r - 1) * c.stride + x];
    }
    if (s.classes.count() == 0) s.classes.cls(0);
    const Decoded d = decode(alphaStream(s, 7), info);
    ASSERT_NE(d.result, 0u) << c.width << "x" << c.height;
    EXPECT_EQ(d.plane, want) << c.width << "x" << c.height << " +" << c.padding;
  }
}

TEST(KeyFrameAlpha, OddSizes) {
  // 1 x 1 and 2 x 1: one sample, a corner block.
  for (int width : {1, 2}) {
    Streams s;
    s.bits.put(0, 3);
    s.bits.put(0, 1);
    putU16(s.aux, 0);
    s.classes.cls(7);
    putU16(s.aux, alphaPair(0x80, 0x7F));
    int64_t auxAt = 0;
    const Bytes stream = alphaStream(s, 7, -1, -1, &auxAt);
    const Decoded d = decode(stream, alphaInfo(width, 1));
    const int64_t end = auxAt + 4;  // mask and one raw sample
    EXPECT_EQ(d.result, static_cast<uint32_t>(end % 4 ? end + 2 : end));
    EXPECT_EQ(d.plane, std::vector<uint16_t>{alphaPair(0x80, 0x7F)});
  }
  // 3 x 5: 2 samples a row; a raw 4 x 2 right-edge block, then a 1 x 2
  // corner block at (0, 4) copying from above.
  {
    Streams s;
    s.bits.put(4, 3);
    for (int i = 0; i < 8; ++i) putU16(s.aux, 0x50 + i);
    s.bits.put(1, 3);
    s.bits.put(0, 1);
    putU16(s.aux, 0x0003);
    s.classes.cls(0);
    const Decoded d = decode(alphaStream(s, 7), alphaInfo(3, 5));
    ASSERT_NE(d.result, 0u);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(d.plane[i], 0x50 + i);
    EXPECT_EQ(d.plane[8], 0x56);
    EXPECT_EQ(d.plane[9], 0x57);
  }
  // 17 x 9: 9 samples a row; block row 0 raw (two full blocks and a 4 x 1
  // edge), block row 1 copies from above, the bottom band fills from the
  // left, the corner copies from above.
  {
    const int aw = 9;
    Streams s;
    std::vector<uint16_t> want(aw * 9);
    for (int x = 0; x < 8; x += 4) {
      s.bits.put(4, 3);
      for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
          want[r * aw + x + c] = static_cast<uint16_t>(0x300 + r * aw + x + c);
          putU16(s.aux, want[r * aw + x + c]);
        }
    }
    s.bits.put(4, 3);
    for (int r = 0; r < 4; ++r) {
      want[r * aw + 8] = static_cast<uint16_t>(0xE00 + r);
      putU16(s.aux, want[r * aw + 8]);
    }
    for (int x = 0; x <= 8; x += 4) {
      s.bits.put(1, 3);
      s.bits.put(0, 1);
      putU16(s.aux, 0xFFFF);
    }
    for (int r = 4; r < 8; ++r)
      for (int c = 0; c < aw; ++c) want[r * aw + c] = want[3 * aw + c];
    for (int x = 0; x < 8; x += 4) {
      s.bits.put(3, 3);
      for (int c = 0; c < 4; ++c) want[8 * aw + x + c] = want[8 * aw + x - 1];
    }
    s.bits.put(1, 3);
    s.bits.put(0, 1);
    putU16(s.aux, 0x0001);
    want[8 * aw + 8] = want[7 * aw + 8];
    s.classes.cls(0);
    const Decoded d = decode(alphaStream(s, 7), alphaInfo(17, 9));
    ASSERT_NE(d.result, 0u);
    EXPECT_EQ(d.plane, want);
  }
}

TEST(KeyFrameAlpha, HeadOffsetsAndTruncation) {
  const Bytes stream = alphaStream(twoBlocks(true, 0), 7);
  const KelvoDecoderInfo info = alphaInfo(kWidth, 4);
  ASSERT_NE(decode(stream, info).result, 0u);
  {
    LogCapture quiet;
    for (int64_t n = 0; n < static_cast<int64_t>(stream.size()); ++n)
      EXPECT_EQ(decode(stream, info, n).result, 0u) << n;
  }
  struct Case {
    const char* what;
    int at;
    int32_t value;
    int version;
  } bad[] = {{"class offset negative", 0, -1, 7},
             {"class offset past the end", 0, 1000, 7},
             {"aux offset past the end", 4, 1000, 7},
             {"aux offset negative", 4, -20, 1},
             {"class offset past the end from byte 8", 0, 0x7FFFFFFF, 1}};
  for (const Case& c : bad) {
    Bytes s = stream;
    for (int i = 0; i < 4; ++i)
      s[c.at + i] = static_cast<uint8_t>(static_cast<uint32_t>(c.value) >> (8 * i));
    KelvoDecoderInfo i2 = info;
    i2.vdec.vdecVersion = c.version;
    EXPECT_EQ(decode(s, i2).result, 0u) << c.what;
  }
}

TEST(KeyFrameAlpha, ArgumentsAndPlaneSize) {
  const Bytes stream = alphaStream(twoBlocks(true, 0), 7);
  KelvoDecoderInfo info = alphaInfo(kWidth, 4);
  std::vector<uint16_t> plane(32, 9);
  struct Null {
    bool plane, vdec, info, stream;
    const char* body;
  } nulls[] = {{true, false, false, false, "pDecBuf is KL_NULL"},
               {false, true, true, true, "pVDec_info is KL_NULL"},
               {false, false, true, true, "pImageInfo is KL_NULL"},
               {false, false, false, true, "pInputStream is KL_NULL"}};
  for (const Null& n : nulls) {
    LogCapture log;
    EXPECT_EQ(__KL_DecodeOneFrame_A9LL_alpha(
                  n.stream ? nullptr : stream.data(), n.plane ? nullptr : plane.data(),
                  n.info ? nullptr : &info, n.vdec ? nullptr : &info.vdec),
              0u);
    ASSERT_EQ(log.messages().size(), 1u);
    EXPECT_EQ(log.messages()[0].function, "__KL_DecodeOneFrame_A9LL_alpha");
    EXPECT_EQ(log.messages()[0].body, n.body);
  }
  EXPECT_EQ(decodeKeyFrameAlpha(stream.data(), plane.data(), &info, &info.vdec,
                                static_cast<int64_t>(stream.size()), 31),
            0u);
  EXPECT_EQ(plane, std::vector<uint16_t>(32, 9));
  const Decoded d = decode(stream, info);
  EXPECT_EQ(__KL_DecodeOneFrame_A9LL_alpha(stream.data(), plane.data(), &info, &info.vdec),
            d.result);
  EXPECT_EQ(plane, d.plane);
}

}  // namespace
}  // namespace kelvo::test
