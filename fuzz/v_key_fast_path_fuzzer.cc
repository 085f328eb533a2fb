// The key-frame cores' fast path against their reference path on arbitrary
// streams and record settings (v_key_frame_input.h; control byte 5 picks
// the core: colour, small header, alpha; bit 0 of byte 6 has the plane
// cleared as the driver asks). Both must give the same result
// and the same plane, whether the frame decodes or fails.
#include <vector>

#include "fuzz/fuzz_input.h"
#include "fuzz/v_key_frame_input.h"
#include "vcodec/block_decoders.h"

namespace {

using Core = uint32_t (*)(const uint8_t*, uint16_t*, const KelvoDecoderInfo*, const VDec_info*,
                          int64_t, int64_t, kelvo::KeyRead, bool);

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kelvo::fuzz;
  if (size < kVKeyControlBytes || size > kMaxInput) return 0;
  silenceLog();
  KelvoDecoderInfo info = vKeyInfo(data);
  static const Core kCores[] = {kelvo::decodeKeyFrameColor, kelvo::decodeTinyKeyFrame,
                                kelvo::decodeKeyFrameAlpha};
  const Core core = kCores[data[5] % 3];
  const std::vector<uint8_t> stream = exactCopy(data + kVKeyControlBytes, size - kVKeyControlBytes);
  // Room for the largest plane any of the cores asks for at this geometry.
  const int64_t samples = static_cast<int64_t>(info.width + info.vdec.padding) * info.height;
  const size_t n = static_cast<size_t>(samples > 0 ? samples : 1);
  std::vector<uint16_t> fast(n, 0x5A5A), reference(n, 0x5A5A);
  const uint8_t* in = stream.empty() ? nullptr : stream.data();
  const int64_t inSize = static_cast<int64_t>(stream.size());
  const bool clear = (data[6] & 1) != 0;
  const uint32_t f = core(in, fast.data(), &info, &info.vdec, inSize, samples,
                          kelvo::KeyRead::kRealLength, clear);
  const uint32_t r = core(in, reference.data(), &info, &info.vdec, inSize, samples,
                          kelvo::KeyRead::kReference, clear);
  if (f != r || fast != reference) __builtin_trap();
  return 0;
}
