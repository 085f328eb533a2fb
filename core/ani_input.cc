// The input window of an animation: where the next frame starts and how
// many of its bytes are at hand.
//
// Memory input: the frame lies at pReadbuffer + bufferpoint, and every check
// advances bufferpoint by lastFrameSize. File input: the window holds
// bytesInBuffer valid bytes from pReadbuffer + lastFrameSize on; a refill
// moves them down to the start and reads the file behind them.
#include "core/ani_input.h"

#include <climits>
#include <cstdint>

#include "core/ani_registry.h"
#include "core/ani_stream_head.h"
#include "core/clamp.h"
#include "core/log.h"
#include "kelvo_ani.h"
#include "kelvo_shims.h"
#include "kelvo_types.h"

namespace kelvo {
namespace {

constexpr const char* kCheckName = "KelvoDecCommon_CheckBuffer";
// A refill that reads nothing still goes on while this many bytes remain.
constexpr int32_t kMinTailBytes = 30;

int32_t addClamped(int32_t a, int64_t b) { return clampToInt32(static_cast<int64_t>(a) + b); }

int checkMemory(KelvoDecoderAniInfo* ani) {
  const int64_t next = static_cast<int64_t>(ani->bufferpoint) + ani->lastFrameSize;
  // The position must stay inside the input (its end included), whatever
  // moved bufferpoint there.
  if (ani->pReadbuffer && next >= 0 && next <= ani->input_size) {
    ani->bufferpoint = static_cast<int32_t>(next);
    ani->pCurrentFrame = ani->pReadbuffer + next;
    // The bytes from the frame to the end of the input, however the
    // position was reached.
    ani->bytesInBuffer = static_cast<int32_t>(ani->input_size - next);
    return 1;
  }
  // The advanced position stays, as far as the field can hold it.
  ani->bufferpoint = clampToInt32(next);
  KELVO_LOGE_AS(KELVO_TAG_COMMON, kCheckName,
                "[%s:%d]Fuzzing error input_size < bufferpoint. input_size %d bufferpoint %d.",
                ani->input_size, ani->bufferpoint);
  return 0;
}

int checkFile(KelvoDecoderAniInfo* ani, int want) {
  uint8_t* const base = ani->pReadbuffer;
  const int32_t held = ani->bytesInBuffer;
  const int32_t start = ani->lastFrameSize;
  // The valid bytes must lie inside the window, or no move or read is safe.
  if (!base || !ani->filehandler || held < 0 || start < 0 ||
      static_cast<int64_t>(start) + held > ani->readBufferSize) {
    KELVO_LOGE_AS(KELVO_TAG_COMMON, kCheckName,
                  "[%s:%d]file read error. fileread %d bytesInBuffer %d.", 0, held);
    return 0;
  }
  if (static_cast<uint32_t>(held) >= static_cast<uint32_t>(want)) {
    ani->pCurrentFrame = base + start;
    return 1;
  }

  unsigned int got = 0;
  if (held != 0) {
    DravoKelvo_Memmove(base, base + start, static_cast<unsigned int>(held));
    // The tail now begins the window, even if the read below fails.
    ani->lastFrameSize = 0;
    ani->pCurrentFrame = base;
    got = DravoKelvo_Fread(base + held, 1, static_cast<unsigned int>(start), ani->filehandler);
    if (got == 0 && held < kMinTailBytes) {
      KELVO_LOGE_AS(KELVO_TAG_COMMON, kCheckName,
                    "[%s:%d]file read error. fileread %d bytesInBuffer %d.", static_cast<int>(got),
                    held);
      return 0;
    }
  } else {
    got =
        DravoKelvo_Fread(base, 1, static_cast<unsigned int>(ani->readBufferSize), ani->filehandler);
    if (got < 1) {
      KELVO_LOGE_AS(KELVO_TAG_COMMON, kCheckName, "[%s:%d]file read error. fileread %d.",
                    static_cast<int>(got));
      return 0;
    }
  }
  ani->bufferpoint = addClamped(ani->bufferpoint, got);
  ani->totalFileRead = addClamped(ani->totalFileRead, got);
  ani->bytesInBuffer = held + static_cast<int32_t>(got);
  ani->lastFrameSize = 0;
  ani->pCurrentFrame = base;
  return 1;
}

}  // namespace

bool AniInput::buffersFor(const KelvoDecoderInfo& frame, AniBufferSizes* caps) const {
  if (!ani_) return false;
  AniLayout l;
  if (!findAniLayout(ani_, &l)) {
    // A record the library did not make is sized, as creation sizes one,
    // by its stream's first frame; that is learned once and kept.
    if (!streamHeadLayout(*ani_, &l)) return false;
    learnAniLayout(ani_, l);
  }
  if (frame.width != l.width || frame.height != l.height || frame.raw_type != l.rawType ||
      frame.alphaFlag != l.alphaFlag || ani_->padding != l.padding)
    return false;
  *caps = aniBufferSizes(l.width, l.height, l.outType, l.alphaFlag, l.padding);
  return true;
}

bool AniInput::fits(const KelvoDecoderInfo& frame) const {
  AniBufferSizes caps;
  return buffersFor(frame, &caps);
}

bool AniInput::next(int want) {
  if (!ani_) return false;
  if (ani_->input_type == KL_INPUT_MEMORY) return checkMemory(ani_) == 1;
  if (ani_->input_type == KL_INPUT_FILE) return checkFile(ani_, want) == 1;
  KELVO_LOGE_AS(KELVO_TAG_COMMON, kCheckName, "[%s:%d]input_type error. input_type %d.",
                ani_->input_type);
  return false;
}

bool AniInput::peek() {
  if (!next(ani_ ? ani_->readBufferSize : 0)) return false;
  // Memory input: undo the advance, so the read position stays while
  // pCurrentFrame is the next frame. File input keeps the refilled window;
  // the next move finds it full.
  if (ani_->input_type == KL_INPUT_MEMORY) ani_->bufferpoint -= ani_->lastFrameSize;
  return true;
}

bool AniInput::commit(int64_t used) {
  if (!ani_ || used < 1 || used > ani_->bytesInBuffer) return false;
  ani_->lastFrameSize = static_cast<int32_t>(used);
  ani_->bytesInBuffer -= static_cast<int32_t>(used);
  return true;
}

}  // namespace kelvo

extern "C" KELVO_API int KelvoDecCommon_CheckBuffer(KelvoDecoderAniInfo* ani, int want) {
  return kelvo::AniInput(ani).next(want) ? 1 : 0;
}
