// Creation and destruction of the animation record: the fields and buffers
// it sets up over memory and file input, the sizes of those buffers, every
// creation failure with its code and messages, and the frame-geometry check.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "core/ani_info_private.h"
#include "core/ani_input.h"
#include "core/ani_registry.h"
#include "core/last_error.h"
#include "kelvo_ani.h"
#include "kelvo_shims.h"
#include "kelvo_types.h"
#include "support/ani_stream.h"
#include "support/header_writer.h"
#include "support/log_capture.h"

namespace kelvo::test {
namespace {

// Stored as the last error before each failing creation; finding it there afterwards shows that
// the failure stored no code of its own.
constexpr int32_t kSentinel = 4242;
constexpr const char* kCreate = "KelvoDecCommon_CreateAniInfo";

KlHeader klFrame(uint16_t width, uint16_t height, uint8_t rawType) {
  KlHeader h;
  h.width = width;
  h.height = height;
  h.rawType = rawType;
  return h;
}

// A byte copy of the record in a heap block of exactly the public size, so
// that the sanitizer build catches any look past it; the caller frees it.
KelvoDecoderAniInfo* heapCopyOf(const KelvoDecoderAniInfo* ani) {
  auto* copy = static_cast<KelvoDecoderAniInfo*>(DravoKelvo_Malloc(sizeof(KelvoDecoderAniInfo)));
  if (copy) std::memcpy(copy, ani, sizeof *copy);
  return copy;
}

// Stops at the first differing byte, so only a true result has read the whole range. An n of 0
// gives true without touching p.
bool allBytes(const uint8_t* p, int64_t n, uint8_t value) {
  for (int64_t i = 0; i < n; ++i) {
    if (p[i] != value) return false;
  }
  return true;
}

std::vector<std::string> createMessages(const LogCapture& log) {
  std::vector<std::string> out;
  for (const auto& m : log.messages()) {
    if (m.function == kCreate && m.tag == "KelvoDecCommon") out.push_back(m.body);
  }
  return out;
}

// ---------------------------------------------------------------------------
// Buffer sizes.

struct SizeCase {
  const char* name;
  int32_t width, height, rawType, alphaFlag, padding;
  // The window must hold the largest raw frame: 24 header bytes, a colour plane of width x height
  // x 2 and, with alpha, a plane of half the width, rounded up, x height x 2. For 5 x 4 with alpha
  // that is 24 + 40 + 24 = 88.
  int64_t colour, alpha, output, window;
};

// The stride is width + padding, in pixels. The expected colour size is the larger of width x
// height x 3 and stride x height x 2; alpha is the larger of the even-rounded width x height x 2
// and the even-rounded stride x height; output is stride x height x bytes per pixel.
TEST(AniBufferSizes, FollowTheStrideAndTheLargestRawFrame) {
  const SizeCase cases[] = {
      // Without padding: width x height x 3 and the even-rounded width x height x 2.
      {"opaque 565", 10, 6, RGB565, 0, 0, 180, 120, 120, 24 + 120},
      {"odd width with alpha", 5, 4, RGBA, 1, 0, 60, 6 * 4 * 2, 4 * 4 * 5, 24 + 40 + 3 * 4 * 2},
      {"padding 8, type 6", 10, 6, RGBA, 1, 8, 18 * 6 * 2, 10 * 6 * 2, 6 * 4 * 18,
       24 + 120 + 5 * 6 * 2},
      // A wide padding makes the stride decide both work buffers.
      {"wide padding", 4, 2, A_RGB565, 1, 100, 104 * 2 * 2, 104 * 2, 2 * 3 * 104,
       24 + 16 + 2 * 2 * 2},
      {"odd stride", 4, 3, RGB565_A, 1, 1, 36, 4 * 3 * 2, 3 * 3 * 5, 24 + 24 + 2 * 3 * 2},
      {"odd stride beyond twice the width", 3, 3, RGB565_A, 1, 6, 9 * 3 * 2, 10 * 3, 3 * 3 * 9,
       24 + 18 + 2 * 3 * 2},
      {"type 1", 3, 3, RGB888, 0, 0, 27, 4 * 3 * 2, 27, 24 + 18},
      // The largest header: every product needs more than 32 bits.
      {"65535 square", 65535, 65535, ARGB, 1, 0, 65535LL * 65535 * 3, 65536LL * 65535 * 2,
       65535LL * 4 * 65535, 24 + 65535LL * 65535 * 2 + 32768LL * 65535 * 2},
  };
  // In the case of 3 x 3 with padding 6 the stride decides both work buffers: it is 9, so colour
  // is max(27, 54), alpha is max(24, 30) and output is 9 x 3 x 3 = 81.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const AniBufferSizes s = aniBufferSizes(c.width, c.height, c.rawType, c.alphaFlag, c.padding);
    EXPECT_EQ(s.colour, c.colour);
    EXPECT_EQ(s.alpha, c.alpha);
    EXPECT_EQ(s.output, c.output);
    EXPECT_EQ(s.window, c.window);
  }
}

// ---------------------------------------------------------------------------
// Creation over memory and file input.

TEST(AniCreate, MemoryInputKeepsTheStreamAndSizesEveryBuffer) {
  const AniStream s = writeAniStream(klFrame(5, 4, RGBA), {40, 50, 60});
  // The padding of 3 gives a stride of 8, so colour is max(60, 64) = 64, alpha is max(48, 32) = 48
  // and output is 8 x 4 x 4 = 128.
  const AniBufferSizes sizes = aniBufferSizes(5, 4, RGBA, 1, 3);
  KelvoDecoderAniInfo* ani = KelvoDecCommon_CreateAniInfo(s.bytes.data(), KL_INPUT_MEMORY,
                                                          static_cast<int>(s.bytes.size()), 3);
  ASSERT_NE(ani, nullptr);
  EXPECT_EQ(ani->input_type, KL_INPUT_MEMORY);
  EXPECT_EQ(ani->input_size, 150);
  // Memory input is used in place: the read buffer is the caller's own pointer, and all 40 + 50 +
  // 60 = 150 bytes count as loaded from the start. The caller must therefore keep the stream alive
  // while the record reads from it.
  EXPECT_EQ(ani->pReadbuffer, s.bytes.data());
  EXPECT_EQ(ani->bytesInBuffer, 150);
  EXPECT_EQ(ani->bufferpoint, 0);
  EXPECT_EQ(ani->lastFrameSize, 0);
  EXPECT_EQ(ani->pInputPath, nullptr);
  EXPECT_EQ(ani->filehandler, nullptr);
  EXPECT_EQ(ani->readBufferSize, sizes.window);
  EXPECT_EQ(ani->padding, 3);
  EXPECT_EQ(ani->out_type, RGBA);
  EXPECT_EQ(ani->PreImage, nullptr);
  EXPECT_EQ(ani->PreAlpha, nullptr);
  // Each buffer is read over its whole size: the sanitizer build catches a
  // buffer shorter than its size.
  EXPECT_TRUE(allBytes(ani->pImageBuffer1, sizes.colour, 0));
  EXPECT_TRUE(allBytes(ani->pImageBuffer2, sizes.colour, 0));
  EXPECT_TRUE(allBytes(ani->pAlphaBuffer1, sizes.alpha, 0xFF));
  EXPECT_TRUE(allBytes(ani->pAlphaBuffer2, sizes.alpha, 0xFF));
  EXPECT_TRUE(allBytes(ani->pOutputBuffer1, sizes.output, 0));
  EXPECT_TRUE(allBytes(ani->pOutputBuffer2, sizes.output, 0));
  EXPECT_TRUE(allBytes(ani->pOutputBuffer3, sizes.output, 0));
  KelvoDecCommon_DestroyAniInfo(ani);
  // The caller's stream is untouched and still owned by the caller.
  EXPECT_EQ(s.bytes[0], 'K');
}

// For these types the colour and alpha work buffers stay null, so code that uses them has to know
// the type or test the pointers first. The outputs still exist, 8 x 8 x 2 = 128 bytes each for
// RGB565.
TEST(AniCreate, OpaqueTypesHaveNoWorkBuffers) {
  for (uint8_t type : {RGB565, RGB888, BGR888}) {
    const AniStream s = writeAniStream(klFrame(8, 8, type), {40, 40});
    KelvoDecoderAniInfo* ani = KelvoDecCommon_CreateAniInfo(s.bytes.data(), KL_INPUT_MEMORY,
                                                            static_cast<int>(s.bytes.size()), 0);
    ASSERT_NE(ani, nullptr);
    EXPECT_EQ(ani->pImageBuffer1, nullptr);
    EXPECT_EQ(ani->pImageBuffer2, nullptr);
    EXPECT_EQ(ani->pAlphaBuffer1, nullptr);
    EXPECT_EQ(ani->pAlphaBuffer2, nullptr);
    EXPECT_TRUE(allBytes(ani->pOutputBuffer3, aniBufferSizes(8, 8, type, 0, 0).output, 0));
    EXPECT_EQ(ani->out_type, type);
    KelvoDecCommon_DestroyAniInfo(ani);
  }
}

TEST(AniCreate, FileInputOpensTheFileAndOwnsAWindow) {
  const AniStream s = writeAniStream(klFrame(16, 16, RGB565), {100, 200, 300});
  StreamFile file(s.bytes);
  KelvoDecoderAniInfo* ani = KelvoDecCommon_CreateAniInfo(file.path(), KL_INPUT_FILE, 0, 0);
  ASSERT_NE(ani, nullptr);
  EXPECT_EQ(ani->input_type, KL_INPUT_FILE);
  // This compares addresses, not text: the record keeps the caller's path pointer and makes no
  // copy of the string.
  EXPECT_EQ(ani->pInputPath, file.path());
  EXPECT_NE(ani->filehandler, nullptr);
  EXPECT_EQ(ani->input_size, 600);
  // The header was already read at creation to size the buffers, yet the counters stay at 0: that
  // read counts neither as window content nor towards the file total.
  EXPECT_EQ(ani->bytesInBuffer, 0);
  EXPECT_EQ(ani->bufferpoint, 0);
  EXPECT_EQ(ani->totalFileRead, 0);
  // The window takes the largest frame: header and raw colour plane.
  EXPECT_EQ(ani->readBufferSize, 24 + 16 * 16 * 2);
  ASSERT_NE(ani->pReadbuffer, nullptr);
  std::memset(ani->pReadbuffer, 0, static_cast<size_t>(ani->readBufferSize));
  // The creation read rewound the file: the first read sees the first frame.
  uint8_t first[2] = {};
  ASSERT_EQ(DravoKelvo_Fread(first, 1, 2, ani->filehandler), 2u);
  EXPECT_EQ(first[0], 'K');
  KelvoDecCommon_DestroyAniInfo(ani);
}

TEST(AniCreate, FileInputIgnoresTheSizeArgument) {
  const AniStream s = writeAniStream(klFrame(4, 4, RGB565), {30, 30});
  StreamFile file(s.bytes);
  for (int size : {-5, 0, 1, 100000}) {
    KelvoDecoderAniInfo* ani = KelvoDecCommon_CreateAniInfo(file.path(), KL_INPUT_FILE, size, 0);
    ASSERT_NE(ani, nullptr) << size;
    EXPECT_EQ(ani->input_size, 60);
    KelvoDecCommon_DestroyAniInfo(ani);
  }
}

TEST(AniDestroy, NullIsIgnored) { KelvoDecCommon_DestroyAniInfo(nullptr); }

// ---------------------------------------------------------------------------
// Creation failures: the result is null, the code is stored (or the last
// error keeps what it held) and each message is logged under the name of
// the exported function.

struct FailCase {
  const char* name;
  enum Input {
    kStream,
    kNull,
    kGarbage,
    kZeroWidth,
    kMissingPath,
    kShortFile,
    kJunkFile,
    kHuge565,
    kHugeAlpha,
    kHugeFile
  } input;
  int ioType;
  int size;  // -1: the stream's own size
  int padding;
  int32_t code;  // kSentinel: nothing stored
  std::vector<std::string> messages;
};

// Two cases carry two faults each to fix the order of the checks: io type 2 with size 0 reports
// the size, and padding -8 with a path that does not exist reports the size too. Size and padding
// are thus checked before the type and before the file is opened.
TEST(AniCreate, EveryFailureStoresItsCodeAndLogsItsMessages) {
  const AniStream good = writeAniStream(klFrame(8, 8, RGBA), {40, 40});
  Bytes garbage(64, 0x33);
  KlHeader zero = klFrame(0, 8, RGB565);
  const Bytes zeroWidth = writeAniStream(zero, {40}).bytes;
  // Eight bytes are too few for the header read, so creation stops with the byte count in its
  // message and no parse is reported. The 40-byte junk file gets past that read and fails in the
  // parse.
  StreamFile shortFile(Bytes{'K', 'L', 15, 0, 0, 0, 8, 0});
  StreamFile junkFile(Bytes(40, 0x55));
  StreamFile hugeFile(writeAniStream(klFrame(65535, 65535, RGB565), {40}).bytes);
  // Only the header claims 65535 x 65535; the stream itself is 40 bytes. The output would need
  // 65535 x 65535 x 2 = 8589672450 bytes, beyond the 4294967295 that 32 bits can hold, so all
  // three outputs are refused. With alpha the colour work buffers are refused first, and creation
  // ends before the outputs.
  const Bytes huge565 = writeAniStream(klFrame(65535, 65535, RGB565), {40}).bytes;
  const Bytes hugeAlpha = writeAniStream(klFrame(65535, 65535, RGBA), {40}).bytes;
  const std::string missing = ::testing::TempDir() + "kelvo_no_such_file.bin";

  // clang-format off
  const FailCase cases[] = {
      {"memory size 0", FailCase::kStream, KL_INPUT_MEMORY, 0, 0, KL_DEC_INVALID_SIZE_ANI,
       {"KL CreateAniInfo invalid size ani"}},
      {"memory size -1", FailCase::kStream, KL_INPUT_MEMORY, -1000, 0, KL_DEC_INVALID_SIZE_ANI,
       {"KL CreateAniInfo invalid size ani"}},
      {"bad io type, size 0", FailCase::kStream, 2, 0, 0, KL_DEC_INVALID_SIZE_ANI,
       {"KL CreateAniInfo invalid size ani"}},
      {"negative padding", FailCase::kStream, KL_INPUT_MEMORY, -1, -1, KL_DEC_INVALID_SIZE_ANI,
       {"KL CreateAniInfo invalid size ani"}},
      {"negative padding, file", FailCase::kMissingPath, KL_INPUT_FILE, 0, -8,
       KL_DEC_INVALID_SIZE_ANI, {"KL CreateAniInfo invalid size ani"}},
      {"null memory", FailCase::kNull, KL_INPUT_MEMORY, 10, 0, KL_DEC_INVALID_ADDRESS_ANI,
       {"KL CreateAniInfo invalid address ani"}},
      {"null path", FailCase::kNull, KL_INPUT_FILE, 0, 0, KL_DEC_INVALID_ADDRESS_ANI,
       {"KL CreateAniInfo invalid address ani"}},
      {"bad io type", FailCase::kStream, 2, -1, 0, KL_DEC_UNSUPPORTED_TYPE_ANI,
       {"input io type error. type 2"}},
      {"io type -1", FailCase::kStream, -1, -1, 0, KL_DEC_UNSUPPORTED_TYPE_ANI,
       {"input io type error. type -1"}},
      // The header parse stores nothing for an unknown magic, -3 for a
      // header its reader refuses.
      {"unknown magic", FailCase::kGarbage, KL_INPUT_MEMORY, -1, 0, kSentinel,
       {"return false(KelvoDecCommon_ParseHeader_ANI)."}},
      {"zero width", FailCase::kZeroWidth, KL_INPUT_MEMORY, -1, 0, KL_DEC_UNSUPPORTED_FILE_ANI,
       {"return false(KelvoDecCommon_ParseHeader_ANI)."}},
      {"path does not open", FailCase::kMissingPath, KL_INPUT_FILE, 0, 0, kSentinel,
       {"filehandler is null."}},
      {"file of 8 bytes", FailCase::kShortFile, KL_INPUT_FILE, 0, 0, kSentinel,
       {"readSize error. readSize 8."}},
      {"file without a header", FailCase::kJunkFile, KL_INPUT_FILE, 0, 0, kSentinel,
       {"return false(KelvoDecCommon_ParseHeader_ANI)."}},
      // Sizes beyond 32 bits are refused like failed allocations.
      {"output beyond 32 bits", FailCase::kHuge565, KL_INPUT_MEMORY, -1, 0,
       KL_DEC_OUT_OF_MEMORY_ANI,
       {"pOutputBuffer1 is null.", "pOutputBuffer2 is null.", "pOutputBuffer3 is null."}},
      {"work buffers beyond 32 bits", FailCase::kHugeAlpha, KL_INPUT_MEMORY, -1, 0,
       KL_DEC_OUT_OF_MEMORY_ANI, {"pImageBuffer1 is null.", "pImageBuffer2 is null."}},
      {"window beyond 32 bits", FailCase::kHugeFile, KL_INPUT_FILE, 0, 0,
       KL_DEC_OUT_OF_MEMORY_ANI, {"pReadbuffer is null."}},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const void* input = nullptr;
    int size = c.size;
    const Bytes* bytes = nullptr;
    switch (c.input) {
      case FailCase::kStream:
        bytes = &good.bytes;
        break;
      case FailCase::kNull:
        break;
      case FailCase::kGarbage:
        bytes = &garbage;
        break;
      case FailCase::kZeroWidth:
        bytes = &zeroWidth;
        break;
      case FailCase::kMissingPath:
        input = missing.c_str();
        break;
      case FailCase::kShortFile:
        input = shortFile.path();
        break;
      case FailCase::kJunkFile:
        input = junkFile.path();
        break;
      case FailCase::kHuge565:
        bytes = &huge565;
        break;
      case FailCase::kHugeAlpha:
        bytes = &hugeAlpha;
        break;
      case FailCase::kHugeFile:
        input = hugeFile.path();
        break;
    }
    if (bytes) {
      input = bytes->data();
      // Inputs without bytes pass their size as written. Because -1 is replaced here, the case for
      // a negative memory size has to use -1000.
      if (size == -1) size = static_cast<int>(bytes->size());
    }
    // Set again for each case: a failure that stores nothing would otherwise show the code of the
    // case before it.
    storeError(kSentinel);
    LogCapture log;
    KelvoDecoderAniInfo* ani = KelvoDecCommon_CreateAniInfo(input, c.ioType, size, c.padding);
    EXPECT_EQ(ani, nullptr);
    KelvoDecCommon_DestroyAniInfo(ani);
    EXPECT_EQ(lastError(), c.code);
    EXPECT_EQ(createMessages(log), c.messages);
  }
}

// An allocator that fails the calls whose numbers (from 0) are listed.
struct FailingAllocator {
  // The state is static because the allocator is handed over as plain function pointers. malloc
  // and calloc share this one counter, so a number means the position in the whole creation, and
  // it has to be set back to 0 before each one.
  static inline int calls = 0;
  static inline std::set<int> failing;
  static void* malloc(unsigned int n) {
    return failing.count(calls++) ? nullptr : DravoKelvo_Malloc(n);
  }
  static void* calloc(unsigned int count, unsigned int n) {
    return failing.count(calls++) ? nullptr : DravoKelvo_Calloc(count, n);
  }
};

struct AllocCase {
  const char* name;
  // File input adds the window as call 1 and moves every later number up by one: the second alpha
  // buffer is call 4 from memory and call 5 from a file.
  bool file;
  std::set<int> failing;
  std::vector<std::string> messages;
};

TEST(AniCreate, EachFailedAllocationIsReportedAndNothingLeaks) {
  const AniStream s = writeAniStream(klFrame(6, 5, ARGB), {40, 40});
  StreamFile file(s.bytes);
  // Calls in order: the record, the file window (file input only), the two
  // colour work buffers, the two alpha buffers, the three output buffers,
  // the entry that keeps what the buffers were sized for.
  // clang-format off
  const AllocCase cases[] = {
      {"record", false, {0}, {"KL CreateAniInfo out of memory ani"}},
      {"window", true, {1}, {"pReadbuffer is null."}},
      {"image 1", false, {1}, {"pImageBuffer1 is null."}},
      {"image 2", false, {2}, {"pImageBuffer2 is null."}},
      {"both images", false, {1, 2}, {"pImageBuffer1 is null.", "pImageBuffer2 is null."}},
      {"alpha 1", false, {3}, {"pAlphaBuffer1 is null."}},
      {"alpha 2", true, {5}, {"pAlphaBuffer2 is null."}},
      {"both alphas", false, {3, 4}, {"pAlphaBuffer1 is null.", "pAlphaBuffer2 is null."}},
      {"output 1", false, {5}, {"pOutputBuffer1 is null."}},
      {"output 2", true, {7}, {"pOutputBuffer2 is null."}},
      {"outputs 1 and 3", false, {5, 7}, {"pOutputBuffer1 is null.", "pOutputBuffer3 is null."}},
      {"layout entry", false, {8}, {"KL CreateAniInfo out of memory ani"}},
      {"layout entry, file", true, {9}, {"KL CreateAniInfo out of memory ani"}},
  };
  // clang-format on
  const AniAllocator failing{&FailingAllocator::malloc, &FailingAllocator::calloc};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FailingAllocator::calls = 0;
    FailingAllocator::failing = c.failing;
    storeError(kSentinel);
    LogCapture log;
    KelvoDecoderAniInfo* ani = c.file ? createAniInfo(file.path(), KL_INPUT_FILE, 0, 0, failing)
                                      : createAniInfo(s.bytes.data(), KL_INPUT_MEMORY,
                                                      static_cast<int>(s.bytes.size()), 0, failing);
    EXPECT_EQ(ani, nullptr);
    EXPECT_EQ(lastError(), KL_DEC_OUT_OF_MEMORY_ANI);
    EXPECT_EQ(createMessages(log), c.messages);
  }
  // With nothing failing the same calls make a whole record.
  FailingAllocator::calls = 0;
  FailingAllocator::failing = {};
  KelvoDecoderAniInfo* ani = createAniInfo(file.path(), KL_INPUT_FILE, 0, 0, failing);
  ASSERT_NE(ani, nullptr);
  EXPECT_EQ(FailingAllocator::calls, 10);
  KelvoDecCommon_DestroyAniInfo(ani);
}

