// KelvoDecodeFrame over arbitrary bytes, into a buffer of exactly the size
// the header asks for.
#include <cstring>

#include "fuzz/fuzz_input.h"
#include "kelvo_api.h"
#include "kelvo_types.h"
#include "kelvo_header.h"
#include "platform/android_log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > kelvo::fuzz::kMaxInput) return 0;
  kelvo::fuzz::silenceLog();
  std::vector<uint8_t> input = kelvo::fuzz::exactCopy(data, size);
  KelvoDecoderInfo info;
  if (!KelvoDecCommon_GetDecoderInfo_ANI(input.data(), static_cast<int>(size), &info)) return 0;
  // The caller's buffer holds one frame of the delivered type; keep it small.
  const int64_t pixels = int64_t{info.width} * info.height;
  if (pixels > (1 << 18)) return 0;
  const int64_t bpp = (info.raw_type >= 0 && info.raw_type < 8) ? KelvoTypeBytesPerPixel[info.raw_type] : 2;
  std::vector<uint8_t> out(static_cast<size_t>(pixels * (info.vdec.tiny ? 2 : bpp)));
  out.shrink_to_fit();
  const int r = KelvoDecodeFrame(input.data(), static_cast<int>(size), out.data());
  if (r > 0) kelvo::fuzz::touch(out.data(), out.size());
  return 0;
}
