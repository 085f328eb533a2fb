// The wall clock of the decode timing counters t1, t2 and sum.
#ifndef KELVO_JNI_DECODE_TIMER_H
#define KELVO_JNI_DECODE_TIMER_H

#include <cstdint>

namespace kelvo::jni {

// Seconds x 1000000 + microseconds of the wall clock, wrapping at 32 bits.
uint32_t nowMicros();

// Stores the start of a decode in t1.
void startDecodeTimer();

// Stores the time since t1 in t2 and sum, wrapping at 32 bits.
void stopDecodeTimer();

// sum = 0, as every new input starts.
void clearDecodeSum();

}  // namespace kelvo::jni

#endif  // KELVO_JNI_DECODE_TIMER_H
