// Animation records the library did not make, or whose buffers the caller
// changed: a record filled by hand as creation fills it, with blocks of
// exactly their sizes from the C allocator, plays the same frames as one the
// library made and is destroyed through the library; a library-made record
// whose first output buffer the caller replaced plays and is destroyed the
// same way. Either kind is held to its stream's first frame: a later key
// frame of another size is refused before it reaches the buffers, and no
// block that once belonged to one record decides how another is judged.
// The sanitizer build catches any access outside those blocks and any free
// of an address the allocator did not hand out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/ani_registry.h"
#include "kelvo_ani.h"
#include "kelvo_api.h"
#include "kelvo_nk.h"
#include "kelvo_shims.h"
#include "kelvo_types.h"
#include "kelvo_vdriver.h"
#include "support/ani_stream.h"
#include "support/guarded_buffer.h"
#include "support/test_names.h"
#include "support/v_animation_builder.h"

namespace kelvo::test {
namespace {

// A block of exactly n bytes, each set to value: it ends where its contents
// end, and the library may free it.
uint8_t* exactBlock(int64_t n, int value) {
  auto* p = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(n)));
  std::memset(p, value, static_cast<size_t>(n));
  return p;
}

int64_t even(int64_t v) { return (v + 1) / 2 * 2; }

// Bytes per pixel of a record's output buffers for a delivered type.
int64_t outputBytesPerPixel(int type) {
  return type >= 1 && type <= 7 ? KelvoAniBytesPerPixel[type - 1] : 2;
}

// The record a caller fills by the creation steps, over the stream in
// memory (or, with path set, over the file that holds it).
KelvoDecoderAniInfo* fillByHand(const Bytes& stream, int padding, const char* path = nullptr) {
  KelvoDecoderHeader h;
  if (KelvoDecParseHeader(stream.data(), KL_INPUT_MEMORY, static_cast<int>(stream.size()), &h) != 1)
    return nullptr;
  auto* ani = reinterpret_cast<KelvoDecoderAniInfo*>(exactBlock(sizeof(KelvoDecoderAniInfo), 0));
  const int64_t w = h.width, ht = h.height, stride = w + padding;
  // The file window holds the largest frame of the first header's size: the
  // frame header, a raw colour plane and, with alpha, a raw alpha plane.
  ani->readBufferSize =
      static_cast<int32_t>(24 + w * ht * 2 + (h.alphaFlag == 1 ? (w + 1) / 2 * ht * 2 : 0));
  if (path) {
    ani->input_type = KL_INPUT_FILE;
    ani->pInputPath = const_cast<char*>(path);
    ani->filehandler = std::fopen(path, "rb");
    ani->input_size = static_cast<int32_t>(stream.size());
    ani->pReadbuffer = exactBlock(ani->readBufferSize, 0);
  } else {
    ani->input_type = KL_INPUT_MEMORY;
    ani->input_size = static_cast<int32_t>(stream.size());
    ani->pReadbuffer = const_cast<uint8_t*>(stream.data());
    ani->bytesInBuffer = ani->input_size;
  }
  if (h.alphaFlag == 1) {
    const int64_t colour = std::max(w * ht * 3, stride * ht * 2);
    const int64_t alpha = std::max(even(w) * ht * 2, even(stride) * ht);
    ani->pImageBuffer1 = exactBlock(colour, 0);
    ani->pImageBuffer2 = exactBlock(colour, 0);
    ani->pAlphaBuffer1 = exactBlock(alpha, 0xFF);
    ani->pAlphaBuffer2 = exactBlock(alpha, 0xFF);
  }
  const int64_t output = ht * outputBytesPerPixel(h.raw_type) * stride;
  ani->pOutputBuffer1 = exactBlock(output, 0);
  ani->pOutputBuffer2 = exactBlock(output, 0);
  ani->pOutputBuffer3 = exactBlock(output, 0);
  ani->padding = padding;
  ani->out_type = h.raw_type;
  return ani;
}

enum class Entry { kFrame, kThreadJob, kScaled };

