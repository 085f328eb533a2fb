// V animations through the public API, frame by frame as a caller plays
// them: pixels of every frame, the last-frame rule, padding, scaling, file
// input and the failure results.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>

#include "kelvo_ani.h"
#include "kelvo_api.h"
#include "kelvo_vdriver.h"
#include "kelvo_types.h"
#include "support/ani_stream.h"
#include "support/guarded_buffer.h"
#include "support/log_capture.h"
#include "support/plane_compare.h"
#include "support/playback_entries.h"
#include "support/v_animation_builder.h"
#include "support/v_still_builder.h"
#include "support/w_frame_samples.h"

namespace kelvo::test {
namespace {

struct AniCase {
  const char* name;
  VAnimationShape shape;
  friend void PrintTo(const AniCase& c, std::ostream* os) { *os << c.name; }
};

Bytes expectedFrame(const VAnimation& a, int type, size_t i) {
  return expectedPixels(type, a.images[i], a.alphas.empty() ? std::vector<uint8_t>{} : a.alphas[i]);
}

// Plays the animation through ani and checks every frame and result.
void playAndCheck(KelvoDecoderAniInfo* ani, const VAnimation& a, int type) {
  const size_t n = a.images.size();
  for (size_t i = 0; i < n; ++i) {
    const Bytes expected = expectedFrame(a, type, i);
    GuardedBuffer out(expected.size());
    int w = 0, h = 0;
    ASSERT_EQ(KelvoDecodeAniGetWidthHeight(ani, &w, &h), 1);
    EXPECT_EQ(w, a.images[i].width);
    const int r = KelvoDecodeAniFrame(ani, out.data());
    if (i + 1 < n) {
      EXPECT_EQ(r, a.frameSizes[i]) << "frame " << i + 1;
    } else {
      EXPECT_EQ(r, 0) << "the last frame returns 0";
    }
    EXPECT_EQ(out.contents(), expected) << "frame " << i + 1;
    EXPECT_TRUE(out.guardIntact());
  }
  // One call past the end fails its peek: -1, and nothing is written.
  LogCapture log;
  GuardedBuffer past(expectedFrame(a, type, 0).size());
  EXPECT_EQ(KelvoDecodeAniFrame(ani, past.data()), -1);
  EXPECT_TRUE(past.untouched());
  EXPECT_TRUE(log.has("return false(KelvoDecCommon_GetAniDecoderInfo).", "KelvoDecoder"));
}

class ApiAnimation : public ::testing::TestWithParam<AniCase> {};

TEST_P(ApiAnimation, PlaysEveryFrameFromMemory) {
  const VAnimation a = buildKlVAnimation(GetParam().shape);
  KelvoDecoderAniInfo* ani =
      KelvoDecCreateAniInfo(a.stream.data(), KL_INPUT_MEMORY, static_cast<int>(a.stream.size()));
  ASSERT_NE(ani, nullptr);
  playAndCheck(ani, a, GetParam().shape.rawType);
  KelvoDecDestroyAniInfo(ani);
}

// A file is read through a window that holds the largest raw frame, so the
// file cases use images whose coded frames are smaller than their raw form.
class ApiAnimationFile : public ::testing::TestWithParam<AniCase> {};

TEST_P(ApiAnimationFile, PlaysEveryFrameFromAFile) {
  const VAnimation a = buildKlVAnimation(GetParam().shape);
  char path[] = "/tmp/kelvo_ani_XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, a.stream.data(), a.stream.size()), static_cast<ssize_t>(a.stream.size()));
  close(fd);
  KelvoDecoderAniInfo* ani = KelvoDecCreateAniInfo(path, KL_INPUT_FILE, 0);
  ASSERT_NE(ani, nullptr);
  playAndCheck(ani, a, GetParam().shape.rawType);
  KelvoDecDestroyAniInfo(ani);
  std::remove(path);
}

const AniCase kAniCases[] = {
    {"rgb565", {0, 24, 20, 4, false, 3}},
    {"rgb888 via the third buffer", {1, 17, 9, 3, false, 4}},
    {"rgba with alpha planes", {6, 16, 12, 5, false, 5}},
    {"a_rgb565 odd width", {4, 9, 8, 3, false, 6}},
    {"rgb565 strip skipping", {0, 20, 40, 4, true, 7}},
    {"one pixel", {0, 1, 1, 3, false, 8}},
};

std::string caseName(const ::testing::TestParamInfo<AniCase>& info) {
  std::string n = info.param.name;
  for (char& ch : n) ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
  return n;
}

INSTANTIATE_TEST_SUITE_P(Streams, ApiAnimation, ::testing::ValuesIn(kAniCases), caseName);

const AniCase kFileCases[] = {
    {"rgb565", {0, 24, 20, 4, false, 3}},
    {"rgb888 via the third buffer", {1, 17, 9, 3, false, 4}},
    {"rgba with alpha planes", {6, 16, 12, 5, false, 5}},
    {"rgb565 strip skipping", {0, 20, 40, 4, true, 7}},
};
INSTANTIATE_TEST_SUITE_P(Streams, ApiAnimationFile, ::testing::ValuesIn(kFileCases), caseName);

}  // namespace
}  // namespace kelvo::test

