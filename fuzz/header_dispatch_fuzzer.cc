// The still-image dispatch, and the version rule, over arbitrary bytes.
#include <cstring>

#include "core/header_kind.h"
#include "fuzz/fuzz_input.h"
#include "kelvo_header.h"
#include "platform/android_log.h"

// Runs the version check and then the info read on one private copy of the input. A read that
// reports success must leave a positive size, a raw_type of 0 to 7 and a codecType of 0 to 15, or
// the run traps.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kelvo::fuzz::kMaxInput) return 0;
  kelvo::fuzz::silenceLog();
  std::vector<uint8_t> input = kelvo::fuzz::exactCopy(data, size);
  // Empty input reaches both calls as a null pointer with size zero.
  const uint8_t* p = input.empty() ? nullptr : input.data();
  (void)kelvo::versionAccepted(p, static_cast<int64_t>(size));
  KelvoDecoderInfo info;
  std::memset(&info, 0, sizeof info);
  if (KelvoDecCommon_GetDecoderInfo_ANI(p, static_cast<int>(size), &info)) {
    // Invariants every successful read keeps.
    if (info.width <= 0 || info.height <= 0 || info.raw_type < 0 || info.raw_type > 7 ||
        info.codecType < 0 || info.codecType > 15)
      __builtin_trap();
  }
  return 0;
}