// ---------------------------------------------------------------------------
// Frame geometry.

TEST(AniGeometry, FramesMustKeepTheFirstHeadersSizeAndType) {
  // A type with alpha is needed here so that setting alphaFlag to 0 further down is a real change.
  const AniStream s = writeAniStream(klFrame(12, 10, RGB565_A), {40, 40});
  KelvoDecoderAniInfo* ani = KelvoDecCommon_CreateAniInfo(s.bytes.data(), KL_INPUT_MEMORY,
                                                          static_cast<int>(s.bytes.size()), 0);
  ASSERT_NE(ani, nullptr);
  KelvoDecoderInfo info;
  ASSERT_EQ(KelvoDecCommon_GetAniDecoderInfo(ani, &info), 1);
  EXPECT_TRUE(AniInput(ani).fits(info));

  KelvoDecoderInfo other = info;
  other.width = 13;
  EXPECT_FALSE(AniInput(ani).fits(other));
  other = info;
  other.height = 9;
  EXPECT_FALSE(AniInput(ani).fits(other));
  other = info;
  other.raw_type = RGBA;
  EXPECT_FALSE(AniInput(ani).fits(other));
  other = info;
  other.alphaFlag = 0;
  EXPECT_FALSE(AniInput(ani).fits(other));
  EXPECT_FALSE(AniInput(nullptr).fits(info));
  KelvoDecCommon_DestroyAniInfo(ani);
}