namespace kelvo::test {
namespace {

KelvoDecoderAniInfo* openMemory(const Bytes& stream, int padding = 0) {
  return KelvoDecCreateAniInfoDecPadding(stream.data(), KL_INPUT_MEMORY,
                                         static_cast<int>(stream.size()), padding);
}

TEST(ApiAnimationOutput, PaddedRecordDeliversTheFirstBytesOfItsPaddedFrame) {
  const VAnimation a = buildKlVAnimation({0, 6, 5, 3, false, 12});
  KelvoDecoderAniInfo* ani = openMemory(a.stream, 3);
  ASSERT_NE(ani, nullptr);
  for (size_t i = 0; i < a.images.size(); ++i) {
    // The record's frame rows are width + padding pixels; the copy to the
    // caller is width x height pixels taken from its start.
    Bytes padded;
    for (int y = 0; y < 5; ++y) {
      for (int x = 0; x < 6; ++x) appendU16LE(padded, a.images[i].at(x, y));
      for (int x = 0; x < 3; ++x) appendU16LE(padded, 0);
    }
    padded.resize(6 * 5 * 2);
    GuardedBuffer out(padded.size());
    KelvoDecodeAniFrame(ani, out.data());
    EXPECT_EQ(out.contents(), padded) << "frame " << i + 1;
    EXPECT_TRUE(out.guardIntact());
  }
  KelvoDecDestroyAniInfo(ani);
}

TEST(ApiAnimationOutput, ScaledFrames) {
  const VAnimation a = buildKlVAnimation({0, 16, 8, 3, false, 13});
  KelvoDecoderAniInfo* ani = openMemory(a.stream);
  ASSERT_NE(ani, nullptr);
  // At its own size a frame comes through unchanged.
  GuardedBuffer same(16 * 8 * 2);
  EXPECT_EQ(KelvoDecodeAniScaledFrame(ani, same.data(), 16, 8), a.frameSizes[0]);
  EXPECT_EQ(same.contents(), expectedPixels(0, a.images[0], {}));
  EXPECT_TRUE(same.guardIntact());
  // Smaller and larger sizes fill exactly the destination.
  GuardedBuffer half(8 * 4 * 2);
  EXPECT_EQ(KelvoDecodeAniScaledFrame(ani, half.data(), 8, 4), a.frameSizes[1]);
  EXPECT_TRUE(half.guardIntact());
  EXPECT_FALSE(half.untouched());
  GuardedBuffer big(33 * 17 * 2);
  EXPECT_EQ(KelvoDecodeAniScaledFrame(ani, big.data(), 33, 17), 0);  // the last frame
  EXPECT_TRUE(big.guardIntact());
  KelvoDecDestroyAniInfo(ani);
}

TEST(ApiAnimationOutput, ScalingRefusalIsMinusOne) {
  const VAnimation a = buildKlVAnimation({0, 8, 8, 2, false, 14});
  KelvoDecoderAniInfo* ani = openMemory(a.stream);
  ASSERT_NE(ani, nullptr);
  LogCapture log;
  uint8_t dst[16];
  EXPECT_EQ(KelvoDecodeAniScaledFrame(ani, dst, 0, 4), -1);
  EXPECT_TRUE(log.has("return false(KelvoDecCommon_ScaleAniImage_ANI).", "KelvoDecoder"));
  KelvoDecDestroyAniInfo(ani);
}

// Frame failures, each from a stream that is whole up to one damaged frame.
TEST(ApiAnimationFailures, DamagedSecondFrameIsMinusNine) {
  const VAnimation a = buildKlVAnimation({0, 16, 16, 3, false, 15});
  struct Case {
    const char* name;
    std::function<Bytes()> stream;
    int32_t result;
    const char* message;
  } cases[] = {
      {"frame 2 cut short",
       [&] { return Bytes(a.stream.begin(), a.stream.begin() + static_cast<long>(a.frameSizes[0] + 30)); },
       KL_DEC_ANI_FAIL_ANI, "KL DecodeAniFrame_Low ani fail ani."},
      {"frame 2 of another width",
       [&] {
         Bytes b = a.stream;
         putU16LE(b, static_cast<size_t>(a.frameSizes[0]) + 6, 15);
         return b;
       },
       KL_DEC_ANI_FAIL_ANI, "KL DecodeAniFrame_Low ani fail ani."},
      {"frame 2 raw colour past the end",
       [&] {
         Bytes b(a.stream.begin(), a.stream.begin() + static_cast<long>(a.frameSizes[0] + 40));
         b[static_cast<size_t>(a.frameSizes[0]) + 4] |= 0x20;  // raw colour
         return b;
       },
       KL_DEC_INVALID_ADDRESS_ANI, "KL DecodeAniFrame_Low out of bound address ani"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes stream = c.stream();
    stream.shrink_to_fit();
    KelvoDecoderAniInfo* ani = openMemory(stream);
    ASSERT_NE(ani, nullptr);
    GuardedBuffer out(16 * 16 * 2);
    EXPECT_EQ(KelvoDecodeAniFrame(ani, out.data()), a.frameSizes[0]);
    LogCapture log;
    GuardedBuffer out2(16 * 16 * 2);
    EXPECT_EQ(KelvoDecodeAniFrame(ani, out2.data()), c.result);
    EXPECT_TRUE(log.has(c.message, "KelvoVDecoderLow"));
    EXPECT_TRUE(out2.untouched());
    KelvoDecDestroyAniInfo(ani);
  }
}

TEST(ApiAnimationFailures, WindowThatCannotBeFilledIsMinusTen) {
  const VAnimation a = buildKlVAnimation({0, 8, 8, 3, false, 16});
  KelvoDecoderAniInfo* ani = openMemory(a.stream);
  ASSERT_NE(ani, nullptr);
  KelvoDecoderInfo info;
  ASSERT_EQ(KelvoDecCommon_GetAniDecoderInfo(ani, &info), 1);
  ani->lastFrameSize = ani->input_size + 1;  // the next frame would start past the input
  LogCapture log;
  uint8_t* frame = nullptr;
  EXPECT_EQ(Kelvo_VDecodeAniFrame_Low(ani, &frame, &info), KL_DEC_NOT_ENOUGH_DATA_ANI);
  EXPECT_TRUE(log.has("KL DecodeAniFrame_Low ani not enough data ani.", "KelvoVDecoderLow"));
  KelvoDecDestroyAniInfo(ani);
}

// Every playback call answers by one rule: above 0 a frame was delivered
// and more follow, 0 the last frame was delivered, below 0 nothing was
// delivered and the caller's buffer is as it was. Each V case, through
// each of the four calls.
class PlaybackRule : public ::testing::TestWithParam<PlaybackEntry> {
 protected:
  // Plays the next frame into a fresh buffer of bytes; the result, and
  // whether the buffer was left untouched.
  static int playInto(KelvoDecoderAniInfo* ani, size_t bytes, int width, int height, int k,
                      bool* untouched) {
    GuardedBuffer out(bytes);
    const int r = GetParam().play(ani, out.data(), width, height, k);
    EXPECT_TRUE(out.guardIntact());
    *untouched = out.untouched();
    return r;
  }
};

TEST_P(PlaybackRule, NothingDeliveredIsMinusOneWithTheBufferUntouched) {
  VAnimation refused = buildKlVAnimation({0, 8, 8, 2, false, 17});
  refused.stream[5] = static_cast<uint8_t>((refused.stream[5] & 0xF0) | 2);  // codec type 2
  const WSample still = storedWSample(wHeader(7, 11, 6), std::nullopt, 9);
  struct Case {
    const char* name;
    Bytes stream;
    int width, height, bpp;
  } cases[] = {
      {"V frame of codec type 2", refused.stream, 8, 8, 2},
      {"W still", still.bytes, 11, 6, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (bool fromFile : {false, true}) {
      SCOPED_TRACE(fromFile ? "from a file" : "from memory");
      StreamFile file(c.stream);
      KelvoDecoderAniInfo* ani =
          fromFile ? KelvoDecCreateAniInfo(file.path(), KL_INPUT_FILE, 0) : openMemory(c.stream);
      ASSERT_NE(ani, nullptr);
      const size_t bytes = static_cast<size_t>(c.width * c.height * c.bpp);
      for (int call = 0; call < 2; ++call) {
        bool untouched = false;
        EXPECT_EQ(playInto(ani, bytes, c.width, c.height, call, &untouched), -1) << call;
        EXPECT_TRUE(untouched) << call;
      }
      KelvoDecDestroyAniInfo(ani);
    }
  }
}

TEST_P(PlaybackRule, AfterTheLastVFrameIsMinusOne) {
  const VAnimation a = buildKlVAnimation({0, 10, 6, 3, false, 18});
  KelvoDecoderAniInfo* ani = openMemory(a.stream);
  ASSERT_NE(ani, nullptr);
  const size_t bytes = 10 * 6 * 2;
  bool untouched = true;
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(playInto(ani, bytes, 10, 6, k, &untouched), k < 2 ? a.frameSizes[k] : 0) << k;
    EXPECT_FALSE(untouched) << k;
  }
  for (int k = 3; k < 5; ++k) {
    EXPECT_EQ(playInto(ani, bytes, 10, 6, k, &untouched), -1) << k;
    EXPECT_TRUE(untouched) << k;
  }
  KelvoDecDestroyAniInfo(ani);
}

TEST_P(PlaybackRule, NullRecordIsMinusOne) {
  uint8_t out[4] = {1, 2, 3, 4};
  EXPECT_EQ(GetParam().play(nullptr, out, 1, 1, 0), -1);
  EXPECT_EQ(GetParam().play(nullptr, out, 1, 1, 1), -1);
  EXPECT_EQ(Bytes(out, out + 4), (Bytes{1, 2, 3, 4}));
}

// A null buffer is refused before anything moves: the next call with a
// buffer delivers the same frame.
TEST_P(PlaybackRule, NullBufferConsumesNoFrame) {
  const VAnimation a = buildKlVAnimation({0, 10, 6, 3, false, 19});
  KelvoDecoderAniInfo* ani = openMemory(a.stream);
  ASSERT_NE(ani, nullptr);
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(GetParam().play(ani, nullptr, 10, 6, k), -1);
    EXPECT_EQ(GetParam().play(ani, nullptr, 10, 6, k), -1);
    GuardedBuffer out(10 * 6 * 2);
    EXPECT_EQ(GetParam().play(ani, out.data(), 10, 6, k), k < 2 ? a.frameSizes[k] : 0);
    EXPECT_EQ(out.contents(), expectedFrame(a, 0, static_cast<size_t>(k)));
  }
  KelvoDecDestroyAniInfo(ani);
}

INSTANTIATE_TEST_SUITE_P(Entries, PlaybackRule, ::testing::ValuesIn(kPlaybackEntries),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ApiAnimationFailures, NullRecord) {
  LogCapture log;
  uint8_t out[4];
  int w = 0, h = 0;
  EXPECT_EQ(KelvoDecodeAniFrame(nullptr, out), -1);
  EXPECT_EQ(KelvoDecodeAniScaledFrame(nullptr, out, 1, 1), -1);
  EXPECT_EQ(KelvoDecodeAniGetWidthHeight(nullptr, &w, &h), 0);
  EXPECT_TRUE(log.has("pAniDecInfo is null.", "KelvoDecoder"));
  KelvoDecDestroyAniInfo(nullptr);
}

}  // namespace
}  // namespace kelvo::test

