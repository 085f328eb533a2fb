// The frame table of the manager: built from the NK frame chain, released
// with everything it owns.
#ifndef KELVO_THREADS_FRAME_TABLE_H
#define KELVO_THREADS_FRAME_TABLE_H

#include "kelvo_threads.h"

namespace kelvo {

// Releases the frame table, the record copies, the slots and the whole-file
// input of manager; no job may be queued or running.
void releaseFrameTable(OrvixThreadManager* manager);

// Waits, polling every 1 ms, until no frame of manager's table is queued or
// being decoded.
void waitUntilIdle(OrvixThreadManager* manager);

}  // namespace kelvo

#endif  // KELVO_THREADS_FRAME_TABLE_H