TEST(AniGeometry, ALaterFrameOfAnotherSizeIsRefused) {
  // Frame 2 claims a larger image than the buffers were made for.
  AniStream s = writeAniStream(klFrame(8, 8, RGB565), {40, 40});
  // Frame 2 begins at offset 40, so bytes 46 and 47 are rewritten: its width becomes 64 while
  // frame 1 still says 8.
  putU16LE(s.bytes, s.offsets[1] + 6, 64);
  StreamFile file(s.bytes);
  KelvoDecoderAniInfo* ani = KelvoDecCommon_CreateAniInfo(file.path(), KL_INPUT_FILE, 0, 0);
  ASSERT_NE(ani, nullptr);
  KelvoDecoderInfo info;
  ASSERT_EQ(KelvoDecCommon_GetAniDecoderInfo(ani, &info), 1);
  EXPECT_TRUE(AniInput(ani).fits(info));
  // The window is 24 + 8 x 8 x 2 = 152 bytes and the whole file only 80, yet asking for a full
  // window has to succeed.
  ASSERT_EQ(KelvoDecCommon_CheckBuffer(ani, ani->readBufferSize), 1);
  // Steps over the 40 bytes of frame 1, so that the next info describes frame 2. That info call
  // still succeeds; the larger size is refused only by fits, which therefore has to be asked
  // before a frame is written into the buffers.
  ASSERT_TRUE(AniInput(ani).commit(40));
  ASSERT_EQ(KelvoDecCommon_GetAniDecoderInfo(ani, &info), 1);
  EXPECT_EQ(info.width, 64);
  EXPECT_FALSE(AniInput(ani).fits(info));
  KelvoDecCommon_DestroyAniInfo(ani);
}

