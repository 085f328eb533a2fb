// What the public NK animation calls need of the frame-ahead manager
// beyond its exported C functions.
#ifndef KELVO_THREADS_MANAGER_INTERNAL_H
#define KELVO_THREADS_MANAGER_INTERNAL_H

#include <cstdint>

#include "kelvo_records.h"
#include "kelvo_threads.h"

namespace kelvo {

// The process-wide manager, or null.
OrvixThreadManager* frameManager();

// True when the manager was set up for ani's animation: the same record
// over the same input.
bool managerServes(const OrvixThreadManager* manager, const KelvoDecoderAniInfo* ani);

// checkDecodeQueue on the manager into out of outCapacity bytes (a frame
// larger than that fails with -1); *delivered receives the index of the
// frame copied to out, or -1 when none was.
int deliverFrame(OrvixThreadManager* manager, uint8_t* out, int64_t outCapacity,
                 int32_t* delivered);

}  // namespace kelvo

#endif  // KELVO_THREADS_MANAGER_INTERNAL_H