namespace kelvo::test {
namespace {

// A byte copy of the public record on the heap, exactly its size, as a
// worker thread (or a caller) may hold it: both drivers find what the
// record's buffers were sized for through its fields, so the sanitizer
// build sees no read past the copy, and the frames come out right.
TEST(ApiAnimationRecordCopy, ACopyPlaysThroughBothDrivers) {
  const VAnimationShape shapes[] = {{0, 12, 8, 4, false, 31}, {6, 10, 6, 3, false, 32}};
  for (const VAnimationShape& shape : shapes) {
    SCOPED_TRACE(static_cast<int>(shape.rawType));
    const VAnimation a = buildKlVAnimation(shape);
    KelvoDecoderAniInfo* ani = openMemory(a.stream);
    ASSERT_NE(ani, nullptr);

    // Every frame through the animation driver, on one copy.
    auto played = std::make_unique<KelvoDecoderAniInfo>(*ani);
    for (size_t i = 0; i < a.images.size(); ++i) {
      SCOPED_TRACE(i + 1);
      KelvoDecoderInfo info;
      ASSERT_EQ(KelvoDecCommon_GetAniDecoderInfo(played.get(), &info), 1);
      uint8_t* frame = nullptr;
      const int32_t r = Kelvo_VDecodeAniFrame_Low(played.get(), &frame, &info);
      EXPECT_EQ(r, i + 1 < a.images.size() ? a.frameSizes[i] : 0);
      ASSERT_NE(frame, nullptr);
      const Bytes expected = expectedFrame(a, shape.rawType, i);
      EXPECT_EQ(Bytes(frame, frame + expected.size()), expected);
    }

    // The key frame through the still driver, the copy attached to its info.
    auto attached = std::make_unique<KelvoDecoderAniInfo>(*ani);
    KelvoDecoderInfo info;
    ASSERT_EQ(KelvoDecCommon_GetAniDecoderInfo(attached.get(), &info), 1);
    ASSERT_EQ(info.vdec.pAniDecInfo, attached.get());
    uint8_t* frame = nullptr;
    EXPECT_EQ(Kelvo_VDecodeFrame_Low(attached->pCurrentFrame, &frame, &info,
                                     attached->bytesInBuffer),
              a.frameSizes[0]);
    ASSERT_NE(frame, nullptr);
    const Bytes expected = expectedFrame(a, shape.rawType, 0);
    EXPECT_EQ(Bytes(frame, frame + expected.size()), expected);
    KelvoDecDestroyAniInfo(ani);
  }
}

// Row padding must not change a scaled frame: the scaler reads the padded
// rows at their pitch. Each record with padding is compared with the same
// stream played without it; at the frame's own size both are its pixels.
TEST(ApiAnimationOutput, PaddingDoesNotShearScaledFrames) {
  struct Case {
    VAnimationShape shape;
    int dstWidth, dstHeight;
  } cases[] = {
      {{0, 6, 5, 2, false, 41}, 6, 5},    // own size: a copy
      {{0, 6, 5, 2, false, 42}, 3, 9},    // nearest neighbour, 2 bytes
      {{1, 7, 6, 2, false, 43}, 7, 6},
      {{1, 7, 6, 2, false, 44}, 4, 3},    // four-sample average
      {{6, 9, 4, 2, false, 45}, 13, 2},   // nearest neighbour, 4 bytes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << int{c.shape.rawType} << " to " << c.dstWidth
                                    << "x" << c.dstHeight);
    const VAnimation a = buildKlVAnimation(c.shape);
    const size_t dstBytes =
        static_cast<size_t>(c.dstWidth * c.dstHeight * KelvoTypeBytesPerPixel[c.shape.rawType]);
    for (int padding : {1, 5}) {
      SCOPED_TRACE(padding);
      KelvoDecoderAniInfo* packed = openMemory(a.stream);
      KelvoDecoderAniInfo* padded = openMemory(a.stream, padding);
      ASSERT_NE(packed, nullptr);
      ASSERT_NE(padded, nullptr);
      for (size_t i = 0; i < a.images.size(); ++i) {
        GuardedBuffer want(dstBytes), got(dstBytes);
        const int r = KelvoDecodeAniScaledFrame(packed, want.data(), c.dstWidth, c.dstHeight);
        EXPECT_EQ(KelvoDecodeAniScaledFrame(padded, got.data(), c.dstWidth, c.dstHeight), r);
        EXPECT_EQ(got.contents(), want.contents()) << "frame " << i + 1;
        EXPECT_TRUE(got.guardIntact());
        if (c.dstWidth == c.shape.width && c.dstHeight == c.shape.height) {
          EXPECT_EQ(got.contents(), expectedFrame(a, c.shape.rawType, i));
        }
      }
      KelvoDecDestroyAniInfo(packed);
      KelvoDecDestroyAniInfo(padded);
    }
  }
}

}  // namespace
}  // namespace kelvo::test