// Frame i of the animation through one entry; the frame's bytes in *out.
int playFrame(KelvoDecoderAniInfo* ani, const VAnimation& a, Entry entry, size_t i, Bytes* out) {
  const int type = a.shape.rawType;
  GuardedBuffer buffer(static_cast<size_t>(a.shape.width * a.shape.height) *
                       static_cast<size_t>(KelvoTypeBytesPerPixel[type]));
  int r = 0;
  switch (entry) {
    case Entry::kFrame:
      r = KelvoDecodeAniFrame(ani, buffer.data());
      break;
    case Entry::kThreadJob:
      r = KelvoDecodeAniFrameThreadJob(ani, buffer.data(), nullptr, static_cast<int>(i));
      break;
    case Entry::kScaled:
      r = KelvoDecodeAniScaledFrame(ani, buffer.data(), a.shape.width, a.shape.height);
      break;
  }
  EXPECT_TRUE(buffer.guardIntact());
  *out = buffer.contents();
  return r;
}

struct HandCase {
  const char* name;
  VAnimationShape shape;
  Entry entry;
  bool file;
  bool lowLevelDestroy;  // KelvoDecCommon_DestroyAniInfo, else KelvoDecDestroyAniInfo
};

// clang-format off
const HandCase kHandCases[] = {
    {"rgb565",                 {0, 12, 8, 4, false, 51},         Entry::kFrame,     false, false},
    {"rgba with alpha planes", {6, 10, 6, 3, false, 52},         Entry::kFrame,     false, true},
    {"rgb888 padded",          {1, 9, 7, 3, false, 53, 3},       Entry::kFrame,     false, false},
    {"argb padded, odd width", {5, 7, 6, 3, false, 54, 2},       Entry::kThreadJob, false, true},
    {"bgra scaled",            {7, 8, 8, 3, false, 55},          Entry::kScaled,    false, false},
    {"strip skipping, file",   {0, 20, 40, 3, true, 56},         Entry::kFrame,     true,  true},
};
// clang-format on

class HandFilledRecord : public ::testing::TestWithParam<HandCase> {};

TEST_P(HandFilledRecord, PlaysTheFramesOfALibraryRecordAndIsDestroyedByTheLibrary) {
  const HandCase& c = GetParam();
  const VAnimation a = buildKlVAnimation(c.shape);
  StreamFile file(a.stream);
  KelvoDecoderAniInfo* made =
      c.file ? KelvoDecCreateAniInfoDecPadding(file.path(), KL_INPUT_FILE, 0, c.shape.padding)
             : KelvoDecCreateAniInfoDecPadding(a.stream.data(), KL_INPUT_MEMORY,
                                               static_cast<int>(a.stream.size()), c.shape.padding);
  ASSERT_NE(made, nullptr);
  KelvoDecoderAniInfo* hand = fillByHand(a.stream, c.shape.padding, c.file ? file.path() : nullptr);
  ASSERT_NE(hand, nullptr);

  for (size_t i = 0; i < a.images.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "frame " << i + 1);
    Bytes want, got;
    const int r = playFrame(made, a, c.entry, i, &want);
    EXPECT_EQ(r, i + 1 < a.images.size() ? a.frameSizes[i] : 0);
    EXPECT_EQ(playFrame(hand, a, c.entry, i, &got), r);
    EXPECT_EQ(got, want);
    if (c.entry != Entry::kScaled) {
      EXPECT_EQ(got, deliveredFrame(a, c.shape.rawType, i));
    }
  }
  if (c.lowLevelDestroy) {
    KelvoDecCommon_DestroyAniInfo(hand);
    KelvoDecCommon_DestroyAniInfo(made);
  } else {
    KelvoDecDestroyAniInfo(hand);
    KelvoDecDestroyAniInfo(made);
  }
}

INSTANTIATE_TEST_SUITE_P(Records, HandFilledRecord, ::testing::ValuesIn(kHandCases),
                         [](const testing::TestParamInfo<HandCase>& info) {
                           std::string n = info.param.name;
                           for (char& ch : n)
                             ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                           return n;
                         });

// The key frame through the still driver with a hand-filled record attached,
// as the frame calls attach it.
TEST(HandFilledRecordStill, TheKeyFrameDecodesIntoTheRecordsBuffers) {
  const VAnimation a = buildKlVAnimation({6, 11, 7, 2, false, 57, 1});
  KelvoDecoderAniInfo* hand = fillByHand(a.stream, 1);
  ASSERT_NE(hand, nullptr);
  KelvoDecoderInfo info;
  ASSERT_EQ(KelvoDecCommon_GetAniDecoderInfo(hand, &info), 1);
  info.vdec.padding = hand->padding;
  uint8_t* frame = nullptr;
  EXPECT_EQ(Kelvo_VDecodeFrame_Low(hand->pCurrentFrame, &frame, &info, hand->bytesInBuffer),
            a.frameSizes[0]);
  EXPECT_EQ(frame, hand->pOutputBuffer1);
  const Bytes expected = deliveredFrame(a, 6, 0);
  EXPECT_EQ(Bytes(frame, frame + expected.size()), expected);
  KelvoDecDestroyAniInfo(hand);
}

