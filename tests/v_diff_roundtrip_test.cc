// V animations made by the test writer play through the difference-frame
// decoders to the writer's source frames: every difference-frame header
// form, strip skip bits, alpha planes, each macroblock kind and block mode,
// displaced copies up to the plane's edges; frames cut short, bit streams
// cut short and malformed frames.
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
#include "support/v_diff_writer.h"
#include "support/v_stream_writer.h"
#include "vcodec/block_decoders.h"

namespace kelvo::test {
namespace {

constexpr uint16_t kFill = 0x5AA5;
constexpr uint16_t kDirty = 0xDEAD;  // what a destination holds before a decode

struct Size {
  int w, h;
};
// No strips or no macroblocks, strips with edge pieces, whole macroblocks
// only, and strips with a 3-row bottom piece.
const Size kSizes[] = {{1, 1}, {3, 5}, {17, 9}, {53, 37}, {48, 32}, {40, 35}};

enum class HeaderKind { kIfeg, kImBracket, kImBackslash, kImClose, kKl };

// The V parameters of an animation, as the header readers set them (strip
// skip bits outside KL headers are not set by a reader, but the decoders
// take them with every header form).
struct DiffLayout {
  const char* name;
  HeaderKind header;
  int vdecVersion;
  int headerVersion;
  int diffHeaderForm;
  int headerLen;
  int offsetShift;
  int modeBits;
  int tableSelect;
  int lineSkip;
  int padding;
  bool alpha;
};

// clang-format off
const DiffLayout kLayouts[] = {
  // name                            header                  vdec hv dhf len sh bits ts skip pad alpha
  {"IfegForm1",                      HeaderKind::kIfeg,        0,  0, 2, 21, 0, 3,  1,  0,  0, true},
  {"IfegForm1TableSelectZeroPad3",   HeaderKind::kIfeg,        0,  0, 2, 21, 0, 3,  0,  0,  3, false},
  {"ImBracketForm2NoTableSelect",    HeaderKind::kImBracket,   3,  0, 0, 16, 2, 2,  0,  0,  0, false},
  {"ImBracketForm2Pad2",             HeaderKind::kImBracket,   3,  0, 0, 16, 2, 2,  1,  0,  2, false},
  {"ImBackslashForm2Pad1",           HeaderKind::kImBackslash, 5,  0, 0, 17, 2, 2,  5,  0,  1, true},
  {"ImCloseForm3",                   HeaderKind::kImClose,     6,  0, 0, 17, 0, 2,  2,  0,  0, true},
  {"ImCloseForm3NoTableSelectPad2",  HeaderKind::kImClose,     6,  0, 0, 17, 0, 2,  0,  0,  2, false},
  {"KlV11Form4",                     HeaderKind::kKl,          7, 11, 0, 24, 0, 2,  4,  0,  0, true},
  {"KlV15Form4NoTableSelectPad1",    HeaderKind::kKl,          7, 15, 0, 24, 0, 2,  0,  0,  1, false},
  {"KlV12Form4LineSkip",             HeaderKind::kKl,          7, 12, 0, 24, 0, 2,  3,  1,  0, true},
  {"KlV15Form4LineSkipPad2",         HeaderKind::kKl,          7, 15, 0, 24, 0, 2,  0,  1,  2, false},
  {"KlV11Form4LineSkipPad3",         HeaderKind::kKl,          7, 11, 0, 24, 0, 2,  1,  1,  3, true},
  {"IfegForm1LineSkipPad1",          HeaderKind::kIfeg,        0,  0, 2, 21, 0, 3,  1,  1,  1, false},
  {"ImBackslashForm2LineSkip",       HeaderKind::kImBackslash, 5,  0, 0, 17, 2, 2,  0,  1,  0, false},
  {"ImCloseForm3LineSkipPad1",       HeaderKind::kImClose,     6,  0, 0, 17, 0, 2,  1,  1,  1, true},
};
// clang-format on

void PrintTo(const DiffLayout& l, std::ostream* os) { *os << l.name; }

KelvoDecoderInfo infoFor(const DiffLayout& l, int w, int h, int frames) {
  KelvoDecoderInfo info{};
  info.width = w;
  info.height = h;
  info.raw_type = l.alpha ? 6 : 0;
  info.alphaFlag = l.alpha ? 1 : 0;
  info.aniFlag = 1;
  info.totalFrameNumber = frames;
  VDec_info& v = info.vdec;
  v.multiFrame = 1;
  v.vdecVersion = l.vdecVersion;
  v.headerVersion = l.headerVersion;
  v.diffHeaderForm = l.diffHeaderForm;
  v.header_len = l.headerLen;
  v.offsetShift = l.offsetShift;
  v.modeBits = l.modeBits;
  v.tableSelect = l.tableSelect;
  v.lineSkip = l.lineSkip;
  v.padding = l.padding;
  return info;
}

// The frame header of frame n, made by the header writers.
Bytes headerFor(const DiffLayout& l, int w, int h, int frames, int n) {
  switch (l.header) {
    case HeaderKind::kIfeg: {
      IfegHeader hd;
      hd.width = static_cast<uint16_t>(w);
      hd.height = static_cast<uint16_t>(h);
      hd.tableSelect = static_cast<uint8_t>(l.tableSelect);
      hd.totalFrames = static_cast<uint16_t>(frames);
      hd.frameNumber = static_cast<uint16_t>(n);
      hd.alphaByte = l.alpha ? 1 : 0;
      return writeIfegHeader(hd);
    }
    case HeaderKind::kKl: {
      KlHeader hd;
      hd.version = static_cast<uint8_t>(l.headerVersion);
      hd.rawType = l.alpha ? 6 : 0;
      hd.animation = true;
      hd.quality = static_cast<uint8_t>(l.tableSelect);
      hd.width = static_cast<uint16_t>(w);
      hd.height = static_cast<uint16_t>(h);
      hd.lineSkip = l.lineSkip != 0;
      hd.totalFrames = static_cast<uint16_t>(frames);
      hd.frameNumber = static_cast<uint16_t>(n);
      return writeKlHeader(hd);
    }
    default: {
      ImHeader hd;
      hd.layout = l.header == HeaderKind::kImBracket     ? '['
                  : l.header == HeaderKind::kImBackslash ? '\\'
                                                         : ']';
      hd.width = static_cast<uint16_t>(w);
      hd.height = static_cast<uint16_t>(h);
      hd.animation = true;
      hd.alphaAfterColour = l.alpha;  // type 3: colour, then an alpha plane
      hd.tableSelect = static_cast<uint8_t>(l.tableSelect);
      hd.totalFrames = static_cast<uint16_t>(frames);
      hd.frameNumber = static_cast<uint16_t>(n);
      return writeImHeader(hd);
    }
  }
}

// A heap copy of `size` bytes from `data` and `slack` bytes after them, so
// a read past them is caught.
struct Input {
  Input(const uint8_t* data, size_t size, size_t slack = 0) : bytes(data, data + size) {
    bytes.resize(size + slack, 0xEE);
    bytes.shrink_to_fit();
  }
  const uint8_t* data() const { return bytes.empty() ? nullptr : bytes.data(); }
  int64_t size() const { return static_cast<int64_t>(bytes.size()); }
  Bytes bytes;
};

// The exported strip-skipping and alpha decoders take no input size: their
// caller vouches for the frame, which in a file is followed by more bytes.
constexpr size_t kUnsizedSlack = 8;

struct Decoded {
  int32_t result = 0;
  std::vector<uint16_t> plane;
};

enum class Entry { kCore, kExported };

// The colour plane of a difference frame against `prev`, through the decoder
// that the record selects.
Decoded decodeColour(const uint8_t* frame, size_t size, const KelvoDecoderInfo& info,
                     const std::vector<uint16_t>& prev, Entry entry = Entry::kCore) {
  const bool lineSkip = info.vdec.lineSkip != 0;
  Input in(frame, size, entry == Entry::kExported && lineSkip ? kUnsizedSlack : 0);
  Decoded d;
  d.plane.assign(prev.size(), kDirty);
  const auto samples = static_cast<int64_t>(prev.size());
  if (entry == Entry::kCore) {
    auto core = lineSkip ? decodeDiffFrameLineSkip : decodeDiffFrameColor;
    d.result = core(in.data(), d.plane.data(), &info, &info.vdec, prev.data(),
                    static_cast<int64_t>(size), samples, samples);
  } else {
    KelvoDecoderAniInfo ani{};
    std::vector<uint16_t> reference = prev;
    ani.PreImage = reinterpret_cast<uint8_t*>(reference.data());
    d.result = lineSkip ? __KL_DecodeOneFrame_A9LL_ani_LineSkip(in.data(), d.plane.data(), &info,
                                                                &info.vdec, &ani)
                        : __KL_DecodeOneFrame_A9LL_ani(in.data(), d.plane.data(), &info, &info.vdec,
                                                       &ani, static_cast<int32_t>(size));
  }
  return d;
}

Decoded decodeAlpha(const uint8_t* stream, size_t size, const KelvoDecoderInfo& info,
                    const std::vector<uint16_t>& prev, Entry entry = Entry::kCore) {
  Input in(stream, size, entry == Entry::kExported ? kUnsizedSlack : 0);
  Decoded d;
  d.plane.assign(prev.size(), kDirty);
  const auto samples = static_cast<int64_t>(prev.size());
  if (entry == Entry::kCore) {
    d.result = decodeDiffFrameAlpha(in.data(), d.plane.data(), &info, &info.vdec, prev.data(),
                                    static_cast<int64_t>(size), samples, samples);
  } else {
    KelvoDecoderAniInfo ani{};
    std::vector<uint16_t> reference = prev;
    ani.PreAlpha = reinterpret_cast<uint8_t*>(reference.data());
    d.result =
        __KL_DecodeOneFrame_A9LL_ani_alpha(in.data(), d.plane.data(), &info, &info.vdec, &ani);
  }
  return d;
}

uint32_t loadU32(const Bytes& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

Decoded decodeColour(const VDiffFrame& f, size_t size, const KelvoDecoderInfo& info,
                     const std::vector<uint16_t>& prev, Entry entry = Entry::kCore) {
  return decodeColour(f.bytes.data(), size, info, prev, entry);
}
Decoded decodeAlpha(const VDiffFrame& f, size_t size, const KelvoDecoderInfo& info,
                    const std::vector<uint16_t>& prev, Entry entry = Entry::kCore) {
  return decodeAlpha(f.bytes.data(), size, info, prev, entry);
}


// Every alpha of the source in an alpha plane: one byte per pixel, rows of
// 2 x alphaStride bytes.
void expectAlpha(const std::vector<uint16_t>& plane, const std::vector<uint8_t>& alpha, int w,
                 int h, int alphaStride) {
  std::vector<uint8_t> bytes(plane.size() * 2);
  std::memcpy(bytes.data(), plane.data(), bytes.size());
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      ASSERT_EQ(bytes[static_cast<size_t>(y) * 2 * alphaStride + x],
                alpha[static_cast<size_t>(y) * w + x])
          << "alpha " << x << ", " << y;
    }
  }
}

// Block-mode policies: the writer's own choice, or each macroblock and block
// asks for a kind and mode by its index, so that every kind meets every
// place.
enum class Policy { kAuto, kCycle };

VDiffOptions diffOptions(Policy policy, int frameNumber) {
  VDiffOptions opt;
  if (policy == Policy::kCycle) {
    opt.forceMacro = [frameNumber](const VMacroblock& mb) {
      return (mb.index + frameNumber) % kMacroKinds;
    };
    opt.forceMode = [frameNumber](const VDiffBlock& b) {
      return (b.index * 3 + frameNumber) % (b.inter ? 8 : 4);
    };
    opt.codeStrip = [](int strip) { return strip % 2 == 0; };
    opt.codeUnchangedPieces = frameNumber % 2 == 0;
  }
  return opt;
}

struct Animation {
  KelvoDecoderInfo info;
  std::vector<Rgb565Image> images;
  std::vector<std::vector<uint8_t>> alphas;
  std::vector<VAnimationFrame> frames;
};

Animation makeAnimation(const DiffLayout& l, Size s, int count, Policy policy, uint32_t seed) {
  Animation a;
  a.info = infoFor(l, s.w, s.h, count);
  a.images.push_back(makeMixedImage(s.w, s.h, seed));
  for (int n = 1; n < count; ++n) a.images.push_back(evolveImage(a.images.back(), seed * 5u + n));
  if (l.alpha) {
    a.alphas.push_back(makeMixedAlpha(s.w, s.h, seed));
    for (int n = 1; n < count; ++n) {
      a.alphas.push_back(evolveAlpha(a.alphas.back(), s.w, s.h, seed * 3u + n));
    }
  }
  VAnimationOptions opt;
  opt.fill = kFill;
  opt.header = [&l, s, count](int n) { return headerFor(l, s.w, s.h, count, n); };
  opt.alphaPositionAt = l.header == HeaderKind::kIfeg ? 17 : -1;
  opt.diff = [policy](int n, bool) { return diffOptions(policy, n); };
  a.frames = writeVAnimation(a.info, a.images, a.alphas, opt);
  return a;
}

// ---------------------------------------------------------------------------
// Whole animations.

class DiffAnimation : public ::testing::TestWithParam<DiffLayout> {};

// Each difference frame decodes against the writer's previous frame, and the
// animation also plays frame by frame from the decoded key frame, each frame
// against the one the decoders delivered before it.
TEST_P(DiffAnimation, PlaysToTheSourceFrames) {
  LogCapture logs;  // refusals log; keep the output readable
  const DiffLayout& l = GetParam();
  VDiffStats total;
  for (const Size& s : kSizes) {
    for (Policy policy : {Policy::kAuto, Policy::kCycle}) {
      SCOPED_TRACE(testing::Message()
                   << s.w << "x" << s.h << " policy " << static_cast<int>(policy));
      const int count = 3 + (s.w + s.h) % 3;  // 3 to 5 frames
      const Animation a = makeAnimation(l, s, count, policy, static_cast<uint32_t>(s.w * 37 + s.h));
      const KelvoDecoderInfo& info = a.info;
      const int stride = s.w + l.padding;
      const int alphaStride = alphaStrideOf(info);

      // The key frame, through the key-frame cores.
      std::vector<uint16_t> played(static_cast<size_t>(stride) * s.h, kFill);
      std::vector<uint16_t> playedAlpha(static_cast<size_t>(alphaStride) * s.h, kFill);
      {
        const VAnimationFrame& f = a.frames[0];
        ASSERT_EQ(decodeKeyFrameColor(f.bytes.data(), played.data(), &info, &info.vdec,
                                      static_cast<int64_t>(f.bytes.size()),
                                      static_cast<int64_t>(played.size())),
                  static_cast<uint32_t>(f.colourResult));
        if (l.alpha) {
          ASSERT_EQ(
              decodeKeyFrameAlpha(f.bytes.data() + f.alphaOffset, playedAlpha.data(), &info,
                                  &info.vdec, static_cast<int64_t>(f.bytes.size()) - f.alphaOffset,
                                  static_cast<int64_t>(playedAlpha.size())),
              static_cast<uint32_t>(f.alphaResult));
        }
        ASSERT_EQ(firstDifference(played, f.plane, stride), "");
      }
      for (int n = 1; n < count; ++n) {
        SCOPED_TRACE(testing::Message() << "frame " << n + 1);
        const VAnimationFrame& f = a.frames[n];
        const VAnimationFrame& before = a.frames[n - 1];
        KelvoDecoderInfo fi = info;
        fi.frameNumber = n + 1;
        total.add(f.stats);

        // The frame's own header reads back to the record it was written for.
        KelvoDecoderInfo read{};
        const int size = static_cast<int>(f.bytes.size());
        ASSERT_EQ(l.header == HeaderKind::kKl
                      ? KelvoDecCommon_KGetDecoderInfo_ANI(f.bytes.data(), size, &read)
                      : KelvoDecCommon_VGetDecoderInfo(f.bytes.data(), size, &read, 0),
                  1);
        EXPECT_EQ(read.vdec.vdecVersion, l.vdecVersion);
        EXPECT_EQ(read.vdec.diffHeaderForm, l.diffHeaderForm);
        EXPECT_EQ(read.vdec.header_len, l.headerLen);
        EXPECT_EQ(read.vdec.modeBits, l.modeBits);
        EXPECT_EQ(read.vdec.tableSelect, l.tableSelect);
        if (l.header == HeaderKind::kKl) {
          EXPECT_EQ(read.vdec.lineSkip, l.lineSkip);
        }
        if (l.alpha) {
          EXPECT_EQ(read.alpha_position, f.alphaOffset);
        }

        for (Entry entry : {Entry::kCore, Entry::kExported}) {
          const Decoded d = decodeColour(f.bytes.data(), f.bytes.size(), fi, before.plane, entry);
          EXPECT_EQ(d.result, f.colourResult);
          EXPECT_EQ(firstDifference(d.plane, f.plane, stride), "");
          expectImage(d.plane, a.images[n], stride);
          if (l.alpha) {
            const Decoded e = decodeAlpha(f.bytes.data() + f.alphaOffset,
                                          f.bytes.size() - static_cast<size_t>(f.alphaOffset), fi,
                                          before.alphaPlane, entry);
            EXPECT_EQ(e.result, f.alphaResult);
            EXPECT_EQ(firstDifference(e.plane, f.alphaPlane, alphaStride), "");
            expectAlpha(e.plane, a.alphas[n], s.w, s.h, alphaStride);
          }
        }
        // Played on from what the decoders delivered.
        const Decoded d = decodeColour(f.bytes.data(), f.bytes.size(), fi, played);
        ASSERT_EQ(d.result, f.colourResult);
        played = d.plane;
        expectImage(played, a.images[n], stride);
        if (l.alpha) {
          const Decoded e =
              decodeAlpha(f.bytes.data() + f.alphaOffset,
                          f.bytes.size() - static_cast<size_t>(f.alphaOffset), fi, playedAlpha);
          ASSERT_EQ(e.result, f.alphaResult);
          playedAlpha = e.plane;
          expectAlpha(playedAlpha, a.alphas[n], s.w, s.h, alphaStride);
        }
        // Tables of the frame's header form.
        const int form = vDiffHeaderForm(info.vdec);
        const int32_t* rgb =
            (form == 3 || l.headerVersion == 11) ? Kelvo_ori_deltaRGB : Kelvo_ori_deltaRGB_new;
        EXPECT_EQ(pKelvo_ori_deltaRGB, rgb + (form >= 3 ? 2 : 0));
        EXPECT_EQ(pKelvo_deltaRGB_RGB121, Kelvo_deltaRGB_RGB121 + (form >= 3 ? 2 : 0));
      }
    }
  }
  // The frames above went through every path that the layout has.
  for (int k = 0; k < kMacroKinds; ++k) EXPECT_GT(total.macro[k], 0) << "macroblock kind " << k;
  for (int m = 0; m < 4; ++m) EXPECT_GT(total.intraModes[m], 0) << "intra mode " << m;
  for (int m = 0; m < 8; ++m) EXPECT_GT(total.interModes[m], 0) << "inter mode " << m;
  EXPECT_GT(total.copies, 0);
  EXPECT_GT(total.rawSamples, 0);
  EXPECT_GT(total.pieceRaw, 0);
  EXPECT_GT(total.deltas[0] + total.deltas[1], 0);
  EXPECT_GT(total.piecesSkipped, 0);
  EXPECT_GT(total.piecesCoded, 0);
  EXPECT_EQ(total.tableSelectOnes > 0, l.modeBits != 2 || l.tableSelect != 0);
  EXPECT_EQ(total.stripsSkipped > 0, l.lineSkip != 0);
  EXPECT_EQ(total.stripsCoded > 0, l.lineSkip != 0);
}

INSTANTIATE_TEST_SUITE_P(Layouts, DiffAnimation, ::testing::ValuesIn(kLayouts),
                         [](const testing::TestParamInfo<DiffLayout>& i) {
                           return std::string(i.param.name);
                         });

const DiffLayout& layoutNamed(const std::string& name) {
  for (const DiffLayout& l : kLayouts) {
    if (name == l.name) return l;
  }
  ADD_FAILURE() << "no layout " << name;
  return kLayouts[0];
}

// ---------------------------------------------------------------------------
// Displaced copies reaching the edges of the image and of the plane.

struct Shift {
  int x, y;  // macroblock
  VMotion mv;
};

// A target made of each listed macroblock's displaced samples (by plane
// index, so columns past the image read the padding or the next row), the
// rest a changed copy of the previous frame.
Rgb565Image displacedImage(const std::vector<uint16_t>& prev, int w, int h, int stride,
                           const std::vector<Shift>& shifts, uint32_t seed) {
  Rgb565Image img = makeMixedImage(w, h, seed);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x)
      img.px[static_cast<size_t>(y) * w + x] = prev[static_cast<size_t>(y) * stride + x];
  }
  img = evolveImage(img, seed);
  for (const Shift& sh : shifts) {
    for (int r = 0; r < 16; ++r) {
      for (int c = 0; c < 16; ++c) {
        const int64_t q = static_cast<int64_t>(sh.y + r + sh.mv.y) * stride + sh.x + c + sh.mv.x;
        img.px[static_cast<size_t>(sh.y + r) * w + sh.x + c] = prev[static_cast<size_t>(q)];
      }
    }
  }
  return img;
}

