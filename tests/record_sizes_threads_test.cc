// The frame-ahead records that callers see, checked at compile time on the
// word size of each build: a frame entry holds its six fields and nothing
// more, since callers allocate and walk the public frame table by that
// size; the manager keeps its given fields where they are and may carry
// fields of its own behind them.
#include <cstddef>

#include "core/record_layout.h"
#include "kelvo_threads.h"

namespace {

using kelvo::layout::P;
using kelvo::layout::perWord;

// threadData: two pointers, then four 32-bit words.
static_assert(offsetof(threadData, pAniInfo) == 0);
static_assert(offsetof(threadData, pSlot) == P);
static_assert(offsetof(threadData, frameOffset) == 2 * P);
static_assert(offsetof(threadData, state) == 2 * P + 4);
static_assert(offsetof(threadData, slotIndex) == 2 * P + 8);
static_assert(offsetof(threadData, result) == 2 * P + 12);
static_assert(sizeof(threadData) == perWord(24, 32));

// OrvixThreadManager: the pool, four slots, the record, the table and the
// offsets, then four 32-bit words.
static_assert(offsetof(OrvixThreadManager, mThreadPool) == 0);
static_assert(offsetof(OrvixThreadManager, mSlots) == P);
static_assert(offsetof(OrvixThreadManager, mAniInfo) == 5 * P);
static_assert(offsetof(OrvixThreadManager, mThreadData) == 6 * P);
static_assert(offsetof(OrvixThreadManager, mFrameOffsets) == 7 * P);
static_assert(offsetof(OrvixThreadManager, mFrameCount) == 8 * P);
static_assert(offsetof(OrvixThreadManager, mCurrnetFrame) == 8 * P + 4);
static_assert(offsetof(OrvixThreadManager, mNextFrame) == 8 * P + 8);
static_assert(offsetof(OrvixThreadManager, mFrameBytes) == 8 * P + 12);

}  // namespace
