// The gray-with-alpha plane decoder: one 16-bit value per pixel, gray in
// the low byte and alpha in the high byte.
#ifndef KELVO_WCODEC_GRAY_DECODER_H
#define KELVO_WCODEC_GRAY_DECODER_H

#include <cstddef>
#include <cstdint>

#include "kelvo_records.h"

namespace kelvo {

// w x h little-endian 16-bit values into out (capacity bytes); 4 x w x h on
// success, 0 on failure and at once when vdec->localTable is 0. Silent on
// inflate failures.
int decodeGray16Plane(const uint8_t* plane, size_t planeSize, uint8_t* out, size_t outCapacity,
                      int w, int h, VDec_info* vdec, KelvoDecoderInfo* info);

}  // namespace kelvo

// Under its own name and parameter list (internal), bounded by the
// plane's own fields (declaredPlaneExtent) and w x h values of output.
int PVcodecDecoder_GrayScale_16bits_NEW(const uint8_t* plane, uint16_t* out, int w, int h,
                                        VDec_info* vdec, KelvoDecoderInfo* info);

#endif  // KELVO_WCODEC_GRAY_DECODER_H
