// An animation record over memory input, played the way the frame drivers
// and the worker threads use it: peek, position, commit the frame size
// taken from the stream, and peek on copies placed by the frame chain.
#include <cstring>

#include "core/ani_info_private.h"
#include "core/ani_input.h"
#include "core/byte_cursor.h"
#include "fuzz/fuzz_input.h"
#include "kelvo_ani.h"
#include "kelvo_header.h"
#include "kelvo_shims.h"
#include "kelvo_types.h"
#include "platform/android_log.h"

namespace {


// Buffers of larger images only slow the run down.
constexpr int64_t kMaxPixels = 1 << 20;
constexpr int kMaxFrames = 64;

// The frame pointer and the buffered count always describe bytes of the input.
void checkWindow(const KelvoDecoderAniInfo* ani, const uint8_t* base, size_t size) {
  const uint8_t* p = ani->pCurrentFrame;
  if (p < base || p > base + size) __builtin_trap();
  if (ani->bytesInBuffer < 0 || static_cast<size_t>(ani->bytesInBuffer) > size - (p - base))
    __builtin_trap();
  kelvo::fuzz::touch(p, static_cast<size_t>(ani->bytesInBuffer));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > kelvo::fuzz::kMaxInput) return 0;
  kelvo::fuzz::silenceLog();
  std::vector<uint8_t> input = kelvo::fuzz::exactCopy(data, size);
  const int n = static_cast<int>(size);

  KelvoDecoderHeader header;
  if (KelvoDecCommon_ParseHeader_ANI(input.data(), KL_INPUT_MEMORY, n, &header) &&
      static_cast<int64_t>(header.width) * header.height > kMaxPixels) {
    return 0;
  }
  const int padding = input[0] & 7;
  KelvoDecoderAniInfo* ani =
      KelvoDecCommon_CreateAniInfo(input.data(), KL_INPUT_MEMORY, n, padding);
  if (!ani) return 0;

  // A private copy of the public fields, as a worker thread holds it.
  auto* copy = static_cast<KelvoDecoderAniInfo*>(DravoKelvo_Malloc(sizeof(KelvoDecoderAniInfo)));
  int64_t chained = 0;
  for (int frame = 0; frame < kMaxFrames; ++frame) {
    KelvoDecoderInfo info;
    const bool twin = frame & 1;
    const int ok = twin ? KelvoDecCommon_GetAniDecoderInfoForThread(ani, &info)
                        : KelvoDecCommon_GetAniDecoderInfo(ani, &info);
    if (!ok) break;
    if (info.vdec.pAniDecInfo != ani) __builtin_trap();
    checkWindow(ani, input.data(), size);
    (void)kelvo::AniInput(ani).fits(info);

    if (copy) {
      std::memcpy(copy, ani, sizeof *copy);
      copy->bufferpoint = static_cast<int32_t>(chained);
      copy->lastFrameSize = 0;
      if (KelvoDecCommon_GetAniDecoderInfo(copy, &info)) {
        checkWindow(copy, input.data(), size);
        const uint8_t* at = copy->pCurrentFrame;
        if (copy->bytesInBuffer >= 16) chained += kelvo::loadU32LE(at + 12);
      }
    }

    if (!KelvoDecCommon_CheckBuffer(ani, ani->readBufferSize)) break;
    checkWindow(ani, input.data(), size);
    const int32_t held = ani->bytesInBuffer;
    int64_t used = held >= 16 ? kelvo::loadU32LE(ani->pCurrentFrame + 12) : held;
    if (!kelvo::AniInput(ani).commit(used)) {
      if (ani->bytesInBuffer != held) __builtin_trap();
      // Go on from a size the window can give, so later frames are reached.
      if (!kelvo::AniInput(ani).commit(held / 2 + 1)) break;
    }
  }
  DravoKelvo_Free(copy);
  KelvoDecCommon_DestroyAniInfo(ani);
  return 0;
}
