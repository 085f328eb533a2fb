// The F decoder's bounded core. Input: a 16-bit little-endian output
// capacity in samples, one byte of stream offset, then the frame bytes.
#include <vector>

#include "core/byte_cursor.h"
#include "core/f_codec.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kelvo::fuzz::kMaxInput || size < 3) return 0;
  const size_t capacity = 2 * static_cast<size_t>(kelvo::loadU16LE(data));
  const int64_t headerSize = data[2];
  std::vector<uint8_t> frame = kelvo::fuzz::exactCopy(data + 3, size - 3);
  std::vector<uint8_t> out(capacity + 1);
  out.shrink_to_fit();
  kelvo::decodeFStream(frame.data(), static_cast<int64_t>(frame.size()), headerSize, out.data(),
                       static_cast<int64_t>(capacity));
  kelvo::fuzz::touch(out.data(), capacity);
  return 0;
}