std::function<bool(const VMacroblock&, VMotion*)> motionFrom(const std::vector<Shift>& shifts) {
  return [shifts](const VMacroblock& mb, VMotion* mv) {
    for (const Shift& sh : shifts) {
      if (sh.x == mb.x && sh.y == mb.y) {
        *mv = sh.mv;
        return true;
      }
    }
    return false;
  };
}

TEST(DiffMotion, DisplacementsReachTheEdges) {
  LogCapture logs;
  // 53 x 37 at padding 3 (stride 56): each vector reaches an edge.
  const std::vector<Shift> shifts = {
      {0, 0, {5, 21}},     // down to the last row
      {16, 0, {-16, 0}},   // the left column and the top row
      {32, 0, {8, 2}},     // columns 53-55: the padding
      {0, 16, {-3, -15}},  // column -3: the padding of the row above
      {16, 16, {37, 4}},   // past the padding into the next row, up to the plane's last row
      {32, 16, {-32, -16}},
  };
  for (const char* name : {"KlV15Form4NoTableSelectPad1", "IfegForm1", "ImCloseForm3LineSkipPad1",
                           "ImBackslashForm2Pad1"}) {
    const DiffLayout& base = layoutNamed(name);
    DiffLayout l = base;
    l.padding = 3;
    SCOPED_TRACE(name);
    const KelvoDecoderInfo info = infoFor(l, 53, 37, 2);
    const int stride = 56;
    const std::vector<uint16_t> prev = planeOf(makeMixedImage(53, 37, 4), stride, kFill);
    const Rgb565Image img = displacedImage(prev, 53, 37, stride, shifts, 9);

    // Whole displaced copies.
    VDiffOptions copy;
    copy.motion = motionFrom(shifts);
    copy.forceMacro = [](const VMacroblock&) {
      return static_cast<int>(VMacroKind::kDisplacedCopy);
    };
    const VDiffFrame f = writeVDiffFrame(info, prev, img, copy);
    EXPECT_EQ(f.stats.macro[static_cast<int>(VMacroKind::kDisplacedCopy)], 6);
    EXPECT_EQ(f.stats.edgeReads, 6);
    Decoded d = decodeColour(f, f.bytes.size(), info, prev);
    EXPECT_EQ(d.result, f.result);
    EXPECT_EQ(firstDifference(d.plane, f.plane, stride), "");
    expectImage(d.plane, img, stride);

    // The same vectors with sixteen blocks: displaced copies of 4 x 4 and
    // displaced samples with deltas, after a few samples changed.
    // Half the 4 x 4 blocks get a few changed samples.
    Rgb565Image changed = img;
    for (int y = 0; y < 32; ++y) {
      for (int x = 0; x < 48; ++x) {
        if ((x / 4 + y / 4) % 2 == 0 && (x + y) % 3 == 0) {
          uint16_t& px = changed.px[static_cast<size_t>(y) * 53 + x];
          px = static_cast<uint16_t>(px + 32);
        }
      }
    }
    VDiffOptions blocks;
    blocks.motion = motionFrom(shifts);
    blocks.forceMacro = [](const VMacroblock&) {
      return static_cast<int>(VMacroKind::kMotionBlocks);
    };
    // Displaced copies where the block matches, else the writer's choice.
    blocks.forceMode = [](const VDiffBlock& b) { return b.inter ? 7 : -1; };
    const VDiffFrame g = writeVDiffFrame(info, prev, changed, blocks);
    EXPECT_EQ(g.stats.macro[static_cast<int>(VMacroKind::kMotionBlocks)], 6);
    EXPECT_GT(g.stats.interModes[6], 0);
    EXPECT_GT(g.stats.interModes[7], 0);
    EXPECT_GT(g.stats.edgeReads, 0);
    d = decodeColour(g, g.bytes.size(), info, prev);
    EXPECT_EQ(d.result, g.result);
    expectImage(d.plane, changed, stride);
  }
}

