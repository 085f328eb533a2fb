// Placeholder until the 16-bit plane decoder is built: every plane fails.
#include "wcodec/rgb16_decoder.h"

namespace kelvo {

int decodeRgb16Plane(const uint8_t*, size_t, uint8_t*, size_t, int, int, VDec_info*,
                     KelvoDecoderInfo*) {
  return 0;
}

}  // namespace kelvo
