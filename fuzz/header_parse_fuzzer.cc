// The header parse from memory over arbitrary bytes.
#include <cstring>

#include "fuzz/fuzz_input.h"
#include "kelvo_header.h"
#include "kelvo_types.h"
#include "platform/android_log.h"

// Parses a private copy as a memory source and traps when a reported success leaves a non-positive
// size, non-zero padding or a raw_type outside 0 to 7.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kelvo::fuzz::kMaxInput) return 0;
  kelvo::fuzz::silenceLog();
  std::vector<uint8_t> input = kelvo::fuzz::exactCopy(data, size);
  static const uint8_t kEmpty = 0;
  // Empty input still gets a readable, non-null address, passed with size zero.
  const uint8_t* p = input.empty() ? &kEmpty : input.data();
  KelvoDecoderHeader header;
  // Junk instead of zeros, so a success that never set padding fails the check below.
  std::memset(&header, 0xA5, sizeof header);
  if (KelvoDecCommon_ParseHeader_ANI(p, KL_INPUT_MEMORY, static_cast<int>(size), &header)) {
    if (header.width <= 0 || header.height <= 0 || header.padding != 0 || header.raw_type < 0 ||
        header.raw_type > 7)
      __builtin_trap();
  }
  return 0;
}