// What creation sized the buffers for is kept for the record until it is
// destroyed, under the record itself: it holds when the caller replaces a
// buffer, and a byte copy holding every buffer creation allocated finds it.
// A copy holding another buffer is sized by its stream's first frame with
// its own padding and out_type, like any record the library did not make.
TEST(AniGeometry, CreationsLayoutBelongsToTheRecordAndItsByteCopies) {
  const AniStream s = writeAniStream(klFrame(5, 4, RGBA), {40, 40});
  KelvoDecoderAniInfo* ani = KelvoDecCommon_CreateAniInfo(s.bytes.data(), KL_INPUT_MEMORY,
                                                          static_cast<int>(s.bytes.size()), 3);
  ASSERT_NE(ani, nullptr);
  AniLayout l;
  ASSERT_TRUE(findAniLayout(ani, &l));
  EXPECT_EQ(l.width, 5);
  EXPECT_EQ(l.height, 4);
  EXPECT_EQ(l.rawType, RGBA);
  EXPECT_EQ(l.alphaFlag, 1);
  EXPECT_EQ(l.padding, 3);
  EXPECT_EQ(l.outType, RGBA);

  KelvoDecoderInfo info;
  ASSERT_EQ(KelvoDecCommon_GetAniDecoderInfo(ani, &info), 1);
  KelvoDecoderInfo wider = info;
  wider.width = 9;
  KelvoDecoderAniInfo copy = *ani;
  AniBufferSizes caps;
  ASSERT_TRUE(AniInput(&copy).buffersFor(info, &caps));
  EXPECT_EQ(caps.output, aniBufferSizes(5, 4, RGBA, 1, 3).output);
  EXPECT_FALSE(AniInput(&copy).fits(wider));
  copy.padding = 4;
  EXPECT_FALSE(AniInput(&copy).fits(info));

  // The record keeps its layout with a buffer of its own caller's.
  const size_t entries = aniLayoutCount();
  uint8_t* const created = ani->pOutputBuffer1;
  std::vector<uint8_t> replacement(static_cast<size_t>(caps.output));
  ani->pOutputBuffer1 = replacement.data();
  ASSERT_TRUE(AniInput(ani).buffersFor(info, &caps));
  EXPECT_EQ(caps.output, aniBufferSizes(5, 4, RGBA, 1, 3).output);
  EXPECT_FALSE(AniInput(ani).fits(wider));

  // A copy holding the replacement is sized by the stream's first frame.
  KelvoDecoderAniInfo other = *ani;
  other.out_type = RGB888;
  other.padding = 1;
  EXPECT_FALSE(findAniLayout(&other, &l));
  ASSERT_TRUE(AniInput(&other).buffersFor(info, &caps));
  EXPECT_EQ(caps.output, aniBufferSizes(5, 4, RGB888, 1, 1).output);
  EXPECT_EQ(caps.colour, aniBufferSizes(5, 4, RGB888, 1, 1).colour);
  EXPECT_FALSE(AniInput(&other).fits(wider));
  EXPECT_EQ(aniLayoutCount(), entries + 1);
  other.padding = -1;
  EXPECT_FALSE(AniInput(&other).fits(info));

  ani->pOutputBuffer1 = created;
  KelvoDecCommon_DestroyAniInfo(ani);
  // Neither the record's entry nor the one learned for its buffers is left.
  EXPECT_EQ(aniLayoutCount(), entries - 1);
  EXPECT_FALSE(findAniLayout(&copy, &l));
}

