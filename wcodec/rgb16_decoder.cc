// PVcodecDecoder_RGB_16bits_NEW over the shared reconstruction core.
#include "wcodec/rgb16_decoder.h"

#include "wcodec/plane_output.h"
#include "wcodec/plane_reconstruct.h"

namespace kelvo {

// Decodes one 16-bit plane into the caller's buffer. The output is opened over that buffer before
// the shared core fills its samples, and finish() runs only once decoding has succeeded. Any
// failure returns 0; success returns twice the output's byte count.
int decodeRgb16Plane(const uint8_t* plane, size_t planeSize, uint8_t* out, size_t outCapacity,
                     int w, int h, VDec_info* vdec, KelvoDecoderInfo* info) {
  if (!info || !vdec || vdec->localTable == 0) return 0;
  if (checkedProduct(w, h, 4) < 0) return 0;  // the result must fit
  PlaneOutput<uint16_t> output;
  if (!output.open(out, outCapacity, w, h)) return 0;
  PlaneContainer container;
  if (!decodeCurrentPlane<Rgb16Kind>(plane, planeSize, inflate_rules::kRgb16New, w, h,
                                     info->quality, output.samples(), &container))
    return 0;
  output.finish();
  return static_cast<int>(2 * output.bytes());
}

}  // namespace kelvo
