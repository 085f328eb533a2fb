// Test-only: the two-queue construction of canonical codes, the reference
// definition of getCodeFromUsedBits: level L of a queue holds up to 2^L codes
// of length L, taken first in, first out. getCodeFromUsedBits itself computes
// the same codes without materialising the levels (canonical_codes.cc), and
// the tests hold the two against each other.
#ifndef KELVO_TESTS_SUPPORT_CODE_LEVEL_QUEUE_H
#define KELVO_TESTS_SUPPORT_CODE_LEVEL_QUEUE_H

#include <cstdint>

namespace kelvo::test {

struct CodeLevelQueue {
  int32_t** lists;       // levels arrays; level L holds 2^L codes
  uint32_t* capacity;    // 2^L for level L
  uint32_t* readIndex;   // next code to take from level L
  uint32_t* writeIndex;  // next free slot of level L
  int32_t levels;        // maxLength + 1
};

// The longest code length the queue form materialises: level L costs 2^L
// entries, so longer lengths are left to the direct form.
constexpr int kMaxQueueLength = 20;

// A queue with levels 0 to maxLength (none for a negative maxLength), or
// null when maxLength exceeds kMaxQueueLength or memory is short.
CodeLevelQueue* makeCodeLevelQueue(int32_t maxLength);
void destroyCodeLevelQueue(CodeLevelQueue* queue);
// A push onto a full level and a pop from an empty one do nothing; the pop
// then yields -1.
void pushCode(CodeLevelQueue* queue, int32_t level, int32_t code);
int32_t popCode(CodeLevelQueue* queue, int32_t level);

// getCodeFromUsedBits by the two queues: A for assigned codes, F for free
// ones. Lengths outside 1 to 32 give -1. False (codes untouched) when the
// longest length exceeds kMaxQueueLength or memory is short.
bool canonicalCodesByQueues(const int* lengths, int* codes, int n);

}  // namespace kelvo::test

#endif  // KELVO_TESTS_SUPPORT_CODE_LEVEL_QUEUE_H