// A library-made record whose first output buffer the caller replaced (and
// whose replaced buffer it freed) plays on and is destroyed by the library.
TEST(ReplacedOutputBuffer, TheRecordPlaysAndIsDestroyedByTheLibrary) {
  const VAnimationShape shapes[] = {{0, 12, 10, 4, false, 61}, {6, 9, 8, 3, false, 62, 2}};
  for (const VAnimationShape& shape : shapes) {
    SCOPED_TRACE(static_cast<int>(shape.rawType));
    const VAnimation a = buildKlVAnimation(shape);
    KelvoDecoderAniInfo* ani = KelvoDecCreateAniInfoDecPadding(
        a.stream.data(), KL_INPUT_MEMORY, static_cast<int>(a.stream.size()), shape.padding);
    ASSERT_NE(ani, nullptr);
    uint8_t* const replaced = ani->pOutputBuffer1;
    ani->pOutputBuffer1 = exactBlock(
        shape.height * outputBytesPerPixel(shape.rawType) * (shape.width + shape.padding), 0);
    DravoKelvo_Free(replaced);
    for (size_t i = 0; i < a.images.size(); ++i) {
      SCOPED_TRACE(testing::Message() << "frame " << i + 1);
      Bytes got;
      EXPECT_EQ(playFrame(ani, a, Entry::kFrame, i, &got),
                i + 1 < a.images.size() ? a.frameSizes[i] : 0);
      EXPECT_EQ(got, deliveredFrame(a, shape.rawType, i));
    }
    const size_t entries = aniLayoutCount();
    KelvoDecCommon_DestroyAniInfo(ani);
    // Nothing of the record is kept once it is destroyed.
    EXPECT_EQ(aniLayoutCount(), entries - 1);
  }
}

// ---------------------------------------------------------------------------
// Every record is held to the geometry, stored type and alpha flag of its
// stream's first frame, whoever filled it.

// Frame 1 of one animation followed by frame 1 of another: a stream that
// restarts with a new key frame. second.frameSizes[0] bytes follow
// first.frameSizes[0].
Bytes restartingStream(const VAnimation& first, const VAnimation& second) {
  Bytes s(first.stream.begin(), first.stream.begin() + first.frameSizes[0]);
  s.insert(s.end(), second.stream.begin(), second.stream.begin() + second.frameSizes[0]);
  return s;
}

int64_t outputBytes(const VAnimationShape& shape) {
  return shape.height * outputBytesPerPixel(shape.rawType) * (shape.width + shape.padding);
}

// Replaces a library-made record's pOutputBuffer1 with a block of the size
// creation gave it; the new block exists before the old one is freed, so it
// lies elsewhere.
void replaceOutputBuffer1(KelvoDecoderAniInfo* ani, const VAnimationShape& shape) {
  uint8_t* const old = ani->pOutputBuffer1;
  ani->pOutputBuffer1 = exactBlock(outputBytes(shape), 0);
  DravoKelvo_Free(old);
}

enum class Kind { kHandFilled, kReplacedOutput };

struct RestartCase {
  const char* name;
  Kind kind;
  bool file;
  uint8_t type;
  int width2, height2;  // geometry of the second key frame
};

// The first key frame is 32x32; the second, 40x32 when larger, still fits
// the file window sized for the first, so nothing but the geometry check
// stands between it and the buffers.
// clang-format off
const RestartCase kRestartCases[] = {
    {"hand-filled, larger",                  Kind::kHandFilled,     false, 0, 40, 32},
    {"hand-filled, larger, alpha",           Kind::kHandFilled,     false, 6, 40, 32},
    {"hand-filled, larger, file",            Kind::kHandFilled,     true,  0, 40, 32},
    {"hand-filled, larger, file, alpha",     Kind::kHandFilled,     true,  6, 40, 32},
    {"replaced output, larger",              Kind::kReplacedOutput, false, 0, 40, 32},
    {"replaced output, larger, alpha",       Kind::kReplacedOutput, false, 6, 40, 32},
    {"replaced output, larger, file",        Kind::kReplacedOutput, true,  0, 40, 32},
    {"replaced output, larger, file, alpha", Kind::kReplacedOutput, true,  6, 40, 32},
    {"hand-filled, same size",               Kind::kHandFilled,     false, 6, 32, 32},
    {"hand-filled, same size, file",         Kind::kHandFilled,     true,  0, 32, 32},
    {"replaced output, same size, file",     Kind::kReplacedOutput, true,  6, 32, 32},
};
// clang-format on

