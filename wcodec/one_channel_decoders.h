// The one-channel plane decoders (palette indices, opaque gray): one byte
// per pixel, residual units of two pixels (16-bit entries) or four (32-bit
// entries). Bounded cores take the plane's length and the output's
// capacity; the entries under their own names follow them.
#ifndef KELVO_WCODEC_ONE_CHANNEL_DECODERS_H
#define KELVO_WCODEC_ONE_CHANNEL_DECODERS_H

#include <cstddef>
#include <cstdint>

#include "kelvo_records.h"

namespace kelvo {

// w x h bytes into out (capacity bytes). Results: the 16-bit form gives
// sectionOffset + entropyOffset + classBytes + modeBytes + zlibBytes + 6,
// the 32-bit form w x h; 0 on any failure.
uint32_t decodeOneChannel16Plane(const uint8_t* plane, size_t planeSize, uint8_t* out,
                                 size_t outCapacity, int w, int h, KelvoDecoderInfo* info);
uint32_t decodeOneChannel32Plane(const uint8_t* plane, size_t planeSize, uint8_t* out,
                                 size_t outCapacity, int w, int h, KelvoDecoderInfo* info);

}  // namespace kelvo

// Under their own names and parameter lists (internal): the plane is taken
// to extend as far as its own fields say (declaredPlaneExtent: the caller
// holds the larger of the section table's end and the plane's end), the
// output to hold w x h bytes.
uint32_t PVcodecDecoder_1channel_16bits_NEW(const uint8_t* plane, uint8_t* out, int w, int h,
                                            KelvoDecoderInfo* info);
uint32_t PVcodecDecoder_1channel_32bits_NEW(const uint8_t* plane, uint8_t* out, int w, int h,
                                            KelvoDecoderInfo* info);

#endif  // KELVO_WCODEC_ONE_CHANNEL_DECODERS_H
