// V key frames made by the test writer decode to the writer's source image:
// every section-table form, both main loops, frame delta tables, the
// small-header frame and the alpha stream; and a frame cut short anywhere
// before its last stream byte is refused.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "kelvo_delta_tables.h"
#include "kelvo_header.h"
#include "kelvo_vcodec.h"
#include "support/plane_compare.h"
#include "support/header_writer.h"
#include "support/log_capture.h"
#include "support/v_stream_writer.h"
#include "vcodec/block_decoders.h"

namespace kelvo::test {
namespace {

struct Size {
  int w, h;
};
// Not multiples of 4, a few that are, and a larger one.
const Size kSizes[] = {{1, 1}, {3, 5}, {17, 9}, {4, 4}, {6, 6}, {8, 3}, {13, 3}, {2, 12}, {37, 23}};

constexpr uint16_t kFill = 0xA55A;

// Puts two features into an image: the samples of the block at (4, 0) each
// repeat the sample left of their row (a fill-left block), and the full
// blocks at (4, 4) and (8, 8), where they exist, hold the value the
// destination holds before the decode (blocks that may be skipped).
void paintFeatures(Rgb565Image& img) {
  for (int y = 0; y < 4 && y < img.height; ++y) {
    for (int x = 4; x < 8 && x < img.width; ++x) {
      img.px[static_cast<size_t>(y) * img.width + x] = img.at(3, y);
    }
  }
  for (int y = 4; y < 12 && y < (img.height & ~3); ++y) {
    for (int x = 4; x < 12 && x < (img.width & ~3); ++x) {
      if ((x < 8) == (y < 8)) img.px[static_cast<size_t>(y) * img.width + x] = kFill;
    }
  }
}

// The same for alpha, in samples of two alphas: a fill-left block at sample
// (4, 0) and a skippable full block at sample (4, 4).
void paintFeatures(std::vector<uint8_t>& alpha, int width, int height) {
  auto at = [&](int x, int y) -> uint8_t& { return alpha[static_cast<size_t>(y) * width + x]; };
  for (int y = 0; y < 4 && y < height; ++y) {
    for (int x = 8; x < 16 && x < width; ++x) at(x, y) = at(6 + x % 2, y);
  }
  for (int y = 4; y < 8 && y < (height & ~3); ++y) {
    for (int x = 8; x < 16 && x / 2 < (((width + 1) / 2) & ~3); ++x) {
      at(x, y) = static_cast<uint8_t>(x % 2 ? kFill >> 8 : kFill);
    }
  }
}

// Block-mode policies: the writer's own choice, or each block asks for the
// mode value of its index so that every mode value meets every block kind.
enum class Policy { kAuto, kCycle };

VWriteOptions optionsFor(Policy policy, int modeBits) {
  VWriteOptions opt;
  opt.fill = kFill;
  if (policy == Policy::kCycle) {
    const int modes = 1 << modeBits;
    opt.forceMode = [modes](const VBlock& b) { return (b.index * 3 + 1) % modes; };
  }
  return opt;
}

// A heap copy of `size` bytes of the frame and `slack` bytes after it, so a
// read past them is caught.
struct Input {
  Input(const Bytes& b, size_t size, size_t slack = 0) : bytes(b.begin(), b.begin() + size) {
    bytes.resize(size + slack, 0xEE);
    bytes.shrink_to_fit();
  }
  const uint8_t* data() const { return bytes.empty() ? nullptr : bytes.data(); }
  int64_t size() const { return static_cast<int64_t>(bytes.size()); }
  Bytes bytes;
};

// The exported small-header and alpha decoders take no input size: their
// caller vouches for the frame, which in a file is followed by more bytes.
// Their stream readers fetch up to 8 bytes ahead of the bits they use.
constexpr size_t kUnsizedSlack = 8;

struct Decoded {
  uint32_t result = 0;
  std::vector<uint16_t> plane;
};

enum class Entry { kCore, kExported };

Decoded decodeColor(const VFrame& f, const KelvoDecoderInfo& info, size_t size, Entry entry) {
  Input in(f.bytes, size);
  Decoded d;
  d.plane.assign(f.plane.size(), kFill);
  if (entry == Entry::kCore) {
    d.result = decodeKeyFrameColor(in.data(), d.plane.data(), &info, &info.vdec, in.size(),
                                   static_cast<int64_t>(d.plane.size()));
  } else {
    d.result = __KL_DecodeOneFrame_A9LL(in.data(), d.plane.data(), &info, &info.vdec,
                                        static_cast<int32_t>(in.size()));
  }
  return d;
}

Decoded decodeTiny(const VFrame& f, const KelvoDecoderInfo& info, size_t size, Entry entry) {
  Input in(f.bytes, size, entry == Entry::kExported ? kUnsizedSlack : 0);
  Decoded d;
  d.plane.assign(f.plane.size(), kFill);
  if (entry == Entry::kCore) {
    d.result = decodeTinyKeyFrame(in.data(), d.plane.data(), &info, &info.vdec, in.size(),
                                  static_cast<int64_t>(d.plane.size()));
  } else {
    d.result = __KL_DecodeOneFrame_A9LL_TINY(in.data(), d.plane.data(), &info, &info.vdec);
  }
  return d;
}

Decoded decodeAlpha(const VFrame& f, const KelvoDecoderInfo& info, size_t size, Entry entry) {
  Input in(f.bytes, size, entry == Entry::kExported ? kUnsizedSlack : 0);
  Decoded d;
  d.plane.assign(f.plane.size(), kFill);
  if (entry == Entry::kCore) {
    d.result = decodeKeyFrameAlpha(in.data(), d.plane.data(), &info, &info.vdec, in.size(),
                                   static_cast<int64_t>(d.plane.size()));
  } else {
    d.result = __KL_DecodeOneFrame_A9LL_alpha(in.data(), d.plane.data(), &info, &info.vdec);
  }
  return d;
}


// ---------------------------------------------------------------------------
// Colour key frames.

// The V parameters of one frame layout, as the header readers set them.
struct ColorLayout {
  const char* name;
  int vdecVersion;
  int headerVersion;
  int headerLen;
  int offsetShift;
  int multiFrame;
  int modeBits;
  int tableSelect;
  int rawEscape;
  int localTable;
  int padding;
};

// clang-format off
const ColorLayout kColorLayouts[] = {
  // name                          vdec hv  len shift multi bits ts esc local pad
  {"ImZStillFormA",                  2,  0,   8,  2,   0,    2,  3,  0,  0,    0},
  {"ImZAnimFormB",                   2,  0,  24,  2,   1,    2,  3,  0,  0,    2},
  {"ImBracketStillNoTableSelect",    3,  0,   8,  2,   0,    2,  0,  0,  0,    0},
  {"ImBracketAnimFormB",             3,  0,  16,  2,   1,    2,  1,  0,  0,    0},
  {"ImBackslashStillOddTable",       5,  0,  13,  2,   0,    2,  5,  0,  0,    0},
  {"ImBackslashAnimOddTable",        5,  0,  17,  2,   1,    2,  5,  0,  0,    1},
  {"ImCloseStillFormCOddTable",      6,  0,   9,  0,   0,    2,  2,  0,  0,    0},
  {"ImCloseAnimFormE",               6,  0,  17,  0,   1,    2,  2,  0,  0,    0},
  {"IfegStillFormC",                 0,  0,  21,  0,   0,    3,  1,  0,  0,    0},
  {"IfegStillTableSelectZero",       0,  0,  21,  0,   0,    3,  0,  0,  0,    0},
  {"IfegAnimFormE",                  0,  0,  21,  0,   1,    3,  1,  0,  0,    3},
  {"ImZEscapeFormA",                 2,  0,   8,  2,   0,    2,  4,  1,  0,    0},
  {"ImZEscapeNoTableSelect",         2,  0,   8,  2,   0,    2,  0,  1,  0,    0},
  {"ImCloseEscapeAnimFormE",         6,  0,  13,  0,   1,    2,  1,  1,  0,    1},
  {"EscapeModeBits3",                0,  0,  21,  0,   0,    3,  1,  1,  0,    0},
  {"EscapeModeBits3NoTableSelect",   0,  0,  21,  0,   1,    3,  0,  1,  0,    2},
  {"KlV11StillOriTable",             7, 11,  16,  0,   0,    2,  4,  0,  0,    0},
  {"KlV15StillNewTable",             7, 15,  12,  0,   0,    2,  0,  0,  0,    0},
  {"KlV15StillLocalTable",           7, 15,  16,  0,   0,    2,  2,  0,  1,    0},
  {"KlV12EscapeLocalTable",          7, 12,  16,  0,   0,    2,  1,  1,  1,    0},
  {"KlV12AnimFormDTimes4",           7, 12,  24,  0,   1,    2,  3,  0,  0,    3},
  {"KlV11AnimFormD",                 7, 11,  24,  0,   1,    2,  0,  0,  0,    0},
  {"KlV14AnimFormDLocalTable",       7, 14,  24,  0,   1,    2,  1,  0,  1,    1},
  {"LocalTableModeBits3",            0, 13,  21,  0,   0,    3,  1,  0,  1,    0},
};
// clang-format on

void PrintTo(const ColorLayout& l, std::ostream* os) { *os << l.name; }

KelvoDecoderInfo infoFor(const ColorLayout& l, int w, int h) {
  KelvoDecoderInfo info{};
  info.width = w;
  info.height = h;
  VDec_info& v = info.vdec;
  v.vdecVersion = l.vdecVersion;
  v.headerVersion = l.headerVersion;
  v.header_len = l.headerLen;
  v.offsetShift = l.offsetShift;
  v.multiFrame = l.multiFrame;
  v.modeBits = l.modeBits;
  v.tableSelect = l.tableSelect;
  v.rawEscape = l.rawEscape;
  v.localTable = l.localTable;
  v.padding = l.padding;
  v.tiny = l.vdecVersion == 1;
  return info;
}

class ColorRoundTrip : public ::testing::TestWithParam<ColorLayout> {};

TEST_P(ColorRoundTrip, DecodesToTheSourceImage) {
  LogCapture logs;  // the refusals log; keep the output readable
  const ColorLayout& l = GetParam();
  VWriterStats total;
  for (const Size& s : kSizes) {
    for (Policy policy : {Policy::kAuto, Policy::kCycle}) {
      for (bool classLast : {false, true}) {
        SCOPED_TRACE(testing::Message() << s.w << "x" << s.h << " policy "
                                        << static_cast<int>(policy) << " classLast " << classLast);
        const KelvoDecoderInfo info = infoFor(l, s.w, s.h);
        Rgb565Image img = makeMixedImage(s.w, s.h, static_cast<uint32_t>(s.w * 131 + s.h));
        paintFeatures(img);
        VWriteOptions opt = optionsFor(policy, l.modeBits);
        opt.classStreamLast = classLast;
        const VFrame f = writeVKeyFrame(info, img, opt);
        for (Entry entry : {Entry::kCore, Entry::kExported}) {
          const Decoded d = decodeColor(f, info, f.bytes.size(), entry);
          EXPECT_EQ(d.result, f.result);
          EXPECT_EQ(firstDifference(d.plane, f.plane, f.stride), "");
          expectImage(d.plane, img, f.stride);
        }
        for (int m = 0; m < 8; ++m) total.modes[m] += f.stats.modes[m];
        for (int k = 0; k < 8; ++k) total.deltas[k] += f.stats.deltas[k];
        total.copies += f.stats.copies;
        total.rawSamples += f.stats.rawSamples;
        total.rawBlocks += f.stats.rawBlocks;
        total.fills += f.stats.fills;
        total.skips += f.stats.skips;
        total.tableSelectOnes += f.stats.tableSelectOnes;
        total.ownValueBlocks += f.stats.ownValueBlocks;
      }
    }
  }
  // The frames above went through every path that the layout has.
  EXPECT_GT(total.copies, 0);
  EXPECT_GT(total.rawSamples, 0);
  EXPECT_GT(total.fills, 0);
  EXPECT_GT(total.deltas[0] + total.deltas[1] + total.deltas[2], 0);
  for (int m = 0; m < 3; ++m) EXPECT_GT(total.modes[m], 0) << "mode " << m;
  const bool tableSelectBit =
      l.rawEscape ? l.tableSelect != 0 : (l.modeBits != 2 || l.tableSelect != 0);
  if (tableSelectBit && !l.localTable) {
    EXPECT_GT(total.tableSelectOnes, 0);
  }
  EXPECT_EQ(total.rawBlocks > 0, l.rawEscape == 0 && l.modeBits == 3);
  EXPECT_EQ(total.skips > 0, l.modeBits == 3);
  EXPECT_EQ(total.ownValueBlocks > 0, l.modeBits == 3);
  if (l.rawEscape) {
    EXPECT_GT(total.deltas[7], 0) << "class 7 deltas of the escape loop";
  } else {
    EXPECT_EQ(total.deltas[7], 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Layouts, ColorRoundTrip, ::testing::ValuesIn(kColorLayouts),
                         [](const testing::TestParamInfo<ColorLayout>& i) {
                           return std::string(i.param.name);
                         });

// The frame delta table is built in the process-wide array and addressed
// from its entry 2; supplied values 0 and 511 are carried but never reached.
TEST(ColorKeyFrame, FrameDeltaTableIsKeptAfterTheCall) {
  LogCapture logs;  // the refusals log; keep the output readable
  const ColorLayout& l = kColorLayouts[18];
  ASSERT_EQ(std::string(l.name), "KlV15StillLocalTable");
  const KelvoDecoderInfo info = infoFor(l, 17, 9);
  const Rgb565Image img = makeMixedImage(17, 9, 5);
  const LocalDeltaTable table = makeLocalTableFor(img);
  VWriteOptions opt;
  opt.fill = kFill;
  opt.localTable = &table;
  const VFrame f = writeVKeyFrame(info, img, opt);
  const Decoded d = decodeColor(f, info, f.bytes.size(), Entry::kCore);
  ASSERT_EQ(d.result, f.result);
  expectImage(d.plane, img, f.stride);
  EXPECT_EQ(pKelvo_ori_deltaRGB, Kelvo_ori_deltaRGB_LOCAL + 2);
  EXPECT_EQ(pKelvo_deltaRGB_RGB121, Kelvo_deltaRGB_RGB121 + 2);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Kelvo_ori_deltaRGB_LOCAL[i], 0);
  for (int i = 0; i < 512; ++i) ASSERT_EQ(Kelvo_ori_deltaRGB_LOCAL[3 + i], table.value(i)) << i;

  // A later frame without a table of its own leaves the array alone and
  // decodes with the built-in table its header version selects.
  KelvoDecoderInfo plain = info;
  plain.vdec.localTable = 0;
  plain.vdec.headerVersion = 11;
  const VFrame g = writeVKeyFrame(plain, img, opt);
  const Decoded e = decodeColor(g, plain, g.bytes.size(), Entry::kCore);
  ASSERT_EQ(e.result, g.result);
  expectImage(e.plane, img, g.stride);
  EXPECT_EQ(pKelvo_ori_deltaRGB, Kelvo_ori_deltaRGB + 2);
  for (int i = 0; i < 512; ++i) ASSERT_EQ(Kelvo_ori_deltaRGB_LOCAL[3 + i], table.value(i)) << i;
  plain.vdec.headerVersion = 12;
  const VFrame h = writeVKeyFrame(plain, img, opt);
  ASSERT_EQ(decodeColor(h, plain, h.bytes.size(), Entry::kCore).result, h.result);
  EXPECT_EQ(pKelvo_ori_deltaRGB, Kelvo_ori_deltaRGB_new + 2);
}

// Every combination of the record fields that choose the colour frame's
// form, tables and loop, including those no header reader sets.
TEST(ColorKeyFrame, EveryFieldCombinationRoundTrips) {
  LogCapture logs;
  static const int kLens[] = {8, 9, 12, 13, 16, 17, 21};
  for (int flags = 0; flags < 256; ++flags) {
    const Size s = kSizes[flags % (sizeof kSizes / sizeof kSizes[0])];
    KelvoDecoderInfo info{};
    info.width = s.w;
    info.height = s.h;
    VDec_info& v = info.vdec;
    v.multiFrame = flags & 1;
    v.rawEscape = (flags >> 1) & 1;
    v.localTable = (flags >> 2) & 1;
    v.offsetShift = (flags & 8) ? 2 : 0;
    v.tableSelect = (flags >> 4) & 1;
    v.modeBits = (flags & 32) ? 3 : 2;
    v.vdecVersion = (flags & 64) ? 7 : 6;
    v.headerVersion = (flags & 128) ? 11 : 12;
    v.padding = flags % 4;
    const bool formD = v.multiFrame && !v.offsetShift && v.vdecVersion == 7;
    v.header_len = formD ? 24 : kLens[(flags >> 3) % 7];
    SCOPED_TRACE(testing::Message() << "flags " << flags << " " << s.w << "x" << s.h);
    VWriteOptions opt = optionsFor(flags % 3 ? Policy::kAuto : Policy::kCycle, v.modeBits);
    opt.classStreamLast = (flags >> 1) % 2 != 0;
    const Rgb565Image img = makeMixedImage(s.w, s.h, static_cast<uint32_t>(flags));
    const VFrame f = writeVKeyFrame(info, img, opt);
    const Decoded d = decodeColor(f, info, f.bytes.size(), Entry::kCore);
    EXPECT_EQ(d.result, f.result);
    EXPECT_EQ(firstDifference(d.plane, f.plane, f.stride), "");
  }
}

// KL frames: the header written by the header writer and read by the KL
// reader, which sets the V parameters the frame is then written with.
TEST(ColorKeyFrame, KlHeaderFrames) {
  LogCapture logs;  // the refusals log; keep the output readable
  struct Case {
    uint8_t version;
    uint8_t rawType;
    uint16_t totalFrames;  // 1: a still
    bool rawEscape;
    bool localTable;
    uint8_t quality;  // the table-select switch
  } cases[] = {
      {15, 0, 1, false, false, 3}, {11, 6, 1, false, false, 0}, {12, 3, 1, true, true, 2},
      {14, 6, 3, false, true, 1},  {11, 0, 2, true, false, 4},  {16, 7, 2, false, false, 0},
  };
  for (const Case& c : cases) {
    for (const Size& s : {Size{3, 5}, Size{17, 9}, Size{1, 1}}) {
      SCOPED_TRACE(testing::Message() << "version " << int{c.version} << " type " << int{c.rawType}
                                      << " frames " << c.totalFrames << " " << s.w << "x" << s.h);
      KlHeader h;
      h.version = c.version;
      h.rawType = c.rawType;
      h.animation = c.totalFrames > 1;
      h.totalFrames = c.totalFrames;
      h.frameNumber = 1;
      h.rawEscape = c.rawEscape;
      h.localTable = c.localTable;
      h.quality = c.quality;
      h.width = static_cast<uint16_t>(s.w);
      h.height = static_cast<uint16_t>(s.h);
      const Bytes header = writeKlHeader(h);
      KelvoDecoderInfo info{};
      ASSERT_EQ(
          KelvoDecCommon_KGetDecoderInfo_ANI(header.data(), static_cast<int>(header.size()), &info),
          1);
      ASSERT_EQ(info.vdec.vdecVersion, 7);
      const Rgb565Image img = makeMixedImage(s.w, s.h, c.version);
      VWriteOptions opt;
      opt.fill = kFill;
      opt.header = header;
      const VFrame f = writeVKeyFrame(info, img, opt);
      // The frame's own header still reads, with bytes 12-15 as the writer left them.
      KelvoDecoderInfo reread{};
      ASSERT_EQ(KelvoDecCommon_KGetDecoderInfo_ANI(f.bytes.data(), static_cast<int>(f.bytes.size()),
                                                   &reread),
                1);
      const Decoded d = decodeColor(f, info, f.bytes.size(), Entry::kCore);
      EXPECT_EQ(d.result, f.result);
      expectImage(d.plane, img, f.stride);
      EXPECT_EQ(firstDifference(d.plane, f.plane, f.stride), "");
    }
  }
}

// Cutting a frame anywhere before the end of its last stream refuses it:
// the section-table values then point past the end, or a stream runs out.
TEST(ColorKeyFrame, TruncatedFramesAreRefused) {
  LogCapture logs;  // the refusals log; keep the output readable
  for (const ColorLayout& l : kColorLayouts) {
    for (const Size& s : {Size{3, 5}, Size{17, 9}}) {
      for (bool classLast : {false, true}) {
        SCOPED_TRACE(testing::Message()
                     << l.name << " " << s.w << "x" << s.h << " classLast " << classLast);
        const KelvoDecoderInfo info = infoFor(l, s.w, s.h);
        const Rgb565Image img = makeMixedImage(s.w, s.h, 77);
        VWriteOptions opt = optionsFor(Policy::kAuto, l.modeBits);
        opt.classStreamLast = classLast;
        const VFrame f = writeVKeyFrame(info, img, opt);
        for (int64_t size = 0; size < f.minSize; ++size) {
          ASSERT_EQ(decodeColor(f, info, static_cast<size_t>(size), Entry::kCore).result, 0u)
              << "size " << size << " of " << f.minSize;
        }
        // Exactly the bytes the streams use is enough.
        EXPECT_EQ(decodeColor(f, info, static_cast<size_t>(f.minSize), Entry::kCore).result,
                  f.result);
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Small-header frames.

KelvoDecoderInfo tinyInfo(int w, int h, int modeBits) {
  KelvoDecoderInfo info{};
  info.width = w;
  info.height = h;
  info.vdec.tiny = 1;
  info.vdec.vdecVersion = 1;
  info.vdec.header_len = 8;
  info.vdec.modeBits = modeBits;
  // Fields the small-header decoder does not read: they must not matter.
  info.vdec.padding = 5;
  info.vdec.localTable = 1;
  info.vdec.rawEscape = 1;
  info.vdec.headerVersion = 12;
  return info;
}

TEST(TinyKeyFrame, DecodesToTheSourceImage) {
  LogCapture logs;  // the refusals log; keep the output readable
  VWriterStats total;
  for (int modeBits : {3, 2}) {
    for (const Size& s : kSizes) {
      for (Policy policy : {Policy::kAuto, Policy::kCycle}) {
        for (bool classLast : {false, true}) {
          SCOPED_TRACE(testing::Message()
                       << "modeBits " << modeBits << " " << s.w << "x" << s.h << " policy "
                       << static_cast<int>(policy) << " classLast " << classLast);
          const KelvoDecoderInfo info = tinyInfo(s.w, s.h, modeBits);
          Rgb565Image img = makeMixedImage(s.w, s.h, static_cast<uint32_t>(s.h * 7 + s.w));
          paintFeatures(img);
          VWriteOptions opt = optionsFor(policy, modeBits);
          opt.classStreamLast = classLast;
          const VFrame f = writeVTinyFrame(info, img, opt);
          ASSERT_EQ(f.stride, s.w);
          for (Entry entry : {Entry::kCore, Entry::kExported}) {
            const Decoded d = decodeTiny(f, info, f.bytes.size(), entry);
            EXPECT_EQ(d.result, f.result);
            expectImage(d.plane, img, s.w);
          }
          EXPECT_EQ(pKelvo_ori_deltaRGB, Kelvo_ori_deltaRGB + 2);
          total.tableSelectOnes += f.stats.tableSelectOnes;
          total.ownValueBlocks += f.stats.ownValueBlocks;
          total.skips += f.stats.skips;
          total.fills += f.stats.fills;
          total.rawBlocks += f.stats.rawBlocks;
          total.copies += f.stats.copies;
          for (int m = 0; m < 3; ++m) total.modes[m] += f.stats.modes[m];
        }
      }
    }
  }
  EXPECT_GT(total.tableSelectOnes, 0);
  EXPECT_GT(total.ownValueBlocks, 0);
  EXPECT_GT(total.skips, 0);
  EXPECT_GT(total.fills, 0);
  EXPECT_GT(total.rawBlocks, 0);
  EXPECT_GT(total.copies, 0);
  for (int m = 0; m < 3; ++m) EXPECT_GT(total.modes[m], 0) << "mode " << m;
}

TEST(TinyKeyFrame, TruncatedFramesAreRefused) {
  LogCapture logs;  // the refusals log; keep the output readable
  for (const Size& s : {Size{3, 5}, Size{17, 9}, Size{4, 4}}) {
    for (bool classLast : {false, true}) {
      SCOPED_TRACE(testing::Message() << s.w << "x" << s.h << " classLast " << classLast);
      const KelvoDecoderInfo info = tinyInfo(s.w, s.h, 3);
      VWriteOptions opt = optionsFor(Policy::kAuto, 3);
      opt.classStreamLast = classLast;
      const VFrame f = writeVTinyFrame(info, makeMixedImage(s.w, s.h, 9), opt);
      for (int64_t size = 0; size < f.minSize; ++size) {
        ASSERT_EQ(decodeTiny(f, info, static_cast<size_t>(size), Entry::kCore).result, 0u)
            << "size " << size << " of " << f.minSize;
      }
      EXPECT_EQ(decodeTiny(f, info, static_cast<size_t>(f.minSize), Entry::kCore).result, f.result);
    }
  }
}

// ---------------------------------------------------------------------------
// Alpha streams.

struct AlphaLayout {
  const char* name;
  int vdecVersion;  // 7: offsets from byte 0, else from byte 8
  int modeBits;
  int padding;
};

const AlphaLayout kAlphaLayouts[] = {
    {"KlModeBits2", 7, 2, 0},         {"KlModeBits2Padding3", 7, 2, 3},
    {"IfegModeBits3", 0, 3, 0},       {"IfegModeBits3Padding1", 0, 3, 1},
    {"ImModeBits2Padding2", 6, 2, 2}, {"KlModeBits3", 7, 3, 0},
};

void PrintTo(const AlphaLayout& l, std::ostream* os) { *os << l.name; }

class AlphaRoundTrip : public ::testing::TestWithParam<AlphaLayout> {};

KelvoDecoderInfo alphaInfo(const AlphaLayout& l, int w, int h) {
  KelvoDecoderInfo info{};
  info.width = w;
  info.height = h;
  info.raw_type = 6;
  info.alphaFlag = 1;
  info.vdec.vdecVersion = l.vdecVersion;
  info.vdec.modeBits = l.modeBits;
  info.vdec.padding = l.padding;
  // Not read by the alpha decoder.
  info.vdec.tableSelect = 0;
  info.vdec.header_len = 99;
  return info;
}

TEST_P(AlphaRoundTrip, DecodesToTheSourceAlpha) {
  LogCapture logs;  // the refusals log; keep the output readable
  const AlphaLayout& l = GetParam();
  const Size sizes[] = {{1, 1}, {3, 5}, {17, 9}, {7, 4}, {8, 8}, {11, 6}, {2, 3}, {37, 23}};
  VWriterStats total;
  for (const Size& s : sizes) {
    for (Policy policy : {Policy::kAuto, Policy::kCycle}) {
      for (bool classLast : {false, true}) {
        SCOPED_TRACE(testing::Message() << s.w << "x" << s.h << " policy "
                                        << static_cast<int>(policy) << " classLast " << classLast);
        const KelvoDecoderInfo info = alphaInfo(l, s.w, s.h);
        std::vector<uint8_t> alpha = makeMixedAlpha(s.w, s.h, static_cast<uint32_t>(s.w + s.h));
        paintFeatures(alpha, s.w, s.h);
        VWriteOptions opt = optionsFor(policy, l.modeBits);
        opt.classStreamLast = classLast;
        const VFrame f = writeVAlphaFrame(info, alpha, opt);
        ASSERT_EQ(f.stride, (s.w + 1 + l.padding) / 2);
        for (Entry entry : {Entry::kCore, Entry::kExported}) {
          const Decoded d = decodeAlpha(f, info, f.bytes.size(), entry);
          EXPECT_EQ(d.result, f.result);
          EXPECT_EQ(firstDifference(d.plane, f.plane, f.stride), "");
          // One alpha byte per pixel, rows of 2 x stride bytes.
          std::vector<uint8_t> bytes(d.plane.size() * 2);
          std::memcpy(bytes.data(), d.plane.data(), bytes.size());
          for (int y = 0; y < s.h; ++y) {
            for (int x = 0; x < s.w; ++x) {
              ASSERT_EQ(bytes[static_cast<size_t>(y) * 2 * f.stride + x], alpha[y * s.w + x])
                  << "alpha " << x << ", " << y;
            }
          }
        }
        EXPECT_EQ(pKelvo_ori_deltaRGB_8bit, Kelvo_ori_deltaRGB_8bit + 2);
        total.tableSelectOnes += f.stats.tableSelectOnes;
        total.skips += f.stats.skips;
        total.ownValueBlocks += f.stats.ownValueBlocks;
        total.rawBlocks += f.stats.rawBlocks;
        total.fills += f.stats.fills;
        total.copies += f.stats.copies;
        total.deltas[0] += f.stats.deltas[0] + f.stats.deltas[1];
      }
    }
  }
  EXPECT_EQ(total.tableSelectOnes > 0, l.modeBits == 3);
  EXPECT_EQ(total.skips > 0, l.modeBits == 3);
  EXPECT_EQ(total.ownValueBlocks > 0, l.modeBits == 3);
  EXPECT_EQ(total.rawBlocks > 0, l.modeBits == 3);
  EXPECT_GT(total.fills, 0);
  EXPECT_GT(total.copies, 0);
  EXPECT_GT(total.deltas[0], 0);
}

INSTANTIATE_TEST_SUITE_P(Layouts, AlphaRoundTrip, ::testing::ValuesIn(kAlphaLayouts),
                         [](const testing::TestParamInfo<AlphaLayout>& i) {
                           return std::string(i.param.name);
                         });

TEST(AlphaKeyFrame, TruncatedStreamsAreRefused) {
  LogCapture logs;  // the refusals log; keep the output readable
  for (const AlphaLayout& l : kAlphaLayouts) {
    for (const Size& s : {Size{3, 5}, Size{17, 9}}) {
      for (bool classLast : {false, true}) {
        SCOPED_TRACE(testing::Message()
                     << l.name << " " << s.w << "x" << s.h << " classLast " << classLast);
        const KelvoDecoderInfo info = alphaInfo(l, s.w, s.h);
        VWriteOptions opt = optionsFor(Policy::kAuto, l.modeBits);
        opt.classStreamLast = classLast;
        const VFrame f = writeVAlphaFrame(info, makeMixedAlpha(s.w, s.h, 4), opt);
        for (int64_t size = 0; size < f.minSize; ++size) {
          ASSERT_EQ(decodeAlpha(f, info, static_cast<size_t>(size), Entry::kCore).result, 0u)
              << "size " << size << " of " << f.minSize;
        }
        EXPECT_EQ(decodeAlpha(f, info, static_cast<size_t>(f.minSize), Entry::kCore).result,
                  f.result);
      }
    }
  }
}

// A plane one sample short of height x stride is refused before anything is
// written, for each of the three decoders.
TEST(KeyFrameCores, PlaneTooSmallIsRefused) {
  LogCapture logs;
  using Core = uint32_t (*)(const uint8_t*, uint16_t*, const KelvoDecoderInfo*, const VDec_info*,
                            int64_t, int64_t, KeyRead, bool);
  const Rgb565Image img = makeMixedImage(17, 9, 3);
  const KelvoDecoderInfo color = infoFor(kColorLayouts[1], 17, 9);  // padding 2
  const KelvoDecoderInfo tiny = tinyInfo(17, 9, 3);
  const KelvoDecoderInfo alpha = alphaInfo(kAlphaLayouts[1], 17, 9);  // padding 3
  const struct {
    const char* name;
    Core core;
    const KelvoDecoderInfo& info;
    VFrame frame;
  } cases[] = {
      {"colour", decodeKeyFrameColor, color, writeVKeyFrame(color, img)},
      {"tiny", decodeTinyKeyFrame, tiny, writeVTinyFrame(tiny, img)},
      {"alpha", decodeKeyFrameAlpha, alpha, writeVAlphaFrame(alpha, makeMixedAlpha(17, 9, 3))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const VFrame& f = c.frame;
    const auto samples = static_cast<int64_t>(f.plane.size());
    std::vector<uint16_t> plane(f.plane.size(), kFill);
    EXPECT_EQ(c.core(f.bytes.data(), plane.data(), &c.info, &c.info.vdec,
                     static_cast<int64_t>(f.bytes.size()), samples - 1, KeyRead::kRealLength, false),
              0u);
    EXPECT_EQ(plane, std::vector<uint16_t>(f.plane.size(), kFill));
    EXPECT_EQ(c.core(f.bytes.data(), plane.data(), &c.info, &c.info.vdec,
                     static_cast<int64_t>(f.bytes.size()), samples, KeyRead::kRealLength, false),
              f.result);
  }
}

// Many sizes, images and block-mode choices: each frame asks for a
// pseudo-random mode in most blocks, and decodes to its source.
TEST(KeyFrameCores, RandomFramesRoundTrip) {
  LogCapture logs;
  auto hash = [](uint32_t v) {
    v = (v ^ 61u) ^ (v >> 16);
    v *= 9u;
    v ^= v >> 4;
    v *= 0x27d4eb2du;
    return v ^ (v >> 15);
  };
  constexpr size_t kLayouts = sizeof kColorLayouts / sizeof kColorLayouts[0];
  constexpr size_t kAlphas = sizeof kAlphaLayouts / sizeof kAlphaLayouts[0];
  for (uint32_t seed = 1; seed <= 150; ++seed) {
    const int w = 1 + static_cast<int>(hash(seed) % 41);
    const int h = 1 + static_cast<int>(hash(seed * 3) % 29);
    const ColorLayout& l = kColorLayouts[seed % kLayouts];
    const AlphaLayout& a = kAlphaLayouts[seed % kAlphas];
    SCOPED_TRACE(testing::Message()
                 << "seed " << seed << " " << w << "x" << h << " " << l.name << " " << a.name);
    Rgb565Image img = makeMixedImage(w, h, seed);
    paintFeatures(img);
    std::vector<uint8_t> alpha = makeMixedAlpha(w, h, seed);
    paintFeatures(alpha, w, h);
    auto options = [&](int modeBits) {
      VWriteOptions opt;
      opt.fill = static_cast<uint16_t>(hash(seed * 5));
      opt.classStreamLast = seed % 2 != 0;
      opt.forceMode = [=](const VBlock& b) {
        const uint32_t r = hash(seed * 7919u + static_cast<uint32_t>(b.index));
        return r % 4 == 0 ? -1 : static_cast<int>((r >> 8) % (1u << modeBits));
      };
      return opt;
    };
    {
      const KelvoDecoderInfo info = infoFor(l, w, h);
      const VWriteOptions opt = options(l.modeBits);
      const VFrame f = writeVKeyFrame(info, img, opt);
      Input in(f.bytes, f.bytes.size());
      std::vector<uint16_t> plane(f.plane.size(), opt.fill);
      EXPECT_EQ(decodeKeyFrameColor(in.data(), plane.data(), &info, &info.vdec, in.size(),
                                    static_cast<int64_t>(plane.size())),
                f.result);
      EXPECT_EQ(firstDifference(plane, f.plane, f.stride), "") << "colour";
    }
    if (w <= 255 && h <= 255) {
      const KelvoDecoderInfo info = tinyInfo(w, h, 2 + static_cast<int>(seed % 2));
      const VWriteOptions opt = options(info.vdec.modeBits);
      const VFrame f = writeVTinyFrame(info, img, opt);
      Input in(f.bytes, f.bytes.size());
      std::vector<uint16_t> plane(f.plane.size(), opt.fill);
      EXPECT_EQ(decodeTinyKeyFrame(in.data(), plane.data(), &info, &info.vdec, in.size(),
                                   static_cast<int64_t>(plane.size())),
                f.result);
      EXPECT_EQ(firstDifference(plane, f.plane, f.stride), "") << "tiny";
    }
    {
      const KelvoDecoderInfo info = alphaInfo(a, w, h);
      const VWriteOptions opt = options(a.modeBits);
      const VFrame f = writeVAlphaFrame(info, alpha, opt);
      Input in(f.bytes, f.bytes.size());
      std::vector<uint16_t> plane(f.plane.size(), opt.fill);
      EXPECT_EQ(decodeKeyFrameAlpha(in.data(), plane.data(), &info, &info.vdec, in.size(),
                                    static_cast<int64_t>(plane.size())),
                f.result);
      EXPECT_EQ(firstDifference(plane, f.plane, f.stride), "") << "alpha";
    }
  }
}

}  // namespace
}  // namespace kelvo::test

namespace kelvo::test {
namespace {

// Differential check of the fast path (branch-free predicted full blocks,
// word refills) against the reference path, on random valid frames large
// enough for the fast path to run in most blocks and to hand over to the
// reference path near the stream ends, and on damaged copies of them
// (bytes changed, or cut short): both paths give the same result and the
// same plane, success or failure.
TEST(KeyFrameCores, FastPathMatchesTheReferencePath) {
  LogCapture logs;
  auto hash = [](uint32_t v) {
    v ^= v >> 16;
    v *= 0x7feb352du;
    v ^= v >> 15;
    v *= 0x846ca68bu;
    return v ^ (v >> 16);
  };
  // Gradients with a little noise: mostly small deltas, some copies.
  auto smoothImage = [&](int w, int h, uint32_t seed) {
    Rgb565Image img;
    img.width = w;
    img.height = h;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const uint32_t n = hash(seed + static_cast<uint32_t>(y * w + x));
        const int r = (x * 31 / w + (n % 3 == 0 ? 1 : 0)) & 31;
        const int g = (y * 63 / h + static_cast<int>(n >> 8) % 3) & 63;
        const int b = ((x + y) * 31 / (w + h)) & 31;
        img.px.push_back(static_cast<uint16_t>(r << 11 | g << 5 | b));
      }
    return img;
  };
  using Core = uint32_t (*)(const uint8_t*, uint16_t*, const KelvoDecoderInfo*, const VDec_info*,
                            int64_t, int64_t, KeyRead, bool);
  int fastBlocksSeen = 0;
  auto compare = [&](Core core, const KelvoDecoderInfo& info, const Bytes& bytes, size_t planeSize,
                     uint16_t fill, const char* what) {
    Input in(bytes, bytes.size());
    std::vector<uint16_t> fast(planeSize, fill), reference(planeSize, fill);
    const int64_t samples = static_cast<int64_t>(planeSize);
    // Half the frames clear their plane as they go, as the driver asks.
    const bool clear = (fill & 1) != 0;
    const uint32_t f = core(in.data(), fast.data(), &info, &info.vdec, in.size(), samples,
                            KeyRead::kRealLength, clear);
    const uint32_t r = core(in.data(), reference.data(), &info, &info.vdec, in.size(), samples,
                            KeyRead::kReference, clear);
    EXPECT_EQ(f, r) << what;
    EXPECT_EQ(fast, reference) << what;
    return f;
  };
  // Valid frames, then three damaged copies of each.
  auto check = [&](Core core, const KelvoDecoderInfo& info, const VFrame& frame, uint16_t fill,
                   uint32_t seed, const char* what) {
    EXPECT_EQ(compare(core, info, frame.bytes, frame.plane.size(), fill, what), frame.result) << what;
    fastBlocksSeen += frame.stats.modes[0] + frame.stats.modes[1] + frame.stats.modes[2];
    for (uint32_t m = 0; m < 3; ++m) {
      Bytes damaged = frame.bytes;
      const uint32_t r = hash(seed * 31u + m);
      if (m == 2) {
        damaged.resize(damaged.size() * (r % 100) / 100);
      } else {
        for (int i = 0; i < 4; ++i) {
          const uint32_t at = hash(r + static_cast<uint32_t>(i)) % damaged.size();
          damaged[at] = static_cast<uint8_t>(damaged[at] ^ (1u << (r % 8)));
        }
      }
      compare(core, info, damaged, frame.plane.size(), fill, what);
    }
  };
  constexpr size_t kLayouts = sizeof kColorLayouts / sizeof kColorLayouts[0];
  constexpr size_t kAlphas = sizeof kAlphaLayouts / sizeof kAlphaLayouts[0];
  for (uint32_t seed = 1; seed <= 48; ++seed) {
    const int w = 16 + static_cast<int>(hash(seed) % 90);
    const int h = 8 + static_cast<int>(hash(seed * 3) % 50);
    const ColorLayout& l = kColorLayouts[seed % kLayouts];
    const AlphaLayout& a = kAlphaLayouts[seed % kAlphas];
    SCOPED_TRACE(testing::Message()
                 << "seed " << seed << " " << w << "x" << h << " " << l.name << " " << a.name);
    const Rgb565Image img = seed % 2 ? smoothImage(w, h, seed) : makeMixedImage(w, h, seed);
    const std::vector<uint8_t> alpha = makeMixedAlpha(w, h, seed);
    VWriteOptions opt;
    opt.fill = static_cast<uint16_t>(hash(seed * 5));
    opt.classStreamLast = seed % 3 == 0;
    {
      const KelvoDecoderInfo info = infoFor(l, w, h);
      check(decodeKeyFrameColor, info, writeVKeyFrame(info, img, opt), opt.fill, seed, "colour");
    }
    if (w <= 255 && h <= 255) {
      const KelvoDecoderInfo info = tinyInfo(w, h, 2 + static_cast<int>(seed % 2));
      check(decodeTinyKeyFrame, info, writeVTinyFrame(info, img, opt), opt.fill, seed, "tiny");
    }
    {
      const KelvoDecoderInfo info = alphaInfo(a, w, h);
      check(decodeKeyFrameAlpha, info, writeVAlphaFrame(info, alpha, opt), opt.fill, seed, "alpha");
    }
  }
  // The frames were large enough to exercise the fast path.
  EXPECT_GT(fastBlocksSeen, 1000);
}

}  // namespace
}  // namespace kelvo::test