// A record the library did not make is sized once, by its stream's first
// frame: peeks (as the worker threads make them on their byte copies) keep
// nothing, decoding keeps one entry for the record and its byte copies,
// and destroying the record drops it.
TEST(AniGeometry, ALayoutLearnedForARecordIsKeptOnceAndDroppedOnDestroy) {
  const AniStream s = writeAniStream(klFrame(6, 4, RGB565), {40, 40, 40});
  KelvoDecoderAniInfo* made = KelvoDecCommon_CreateAniInfo(s.bytes.data(), KL_INPUT_MEMORY,
                                                           static_cast<int>(s.bytes.size()), 0);
  ASSERT_NE(made, nullptr);
  // A record of the caller's over the same input, with output buffers of
  // its own.
  KelvoDecoderAniInfo* ani = heapCopyOf(made);
  ASSERT_NE(ani, nullptr);
  const int64_t output = aniBufferSizes(6, 4, RGB565, 0, 0).output;
  for (uint8_t** b : {&ani->pOutputBuffer1, &ani->pOutputBuffer2, &ani->pOutputBuffer3})
    *b = static_cast<uint8_t*>(DravoKelvo_Calloc(1, static_cast<unsigned>(output)));
  const size_t entries = aniLayoutCount();

  KelvoDecoderInfo info;
  for (int i = 0; i < 8; ++i) {
    KelvoDecoderAniInfo copy = *ani;
    ASSERT_EQ(KelvoDecCommon_GetAniDecoderInfo(&copy, &info), 1);
  }
  ASSERT_EQ(KelvoDecCommon_GetAniDecoderInfo(ani, &info), 1);
  EXPECT_EQ(aniLayoutCount(), entries);

  EXPECT_TRUE(AniInput(ani).fits(info));
  EXPECT_EQ(aniLayoutCount(), entries + 1);
  for (int i = 0; i < 8; ++i) {
    KelvoDecoderAniInfo copy = *ani;
    EXPECT_TRUE(AniInput(&copy).fits(info));
    KelvoDecoderInfo wider = info;
    wider.width = 7;
    EXPECT_FALSE(AniInput(&copy).fits(wider));
  }
  EXPECT_EQ(aniLayoutCount(), entries + 1);
  AniLayout l;
  ASSERT_TRUE(findAniLayout(ani, &l));
  EXPECT_EQ(l.width, 6);
  EXPECT_EQ(l.height, 4);

  KelvoDecCommon_DestroyAniInfo(ani);
  EXPECT_EQ(aniLayoutCount(), entries);
  KelvoDecCommon_DestroyAniInfo(made);
}

