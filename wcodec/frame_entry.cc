// Placeholder until the W frame entry is built: every frame fails.
#include "wcodec/frame_entry.h"

namespace kelvo {

int decodeWFrame(const uint8_t*, size_t, uint8_t*, size_t, KelvoDecoderInfo*) { return 0; }

int decodeWAniFrameThreadJob(KelvoDecoderAniInfo*, uint8_t**, size_t, KelvoDecoderInfo*) {
  return 0;
}

}  // namespace kelvo
