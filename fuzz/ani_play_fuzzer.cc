// An animation over arbitrary memory input, played frame by frame through
// the public API until it ends or fails.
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
      int64_t{header.width} * header.height > (1 << 16))
    return 0;
  const int padding = data[size - 1] % 3;
  KelvoDecoderAniInfo* ani = KelvoDecCreateAniInfoDecPadding(input.data(), KL_INPUT_MEMORY,
                                                             static_cast<int>(size), padding);
  if (!ani) return 0;
  int w = 0, h = 0;
  if (KelvoDecodeAniGetWidthHeight(ani, &w, &h) && int64_t{w} * h <= (1 << 16)) {
    std::vector<uint8_t> out(static_cast<size_t>(w) * h * 4);
    for (int frame = 0; frame < 16; ++frame) {
      const int r = (frame == 2) ? KelvoDecodeAniScaledFrame(ani, out.data(), w / 2 + 1, h / 2 + 1)
                                 : KelvoDecodeAniFrame(ani, out.data());
      if (r <= 0) break;
    }
  }
  KelvoDecDestroyAniInfo(ani);
  return 0;
}
