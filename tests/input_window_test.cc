// The input window and the frame peek: multi-frame streams played over
// memory and over a file the way the V driver takes them (peek, position,
// consume), window refills, the end of the stream, and malformed streams.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/ani_info_private.h"
#include "core/ani_input.h"
#include "core/byte_cursor.h"
#include "core/last_error.h"
#include "kelvo_ani.h"
#include "kelvo_types.h"
#include "support/ani_stream.h"
#include "support/header_writer.h"
#include "support/log_capture.h"

namespace kelvo::test {
namespace {

constexpr const char* kPeek = "KelvoDecCommon_GetAniDecoderInfo";
constexpr const char* kCheck = "KelvoDecCommon_CheckBuffer";
constexpr const char* kShortPeek =
    "bytesInBuffer <= 0, bytesInBuffer <= 12 bytesInBuffer : %d "
    "return false(KelvoDecCommon_VGetDecoderInfo).";

KlHeader klFrame(uint16_t width, uint16_t height, uint8_t rawType) {
  KlHeader h;
  h.width = width;
  h.height = height;
  h.rawType = rawType;
  return h;
}

std::string shortPeek(int available) {
  std::string s = kShortPeek;
  s.replace(s.find("%d"), 2, std::to_string(available));
  return s;
}

bool logged(const LogCapture& log, const char* function, const std::string& body) {
  for (const auto& m : log.messages()) {
    if (m.function == function && m.body == body && m.tag == "KelvoDecCommon") return true;
  }
  return false;
}

// The owner of a record over one of the two inputs.
class Animation {
 public:
  Animation(const Bytes& stream, bool fromFile, int padding = 0)
      : memory_(prefix(stream, stream.size())) {
    if (fromFile) {
      file_ = std::make_unique<StreamFile>(stream);
      ani_ = KelvoDecCommon_CreateAniInfo(file_->path(), KL_INPUT_FILE, 0, padding);
    } else {
      ani_ = KelvoDecCommon_CreateAniInfo(memory_.data(), KL_INPUT_MEMORY,
                                          static_cast<int>(memory_.size()), padding);
    }
  }
  ~Animation() { KelvoDecCommon_DestroyAniInfo(ani_); }
  KelvoDecoderAniInfo* get() const { return ani_; }
  KelvoDecoderAniInfo* operator->() const { return ani_; }
  const uint8_t* memory() const { return memory_.data(); }

  int peek(KelvoDecoderInfo* info) { return KelvoDecCommon_GetAniDecoderInfo(ani_, info); }
  int check() { return KelvoDecCommon_CheckBuffer(ani_, ani_->readBufferSize); }
  // The bytes buffered at the current frame.
  Bytes atFrame() const {
    return Bytes(ani_->pCurrentFrame, ani_->pCurrentFrame + ani_->bytesInBuffer);
  }