// The extreme vectors: dx 0 and 255, dy 0 and 127.
TEST(DiffMotion, ExtremeVectors) {
  LogCapture logs;
  const DiffLayout& l = layoutNamed("KlV11Form4");
  const int w = 176, h = 96, stride = 178;
  DiffLayout padded = l;
  padded.padding = 2;
  const KelvoDecoderInfo info = infoFor(padded, w, h, 2);
  const std::vector<uint16_t> prev = planeOf(makeMixedImage(w, h, 12), stride, kFill);
  const std::vector<Shift> shifts = {
      {0, 0, {128, 64}}, {128, 64, {-127, -63}}, {160, 0, {-127, 64}}, {0, 80, {128, -63}}};
  const Rgb565Image img = displacedImage(prev, w, h, stride, shifts, 3);
  VDiffOptions opt;
  opt.motion = motionFrom(shifts);
  opt.searchRange = 1;
  const VDiffFrame f = writeVDiffFrame(info, prev, img, opt);
  EXPECT_GE(f.stats.macro[static_cast<int>(VMacroKind::kDisplacedCopy)], 4);
  const Decoded d = decodeColour(f, f.bytes.size(), info, prev);
  EXPECT_EQ(d.result, f.result);
  expectImage(d.plane, img, stride);
}

// Inter mode 6 where the vector leaves the plane: the samples whose
// displaced sample lies above the plane are raw samples, which read no
// displaced sample, so the block decodes.
TEST(DiffMotion, RawSamplesNeedNoDisplacedSample) {
  LogCapture logs;
  const DiffLayout& l = layoutNamed("ImCloseForm3");
  const KelvoDecoderInfo info = infoFor(l, 32, 16, 2);
  const std::vector<uint16_t> prev = planeOf(makeMixedImage(32, 16, 21), 32, kFill);
  // Moved down by 8 rows, new samples in the top 8.
  Rgb565Image img = makeMixedImage(32, 16, 22);
  for (int y = 8; y < 16; ++y) {
    for (int x = 0; x < 32; ++x)
      img.px[static_cast<size_t>(y) * 32 + x] = prev[static_cast<size_t>(y - 8) * 32 + x];
  }
  VDiffOptions opt;
  opt.motion = [](const VMacroblock&, VMotion* mv) {
    *mv = {0, -8};
    return true;
  };
  opt.forceMacro = [](const VMacroblock&) { return static_cast<int>(VMacroKind::kMotionBlocks); };
  opt.forceMode = [](const VDiffBlock& b) { return b.inter ? 6 : -1; };
  const VDiffFrame f = writeVDiffFrame(info, prev, img, opt);
  EXPECT_EQ(f.stats.interModes[6], 32);
  EXPECT_GE(f.stats.rawSamples, 2 * 8 * 16);
  const Decoded d = decodeColour(f, f.bytes.size(), info, prev);
  EXPECT_EQ(d.result, f.result);
  expectImage(d.plane, img, 32);
}

