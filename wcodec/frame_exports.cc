// The exported W frame entry and its animation wrappers. The entry has no
// length arguments: it trusts the frame to hold its planes and the output to
// hold what the frame's kind writes. The animation forms bound the frame by
// the record's own input.
#include <cstdint>

#include "core/byte_cursor.h"
#include "kelvo_types.h"
#include "kelvo_wframe.h"
#include "wcodec/frame_entry.h"
#include "wcodec/frame_layout.h"

namespace kelvo {
namespace {

// The bytes readable from the record's current frame: to the end of the
// memory input, or the bytes buffered in the file window; -1 when the frame
// pointer lies outside the input.
int64_t recordFrameBytes(const KelvoDecoderAniInfo& ani) {
  const uintptr_t base = reinterpret_cast<uintptr_t>(ani.pReadbuffer);
  const uintptr_t cur = reinterpret_cast<uintptr_t>(ani.pCurrentFrame);
  if (!base || !cur || cur < base) return -1;
  const uint64_t offset = cur - base;
  if (ani.input_type == KL_INPUT_MEMORY) {
    if (ani.input_size < 0 || offset > static_cast<uint64_t>(ani.input_size)) return -1;
    return ani.input_size - static_cast<int64_t>(offset);
  }
  if (ani.input_type == KL_INPUT_FILE) {
    if (ani.readBufferSize < 0 || ani.bytesInBuffer < 0 ||
        offset > static_cast<uint64_t>(ani.readBufferSize))
      return -1;
    const int64_t window = ani.readBufferSize - static_cast<int64_t>(offset);
    return ani.bytesInBuffer < window ? ani.bytesInBuffer : window;
  }
  return -1;
}

// The capacity an exported form without one assumes: what the kind writes.
size_t contractCapacity(const KelvoDecoderInfo& info) {
  const int64_t bytes = wFrameOutputBytes(info);
  return bytes < 0 ? 0 : static_cast<size_t>(bytes);
}

}  // namespace

int decodeWAniFrameThreadJob(KelvoDecoderAniInfo* ani, uint8_t** out, size_t outCapacity,
                             KelvoDecoderInfo* info) {
  if (!ani || !out || !*out || !info) return 0;
  const int64_t frameBytes = recordFrameBytes(*ani);
  if (frameBytes < 0) return 0;
  return decodeWFrame(ani->pCurrentFrame, static_cast<size_t>(frameBytes), *out, outCapacity, info);
}

}  // namespace kelvo

extern "C" {

KELVO_API int Kelvo_WDecodeFrame_Low_ANI(const uint8_t* frame, uint8_t* out,
                                         KelvoDecoderInfo* info) {
  if (!info) return 0;
  return kelvo::decodeWFrame(frame, static_cast<size_t>(kelvo::kMaxBufferBytes), out,
                             kelvo::contractCapacity(*info), info);
}

KELVO_API int Kelvo_WDecodeAniFrame_Low(KelvoDecoderAniInfo* ani, uint8_t** out,
                                        KelvoDecoderInfo* info) {
  if (!ani || !info) return 0;
  const int r = kelvo::decodeWAniFrameThreadJob(ani, out, kelvo::contractCapacity(*info), info);
  ani->bufferpoint =
      static_cast<int32_t>(static_cast<uint32_t>(ani->bufferpoint) + static_cast<uint32_t>(r));
  return r;
}

KELVO_API int Kelvo_WDecodeAniFrameThreadJob_Low(KelvoDecoderAniInfo* ani, uint8_t** out,
                                                 KelvoDecoderInfo* info) {
  if (!info) return 0;
  return kelvo::decodeWAniFrameThreadJob(ani, out, kelvo::contractCapacity(*info), info);
}

KELVO_API uint8_t clip2(int value, int max) {
  if (value < 0) return 0;
  return static_cast<uint8_t>(value < max ? value : max);
}

KELVO_API void saveRawFiles(void) {}

}  // extern "C"