 private:
  Bytes memory_;
  std::unique_ptr<StreamFile> file_;
  KelvoDecoderAniInfo* ani_ = nullptr;
};

// The bytes that a window at frame `index` should hold: from the frame to
// the end of the stream, at most `limit`.
Bytes streamFrom(const AniStream& s, size_t index, size_t limit) {
  const size_t from = s.offsets[index];
  const size_t n = std::min(limit, s.bytes.size() - from);
  return Bytes(s.bytes.begin() + static_cast<std::ptrdiff_t>(from),
               s.bytes.begin() + static_cast<std::ptrdiff_t>(from + n));
}

class InputWindow : public ::testing::TestWithParam<bool> {
 protected:
  bool fromFile() const { return GetParam(); }
};

INSTANTIATE_TEST_SUITE_P(Inputs, InputWindow, ::testing::Values(false, true),
                         [](const auto& p) { return p.param ? "File" : "Memory"; });

// ---------------------------------------------------------------------------
// Playing a stream through.

TEST_P(InputWindow, PlaysEveryFrameInOrderThenStops) {
  // 4x4 RGB565: a window of 24 + 32 bytes, so a file refills on every frame.
  const AniStream s = writeAniStream(klFrame(4, 4, RGB565), {30, 56, 41, 33, 50});
  Animation a(s.bytes, fromFile());
  ASSERT_NE(a.get(), nullptr);
  ASSERT_EQ(a->readBufferSize, 56);
  // A file window holds at most its size; memory input all that follows.
  const size_t window = fromFile() ? 56 : s.bytes.size();
  int64_t lengths = 0;
  for (size_t i = 0; i < s.lengths.size(); ++i) {
    SCOPED_TRACE(i);
    KelvoDecoderInfo info;
    ASSERT_EQ(a.peek(&info), 1);
    EXPECT_EQ(info.frameNumber, static_cast<int>(i + 1));
    EXPECT_EQ(info.totalFrameNumber, 5);
    EXPECT_EQ(info.vdec.pAniDecInfo, a.get());
    lengths += static_cast<int64_t>(s.lengths[i]);
    EXPECT_EQ(a->accFrameSize, lengths);
    // The window holds the frame and what follows it, up to its size.
    EXPECT_EQ(a.atFrame(), streamFrom(s, i, window));
    if (!fromFile()) {
      EXPECT_EQ(a->pCurrentFrame, a.memory() + s.offsets[i]);
    }

    // The driver positions the frame again, then commits its size.
    ASSERT_EQ(a.check(), 1);
    EXPECT_EQ(a.atFrame(), streamFrom(s, i, window));
    if (!fromFile()) {
      EXPECT_EQ(a->bufferpoint, static_cast<int32_t>(s.offsets[i]));
    }
    ASSERT_TRUE(AniInput(a.get()).commit(static_cast<int64_t>(s.lengths[i])));
    EXPECT_EQ(a->lastFrameSize, static_cast<int32_t>(s.lengths[i]));
  }
  if (fromFile()) {
    EXPECT_EQ(a->totalFileRead, static_cast<int32_t>(s.bytes.size()));
  }

  LogCapture log;
  KelvoDecoderInfo info;
  EXPECT_EQ(a.peek(&info), 0);
  if (fromFile()) {
    EXPECT_TRUE(logged(log, kCheck, "file read error. fileread 0."));
  } else {
    EXPECT_TRUE(logged(log, kPeek, shortPeek(0)));
  }
}

TEST_P(InputWindow, APeekDoesNotConsumeTheFrame) {
  const AniStream s = writeAniStream(klFrame(4, 4, RGB565), {30, 40});
  Animation a(s.bytes, fromFile());
  ASSERT_NE(a.get(), nullptr);
  KelvoDecoderInfo info;
  for (int round = 0; round < 3; ++round) {
    ASSERT_EQ(a.peek(&info), 1);
    EXPECT_EQ(info.frameNumber, 1);
    EXPECT_EQ(a.atFrame(), streamFrom(s, 0, fromFile() ? 56 : s.bytes.size()));
  }
  ASSERT_EQ(a.check(), 1);
  ASSERT_TRUE(AniInput(a.get()).commit(30));
  for (int round = 0; round < 3; ++round) {
    ASSERT_EQ(a.peek(&info), 1);
    EXPECT_EQ(info.frameNumber, 2);
  }
  // Every peek adds its frame's length word.
  EXPECT_EQ(a->accFrameSize, 3 * 30 + 3 * 40);
}

TEST_P(InputWindow, ARefusedFrameSizeChangesNothing) {
  const AniStream s = writeAniStream(klFrame(4, 4, RGB565), {30, 40, 50});
  Animation a(s.bytes, fromFile());
  ASSERT_NE(a.get(), nullptr);
  KelvoDecoderInfo info;
  ASSERT_EQ(a.peek(&info), 1);
  ASSERT_EQ(a.check(), 1);
  const int32_t held = a->bytesInBuffer;
  for (int64_t used :
       {int64_t{0}, int64_t{-1}, int64_t{held} + 1, int64_t{1} << 40, int64_t{INT32_MIN}}) {
    SCOPED_TRACE(used);
    EXPECT_FALSE(AniInput(a.get()).commit(used));
    EXPECT_EQ(a->bytesInBuffer, held);
    EXPECT_EQ(a->lastFrameSize, 0);
  }
  EXPECT_FALSE(AniInput(nullptr).commit(10));
  // The next peek finds the same frame, whole.
  ASSERT_EQ(a.peek(&info), 1);
  EXPECT_EQ(info.frameNumber, 1);
  // A size that takes every buffered byte is accepted.
  ASSERT_EQ(a.check(), 1);
  EXPECT_TRUE(AniInput(a.get()).commit(a->bytesInBuffer));
  EXPECT_EQ(a->bytesInBuffer, 0);
}

TEST_P(InputWindow, ARawColourFrameFitsTheWindowWhole) {
  // Raw planes are the largest frames the header allows: the window takes
  // the header, the colour plane and, with alpha, the alpha plane.
  struct Case {
    uint16_t width, height;
    uint8_t type;
    size_t frame;
  };
  const Case cases[] = {
      {16, 16, RGB565, 24 + 16 * 16 * 2},
      {15, 9, RGBA, 24 + 15 * 9 * 2 + 8 * 9 * 2},
      {7, 3, A_RGB565, 24 + 7 * 3 * 2 + 4 * 3 * 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    KlHeader h = klFrame(c.width, c.height, c.type);
    h.rawColor = true;
    const AniStream s = writeAniStream(h, {c.frame, c.frame, c.frame});
    Animation a(s.bytes, fromFile());
    ASSERT_NE(a.get(), nullptr);
    EXPECT_GE(a->readBufferSize, static_cast<int32_t>(c.frame));
    for (size_t i = 0; i < 3; ++i) {
      KelvoDecoderInfo info;
      ASSERT_EQ(a.peek(&info), 1);
      ASSERT_EQ(a.check(), 1);
      ASSERT_GE(a->bytesInBuffer, static_cast<int32_t>(c.frame));
      EXPECT_EQ(Bytes(a->pCurrentFrame, a->pCurrentFrame + c.frame), frameBytes(s, i));
      ASSERT_TRUE(AniInput(a.get()).commit(static_cast<int64_t>(c.frame)));
    }
  }
}

// ---------------------------------------------------------------------------
// The end of a memory stream.

TEST(MemoryWindow, TheEndPositionIsReachedButNotPassed) {
  const AniStream s = writeAniStream(klFrame(4, 4, RGB565), {30, 40});
  Animation a(s.bytes, false);
  ASSERT_NE(a.get(), nullptr);
  KelvoDecoderInfo info;
  for (size_t i = 0; i < 2; ++i) {
    ASSERT_EQ(a.peek(&info), 1);
    ASSERT_EQ(a.check(), 1);
    ASSERT_TRUE(AniInput(a.get()).commit(static_cast<int64_t>(s.lengths[i])));
  }
  {
    // The last frame ended exactly at the end: the window check passes, the
    // peek finds no header there.
    LogCapture log;
    EXPECT_EQ(a.peek(&info), 0);
    EXPECT_TRUE(logged(log, kPeek, shortPeek(0)));
    EXPECT_EQ(log.messages().size(), 1u);
    EXPECT_EQ(a->bufferpoint, 30);
  }
  ASSERT_EQ(a.check(), 1);
  EXPECT_EQ(a->pCurrentFrame, a.memory() + 70);
  EXPECT_EQ(a->bytesInBuffer, 0);
  EXPECT_EQ(a->bufferpoint, 70);
  {
    // One frame further the window check fails; the advanced position stays.
    LogCapture log;
    EXPECT_EQ(a.check(), 0);
    EXPECT_TRUE(logged(log, kCheck,
                       "Fuzzing error input_size < bufferpoint. input_size 70 bufferpoint 110."));
    EXPECT_EQ(a->bufferpoint, 110);
    EXPECT_EQ(a->pCurrentFrame, a.memory() + 70);
  }
  LogCapture log;
  EXPECT_EQ(a.peek(&info), 0);
  EXPECT_TRUE(logged(log, kPeek, "return false(KelvoDecCommon_CheckBuffer)."));
}

TEST(MemoryWindow, APositionOutsideTheInputIsRefused) {
  // The frame-ahead path sets bufferpoint from length words in the stream.
  const AniStream s = writeAniStream(klFrame(4, 4, RGB565), {30, 40});
  struct Case {
    int32_t bufferpoint, lastFrameSize, after;
  };
  const Case cases[] = {
      {-1, 0, -1},
      {INT32_MIN, 0, INT32_MIN},
      {0, -30, -30},
      {71, 0, 71},
      {30, 41, 71},
      // A sum beyond 32 bits leaves the position where it was.
      {INT32_MAX, 10, INT32_MAX},
      {INT32_MIN, -10, INT32_MIN},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bufferpoint);
    Animation a(s.bytes, false);
    ASSERT_NE(a.get(), nullptr);
    a->bufferpoint = c.bufferpoint;
    a->lastFrameSize = c.lastFrameSize;
    LogCapture log;
    EXPECT_EQ(a.check(), 0);
    EXPECT_EQ(a->bufferpoint, c.after);
    KelvoDecoderInfo info;
    a->bufferpoint = c.bufferpoint;
    EXPECT_EQ(a.peek(&info), 0);
    EXPECT_TRUE(logged(log, kPeek, "return false(KelvoDecCommon_CheckBuffer)."));
  }
}

TEST(MemoryWindow, TheBufferedCountIsTheRealRemainder) {
  // However bufferpoint got where it is, the count handed on is the bytes
  // from the frame to the end of the input.
  const AniStream s = writeAniStream(klFrame(4, 4, RGB565), {30, 40, 50});
  Animation a(s.bytes, false);
  ASSERT_NE(a.get(), nullptr);
  a->bufferpoint = static_cast<int32_t>(s.offsets[2]);
  a->bytesInBuffer = 120;  // stale: what the stream held before two frames
  ASSERT_EQ(a.check(), 1);
  EXPECT_EQ(a->bytesInBuffer, 50);
  EXPECT_FALSE(AniInput(a.get()).commit(51));
  EXPECT_TRUE(AniInput(a.get()).commit(50));
}

// ---------------------------------------------------------------------------
// The file window.

TEST(FileWindow, AShortTailFailsTheRefillALongerOneGoesOn) {
  // 8x8 RGB565: a 152-byte window takes the whole file at the first fill.
  for (size_t tail : {20u, 29u, 30u, 40u}) {
    SCOPED_TRACE(tail);
    AniStream s = writeAniStream(klFrame(8, 8, RGB565), {40});
    for (size_t i = 0; i < tail; ++i) s.bytes.push_back(fillerByte(9, i));
    Animation a(s.bytes, true);
    ASSERT_NE(a.get(), nullptr);
    KelvoDecoderInfo info;
    ASSERT_EQ(a.peek(&info), 1);
    ASSERT_EQ(a.check(), 1);
    ASSERT_TRUE(AniInput(a.get()).commit(40));
    LogCapture log;
    const int ok = a.check();
    // The unread tail has moved to the start of the window either way.
    EXPECT_EQ(a->pCurrentFrame, a->pReadbuffer);
    EXPECT_EQ(a->lastFrameSize, 0);
    EXPECT_EQ(a->bytesInBuffer, static_cast<int32_t>(tail));
    EXPECT_EQ(Bytes(a->pReadbuffer, a->pReadbuffer + tail),
              Bytes(s.bytes.begin() + 40, s.bytes.end()));
    if (tail < 30) {
      EXPECT_EQ(ok, 0);
      EXPECT_TRUE(logged(
          log, kCheck, "file read error. fileread 0 bytesInBuffer " + std::to_string(tail) + "."));
    } else {
      EXPECT_EQ(ok, 1);
      EXPECT_TRUE(log.messages().empty());
    }
  }
}

TEST(FileWindow, AFullWindowIsNotRefilled) {
  const AniStream s = writeAniStream(klFrame(4, 4, RGB565), {56, 56, 56});
  Animation a(s.bytes, true);
  ASSERT_NE(a.get(), nullptr);
  KelvoDecoderInfo info;
  ASSERT_EQ(a.peek(&info), 1);
  EXPECT_EQ(a->totalFileRead, 56);
  EXPECT_EQ(a->bufferpoint, 56);
  // The driver's check finds the window full and reads nothing.
  ASSERT_EQ(a.check(), 1);
  EXPECT_EQ(a->totalFileRead, 56);
  ASSERT_TRUE(AniInput(a.get()).commit(56));
  ASSERT_EQ(a.peek(&info), 1);
  EXPECT_EQ(info.frameNumber, 2);
  EXPECT_EQ(a->totalFileRead, 112);
  EXPECT_EQ(a->bufferpoint, 112);
  EXPECT_EQ(a.atFrame(), frameBytes(s, 1));
}

TEST(FileWindow, AWindowStateOutsideTheBufferIsRefused) {
  const AniStream s = writeAniStream(klFrame(4, 4, RGB565), {30, 30});
  struct Case {
    int32_t lastFrameSize, bytesInBuffer;
  };
  const Case cases[] = {{56, 1}, {1, 56}, {-1, 10}, {10, -1}, {INT32_MAX, INT32_MAX}};
  for (const auto& c : cases) {
    Animation a(s.bytes, true);
    ASSERT_NE(a.get(), nullptr);
    a->lastFrameSize = c.lastFrameSize;
    a->bytesInBuffer = c.bytesInBuffer;
    LogCapture log;
    EXPECT_EQ(a.check(), 0);
    EXPECT_EQ(KelvoDecCommon_CheckBuffer(a.get(), 0), 0);
    EXPECT_EQ(a->totalFileRead, 0);
  }
}

TEST(FileWindow, PaddingDoesNotChangeTheWindow) {
  const AniStream s = writeAniStream(klFrame(4, 4, RGB565), {30, 30});
  Animation a(s.bytes, true, 64);
  ASSERT_NE(a.get(), nullptr);
  EXPECT_EQ(a->readBufferSize, 56);
  EXPECT_EQ(a->padding, 64);
}

TEST(CheckBuffer, AnUnknownInputTypeIsRefused) {
  const AniStream s = writeAniStream(klFrame(4, 4, RGB565), {30, 30});
  Animation a(s.bytes, false);
  ASSERT_NE(a.get(), nullptr);
  a->input_type = 5;
  LogCapture log;
  EXPECT_EQ(a.check(), 0);
  EXPECT_TRUE(logged(log, kCheck, "input_type error. input_type 5."));
  KelvoDecoderInfo info;
  EXPECT_EQ(a.peek(&info), 0);
  a->input_type = KL_INPUT_MEMORY;
  EXPECT_EQ(KelvoDecCommon_CheckBuffer(nullptr, 0), 0);
  EXPECT_EQ(KelvoDecCommon_GetAniDecoderInfo(nullptr, &info), 0);
  EXPECT_EQ(KelvoDecCommon_GetAniDecoderInfoForThread(nullptr, &info), 0);
}

// ---------------------------------------------------------------------------
// The peek over each header kind.

struct PeekCase {
  const char* name;
  Bytes frame;
  int expected;         // the peek's result
  std::string message;  // and its message on failure
  int threadExpected;   // the twin without the twelve-byte test
  std::string threadMessage;
};

TEST(Peek, EachHeaderKindGoesToItsReader) {
  // A KL frame first, so that the record exists; the case's frame follows.
  const AniStream first = writeAniStream(klFrame(4, 4, RGB565), {30});
  KlHeader nk = klFrame(4, 4, RGB565);
  nk.nk = true;
  nk.animation = true;
  nk.totalFrames = 2;
  nk.frameNumber = 2;
  nk.alphaWord = 24;
  ImHeader im;
  im.width = 4;
  im.height = 4;
  ItHeader it;
  it.width = 4;
  it.height = 4;
  ItHeader badIt = it;
  badIt.versionByte = 0x16;
  IfegHeader ifeg;
  ifeg.width = 4;
  ifeg.height = 4;
  KwHeader kw;
  kw.width = 4;
  kw.height = 4;
  KwHeader oldKw = kw;
  oldKw.version = 5;
  Bytes imPadded = writeImHeader(im);
  imPadded.resize(13, 0);
  Bytes kwPadded = writeKwHeader(kw);
  putU32LE(kwPadded, 12, 7);
  Bytes oldKwPadded = writeKwHeader(oldKw);
  oldKwPadded.resize(16, 0);
  const std::string kReader = "return false(KelvoDecCommon_KGetDecoderInfo_ANI).";

  const PeekCase cases[] = {
      {"NK", writeKlHeader(nk), 1, "", 1, ""},
      {"IM of 8 bytes", writeImHeader(im), 0, shortPeek(8), 1, ""},
      // Bytes 12 to 15 exist only in part: no length word is added.
      {"IM of 13 bytes", imPadded, 1, "", 1, ""},
      {"IT", writeItHeader(it), 1, "", 1, ""},
      {"IFEG", writeIfegHeader(ifeg), 1, "", 1, ""},
      {"KW of 12 bytes", writeKwHeader(kw), 0, shortPeek(12), 1, ""},
      {"KW of 16 bytes", kwPadded, 1, "", 1, ""},
      {"IT of another version", writeItHeader(badIt), 0,
       "return false(KelvoDecCommon_VGetDecoderInfo).", 0,
       "return false(KelvoDecCommon_VGetDecoderInfo)."},
      {"KW of version 5", oldKwPadded, 0, "return false(KelvoDecCommon_WGetDecoderInfo).", 0,
       "return false(KelvoDecCommon_WGetDecoderInfo)."},
      {"F", writeFHeader(FHeader{}), 0, "header error.", 0, "header error."},
      {"unknown magic", Bytes(20, 0x61), 0, "header error.", 0, "header error."},
      {"KL cut at 14 bytes", prefix(writeKlHeader(nk), 14), 0, kReader, 0, kReader},
      {"KL cut at 5 bytes", prefix(writeKlHeader(nk), 5), 0, shortPeek(5), 0, kReader},
      {"one byte", Bytes{'K'}, 0, shortPeek(1), 0, "header error."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes stream = first.bytes;
    stream.insert(stream.end(), c.frame.begin(), c.frame.end());
    for (bool forThread : {false, true}) {
      SCOPED_TRACE(forThread ? "for thread" : "");
      Animation a(stream, false);
      ASSERT_NE(a.get(), nullptr);
      KelvoDecoderInfo info;
      ASSERT_EQ(a.peek(&info), 1);
      ASSERT_EQ(a.check(), 1);
      ASSERT_TRUE(AniInput(a.get()).commit(30));
      const int32_t sumBefore = a->accFrameSize;
      LogCapture log;
      std::memset(&info, 0xA5, sizeof info);
      const int got =
          forThread ? KelvoDecCommon_GetAniDecoderInfoForThread(a.get(), &info) : a.peek(&info);
      EXPECT_EQ(got, forThread ? c.threadExpected : c.expected);
      // Peeking leaves the read position; the frame pointer is the frame.
      EXPECT_EQ(a->bufferpoint, 0);
      EXPECT_EQ(a->pCurrentFrame, a.memory() + 30);
      if (got) {
        EXPECT_EQ(info.vdec.pAniDecInfo, a.get());
        EXPECT_EQ(info.width, 4);
        const int32_t word =
            c.frame.size() >= 16 ? static_cast<int32_t>(loadU32LE(c.frame.data() + 12)) : 0;
        EXPECT_EQ(a->accFrameSize, sumBefore + word);
      } else {
        EXPECT_EQ(a->accFrameSize, sumBefore);
        const char* name = forThread ? "KelvoDecCommon_GetAniDecoderInfoForThread" : kPeek;
        EXPECT_TRUE(logged(log, name, forThread ? c.threadMessage : c.message));
      }
    }
  }
}

TEST(Peek, AFileFrameIsReadFromTheWindow) {
  // Two KL frames, an "IT" frame, and a tail that keeps the last refill
  // above its 30-byte minimum. The peek is bounded by the window's bytes.
  const AniStream s = writeAniStream(klFrame(4, 4, RGB565), {30, 30});
  Bytes stream = s.bytes;
  const Bytes itFrame = writeItHeader(ItHeader{});
  stream.insert(stream.end(), itFrame.begin(), itFrame.end());
  stream.resize(stream.size() + 20, 0);
  Animation a(stream, true);
  ASSERT_NE(a.get(), nullptr);
  KelvoDecoderInfo info;
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(a.peek(&info), 1);
    ASSERT_EQ(a.check(), 1);
    ASSERT_TRUE(AniInput(a.get()).commit(30));
  }
  ASSERT_EQ(a.peek(&info), 1);
  EXPECT_EQ(info.vdec.tiny, 1);
  EXPECT_EQ(a->bytesInBuffer, 36);
  EXPECT_EQ(a.atFrame(), Bytes(stream.begin() + 60, stream.end()));
  EXPECT_EQ(info.vdec.pAniDecInfo, a.get());
}

// ---------------------------------------------------------------------------
// Malformed streams: each is played the way the driver would, taking each
// frame's size from its length word, and must stop cleanly after the
// frames it really holds.

int playByLengthWords(KelvoDecoderAniInfo* ani, int maxFrames) {
  int played = 0;
  for (; played < maxFrames; ++played) {
    KelvoDecoderInfo info;
    if (!KelvoDecCommon_GetAniDecoderInfo(ani, &info)) break;
    if (!AniInput(ani).fits(info)) break;
    if (!KelvoDecCommon_CheckBuffer(ani, ani->readBufferSize)) break;
    if (ani->bytesInBuffer < 16) break;
    if (!AniInput(ani).commit(loadU32LE(ani->pCurrentFrame + 12))) break;
  }
  return played;
}

struct MalformedCase {
  const char* name;
  std::function<void(AniStream&)> damage;
  int playedFromMemory;
  int playedFromFile;
};

TEST(MalformedStreams, StopCleanlyAfterTheGoodFrames) {
  const MalformedCase cases[] = {
      {"intact", [](AniStream&) {}, 4, 4},
      {"cut inside frame 3's header", [](AniStream& s) { s.bytes.resize(s.offsets[2] + 10); }, 2,
       2},
      {"cut inside frame 3's body", [](AniStream& s) { s.bytes.resize(s.offsets[2] + 30); }, 2, 2},
      {"frame 2 length 0", [](AniStream& s) { putU32LE(s.bytes, s.offsets[1] + 12, 0); }, 1, 1},
      {"frame 2 length past the end",
       [](AniStream& s) { putU32LE(s.bytes, s.offsets[1] + 12, 0x7FFFFFFF); }, 1, 1},
      {"frame 2 length negative",
       [](AniStream& s) { putU32LE(s.bytes, s.offsets[1] + 12, 0xFFFFFFF0u); }, 1, 1},
      {"frame 2 length one short", [](AniStream& s) { putU32LE(s.bytes, s.offsets[1] + 12, 39); },
       2, 2},
      {"frame 3 magic broken", [](AniStream& s) { s.bytes[s.offsets[2]] = 'X'; }, 2, 2},
      {"frame 3 of another type", [](AniStream& s) { s.bytes[s.offsets[2] + 3] = RGBA; }, 2, 2},
      {"frame 4 of type 9", [](AniStream& s) { s.bytes[s.offsets[3] + 3] = 9; }, 3, 3},
      {"frame 2 zero height", [](AniStream& s) { putU16LE(s.bytes, s.offsets[1] + 8, 0); }, 1, 1},
      // The last frame claims more bytes than the file window holds.
      {"last frame longer than the window",
       [](AniStream& s) { putU32LE(s.bytes, s.offsets[3] + 12, 57); }, 3, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AniStream s = writeAniStream(klFrame(4, 4, RGB565), {30, 40, 50, 56});
    c.damage(s);
    for (bool fromFile : {false, true}) {
      SCOPED_TRACE(fromFile ? "file" : "memory");
      LogCapture log;
      Animation a(s.bytes, fromFile);
      ASSERT_NE(a.get(), nullptr);
      EXPECT_EQ(playByLengthWords(a.get(), 10), fromFile ? c.playedFromFile : c.playedFromMemory);
    }
  }
}

}  // namespace
}  // namespace kelvo::test
