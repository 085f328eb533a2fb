// The W frame entry's internal cores: one frame (header first) of a known
// length into an output of a known capacity.
#ifndef KELVO_WCODEC_FRAME_ENTRY_H
#define KELVO_WCODEC_FRAME_ENTRY_H

#include <cstddef>
#include <cstdint>

#include "kelvo_records.h"

namespace kelvo {

// Kelvo_WDecodeFrame_Low_ANI over frameSize readable bytes of frame and an
// output of outCapacity bytes: the bytes of the frame used, 0 on failure.
int decodeWFrame(const uint8_t* frame, size_t frameSize, uint8_t* out, size_t outCapacity,
                 KelvoDecoderInfo* info);

// Kelvo_WDecodeAniFrameThreadJob_Low bounded by the record's own input (the
// bytes from pCurrentFrame to the end of input_size) and by outCapacity.
int decodeWAniFrameThreadJob(KelvoDecoderAniInfo* ani, uint8_t** out, size_t outCapacity,
                             KelvoDecoderInfo* info);

}  // namespace kelvo

#endif  // KELVO_WCODEC_FRAME_ENTRY_H
