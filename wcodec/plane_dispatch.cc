// Placeholder until the plane decoders are built: every coded plane fails.
#include "wcodec/plane_dispatch.h"

namespace kelvo {

int decodePlaneNew(const uint8_t*, size_t, uint8_t*, size_t, int, int, VDec_info*,
                   KelvoDecoderInfo*) {
  return 0;
}

}  // namespace kelvo

int PVcodecDecoder_NEW(const uint8_t*, uint8_t*, int, int, VDec_info*, KelvoDecoderInfo*) {
  return 0;
}