class RestartingStream : public ::testing::TestWithParam<RestartCase> {};

// The caller sized the record (or creation did) for the first frame. A
// second key frame of that size plays; a larger one is refused with -9
// before anything is written.
TEST_P(RestartingStream, OnlyAKeyFrameOfTheFirstFramesSizePlays) {
  const RestartCase& c = GetParam();
  const VAnimation first = buildKlVAnimation({c.type, 32, 32, 2, false, 71});
  const VAnimation second = buildKlVAnimation({c.type, c.width2, c.height2, 2, false, 72});
  const Bytes stream = restartingStream(first, second);
  StreamFile file(stream);
  KelvoDecoderAniInfo* ani = nullptr;
  if (c.kind == Kind::kHandFilled) {
    ani = fillByHand(stream, 0, c.file ? file.path() : nullptr);
  } else {
    ani = c.file ? KelvoDecCreateAniInfo(file.path(), KL_INPUT_FILE, 0)
                 : KelvoDecCreateAniInfo(stream.data(), KL_INPUT_MEMORY,
                                         static_cast<int>(stream.size()));
    if (ani) replaceOutputBuffer1(ani, first.shape);
  }
  ASSERT_NE(ani, nullptr);

  Bytes got;
  EXPECT_EQ(playFrame(ani, first, Entry::kFrame, 0, &got), first.frameSizes[0]);
  EXPECT_EQ(got, deliveredFrame(first, c.type, 0));
  // (A key frame reads what the frames before left in the buffers, so the
  // restarted frame's pixels are not those of the writer's source.)
  const bool sameSize = c.width2 == first.shape.width && c.height2 == first.shape.height;
  EXPECT_EQ(playFrame(ani, second, Entry::kFrame, 0, &got),
            sameSize ? second.frameSizes[0] : int64_t{KL_DEC_ANI_FAIL_ANI});
  KelvoDecDestroyAniInfo(ani);
}

INSTANTIATE_TEST_SUITE_P(Records, RestartingStream, ::testing::ValuesIn(kRestartCases),
                         ByCaseName());

// A library-made record whose pOutputBuffer1 the caller replaced keeps what
// creation sized it for; the block it held is then just memory. A record
// the caller fills with that very block as its pOutputBuffer1 plays its own
// frames, and the first record goes on playing its own.
TEST(ReplacedOutputBuffer, ARecordHoldingTheReplacedBlockPlaysItsOwnFrames) {
  const VAnimation made = buildKlVAnimation({0, 16, 12, 4, false, 81});
  const VAnimation own = buildKlVAnimation({0, 8, 8, 4, false, 82});
  KelvoDecoderAniInfo* ani = KelvoDecCreateAniInfo(made.stream.data(), KL_INPUT_MEMORY,
                                                   static_cast<int>(made.stream.size()));
  ASSERT_NE(ani, nullptr);
  // The block moves from one record to the other: its address stays the
  // one creation allocated, whatever the allocator would hand out.
  uint8_t* const block = ani->pOutputBuffer1;
  ani->pOutputBuffer1 = exactBlock(outputBytes(made.shape), 0);
  KelvoDecoderAniInfo* hand = fillByHand(own.stream, 0);
  ASSERT_NE(hand, nullptr);
  ASSERT_GE(outputBytes(made.shape), outputBytes(own.shape));
  std::free(hand->pOutputBuffer1);
  hand->pOutputBuffer1 = block;

  for (size_t i = 0; i < own.images.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "frame " << i + 1);
    Bytes got;
    EXPECT_EQ(playFrame(hand, own, Entry::kFrame, i, &got),
              i + 1 < own.images.size() ? own.frameSizes[i] : 0);
    EXPECT_EQ(got, deliveredFrame(own, 0, i));
    EXPECT_EQ(playFrame(ani, made, Entry::kFrame, i, &got),
              i + 1 < made.images.size() ? made.frameSizes[i] : 0);
    EXPECT_EQ(got, deliveredFrame(made, 0, i));
  }
  KelvoDecDestroyAniInfo(hand);
  KelvoDecDestroyAniInfo(ani);
}