// The coded vector (0, 0) with blocks decodes as the zero-motion code with
// the same blocks; with its full-copy bit it leaves the macroblock as it is.
TEST(DiffMotion, CodedZeroVector) {
  LogCapture logs;
  const DiffLayout& l = layoutNamed("IfegForm1");
  const KelvoDecoderInfo info = infoFor(l, 32, 32, 2);
  const std::vector<uint16_t> prev = planeOf(makeMixedImage(32, 32, 1), 32, kFill);
  Rgb565Image img = makeMixedImage(32, 32, 1);
  img = evolveImage(img, 44);
  for (int y = 0; y < 16; ++y) {
    for (int x = 16; x < 32; ++x)
      img.px[static_cast<size_t>(y) * 32 + x] = prev[static_cast<size_t>(y) * 32 + x];
  }
  VDiffOptions coded;
  coded.motion = [](const VMacroblock&, VMotion* mv) {
    *mv = {0, 0};
    return true;
  };
  coded.forceMacro = [](const VMacroblock& mb) {
    return static_cast<int>(mb.index == 1 ? VMacroKind::kDisplacedCopy : VMacroKind::kMotionBlocks);
  };
  VDiffOptions zero;
  zero.forceMacro = [](const VMacroblock& mb) {
    return static_cast<int>(mb.index == 1 ? VMacroKind::kUnchanged : VMacroKind::kZeroMotion);
  };
  const VDiffFrame f = writeVDiffFrame(info, prev, img, coded);
  const VDiffFrame g = writeVDiffFrame(info, prev, img, zero);
  EXPECT_EQ(f.stats.macro[static_cast<int>(VMacroKind::kDisplacedCopy)], 1);
  EXPECT_EQ(f.stats.macro[static_cast<int>(VMacroKind::kMotionBlocks)], 3);
  EXPECT_EQ(g.stats.macro[static_cast<int>(VMacroKind::kZeroMotion)], 3);
  const Decoded d = decodeColour(f, f.bytes.size(), info, prev);
  const Decoded e = decodeColour(g, g.bytes.size(), info, prev);
  EXPECT_EQ(d.result, f.result);
  EXPECT_EQ(e.result, g.result);
  EXPECT_EQ(d.plane, e.plane);
  expectImage(d.plane, img, 32);
}

