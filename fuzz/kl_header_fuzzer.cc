// The KL / NK header reader over arbitrary bytes.
#include <cstring>

#include "fuzz/fuzz_input.h"
#include "kelvo_header.h"
#include "platform/android_log.h"

// Reads the info record from a private copy of the input and, only when the reader reports
// success, traps on a non-positive size, a negative alpha_position or ColorCount, or a raw_type
// outside 0 to 7.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kelvo::fuzz::kMaxInput) return 0;
  kelvo::fuzz::silenceLog();
  std::vector<uint8_t> input = kelvo::fuzz::exactCopy(data, size);
  KelvoDecoderInfo info;
  // Starting from zero, a success that never set width or height trips the check below.
  std::memset(&info, 0, sizeof info);
  int ok = KelvoDecCommon_KGetDecoderInfo_ANI(input.empty() ? nullptr : input.data(),
                                              static_cast<int>(size), &info);
  if (ok) {
    // Invariants every successful read keeps.
    if (info.width <= 0 || info.height <= 0 || info.alpha_position < 0 || info.ColorCount < 0 ||
        info.raw_type < 0 || info.raw_type > 7)
      __builtin_trap();
  }
  return 0;
}
