// An NK animation over arbitrary memory input, played through the threaded
// frame call with frame indexes taken from the input's last bytes, so that
// restarts, frames of another pass and indexes past the end all come up.
// The frame chain, the worker peeks and the palette step see every input.
#include "fuzz/fuzz_input.h"
#include "kelvo_api.h"
#include "kelvo_nk.h"
#include "kelvo_types.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4 || size > kelvo::fuzz::kMaxInput) return 0;
  kelvo::fuzz::silenceLog();
  std::vector<uint8_t> input = kelvo::fuzz::exactCopy(data, size);
  KelvoDecoderHeader header;
  if (!KelvoDecParseHeader(input.data(), KL_INPUT_MEMORY, static_cast<int>(size), &header) ||
      int64_t{header.width} * header.height > (1 << 14))
    return 0;
  KelvoDecoderAniInfo* ani =
      KelvoDecCreateAniInfo(input.data(), KL_INPUT_MEMORY, static_cast<int>(size));
  if (!ani) return 0;
  std::vector<uint8_t> out(static_cast<size_t>(header.width) * header.height * 4);
  const uint8_t* plan = data + size - 4;
  for (int call = 0; call < 8; ++call) {
    const int index = call == 0 ? 0 : plan[call % 4] % 6;
    const int r = (call & 1) ? KelvoDecodeAniFrame(ani, out.data())
                             : KelvoDecodeAniFrameThreadJob(ani, out.data(), &header, index);
    if (r >= 0) kelvo::fuzz::touch(out.data(), out.size());  // 0: the last frame
  }
  KelvoDecDestroyAniInfo(ani);
  return 0;
}
