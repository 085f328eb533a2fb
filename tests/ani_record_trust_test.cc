// Animation records the library did not make, or whose buffers the caller
// changed: a record filled by hand as creation fills it, with blocks of
// exactly their sizes from the C allocator, plays the same frames as one the
// library made and is destroyed through the library; a library-made record
// whose first output buffer the caller replaced plays and is destroyed the
// same way. The sanitizer build catches any access outside those blocks and
// any free of an address the allocator did not hand out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
  ani->readBufferSize = static_cast<int32_t>(w * ht * 2);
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
    KelvoDecCommon_DestroyAniInfo(ani);
    // Nothing of the record is kept for the address it no longer holds.
    AniLayout layout;
    EXPECT_FALSE(findAniLayout(replaced, &layout));
  }
}

}  // namespace
}  // namespace kelvo::test
