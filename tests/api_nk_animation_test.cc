// NK animations end to end through the public API: containers of W frames
// (stored and coded planes, palette frames with raw and compressed palettes
// and stored, coded or zipped index planes) played
// from memory and from a file by the frame-ahead workers, each frame's
// pixels checked against the writer's source, the last frame, the loop
// after it, scaled frames, a second animation after the first, and the
// calls that deliver nothing: a last frame cut short, a null buffer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "kelvo_ani.h"
#include "kelvo_api.h"
#include "kelvo_nk.h"
#include "kelvo_threads.h"
#include "kelvo_types.h"
#include "support/guarded_buffer.h"
#include "support/nk_container_writer.h"
#include "support/palette_writer.h"
#include "support/playback_entries.h"
#include "support/w_frame_writer.h"
#include "support/w_plane_encoder.h"
#include "support/w_plane_images.h"
#include "support/w_plane_sections.h"
#include "support/wait_until.h"

namespace kelvo::test {
namespace {

constexpr uint16_t kW = 7, kH = 5;
constexpr size_t kPixels = size_t{kW} * kH;

enum class Kind {
  kArgbStored,
  kBgraStored,
  kArgbCoded,
  kPaletteRaw,
  kPaletteCompressed,
  kPaletteCoded,
  kPaletteZip,
};

struct NkAnimation {
  Bytes stream;
  std::vector<Bytes> expected;  // width x height x 4 bytes per frame
  std::vector<int> results;     // what each frame's decode reports; 0: any success size
  size_t lastFrameBytes = 0;    // the size of the last frame in the stream
};

Palette paletteOf(Kind kind, int k) {
  Palette p;
  p.channels = 4;
  // 48 or 20 palette bytes (compressed or raw); a zipped index plane of more
  // than 16 colours is stored a byte per index.
  const int count = kind == Kind::kPaletteZip ? 20 : kind == Kind::kPaletteRaw ? 5 : 12;
  for (int i = 0; i < count; ++i)
    p.colours.push_back({static_cast<uint8_t>(i * 20 + k), static_cast<uint8_t>(200 - i),
                         static_cast<uint8_t>(k * 7), static_cast<uint8_t>(255 - i * 3)});
  return p;
}

NkAnimation buildAnimation(Kind kind, int frames) {
  NkAnimation a;
  std::vector<Bytes> built;
  for (int k = 0; k < frames; ++k) {
    WFrame f;
    const uint8_t type = kind == Kind::kBgraStored ? 7 : 5;
    f.header = nkFrameHeader(kW, kH, type, static_cast<uint16_t>(k + 1),
                             static_cast<uint16_t>(frames));
    Bytes expected;
    f.header.localTable = true;
    if (kind == Kind::kArgbStored || kind == Kind::kBgraStored) {
      for (size_t i = 0; i < kPixels * 4; ++i)
        f.colour.bytes.push_back(static_cast<uint8_t>(i * 3 + k * 31));
      expected = f.colour.bytes;
    } else if (kind == Kind::kArgbCoded) {
      f.header.quality = 11;
      const EncodedPlane plane = encodeLosslessPlane(
          WPlaneKind::kColour32, photoImage(kW, kH, static_cast<uint32_t>(k)), kW, kH);
      f.colour = {plane.plane, false};
      for (uint32_t v : plane.decoded)
        for (int b = 0; b < 4; ++b) expected.push_back(static_cast<uint8_t>(v >> (8 * b)));
    } else {
      const Palette p = paletteOf(kind, k);
      f.palette = p;
      std::vector<uint8_t> indices;
      for (size_t i = 0; i < kPixels; ++i) {
        const size_t index = (i * 7 + k) % p.colours.size();
        indices.push_back(static_cast<uint8_t>(index));
        const Entry e = expectedEntry(4, p.colours[index]);
        expected.insert(expected.end(), e.begin(), e.end());
      }
      if (kind == Kind::kPaletteCoded) {
        const std::vector<uint32_t> samples(indices.begin(), indices.end());
        f.colour = {withPlaneSelector(1, encodeLosslessPlane(WPlaneKind::kOneChannel32, samples,
                                                             kW, kH).plane),
                    false};
      } else if (kind == Kind::kPaletteZip) {
        f.colour = {withPlaneSelector(2, zlibZipSection(Bytes(indices.begin(), indices.end()))),
                    false};
      } else {
        f.colour.bytes.assign(indices.begin(), indices.end());
      }
    }
    WFrameLayout layout;
    built.push_back(writeWFrame(f, &layout));
    a.lastFrameBytes = built.back().size();
    a.expected.push_back(expected);
    // A stored index plane reports the data start alone, the other stored
    // planes the whole frame; a coded plane some success size.
    a.results.push_back(!f.colour.stored ? 0
                        : f.palette      ? static_cast<int>(layout.dataStart)
                                         : static_cast<int>(layout.size));
  }
  a.stream = chainNkFrames(built);
  return a;
}

struct Case {
  const char* name;
  Kind kind;
  int frames;
  friend void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }
};

class NkPlayback : public ::testing::TestWithParam<std::tuple<Case, bool>> {
 protected:
  void TearDown() override {
    if (ani_) KelvoDecDestroyAniInfo(ani_);
    if (!path_.empty()) unlink(path_.c_str());
  }
  KelvoDecoderAniInfo* open(const NkAnimation& a, bool fromFile) {
    if (!fromFile)
      return ani_ = KelvoDecCreateAniInfo(a.stream.data(), KL_INPUT_MEMORY,
                                          static_cast<int>(a.stream.size()));
    char path[] = "/tmp/kelvo_nk_e2e_XXXXXX";
    const int fd = mkstemp(path);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(write(fd, a.stream.data(), a.stream.size()), static_cast<ssize_t>(a.stream.size()));
    close(fd);
    path_ = path;
    return ani_ = KelvoDecCreateAniInfo(path_.c_str(), KL_INPUT_FILE, 0);
  }
  // The animation outlives the record: the workers read its stream until
  // the record is destroyed.
  NkAnimation animation_;
  KelvoDecoderAniInfo* ani_ = nullptr;
  std::string path_;
};

// The last frame of a pass reports 0; the others their size.
void expectResult(int r, const NkAnimation& a, int k, bool last) {
  if (last)
    EXPECT_EQ(r, 0) << "frame " << k;
  else if (a.results[k] == 0)
    EXPECT_GT(r, 0) << "frame " << k;
  else
    EXPECT_EQ(r, a.results[k]) << "frame " << k;
}

int frameCall(KelvoDecoderAniInfo* ani, uint8_t* out) {
  int r = -99;
  EXPECT_TRUE(finishesInTime([&] { r = KelvoDecodeAniFrame(ani, out); }));
  return r;
}

TEST_P(NkPlayback, EveryFramesPixelsInOrderThenTheLoop) {
  const auto& [c, fromFile] = GetParam();
  const NkAnimation& a = animation_ = buildAnimation(c.kind, c.frames);
  KelvoDecoderAniInfo* ani = open(a, fromFile);
  ASSERT_NE(ani, nullptr);
  for (int pass = 0; pass < 2; ++pass) {
    for (int k = 0; k < c.frames; ++k) {
      GuardedBuffer out(kPixels * 4);
      const int r = frameCall(ani, out.data());
      expectResult(r, a, k, k + 1 == c.frames);
      EXPECT_EQ(out.contents(), a.expected[k]) << "pass " << pass << " frame " << k;
      EXPECT_TRUE(out.guardIntact());
    }
  }
  // A scaled frame at the frame's own size is the frame itself.
  GuardedBuffer dst(kPixels * 4);
  int r = -99;
  EXPECT_TRUE(finishesInTime([&] { r = KelvoDecodeAniScaledFrame(ani, dst.data(), kW, kH); }));
  expectResult(r, a, 0, c.frames == 1);
  EXPECT_EQ(dst.contents(), a.expected[0]);
  EXPECT_TRUE(dst.guardIntact());
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, NkPlayback,
    ::testing::Combine(::testing::Values(Case{"argb_stored_6", Kind::kArgbStored, 6},
                                         Case{"bgra_stored_1", Kind::kBgraStored, 1},
                                         Case{"argb_coded_5", Kind::kArgbCoded, 5},
                                         Case{"palette_raw_5", Kind::kPaletteRaw, 5},
                                         Case{"palette_zlib_9", Kind::kPaletteCompressed, 9},
                                         Case{"palette_coded_4", Kind::kPaletteCoded, 4},
                                         Case{"palette_zip_6", Kind::kPaletteZip, 6}),
                       ::testing::Bool()),
    [](const auto& info) {
      return std::string(std::get<0>(info.param).name) +
             (std::get<1>(info.param) ? "_file" : "_memory");
    });

// A second animation after the first was destroyed plays its own frames.
TEST(NkAnimationApi, SecondAnimationAfterTheFirst) {
  const NkAnimation first = buildAnimation(Kind::kArgbStored, 5);
  const NkAnimation second = buildAnimation(Kind::kPaletteRaw, 3);
  for (const NkAnimation* a : {&first, &second}) {
    KelvoDecoderAniInfo* ani =
        KelvoDecCreateAniInfo(a->stream.data(), KL_INPUT_MEMORY, static_cast<int>(a->stream.size()));
    ASSERT_NE(ani, nullptr);
    ASSERT_EQ(KelvoNewVersionCheck(ani), 1);
    for (size_t k = 0; k < 2; ++k) {
      GuardedBuffer out(kPixels * 4);
      expectResult(frameCall(ani, out.data()), *a, static_cast<int>(k), false);
      EXPECT_EQ(out.contents(), a->expected[k]) << k;
    }
    EXPECT_TRUE(finishesInTime([&] { KelvoDecDestroyAniInfo(ani); }));
  }
}

// The low-level destroy of a record in play ends the manager that serves
// it, as the public destroy does: its workers no longer read the caller's
// buffer, which the caller then fills with another animation of the same
// size. A new record over it, which the allocator often places at the
// destroyed record's address, plays the new frames, not the old table.
TEST(NkAnimationApi, LowLevelDestroyEndsTheManagerOfItsRecord) {
  const NkAnimation first = buildAnimation(Kind::kArgbStored, 9);
  const NkAnimation second = buildAnimation(Kind::kPaletteRaw, 3);
  ASSERT_LT(second.stream.size(), first.stream.size());
  Bytes buffer = first.stream;
  const int size = static_cast<int>(buffer.size());
  KelvoDecoderAniInfo* ani = KelvoDecCreateAniInfo(buffer.data(), KL_INPUT_MEMORY, size);
  ASSERT_NE(ani, nullptr);
  GuardedBuffer out(kPixels * 4);
  expectResult(frameCall(ani, out.data()), first, 0, false);
  EXPECT_EQ(out.contents(), first.expected[0]);
  // Frames 1 to 4 are in work now. The destroy runs on this thread, whose
  // next allocation of the record's size may well return the same block.
  KelvoDecCommon_DestroyAniInfo(ani);
  EXPECT_EQ(getKelvoDecoderAniInfo(0), nullptr) << "the manager ended with its record";

  std::fill(buffer.begin(), buffer.end(), 0);
  std::copy(second.stream.begin(), second.stream.end(), buffer.begin());
  KelvoDecoderAniInfo* again = KelvoDecCreateAniInfo(buffer.data(), KL_INPUT_MEMORY, size);
  ASSERT_NE(again, nullptr);
  for (int pass = 0; pass < 2; ++pass) {
    for (int k = 0; k < 3; ++k) {
      GuardedBuffer next(kPixels * 4);
      expectResult(frameCall(again, next.data()), second, k, k == 2);
      EXPECT_EQ(next.contents(), second.expected[k]) << "pass " << pass << " frame " << k;
      EXPECT_TRUE(next.guardIntact());
    }
  }
  EXPECT_TRUE(finishesInTime([&] { KelvoDecDestroyAniInfo(again); }));
}

// The NK cases of the playback rule, through each of the four calls: a
// frame that cannot be decoded delivers nothing (-1, the caller's buffer as
// it was) on this call and every later one of the pass, and a null buffer
// is refused before the frame is taken.
class NkPlaybackRule : public ::testing::TestWithParam<PlaybackEntry> {
 protected:
  void TearDown() override {
    if (ani_) {
      EXPECT_TRUE(finishesInTime([&] { KelvoDecDestroyAniInfo(ani_); }));
    }
  }
  KelvoDecoderAniInfo* open(const Bytes& stream) {
    return ani_ = KelvoDecCreateAniInfo(stream.data(), KL_INPUT_MEMORY,
                                        static_cast<int>(stream.size()));
  }
  // Frame k of the pass into out, bounded in time.
  int play(uint8_t* out, int k) {
    int r = -99;
    EXPECT_TRUE(finishesInTime([&] { r = GetParam().play(ani_, out, kW, kH, k); }));
    return r;
  }
  KelvoDecoderAniInfo* ani_ = nullptr;
};

TEST_P(NkPlaybackRule, LastFrameCutShortDeliversNothing) {
  struct Case {
    const char* name;
    Kind kind;
    bool oneByteShort;  // else cut in the middle of the frame
  } cases[] = {
      {"stored planes, one byte short", Kind::kArgbStored, true},
      {"stored planes, cut in the middle", Kind::kArgbStored, false},
      {"coded planes, one byte short", Kind::kArgbCoded, true},
      {"coded planes, cut in the middle", Kind::kArgbCoded, false},
  };
  constexpr int kFrames = 4;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NkAnimation a = buildAnimation(c.kind, kFrames);
    const size_t whole = a.stream.size();
    const size_t lastFrame = whole - a.lastFrameBytes;
    Bytes stream(
        a.stream.begin(),
        a.stream.begin() +
            static_cast<long>(c.oneByteShort ? whole - 1 : lastFrame + a.lastFrameBytes / 2));
    ASSERT_NE(open(stream), nullptr);
    for (int k = 0; k + 1 < kFrames; ++k) {
      GuardedBuffer out(kPixels * 4);
      expectResult(play(out.data(), k), a, k, false);
      EXPECT_EQ(out.contents(), a.expected[k]) << "frame " << k;
    }
    for (int call = 0; call < 2; ++call) {
      GuardedBuffer out(kPixels * 4);
      EXPECT_EQ(play(out.data(), kFrames - 1), -1) << "call " << call;
      EXPECT_TRUE(out.untouched()) << "call " << call;
    }
    // A new pass begins at the first frame.
    GuardedBuffer first(kPixels * 4);
    int r = -99;
    EXPECT_TRUE(
        finishesInTime([&] { r = KelvoDecodeAniFrameThreadJob(ani_, first.data(), nullptr, 0); }));
    expectResult(r, a, 0, false);
    EXPECT_EQ(first.contents(), a.expected[0]);
    EXPECT_TRUE(finishesInTime([&] { KelvoDecDestroyAniInfo(ani_); }));
    ani_ = nullptr;
  }
}

TEST_P(NkPlaybackRule, NullBufferConsumesNoFrame) {
  const NkAnimation a = buildAnimation(Kind::kArgbStored, 3);
  ASSERT_NE(open(a.stream), nullptr);
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(play(nullptr, k), -1);
    GuardedBuffer out(kPixels * 4);
    expectResult(play(out.data(), k), a, k, k == 2);
    EXPECT_EQ(out.contents(), a.expected[k]);
  }
}

INSTANTIATE_TEST_SUITE_P(Entries, NkPlaybackRule, ::testing::ValuesIn(kPlaybackEntries),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kelvo::test
