// The colour key-frame decoder's bounded core over arbitrary streams and
// record settings (see v_key_frame_input.h for the input layout).
#include <vector>

#include "fuzz/fuzz_input.h"
#include "fuzz/v_key_frame_input.h"
#include "kelvo_vcodec.h"
#include "platform/android_log.h"
#include "vcodec/block_decoders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kelvo::fuzz;
  if (size < kVKeyControlBytes || size > kMaxInput) return 0;
  kelvo::fuzz::silenceLog();
  KelvoDecoderInfo info = vKeyInfo(data);
  std::vector<uint8_t> stream = exactCopy(data + kVKeyControlBytes, size - kVKeyControlBytes);
  // The plane the records ask for, and not a sample more.
  const int64_t samples = static_cast<int64_t>(info.width + info.vdec.padding) * info.height;
  std::vector<uint16_t> plane(static_cast<size_t>(samples > 0 ? samples : 1), 0x5A5A);
  plane.shrink_to_fit();
  const uint32_t result =
      kelvo::decodeKeyFrameColor(stream.empty() ? nullptr : stream.data(), plane.data(), &info,
                                 &info.vdec, static_cast<int64_t>(stream.size()), samples);
  touch(reinterpret_cast<const uint8_t*>(plane.data()), plane.size() * 2);
  // A result never reaches more than the rounding past the stream's end.
  if (result > stream.size() + 2) __builtin_trap();
  return 0;
}