// ---------------------------------------------------------------------------
// Header forms and stream bounds.

// The frame size is taken from the header as it stands; the unread bytes
// of the header play no part.
TEST(DiffHeader, FrameSizeAsStoredUnreadBytesIgnored) {
  LogCapture logs;
  for (const char* name : {"IfegForm1", "ImBracketForm2NoTableSelect", "ImCloseForm3", "KlV11Form4",
                           "KlV12Form4LineSkip"}) {
    SCOPED_TRACE(name);
    const DiffLayout& l = layoutNamed(name);
    const KelvoDecoderInfo info = infoFor(l, 17, 9, 2);
    const int stride = 17 + l.padding;
    const Rgb565Image first = makeMixedImage(17, 9, 2);
    const std::vector<uint16_t> prev = planeOf(first, stride, kFill);
    const VDiffFrame f = writeVDiffFrame(info, prev, evolveImage(first, 3));
    const int form = vDiffHeaderForm(info.vdec);
    const size_t h = static_cast<size_t>(l.headerLen);
    // Form 2 keeps the raw-sample stream's offset divided by 4.
    if (form == 2) {
      EXPECT_EQ(f.bytes[h + 4] | f.bytes[h + 5] << 8, f.sizeStream / 4);
    }
    Bytes changed = f.bytes;
    const size_t sizeAt = form == 4 ? 12 : h;
    putU32LE(changed, sizeAt, 0x00012345);
    // Bytes not read: form 2's last two, form 3's last four, form 4's last four.
    if (form == 2) putU16LE(changed, h + 6, 0xFFFF);
    if (form == 3) putU32LE(changed, h + 8, 0xFFFFFFFF);
    if (form == 4) putU32LE(changed, h + 4, 0xFFFFFFFF);
    const Decoded d = decodeColour(changed.data(), changed.size(), info, prev);
    EXPECT_EQ(d.result, 0x00012345);
    EXPECT_EQ(firstDifference(d.plane, f.plane, stride), "");
  }
}

// Alpha streams keep their offsets from byte 0 (KL/NK) or from byte 8.
TEST(DiffHeader, AlphaHeadByVersion) {
  LogCapture logs;
  for (const char* name : {"KlV11Form4", "IfegForm1", "ImCloseForm3"}) {
    SCOPED_TRACE(name);
    const DiffLayout& l = layoutNamed(name);
    const KelvoDecoderInfo info = infoFor(l, 10, 18, 2);
    const int as = alphaStrideOf(info);
    const std::vector<uint8_t> first = makeMixedAlpha(10, 18, 5);
    const std::vector<uint16_t> prev = alphaPlaneOf(first, 10, 18, as, kFill);
    const VDiffFrame f = writeVAlphaDiffFrame(info, prev, evolveAlpha(first, 10, 18, 6));
    const int64_t base = l.vdecVersion == 7 ? 0 : 8;
    EXPECT_EQ(loadU32(f.bytes, 0) + base, static_cast<uint32_t>(f.result));
    EXPECT_EQ(loadU32(f.bytes, 4) + base, static_cast<uint32_t>(f.sizeStream));
    const Decoded d = decodeAlpha(f, f.bytes.size(), info, prev);
    EXPECT_EQ(d.result, f.result);
    EXPECT_EQ(firstDifference(d.plane, f.plane, as), "");
  }
}

