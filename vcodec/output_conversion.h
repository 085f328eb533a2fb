// Conversion of decoded RGB565 and alpha planes into the delivered pixel
// type, bounded by the capacities of the buffers it reads and writes.
#ifndef KELVO_VCODEC_OUTPUT_CONVERSION_H
#define KELVO_VCODEC_OUTPUT_CONVERSION_H

#include <cstdint>

#include "kelvo_records.h"

namespace kelvo {

// Bytes that converting one frame reads from each plane and writes.
struct ConversionSizes {
  int64_t color = 0;   // colour plane: stride x height 16-bit words
  int64_t alpha = 0;   // alpha plane, up to the last pixel of its last row; 0 when unread
  int64_t output = 0;  // destination: stride x height x bytes per pixel
  bool fits = true;    // false when a size exceeds kMaxBufferBytes
};

// The sizes for info's frame (raw_type, width, height, vdec.padding) with
// the given alpha flag; all zero when the frame needs no conversion.
ConversionSizes conversionSizes(const KelvoDecoderInfo& info, int hasAlpha);

// Converts the frame like __KL_DecodeOneFrame_OutputHandling, reading at
// most colorCapacity and alphaCapacity bytes and writing at most
// dstCapacity. A null buffer has no capacity. A frame whose planes do not
// fit these capacities is refused with 0 before anything is written.
int convertOutput(uint8_t* dst, int64_t dstCapacity, const uint8_t* color, int64_t colorCapacity,
                  const uint8_t* alpha, int64_t alphaCapacity, const KelvoDecoderInfo& info,
                  int hasAlpha);

}  // namespace kelvo

#endif  // KELVO_VCODEC_OUTPUT_CONVERSION_H
