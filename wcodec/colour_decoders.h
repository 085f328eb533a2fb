// The bounded cores of the current-generation colour plane decoders:
// PVcodecDecoder_32bits_NEW (colour with alpha) and PVcodecDecoder_24bits_NEW
// (opaque colour, 0xFFRRGGBB pixels). Each takes the plane's length and the
// output's capacity in bytes; nothing is read past the plane or written past
// the capacity, and any failure gives 0.
#ifndef KELVO_WCODEC_COLOUR_DECODERS_H
#define KELVO_WCODEC_COLOUR_DECODERS_H

#include <cstddef>
#include <cstdint>

#include "kelvo_records.h"

namespace kelvo {

// w x h 32-bit pixels; 4 x w x h on success (so 0 for an empty plane).
// Reads quality and premultiplied of info.
int decodeColour32Plane(const uint8_t* plane, size_t planeSize, uint8_t* out, size_t outCapacity,
                        int w, int h, VDec_info* vdec, KelvoDecoderInfo* info);

// w x h pixels 0xFFRRGGBB; the plane's length up to the end of its zlib
// data on success. 0 at once when vdec->localTable is 0.
int decodeColour24Plane(const uint8_t* plane, size_t planeSize, uint8_t* out, size_t outCapacity,
                        int w, int h, VDec_info* vdec, KelvoDecoderInfo* info);

}  // namespace kelvo

#endif  // KELVO_WCODEC_COLOUR_DECODERS_H