// A byte copy of a hand-filled record is played from a block of the test's;
// that block then holds a copy of another record, of another size. The
// copy of the second record plays its own frames: what was learned through
// the block's address belongs to the first record's buffers, not to it.
TEST(HandFilledRecord, ARecordAtTheAddressOfAnEarlierCopyPlaysItsOwnFrames) {
  const VAnimation first = buildKlVAnimation({0, 16, 12, 3, false, 83});
  const VAnimation second = buildKlVAnimation({6, 10, 8, 3, false, 84});
  KelvoDecoderAniInfo* one = fillByHand(first.stream, 0);
  KelvoDecoderAniInfo* two = fillByHand(second.stream, 0);
  ASSERT_NE(one, nullptr);
  ASSERT_NE(two, nullptr);
  auto* slot = reinterpret_cast<KelvoDecoderAniInfo*>(exactBlock(sizeof(KelvoDecoderAniInfo), 0));
  std::memcpy(slot, one, sizeof *slot);
  Bytes got;
  EXPECT_EQ(playFrame(slot, first, Entry::kFrame, 0, &got), first.frameSizes[0]);
  EXPECT_EQ(got, deliveredFrame(first, 0, 0));

  std::memcpy(slot, two, sizeof *slot);
  for (size_t i = 0; i < second.images.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "frame " << i + 1);
    EXPECT_EQ(playFrame(slot, second, Entry::kFrame, i, &got),
              i + 1 < second.images.size() ? second.frameSizes[i] : 0);
    EXPECT_EQ(got, deliveredFrame(second, 6, i));
  }
  std::free(slot);
  KelvoDecDestroyAniInfo(one);
  KelvoDecDestroyAniInfo(two);
}

// Records made, filled, played and destroyed on four threads at once: each
// looks up, learns and drops its layout in the shared table while the
// others do. The ThreadSanitizer build runs this test too.
TEST(RecordsOnFourThreads, EachPlaysItsOwnFrames) {
  constexpr int kThreads = 4;
  constexpr int kRounds = 6;
  std::vector<VAnimation> animations;
  for (int t = 0; t < kThreads; ++t) {
    const uint8_t type = t % 2 ? 6 : 0;
    animations.push_back(buildKlVAnimation({type, 8 + 2 * t, 6 + t, 3, false, 91u + t}));
  }
  std::vector<int> mismatches(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      const VAnimation& a = animations[static_cast<size_t>(t)];
      const size_t bytes = static_cast<size_t>(a.shape.width * a.shape.height) *
                           static_cast<size_t>(KelvoTypeBytesPerPixel[a.shape.rawType]);
      for (int round = 0; round < kRounds; ++round) {
        KelvoDecoderAniInfo* ani =
            round % 2 ? fillByHand(a.stream, 0)
                      : KelvoDecCommon_CreateAniInfo(a.stream.data(), KL_INPUT_MEMORY,
                                                     static_cast<int>(a.stream.size()), 0);
        for (size_t i = 0; ani && i < a.images.size(); ++i) {
          // The frame calls' own steps, without their process-wide NK flag.
          KelvoDecoderInfo info;
          uint8_t* frame = nullptr;
          const int r = KelvoDecCommon_GetAniDecoderInfo(ani, &info) == 1
                            ? Kelvo_VDecodeAniFrame_Low(ani, &frame, &info)
                            : -1;
          const int64_t want = i + 1 < a.images.size() ? a.frameSizes[i] : 0;
          if (r != want || !frame ||
              Bytes(frame, frame + bytes) != deliveredFrame(a, a.shape.rawType, i))
            ++mismatches[static_cast<size_t>(t)];
        }
        if (!ani) ++mismatches[static_cast<size_t>(t)];
        KelvoDecCommon_DestroyAniInfo(ani);
      }
    });
  }
  for (auto& th : threads) th.join();
  for (int t = 0; t < kThreads; ++t)
    EXPECT_EQ(mismatches[static_cast<size_t>(t)], 0) << "thread " << t;
}

}  // namespace
}  // namespace kelvo::test