namespace kelvo::test {
namespace {

// A record's work buffers start as creation fills them (colour zeroed,
// alpha 0xFF) and keep what each frame left; samples a decoder reads before
// it writes them (row padding, the end of the row above a column-0 block)
// come from there. Padded animations with alpha are checked against planes
// coded from that fill, padding columns included.
TEST(ApiAnimationOutput, PaddedAlphaFramesReadTheRecordsInitialFill) {
  struct Case {
    const char* name;
    VAnimationShape shape;
  } cases[] = {
      {"v12 rgba 19x17 padding 5", {6, 19, 17, 3, false, 71, 5, 12}},
      {"v14 rgb565_a 12x9 padding 1", {3, 12, 9, 3, false, 72, 1, 14}},
      {"v14 bgra 33x16 padding 2", {7, 33, 16, 3, false, 73, 2, 14}},
      {"v15 a_rgb565 9x8 padding 3, strip skipping", {4, 9, 8, 4, true, 74, 3, 15}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const VAnimation a = buildKlVAnimation(c.shape);
    KelvoDecoderAniInfo* ani = openMemory(a.stream, c.shape.padding);
    ASSERT_NE(ani, nullptr);
    for (size_t i = 0; i < a.images.size(); ++i) {
      const Bytes expected = deliveredFrame(a, c.shape.rawType, i);
      GuardedBuffer out(expected.size());
      EXPECT_EQ(KelvoDecodeAniFrame(ani, out.data()),
                i + 1 < a.images.size() ? a.frameSizes[i] : 0);
      EXPECT_EQ(firstDifferentByte(out.contents(), expected,
                                   KelvoTypeBytesPerPixel[c.shape.rawType],
                                   c.shape.width + c.shape.padding),
                "")
          << "frame " << i + 1;
      EXPECT_TRUE(out.guardIntact());
    }
    KelvoDecDestroyAniInfo(ani);
  }
}

}  // namespace
}  // namespace kelvo::test
