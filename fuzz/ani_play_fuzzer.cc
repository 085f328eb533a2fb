// An animation over arbitrary memory input, played frame by frame through
// the public API until it ends or fails.
#include "fuzz/ani_playback.h"
#include "fuzz/fuzz_input.h"
#include "kelvo_api.h"
#include "kelvo_types.h"
#include "platform/android_log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > kelvo::fuzz::kMaxInput) return 0;
  kelvo::fuzz::silenceLog();
  std::vector<uint8_t> input = kelvo::fuzz::exactCopy(data, size);
  // Creation sizes its buffers from the first header: keep them small.
  KelvoDecoderHeader header;
  if (!KelvoDecParseHeader(input.data(), KL_INPUT_MEMORY, static_cast<int>(size), &header) ||
      int64_t{header.width} * header.height > kelvo::fuzz::kMaxPlayedPixels)
    return 0;
  const int padding = data[size - 1] % 3;
  KelvoDecoderAniInfo* ani = KelvoDecCreateAniInfoDecPadding(input.data(), KL_INPUT_MEMORY,
                                                             static_cast<int>(size), padding);
  if (!ani) return 0;
  kelvo::fuzz::playAnimation(ani);
  KelvoDecDestroyAniInfo(ani);
  return 0;
}
