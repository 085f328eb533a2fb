// Type tables, last-error word, record helper, shims and the log stand-in.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "core/last_error.h"
#include "core/log.h"
#include "core/pixel_types.h"
#include "kelvo_records.h"
#include "kelvo_shims.h"
#include "kelvo_types.h"
#include "support/log_capture.h"

namespace kelvo::test {
namespace {

// Pins the exact results of the small pieces the decoders rest on: per-type pixel tables, the
// shared error word, the record helper, the C library wrappers and the log macros. Table lookups
// are also tried just outside their range, where the still lookup answers 0 and the animation
// lookup answers 2. The error word outlives a test, so the test that reads it stores a known code
// first. Messages are examined through a LogCapture object created before the calls that should
// log.
TEST(TypeTables, Values) {
  const int32_t bytes[] = {2, 3, 3, 3, 3, 4, 4, 4};
  const int32_t bits[] = {16, 24, 24, 24, 24, 32, 32, 32};
  const int32_t alpha[] = {0, 0, 0, 1, 1, 1, 1, 1};
  for (int t = 0; t < 8; ++t) {
    EXPECT_EQ(KelvoTypeBytesPerPixel[t], bytes[t]);
    EXPECT_EQ(KelvoTypeBitsPerPixel[t], bits[t]);
    EXPECT_EQ(KelvoTypeHasAlpha[t], alpha[t]);
    EXPECT_EQ(bytesPerPixel(t), bytes[t]);
  }
  EXPECT_EQ(bytesPerPixel(8), 0);
  EXPECT_EQ(bytesPerPixel(-1), 0);
  // Animation buffers: types 1..7 from the table, everything else 2.
  const int32_t ani[] = {2, 3, 3, 3, 3, 4, 4, 4};
  for (int t = 0; t < 8; ++t) EXPECT_EQ(aniBytesPerPixel(t), ani[t]) << t;
  EXPECT_EQ(aniBytesPerPixel(8), 2);
  EXPECT_EQ(aniBytesPerPixel(-5), 2);
  EXPECT_EQ(KelvoIfegBitsPerPixel[1], 18);
  EXPECT_EQ(KelvoIfegImageType[3], RGBA);
  EXPECT_EQ(KelvoIfegHasAlpha[3], 1);
}

// A successful call does not reset the word, so a caller must go by the return value and read the
// code only after a failure. The word is not kept per thread either: the code stored by the second
// thread replaces the first one.
TEST(LastError, KeptAcrossSuccessAndSharedWithThreads) {
  storeError(KL_DEC_INVALID_SIZE_ANI);
  KelvoDecoderInfo info{};
  EXPECT_EQ(KelvoDecCommon_SetImageInfo(&info, 1), 1);
  EXPECT_EQ(lastError(), KL_DEC_INVALID_SIZE_ANI);
  std::thread t([] { storeError(KL_DEC_ANI_FAIL_ANI); });
  // Joining before the read orders the two accesses, so the result does not depend on timing.
  t.join();
  EXPECT_EQ(lastError(), KL_DEC_ANI_FAIL_ANI);
  EXPECT_EQ(debug_KelvoDecError, KL_DEC_ANI_FAIL_ANI);
}

TEST(SetImageInfo, ClearsLeadingFieldsAndSetsType) {
  KelvoDecoderInfo info;
  // A non-zero fill tells a field that was set to 0 from one that was never written.
  std::memset(&info, 0x5A, sizeof info);
  ASSERT_EQ(KelvoDecCommon_SetImageInfo(&info, ARGB), 1);
  EXPECT_EQ(info.width, 0);
  EXPECT_EQ(info.height, 0);
  EXPECT_EQ(info.hdrByte10, 0);
  EXPECT_EQ(info.raw_type, ARGB);
  EXPECT_EQ(info.bitsPerPixel, 32);
  EXPECT_EQ(info.alphaFlag, 1);
  EXPECT_EQ(info.headerSize, 0x5A5A5A5A);  // later fields untouched

  LogCapture log;
  // Valid types run from 0 to 7, so 8 and -1 are the nearest values outside on each side; each
  // refusal logs one message.
  EXPECT_EQ(KelvoDecCommon_SetImageInfo(&info, 8), 0);
  EXPECT_EQ(KelvoDecCommon_SetImageInfo(&info, -1), 0);
  ASSERT_EQ(log.messages().size(), 2u);
  EXPECT_EQ(log.messages()[0].function, "KelvoDecCommon_SetImageInfo");
  EXPECT_EQ(log.messages()[0].body, "return false, type is 8");
  EXPECT_EQ(log.messages()[0].tag, "KelvoDecCommon");
  EXPECT_EQ(log.messages()[0].prio, ANDROID_LOG_ERROR);
}

TEST(Shims, ForwardToTheCLibrary) {
  uint8_t buf[8] = {};
  // memset uses only the low byte of its value, so 0x1FF fills with 0xFF.
  EXPECT_EQ(DravoKelvo_Memset(buf, 0x1FF, sizeof buf), buf);
  for (uint8_t b : buf) EXPECT_EQ(b, 0xFF);
  uint8_t src[4] = {1, 2, 3, 4};
  EXPECT_EQ(DravoKelvo_Memcpy(buf, src, 4), buf);
  EXPECT_EQ(buf[3], 4);
  // Source and target overlap by three bytes. A plain forward byte copy would spread the first 1
  // along the buffer and leave buf[4] at 1 instead of 4.
  EXPECT_EQ(DravoKelvo_Memmove(buf + 1, buf, 4), buf + 1);
  EXPECT_EQ(buf[1], 1);
  EXPECT_EQ(buf[4], 4);

  auto* z = static_cast<uint8_t*>(DravoKelvo_Calloc(16, 4));
  ASSERT_NE(z, nullptr);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(z[i], 0);
  // The old block belongs to the reallocation, so z must take the new pointer before it is used or
  // freed.
  z = static_cast<uint8_t*>(DravoKelvo_ReAlloc(z, 128));
  ASSERT_NE(z, nullptr);
  DravoKelvo_Free(z);
  DravoKelvo_Free(nullptr);
  void* m = DravoKelvo_Malloc(10);
  EXPECT_NE(m, nullptr);
  DravoKelvo_Free(m);
}

TEST(Shims, FileRoundTrip) {
  char path[] = "/tmp/kelvo_shim_XXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  // mkstemp is needed only for a unique name; the wrappers open the file themselves.
  close(fd);
  FILE* f = DravoKelvo_Fopen(path, "wb");
  ASSERT_NE(f, nullptr);
  const char text[] = "kelvo";
  EXPECT_EQ(DravoKelvo_Fwrite(text, 1, 5, f), 5u);
  EXPECT_EQ(DravoKelvo_Fclose(f), 0);
  f = DravoKelvo_Fopen(path, "rb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(DravoKelvo_Fseek(f, 0, SEEK_END), 0);
  EXPECT_EQ(DravoKelvo_Ftell(f), 5);
  EXPECT_EQ(DravoKelvo_Fseek(f, 1, SEEK_SET), 0);
  char got[8] = {};
  // Five bytes were written and reading starts at offset 1, so a request for eight returns four.
  // The zeroed buffer supplies the string's terminator.
  EXPECT_EQ(DravoKelvo_Fread(got, 1, 8, f), 4u);
  EXPECT_STREQ(got, "elvo");
  DravoKelvo_Fclose(f);
  std::remove(path);
  EXPECT_EQ(DravoKelvo_Fopen(path, "rb"), nullptr);
}

TEST(Log, MessagesCarryFunctionLineAndText) {
  LogCapture log;
  // The macro fills the first two placeholders with the function and line, so a format must start
  // with them and the caller passes only the remaining arguments.
  KELVO_LOGE(KELVO_TAG_VCODEC, "[%s:%d]value %d", 42);
  KELVO_LOGE_AS(KELVO_TAG_COMMON, "OtherFunction", "[%s:%d]named");
  KELVO_LOGE_PLAIN(KELVO_TAG_VCODEC, "error pixel position out of image range.");
  // Long enough to show that a message is not cut at a smaller fixed buffer size.
  std::string longText(2000, 'x');
  KELVO_LOGE(KELVO_TAG_DECODER, "[%s:%d]%s", longText.c_str());
  ASSERT_EQ(log.messages().size(), 4u);
  const LogMessage& m = log.messages()[0];
  EXPECT_EQ(m.tag, "KelvoVDecoderLow");
  // GoogleTest puts the code of a test in a method called TestBody, which is the name the macro
  // picks up.
  EXPECT_EQ(m.function, "TestBody");
  EXPECT_EQ(m.body, "value 42");
  EXPECT_EQ(m.text.rfind("[TestBody:", 0), 0u);
  EXPECT_EQ(log.messages()[1].function, "OtherFunction");
  EXPECT_EQ(log.messages()[2].text, "error pixel position out of image range.");
  EXPECT_EQ(log.messages()[2].function, "");
  EXPECT_EQ(log.messages()[3].body, longText);
}

}  // namespace
}  // namespace kelvo::test
