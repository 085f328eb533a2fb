// A W plane whose section table lies behind its zlib data, so that the
// index-bit stream (from the end of the section table up to the entropy
// block) would run backwards: every plane path refuses it, through the
// frame entry of a still and through the worker of an NK frame, with none,
// half or all of the index bytes behind the moved table. Each plane starts
// as a valid one from the test encoders, and only its parts are reordered.
#include <gtest/gtest.h>

#include <vector>

#include "kelvo_api.h"
#include "kelvo_types.h"
#include "support/guarded_buffer.h"
#include "support/log_capture.h"
#include "support/nk_container_writer.h"
#include "support/test_names.h"
#include "support/w_frame_samples.h"
#include "support/wait_until.h"

namespace kelvo::test {
namespace {

constexpr uint16_t kSide = 32;

// How one plane path's frame is made from a header: the sample, and where
// the damaged plane starts in the frame.
struct PathCase {
  const char* name;
  uint8_t type;
  bool opaque = false, gray = false;
  int paletteChannels = 0;  // a palette image when not 0
  int selector = -1;        // the plane selector byte in front of the plane
  bool sixteenBit = false;  // types 0, 3 and 4: the RGB565 and alpha planes
  bool alphaPlane = false;  // the alpha plane is the damaged one
  friend void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }
};

const PathCase kPaths[] = {
    {"colour with alpha", 5},
    {"opaque colour", 6, true},
    {"gray with alpha", 5, false, true},
    {"opaque gray, 16-bit entries", 6, true, true, 0, 0},
    {"opaque gray, 32-bit entries", 6, true, true, 0, 1},
    {"palette, 16-bit entries", 5, false, false, 4, 0},
    {"palette, 32-bit entries", 5, false, false, 4, 1},
    {"rgb565", 0, false, false, 0, -1, true},
    {"rgb565_a colour plane", 3, false, false, 0, -1, true},
    {"a_rgb565 alpha plane", 4, false, false, 0, -1, true, true},
};

// The frame of the path for the header (geometry and kind set by the case),
// and the offset of the plane it damages.
WSample pathSample(const PathCase& c, KlHeader h, size_t* planeAt) {
  h.rawType = c.type;
  h.opaque = c.opaque;
  h.gray = c.gray;
  WSample s;
  if (c.sixteenBit) {
    s = rgb16WSample(h, true, c.type != 0);
    *planeAt = c.alphaPlane ? s.layout.alphaStart : s.layout.planeStart;
    return s;
  }
  CodedSingle single;
  single.header = h;
  if (c.paletteChannels) single.palette = samplePalette(c.paletteChannels, 9);
  single.selector = static_cast<uint8_t>(c.selector < 0 ? 0 : c.selector);
  single.grayLevels = 6;
  s = codedSingleWSample(single, 11);
  *planeAt = s.layout.planeStart + (c.selector < 0 ? 0 : 1);
  return s;
}

// None, half or all of the index bytes behind the moved table.
enum class Moved { kNone, kHalf, kAll };
const Moved kMoved[] = {Moved::kNone, Moved::kHalf, Moved::kAll};

const char* movedName(Moved m) {
  return m == Moved::kNone ? "none" : m == Moved::kHalf ? "half" : "all";
}

// The frame with its plane's section table moved behind its zlib data.
Bytes damaged(const WSample& s, size_t planeAt, Moved m) {
  Bytes frame = s.bytes;
  const size_t n = indexStreamBytes(frame, planeAt, false);
  EXPECT_GT(n, 1u) << "the plane must carry index bytes";
  moveSectionTableBehind(frame, planeAt, false,
                         m == Moved::kNone   ? 0
                         : m == Moved::kHalf ? n / 2
                                             : n);
  return frame;
}

size_t outputBytes(const KlHeader& h, uint8_t type) {
  return size_t{h.width} * h.height * static_cast<size_t>(KelvoTypeBytesPerPixel[type]);
}

class SectionTableBehindTheZlibData : public ::testing::TestWithParam<PathCase> {};
class NkSectionTableBehindTheZlibData : public ::testing::TestWithParam<PathCase> {};

TEST_P(SectionTableBehindTheZlibData, StillFailsThroughTheFrameEntry) {
  const PathCase& c = GetParam();
  size_t at = 0;
  const WSample s = pathSample(c, wHeader(c.type, kSide, kSide), &at);
  const size_t room = outputBytes(wHeader(c.type, kSide, kSide), c.type);
  {
    // The plane as written decodes.
    GuardedBuffer out(room);
    ASSERT_EQ(KelvoDecodeFrame(s.bytes.data(), static_cast<int>(s.bytes.size()), out.data()),
              s.used);
    const Bytes got = out.contents();
    ASSERT_EQ(Bytes(got.begin(), got.begin() + static_cast<ptrdiff_t>(s.expected.size())),
              s.expected);
  }
  for (Moved m : kMoved) {
    SCOPED_TRACE(movedName(m));
    const Bytes frame = damaged(s, at, m);
    GuardedBuffer out(room);
    LogCapture log;
    EXPECT_EQ(KelvoDecodeFrame(frame.data(), static_cast<int>(frame.size()), out.data()), 0);
    EXPECT_TRUE(out.guardIntact());
  }
}

TEST_P(NkSectionTableBehindTheZlibData, FrameFailsOnItsWorker) {
  const PathCase& c = GetParam();
  size_t at = 0;
  const WSample s = pathSample(c, nkFrameHeader(kSide, kSide, c.type, 1, 1), &at);
  // The one frame of the animation into a fresh output: 0 when it was
  // delivered (the last frame of a one-frame pass), -1 with the output
  // untouched when it was not.
  const auto play = [](const Bytes& frame) {
    const Bytes stream = chainNkFrames({frame});
    KelvoDecoderAniInfo* ani =
        KelvoDecCreateAniInfo(stream.data(), KL_INPUT_MEMORY, static_cast<int>(stream.size()));
    EXPECT_NE(ani, nullptr);
    if (!ani) return -99;
    GuardedBuffer out(size_t{kSide} * kSide * 4);
    int r = -99;
    LogCapture log;
    EXPECT_TRUE(finishesInTime([&] { r = KelvoDecodeAniFrame(ani, out.data()); }));
    EXPECT_EQ(out.untouched(), r < 0);
    EXPECT_TRUE(out.guardIntact());
    EXPECT_TRUE(finishesInTime([&] { KelvoDecDestroyAniInfo(ani); }));
    return r;
  };
  ASSERT_EQ(play(s.bytes), 0) << "the plane as written decodes";
  for (Moved m : kMoved) {
    SCOPED_TRACE(movedName(m));
    EXPECT_EQ(play(damaged(s, at, m)), -1);
  }
}

// NK frames carry their own length where an alpha position would be, so
// they have no alpha plane: every path but the two of types 3 and 4.
std::vector<PathCase> nkPaths() {
  std::vector<PathCase> out;
  for (const PathCase& c : kPaths)
    if (c.type != RGB565_A && c.type != A_RGB565) out.push_back(c);
  return out;
}

INSTANTIATE_TEST_SUITE_P(Paths, SectionTableBehindTheZlibData, ::testing::ValuesIn(kPaths),
                         ByCaseName());
INSTANTIATE_TEST_SUITE_P(Paths, NkSectionTableBehindTheZlibData, ::testing::ValuesIn(nkPaths()),
                         ByCaseName());

}  // namespace
}  // namespace kelvo::test
