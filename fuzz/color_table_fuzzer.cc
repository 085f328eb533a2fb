// The colour table builder and the index-frame expansion over arbitrary
// frame bytes.
#include <cstring>
#include <vector>

#include "core/color_table.h"
#include "fuzz/fuzz_input.h"
#include "kelvo_color_table.h"
#include "kelvo_header.h"
#include "platform/android_log.h"

namespace {
// Tables and frames beyond these are not interesting and only slow the run.
constexpr int32_t kMaxColors = 1 << 16;
constexpr int64_t kMaxPixels = 1 << 16;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kelvo::fuzz::kMaxInput || size == 0) return 0;
  kelvo::fuzz::silenceLog();
  std::vector<uint8_t> input = kelvo::fuzz::exactCopy(data, size);
  const int n = static_cast<int>(size);
  KelvoDecoderInfo info;
  // When the header reader refuses the input, the table builder must refuse the same bytes, so a
  // nonzero return here traps. The 16-byte table only gives that call a real pointer.
  if (!KelvoDecCommon_KGetDecoderInfo_ANI(input.data(), n, &info)) {
    std::vector<uint8_t> table(16, 0);
    if (KelvoMakeColorTable(input.data(), n, table.data()) != 0) __builtin_trap();
    return 0;
  }
  if (info.ColorCount > kMaxColors) return 0;
  // Four bytes per colour plus one guard byte of 0x5A at the end. With 3 colours the entries fill
  // bytes 0 to 11 and byte 12 must still be 0x5A after the build.
  std::vector<uint8_t> table(static_cast<size_t>(info.ColorCount) * 4 + 1, 0x5A);
  table.shrink_to_fit();
  if (KelvoMakeColorTable(input.data(), n, table.data())) {
    kelvo::fuzz::touch(table.data(), table.size());
    if (table.back() != 0x5A) __builtin_trap();  // wrote past ColorCount entries
  }
  const int64_t pixels = static_cast<int64_t>(info.width) * info.height;
  if (pixels > kMaxPixels) return 0;
  std::vector<uint8_t> out(static_cast<size_t>(pixels) * 4);
  // Only the first width * height bytes are seeded, by cycling through the input; the other three
  // quarters stay zero. With a 5-byte input, out[7] takes input[2]. The modulo relies on the empty
  // input having been turned away at the top.
  for (int64_t i = 0; i < pixels; ++i) out[i] = input[static_cast<size_t>(i) % size];
  kelvo::expandIndexFrame(info, input.data(), static_cast<int64_t>(size), n, out.data(),
                          static_cast<int64_t>(out.size()));
  kelvo::fuzz::touch(out.data(), out.size());
  return 0;
}
