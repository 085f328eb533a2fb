// The library's decode step of a frame job: the W frame entry's thread job.
#include "threads/decode_step.h"

#include "wcodec/frame_entry.h"

namespace kelvo {

int decodeFrameOnWorker(KelvoDecoderAniInfo* ani, uint8_t** slot, size_t capacity,
                        KelvoDecoderInfo* info) {
  return decodeWAniFrameThreadJob(ani, slot, capacity, info);
}

}  // namespace kelvo
