// The frame scaler's bounded core.
#ifndef KELVO_CORE_FRAME_SCALER_H
#define KELVO_CORE_FRAME_SCALER_H

#include <cstdint>

#include "kelvo_records.h"

namespace kelvo {

// Bytes per pixel the scaler works with for a stored type: 2 for type 0, 3
// for types 1 and 2, 4 for types 5 to 7; 0 for the types it refuses.
int32_t scalerBytesPerPixel(int32_t type);

// Scales like KelvoDecCommon_ScaleAniImage_ANI a source whose rows start
// srcPitch bytes apart (at least width x bytes per pixel; more when the rows
// carry padding), reading at most srcCapacity bytes of src and writing at
// most dstCapacity bytes of dst, whose rows are packed. Refusals store their
// code and return 0 before anything is written.
int scaleFrame(const KelvoDecoderInfo& info, const uint8_t* src, int64_t srcPitch,
               int64_t srcCapacity, uint8_t* dst, int64_t dstCapacity, int32_t dstWidth,
               int32_t dstHeight);

// The same for a source whose rows are packed (width x bytes per pixel apart).
int scaleFrame(const KelvoDecoderInfo& info, const uint8_t* src, int64_t srcCapacity, uint8_t* dst,
               int64_t dstCapacity, int32_t dstWidth, int32_t dstHeight);

}  // namespace kelvo

#endif  // KELVO_CORE_FRAME_SCALER_H
