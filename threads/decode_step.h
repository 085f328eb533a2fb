// The decode step of a frame job. It sits alone in decode_step.cc, so that a
// test can link its own definition in its place and drive the manager
// without real frames; the library itself keeps no switch for it.
#ifndef KELVO_THREADS_DECODE_STEP_H
#define KELVO_THREADS_DECODE_STEP_H

#include <cstddef>
#include <cstdint>

#include "kelvo_records.h"

namespace kelvo {

// Decodes the codec-type-8 frame at ani's pCurrentFrame (info filled by its
// peek) into *slot, which holds capacity bytes: the stream bytes the frame
// used, 0 when it cannot be decoded. Runs on a worker thread.
int decodeFrameOnWorker(KelvoDecoderAniInfo* ani, uint8_t** slot, size_t capacity,
                        KelvoDecoderInfo* info);

}  // namespace kelvo

#endif  // KELVO_THREADS_DECODE_STEP_H