TEST(AniCopy, APeekOnACopyOfThePublicFieldsStaysInsideIt) {
  // The worker threads copy the public record and peek on the copy; the
  // copy is a heap block of exactly the public size, so any look past it
  // is caught by the sanitizer build.
  const AniStream s = writeAniStream(klFrame(8, 8, RGBA), {40, 48, 56});
  KelvoDecoderAniInfo* ani = KelvoDecCommon_CreateAniInfo(s.bytes.data(), KL_INPUT_MEMORY,
                                                          static_cast<int>(s.bytes.size()), 0);
  ASSERT_NE(ani, nullptr);
  KelvoDecoderAniInfo* copy = heapCopyOf(ani);
  ASSERT_NE(copy, nullptr);
  for (size_t frame = 0; frame < 3; ++frame) {
    copy->bufferpoint = static_cast<int32_t>(s.offsets[frame]);
    KelvoDecoderInfo info;
    ASSERT_EQ(KelvoDecCommon_GetAniDecoderInfo(copy, &info), 1);
    EXPECT_EQ(info.frameNumber, static_cast<int>(frame + 1));
    EXPECT_EQ(info.vdec.pAniDecInfo, copy);
    EXPECT_EQ(copy->pCurrentFrame, s.bytes.data() + s.offsets[frame]);
    EXPECT_EQ(copy->bufferpoint, static_cast<int32_t>(s.offsets[frame]));
  }
  EXPECT_EQ(copy->accFrameSize, 40 + 48 + 56);
  // The original's read position is its own.
  EXPECT_EQ(ani->bufferpoint, 0);
  DravoKelvo_Free(copy);
  KelvoDecCommon_DestroyAniInfo(ani);
}

}  // namespace
}  // namespace kelvo::test
