// The 16-bit W plane decoder: RGB565 colour planes and packed alpha planes.
#ifndef KELVO_WCODEC_RGB16_DECODER_H
#define KELVO_WCODEC_RGB16_DECODER_H

#include <cstddef>
#include <cstdint>

#include "kelvo_records.h"

namespace kelvo {

// Decodes a plane of planeSize bytes into w x h little-endian 16-bit units
// at out, which holds outCapacity bytes. The result is that of
// PVcodecDecoder_RGB_16bits_NEW: 4 x w x h on success, 0 on any failure
// (nothing is written past outCapacity).
int decodeRgb16Plane(const uint8_t* plane, size_t planeSize, uint8_t* out, size_t outCapacity,
                     int w, int h, VDec_info* vdec, KelvoDecoderInfo* info);

}  // namespace kelvo

#endif  // KELVO_WCODEC_RGB16_DECODER_H
