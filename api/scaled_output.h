// The room a scaled frame takes in the caller's destination.
#ifndef KELVO_API_SCALED_OUTPUT_H
#define KELVO_API_SCALED_OUTPUT_H

#include <cstdint>

#include "core/frame_scaler.h"
#include "kelvo_records.h"

namespace kelvo {

// dstWidth x dstHeight pixels of the scaler's bytes per pixel for the
// frame's stored type, in 64 bits; 0 for a size below 1.
inline int64_t scaledFrameBytes(const KelvoDecoderInfo& info, int dstWidth, int dstHeight) {
  return int64_t{dstWidth > 0 ? dstWidth : 0} * (dstHeight > 0 ? dstHeight : 0) *
         scalerBytesPerPixel(info.raw_type);
}

}  // namespace kelvo

#endif  // KELVO_API_SCALED_OUTPUT_H
