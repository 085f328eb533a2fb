// The queue form of canonical code assignment.
#include "support/code_level_queue.h"

#include <cstdlib>

namespace kelvo::test {

CodeLevelQueue* makeCodeLevelQueue(int32_t maxLength) {
  if (maxLength > kMaxQueueLength) return nullptr;
  auto* q = static_cast<CodeLevelQueue*>(std::calloc(1, sizeof(CodeLevelQueue)));
  if (!q) return nullptr;
  // A negative maxLength gives a valid queue without levels, on which pushes do nothing and pops
  // yield -1.
  q->levels = maxLength < 0 ? 0 : maxLength + 1;
  if (q->levels == 0) return q;
  const size_t levels = static_cast<size_t>(q->levels);
  q->lists = static_cast<int32_t**>(std::calloc(levels, sizeof(int32_t*)));
  q->capacity = static_cast<uint32_t*>(std::calloc(levels, sizeof(uint32_t)));
  q->readIndex = static_cast<uint32_t*>(std::calloc(levels, sizeof(uint32_t)));
  q->writeIndex = static_cast<uint32_t*>(std::calloc(levels, sizeof(uint32_t)));
  // calloc leaves pointers not yet set at null, so destroyCodeLevelQueue can release a queue at
  // any stage of its construction.
  if (!q->lists || !q->capacity || !q->readIndex || !q->writeIndex) {
    destroyCodeLevelQueue(q);
    return nullptr;
  }
  for (size_t level = 0; level < levels; ++level) {
    q->capacity[level] = 1u << level;
    q->lists[level] = static_cast<int32_t*>(std::calloc(q->capacity[level], sizeof(int32_t)));
    if (!q->lists[level]) {
      destroyCodeLevelQueue(q);
      return nullptr;
    }
  }
  return q;
}

void destroyCodeLevelQueue(CodeLevelQueue* q) {
  if (!q) return;
  // The loop reads through lists, so it needs this check; the frees below accept null by
  // themselves.
  if (q->lists)
    for (int32_t level = 0; level < q->levels; ++level) std::free(q->lists[level]);
  std::free(q->lists);
  std::free(q->capacity);
  std::free(q->readIndex);
  std::free(q->writeIndex);
  std::free(q);
}

void pushCode(CodeLevelQueue* q, int32_t level, int32_t code) {
  if (level < 0 || level >= q->levels) return;
  // Indices only grow and popped slots are not reused, so a level takes at most 2^level codes in
  // its lifetime.
  if (q->writeIndex[level] >= q->capacity[level]) return;
  q->lists[level][q->writeIndex[level]++] = code;
}

int32_t popCode(CodeLevelQueue* q, int32_t level) {
  if (level < 0 || level >= q->levels) return -1;
  if (q->readIndex[level] >= q->writeIndex[level]) return -1;
  return q->lists[level][q->readIndex[level]++];
}

bool canonicalCodesByQueues(const int* lengths, int* codes, int n) {
  if (!lengths || !codes || n <= 0) return true;
  int32_t maxLength = 0;
  // Lengths above 32 are passed over here, so they do not make the call fail; a length from 21 to
  // 32 does.
  for (int i = 0; i < n; ++i)
    if (lengths[i] <= 32 && lengths[i] > maxLength) maxLength = lengths[i];
  if (maxLength > kMaxQueueLength) return false;
  uint32_t count[kMaxQueueLength + 1] = {};
  for (int i = 0; i < n; ++i)
    if (lengths[i] >= 1 && lengths[i] <= maxLength) ++count[lengths[i]];
  CodeLevelQueue* assigned = makeCodeLevelQueue(maxLength);
  CodeLevelQueue* free = makeCodeLevelQueue(maxLength);
  if (!assigned || !free) {
    destroyCodeLevelQueue(assigned);
    destroyCodeLevelQueue(free);
    return false;
  }
  pushCode(free, 0, 0);  // the empty prefix
  // Each level takes the free prefixes of the level above, oldest first, and splits each in two;
  // the first count[level] children become codes and the rest stay free. For lengths {2, 1, 2},
  // level 1 assigns 0 and frees 1, then level 2 splits 1 into 10 and 11, so the codes are 2, 0, 3.
  for (int32_t level = 1; level <= maxLength; ++level) {
    const uint32_t parents = 1u << (level - 1);
    // The loop covers all possible parents, though fewer may be free. Missing ones pop as -1 and
    // come after the real ones, so in a set that fits the code space their children land in the
    // free queue.
    for (uint32_t j = 0; j < parents; ++j) {
      // Codes are built in unsigned arithmetic so that every bit pattern,
      // the -1 parents of an over-subscribed set included, stays defined.
      const uint32_t p = static_cast<uint32_t>(popCode(free, level - 1));
      const int32_t c0 = static_cast<int32_t>(2u * p);
      const int32_t c1 = static_cast<int32_t>(2u * p + 1u);
      pushCode(2 * j < count[level] ? assigned : free, level, c0);
      pushCode(2 * j + 1 < count[level] ? assigned : free, level, c1);
    }
  }
  for (int i = 0; i < n; ++i) {
    const int L = lengths[i];
    // Symbols of equal length draw codes in index order. Length 0 also yields -1, because nothing
    // is ever pushed to level 0 of assigned.
    codes[i] = (L >= 0 && L <= maxLength) ? popCode(assigned, L) : -1;
  }
  destroyCodeLevelQueue(assigned);
  destroyCodeLevelQueue(free);
  return true;
}

}  // namespace kelvo::test