// Cutting a frame anywhere before its last raw sample refuses it (the
// header, the raw-sample stream's offset or a raw sample lies past the
// end), for the three cores; exactly the bytes up to the last raw sample
// decode, though the frame size counts more.
TEST(DiffBounds, TruncatedFramesAreRefused) {
  LogCapture logs;
  for (const DiffLayout& l : kLayouts) {
    for (const Size& s : {Size{3, 5}, Size{17, 9}, Size{20, 18}}) {
      SCOPED_TRACE(testing::Message() << l.name << " " << s.w << "x" << s.h);
      const KelvoDecoderInfo info = infoFor(l, s.w, s.h, 2);
      const int stride = s.w + l.padding;
      const Rgb565Image first = makeMixedImage(s.w, s.h, 8);
      const std::vector<uint16_t> prev = planeOf(first, stride, kFill);
      const VDiffFrame f =
          writeVDiffFrame(info, prev, evolveImage(first, 9), diffOptions(Policy::kCycle, 2));
      for (int64_t size = 0; size < f.rawEnd; ++size) {
        ASSERT_EQ(decodeColour(f, static_cast<size_t>(size), info, prev).result, 0)
            << "size " << size;
      }
      EXPECT_EQ(decodeColour(f, static_cast<size_t>(f.rawEnd), info, prev).result, f.result);
      if (l.alpha) {
        const int as = alphaStrideOf(info);
        const std::vector<uint8_t> a = makeMixedAlpha(s.w, s.h, 8);
        const std::vector<uint16_t> prevAlpha = alphaPlaneOf(a, s.w, s.h, as, kFill);
        const VDiffFrame g = writeVAlphaDiffFrame(info, prevAlpha, evolveAlpha(a, s.w, s.h, 9));
        for (int64_t size = 0; size < g.rawEnd; ++size) {
          ASSERT_EQ(decodeAlpha(g, static_cast<size_t>(size), info, prevAlpha).result, 0)
              << "alpha size " << size;
        }
        EXPECT_EQ(decodeAlpha(g, static_cast<size_t>(g.rawEnd), info, prevAlpha).result, g.result);
      }
    }
  }
}

// Bits past the end of the bit stream read as 0: a bit stream without its
// trailing zero bytes decodes to the same plane, in all three decoders.
TEST(DiffBounds, MissingTrailingBitsReadAsZero) {
  LogCapture logs;
  int trimmed = 0;
  for (const DiffLayout& l : kLayouts) {
    for (const Size& s : kSizes) {
      SCOPED_TRACE(testing::Message() << l.name << " " << s.w << "x" << s.h);
      const KelvoDecoderInfo info = infoFor(l, s.w, s.h, 2);
      const int stride = s.w + l.padding;
      const Rgb565Image first = makeMixedImage(s.w, s.h, 30);
      const std::vector<uint16_t> prev = planeOf(first, stride, kFill);
      const Rgb565Image next = evolveImage(first, 31);
      VDiffOptions opt;
      const VDiffFrame full = writeVDiffFrame(info, prev, next, opt);
      opt.trimBitStream = true;
      const VDiffFrame cut = writeVDiffFrame(info, prev, next, opt);
      trimmed += cut.sizeStream < full.sizeStream;
      const Decoded d = decodeColour(cut, cut.bytes.size(), info, prev);
      EXPECT_EQ(d.result, cut.result);
      EXPECT_EQ(firstDifference(d.plane, full.plane, stride), "");
      if (l.alpha) {
        const int as = alphaStrideOf(info);
        const std::vector<uint8_t> a = makeMixedAlpha(s.w, s.h, 30);
        const std::vector<uint16_t> prevAlpha = alphaPlaneOf(a, s.w, s.h, as, kFill);
        const std::vector<uint8_t> na = evolveAlpha(a, s.w, s.h, 31);
        VDiffOptions aopt;
        const VDiffFrame afull = writeVAlphaDiffFrame(info, prevAlpha, na, aopt);
        aopt.trimBitStream = true;
        const VDiffFrame acut = writeVAlphaDiffFrame(info, prevAlpha, na, aopt);
        trimmed += acut.sizeStream < afull.sizeStream;
        const Decoded e = decodeAlpha(acut, acut.bytes.size(), info, prevAlpha);
        EXPECT_EQ(e.result, acut.result);
        EXPECT_EQ(firstDifference(e.plane, afull.plane, as), "");
      }
    }
  }
  EXPECT_GT(trimmed, 10);
}

// ---------------------------------------------------------------------------
// Strip skip bits.

KelvoDecoderInfo withLineSkip(KelvoDecoderInfo info, int lineSkip) {
  info.vdec.lineSkip = lineSkip;
  return info;
}

TEST(DiffStrips, EveryStripSkipped) {
  LogCapture logs;
  const DiffLayout& l = layoutNamed("KlV12Form4LineSkip");
  const KelvoDecoderInfo info = infoFor(l, 48, 32, 2);
  const Rgb565Image img = makeMixedImage(48, 32, 6);
  const std::vector<uint16_t> prev = planeOf(img, 48, kFill);
  const VDiffFrame f = writeVDiffFrame(info, prev, img);
  EXPECT_EQ(f.stats.stripsSkipped, 2);
  // Two bits: 1, 1.
  ASSERT_EQ(f.sizeStream - f.bitStart, 1);
  EXPECT_EQ(f.bytes[static_cast<size_t>(f.bitStart)], 0xC0);
  const Decoded d = decodeColour(f, f.bytes.size(), info, prev);
  EXPECT_EQ(d.result, f.result);
  EXPECT_EQ(d.plane, prev);
}

// A strip coded with skip bit 0 and nothing but unchanged macroblocks and
// skipped pieces leaves the plane as a skip bit 1 does; so does a strip of
// a frame 40 wide, whose right-edge piece then takes no bit of its own.
TEST(DiffStrips, CodedUnchangedStripEqualsSkippedStrip) {
  LogCapture logs;
  const DiffLayout& l = layoutNamed("KlV15Form4LineSkipPad2");
  for (const Size& s : {Size{48, 32}, Size{40, 35}, Size{9, 32}}) {
    SCOPED_TRACE(testing::Message() << s.w << "x" << s.h);
    const KelvoDecoderInfo info = infoFor(l, s.w, s.h, 2);
    const int stride = s.w + l.padding;
    const Rgb565Image first = makeMixedImage(s.w, s.h, 61);
    const std::vector<uint16_t> prev = planeOf(first, stride, kFill);
    // Strip 1 changes; strip 0 (and the bottom rows) stay.
    Rgb565Image next = first;
    for (int y = 16; y < 32; ++y) {
      for (int x = 0; x < s.w; ++x) next.px[static_cast<size_t>(y) * s.w + x] ^= 0x0841;
    }
    VDiffOptions skip;
    VDiffOptions coded;
    coded.codeStrip = [](int) { return true; };
    const VDiffFrame f = writeVDiffFrame(info, prev, next, skip);
    const VDiffFrame g = writeVDiffFrame(info, prev, next, coded);
    EXPECT_EQ(f.stats.stripsSkipped, 1);
    EXPECT_EQ(g.stats.stripsSkipped, 0);
    EXPECT_GT(g.sizeStream, f.sizeStream - 1);
    const Decoded d = decodeColour(f, f.bytes.size(), info, prev);
    const Decoded e = decodeColour(g, g.bytes.size(), info, prev);
    EXPECT_EQ(d.result, f.result);
    EXPECT_EQ(e.result, g.result);
    EXPECT_EQ(firstDifference(d.plane, e.plane, stride), "");
    expectImage(d.plane, next, stride);
  }
}

