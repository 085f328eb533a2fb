#include "jni/decode_timer.h"

#include <sys/time.h>

#include "kelvo_jni.h"

extern "C" {
KELVO_API int32_t t1 = 0;
KELVO_API int32_t t2 = 0;
KELVO_API int32_t sum = 0;
}

namespace kelvo::jni {
namespace {

// The counters are signed ints; the arithmetic is done unsigned, so a wrap
// is well defined, and only the bits are stored.
int32_t asSigned(uint32_t v) { return static_cast<int32_t>(v); }

}  // namespace

uint32_t nowMicros() {
  struct timeval tv;
  gettimeofday(&tv, nullptr);
  return static_cast<uint32_t>(static_cast<uint64_t>(tv.tv_sec) * 1000000u +
                               static_cast<uint64_t>(tv.tv_usec));
}

void startDecodeTimer() { t1 = asSigned(nowMicros()); }

void stopDecodeTimer() {
  const int32_t elapsed = asSigned(nowMicros() - static_cast<uint32_t>(t1));
  t2 = elapsed;
  sum = elapsed;
}

void clearDecodeSum() { sum = 0; }

}  // namespace kelvo::jni