// With every strip coded, a strip-skipping frame decodes to the plane that
// the same frame without strip skip bits gives the plain decoder; below 16
// rows there is no strip bit, and the two decoders take the same frame.
TEST(DiffStrips, StripSkippingWithNoSkipEqualsPlain) {
  LogCapture logs;
  for (const char* name : {"KlV12Form4LineSkip", "IfegForm1LineSkipPad1",
                           "ImBackslashForm2LineSkip", "ImCloseForm3LineSkipPad1"}) {
    const DiffLayout& l = layoutNamed(name);
    for (const Size& s : kSizes) {
      SCOPED_TRACE(testing::Message() << name << " " << s.w << "x" << s.h);
      const KelvoDecoderInfo skipping = infoFor(l, s.w, s.h, 2);
      const KelvoDecoderInfo plain = withLineSkip(skipping, 0);
      const int stride = s.w + l.padding;
      const Rgb565Image first = makeMixedImage(s.w, s.h, 71);
      const std::vector<uint16_t> prev = planeOf(first, stride, kFill);
      const Rgb565Image next = evolveImage(first, 72);
      VDiffOptions opt = diffOptions(Policy::kCycle, 3);
      opt.codeStrip = [](int) { return true; };
      const VDiffFrame f = writeVDiffFrame(skipping, prev, next, opt);
      const VDiffFrame g = writeVDiffFrame(plain, prev, next, opt);
      const Decoded d = decodeColour(f, f.bytes.size(), skipping, prev);
      const Decoded e = decodeColour(g, g.bytes.size(), plain, prev);
      EXPECT_EQ(d.result, f.result);
      EXPECT_EQ(e.result, g.result);
      EXPECT_EQ(firstDifference(d.plane, e.plane, stride), "");
      expectImage(d.plane, next, stride);
      if (s.h < 16) {
        EXPECT_EQ(f.bytes, g.bytes);
        EXPECT_EQ(decodeColour(g, g.bytes.size(), skipping, prev).plane, e.plane);
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Malformed frames.

// A form-4 frame of a 24-byte header, the bits and raw samples given.
Bytes handFrame(const MsbBitWriter& bits, const std::vector<uint16_t>& raws = {}) {
  Bytes out(32, 0);
  const Bytes b = bits.bytes();
  out.insert(out.end(), b.begin(), b.end());
  const auto sizeStream = static_cast<uint32_t>(out.size());
  for (uint16_t r : raws) appendU16LE(out, r);
  putU32LE(out, 24, sizeStream);
  putU32LE(out, 12, static_cast<uint32_t>(out.size()));
  return out;
}

TEST(DiffMalformed, FramesFailCleanly) {
  LogCapture logs;
  const DiffLayout& kl = layoutNamed("KlV15Form4NoTableSelectPad1");  // no table-select bit
  const DiffLayout& ifeg = layoutNamed("IfegForm1");
  const DiffLayout& im = layoutNamed("ImCloseForm3");
  struct Case {
    const char* name;
    const DiffLayout* layout;
    int w, h;
    std::function<void(Bytes&, KelvoDecoderInfo&, int64_t& size)> breakIt;
    bool fromWriter;  // else the bits below, in a form-4 frame
    std::vector<std::pair<uint32_t, int>> bits;
  };
  auto none = [](Bytes&, KelvoDecoderInfo&, int64_t&) {};
  const Case cases[] = {
      {"NoHeaderFormForVersion4",
       &kl,
       17,
       9,
       [](Bytes&, KelvoDecoderInfo& i, int64_t&) { i.vdec.vdecVersion = 4; },
       true,
       {}},
      {"NoHeaderFormForVersion1",
       &im,
       17,
       9,
       [](Bytes&, KelvoDecoderInfo& i, int64_t&) { i.vdec.vdecVersion = 1; },
       true,
       {}},
      {"SizeStreamPastTheEnd",
       &ifeg,
       17,
       9,
       [](Bytes& b, KelvoDecoderInfo&, int64_t& n) {
         putU32LE(b, 25, static_cast<uint32_t>(n + 1));
       },
       true,
       {}},
      {"SizeStreamNegative",
       &im,
       17,
       9,
       [](Bytes& b, KelvoDecoderInfo&, int64_t&) { putU32LE(b, 21, 0xFFFFFFFF); },
       true,
       {}},
      {"SizeStreamNegativeForm4",
       &kl,
       17,
       9,
       [](Bytes& b, KelvoDecoderInfo&, int64_t&) { putU32LE(b, 24, 0x80000000); },
       true,
       {}},
      {"Form4Below20Bytes",
       &kl,
       1,
       1,
       [](Bytes&, KelvoDecoderInfo& i, int64_t& n) {
         i.vdec.header_len = 4;
         n = 19;
       },
       true,
       {}},
      {"HeaderPastTheEnd",
       &ifeg,
       17,
       9,
       [](Bytes&, KelvoDecoderInfo&, int64_t& n) { n = 28; },
       true,
       {}},
      {"NegativePadding",
       &kl,
       17,
       9,
       [](Bytes&, KelvoDecoderInfo& i, int64_t&) { i.vdec.padding = -1; },
       true,
       {}},
      {"NegativeHeight",
       &kl,
       17,
       9,
       [](Bytes&, KelvoDecoderInfo& i, int64_t&) { i.height = -9; },
       true,
       {}},
      // An empty bit stream reads as zeros: intra, mode 0, class 0 at the
      // first sample, whose left neighbour lies before the plane.
      {"EmptyBitStream", &kl, 16, 16, none, false, {}},
      // 100, dx 127, dy 0 (mvy -63), full copy: rows above the plane.
      {"FullCopyAboveThePlane", &kl, 16, 16, none, false, {{4, 3}, {127, 8}, {0, 7}, {1, 1}}},
      // ... and below it: dy 127 (mvy +64) in a 16-row plane.
      {"FullCopyBelowThePlane", &kl, 32, 16, none, false, {{4, 3}, {127, 8}, {127, 7}, {1, 1}}},
      // Inter blocks with mode 7 and a vector that leaves the plane.
      {"DisplacedBlockAboveThePlane",
       &kl,
       16,
       16,
       none,
       false,
       {{4, 3}, {127, 8}, {60, 7}, {0, 1}, {7, 3}}},
      // Intra, fill-left at the top-left corner.
      {"FillLeftAtTheCorner", &kl, 16, 16, none, false, {{0, 1}, {3, 2}}},
      // Intra, mode 1 (up), copy bit 1 in the top row.
      {"UpPredictorInTheTopRow", &kl, 16, 16, none, false, {{0, 1}, {1, 2}, {1, 1}}},
      // Intra, mode 1, a delta in the top row fails before its mantissa.
      {"UpDeltaInTheTopRow", &kl, 16, 16, none, false, {{0, 1}, {1, 2}, {0, 1}, {0, 3}}},
      // A raw sample (class 7) with no raw-sample stream.
      {"RawSamplePastTheEnd", &kl, 16, 16, none, false, {{0, 1}, {0, 2}, {0, 1}, {7, 3}}},
      // 3 x 5: the bottom group's skip bit 0 wants 15 raw samples; none follow.
      {"PieceRawSamplesPastTheEnd", &kl, 3, 5, none, false, {{0, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KelvoDecoderInfo info = infoFor(*c.layout, c.w, c.h, 2);
    const int stride = c.w + c.layout->padding;
    const Rgb565Image first = makeMixedImage(c.w, c.h, 1);
    const std::vector<uint16_t> prev = planeOf(first, stride, kFill);
    Bytes frame;
    if (c.fromWriter) {
      frame = writeVDiffFrame(info, prev, evolveImage(first, 2)).bytes;
    } else {
      MsbBitWriter bits;
      for (const auto& [v, n] : c.bits) bits.put(v, n);
      frame = handFrame(bits);
    }
    int64_t size = static_cast<int64_t>(frame.size());
    c.breakIt(frame, info, size);
    for (int lineSkip : {0, 1}) {
      if (lineSkip && !c.fromWriter) {
        continue;  // the hand-made bits have no strip skip bit
      }
      const KelvoDecoderInfo fi = withLineSkip(info, lineSkip);
      std::vector<uint16_t> plane(prev.size(), kDirty);
      auto core = lineSkip ? decodeDiffFrameLineSkip : decodeDiffFrameColor;
      EXPECT_EQ(core(frame.data(), plane.data(), &fi, &fi.vdec, prev.data(), size,
                     static_cast<int64_t>(plane.size()), static_cast<int64_t>(prev.size())),
                0)
          << "lineSkip " << lineSkip;
    }
  }
}

// The planes the cores are given must hold a whole plane of the frame.
TEST(DiffMalformed, PlanesTooSmallAreRefused) {
  LogCapture logs;
  for (const char* name : {"KlV11Form4LineSkipPad3", "ImCloseForm3"}) {
    SCOPED_TRACE(name);
    const DiffLayout& l = layoutNamed(name);
    const KelvoDecoderInfo info = infoFor(l, 17, 9, 2);
    const int stride = 17 + l.padding;
    const Rgb565Image first = makeMixedImage(17, 9, 1);
    const std::vector<uint16_t> prev = planeOf(first, stride, kFill);
    const VDiffFrame f = writeVDiffFrame(info, prev, evolveImage(first, 2));
    const auto n = static_cast<int64_t>(prev.size());
    auto core = l.lineSkip ? decodeDiffFrameLineSkip : decodeDiffFrameColor;
    std::vector<uint16_t> plane(prev.size(), kDirty);
    const auto size = static_cast<int64_t>(f.bytes.size());
    EXPECT_EQ(core(f.bytes.data(), plane.data(), &info, &info.vdec, prev.data(), size, n - 1, n),
              0);
    EXPECT_EQ(core(f.bytes.data(), plane.data(), &info, &info.vdec, prev.data(), size, n, n - 1),
              0);
    EXPECT_EQ(core(f.bytes.data(), plane.data(), &info, &info.vdec, nullptr, size, n, n), 0);
    EXPECT_EQ(core(f.bytes.data(), nullptr, &info, &info.vdec, prev.data(), size, n, n), 0);
    EXPECT_EQ(core(f.bytes.data(), plane.data(), &info, &info.vdec, prev.data(), size, n, n),
              f.result);

    const int as = alphaStrideOf(info);
    const std::vector<uint8_t> a = makeMixedAlpha(17, 9, 1);
    const std::vector<uint16_t> prevAlpha = alphaPlaneOf(a, 17, 9, as, kFill);
    const VDiffFrame g = writeVAlphaDiffFrame(info, prevAlpha, evolveAlpha(a, 17, 9, 2));
    const auto m = static_cast<int64_t>(prevAlpha.size());
    std::vector<uint16_t> alpha(prevAlpha.size(), kDirty);
    const auto asize = static_cast<int64_t>(g.bytes.size());
    EXPECT_EQ(decodeDiffFrameAlpha(g.bytes.data(), alpha.data(), &info, &info.vdec,
                                   prevAlpha.data(), asize, m - 1, m),
              0);
    EXPECT_EQ(decodeDiffFrameAlpha(g.bytes.data(), alpha.data(), &info, &info.vdec,
                                   prevAlpha.data(), asize, m, m - 1),
              0);
    EXPECT_EQ(decodeDiffFrameAlpha(g.bytes.data(), alpha.data(), &info, &info.vdec,
                                   prevAlpha.data(), asize, m, m),
              g.result);
  }
}

// Malformed alpha streams: a head past the end, a raw-sample offset past
// the end, a displaced copy above the plane.
TEST(DiffMalformed, AlphaStreamsFailCleanly) {
  LogCapture logs;
  const DiffLayout& l = layoutNamed("KlV11Form4");
  const KelvoDecoderInfo info = infoFor(l, 40, 16, 2);
  const int as = alphaStrideOf(info);
  const std::vector<uint8_t> a = makeMixedAlpha(40, 16, 3);
  const std::vector<uint16_t> prev = alphaPlaneOf(a, 40, 16, as, kFill);
  const VDiffFrame f = writeVAlphaDiffFrame(info, prev, evolveAlpha(a, 40, 16, 4));
  std::vector<uint16_t> plane(prev.size(), kDirty);
  const auto n = static_cast<int64_t>(prev.size());
  auto run = [&](const Bytes& b, int64_t size, const KelvoDecoderInfo& i) {
    return decodeDiffFrameAlpha(b.data(), plane.data(), &i, &i.vdec, prev.data(), size, n, n);
  };
  EXPECT_EQ(run(f.bytes, 7, info), 0);
  Bytes b = f.bytes;
  putU32LE(b, 4, static_cast<uint32_t>(b.size() + 1));
  EXPECT_EQ(run(b, static_cast<int64_t>(b.size()), info), 0);
  KelvoDecoderInfo other = info;
  other.vdec.vdecVersion = 6;  // the stored offset now counts from byte 8
  b = f.bytes;
  putU32LE(b, 4, static_cast<uint32_t>(b.size() - 7));
  EXPECT_EQ(run(b, static_cast<int64_t>(b.size()), other), 0);
  MsbBitWriter bits;
  bits.put(4, 3);
  bits.put(127, 8);
  bits.put(0, 7);  // mvy -63
  bits.put(1, 1);
  Bytes hand(8, 0);
  const Bytes hb = bits.bytes();
  hand.insert(hand.end(), hb.begin(), hb.end());
  putU32LE(hand, 0, static_cast<uint32_t>(hand.size()));
  putU32LE(hand, 4, static_cast<uint32_t>(hand.size()));
  EXPECT_EQ(run(hand, static_cast<int64_t>(hand.size()), info), 0);
}

}  // namespace
}  // namespace kelvo::test
