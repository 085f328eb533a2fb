#include "support/msb_bit_writer.h"

namespace kelvo::test {

void MsbBitWriter::put(uint32_t value, unsigned n) {
  for (unsigned i = n; i-- > 0;) {
    if (bits_ % 8 == 0) bytes_.push_back(0);
    if ((value >> i) & 1u) bytes_.back() |= static_cast<uint8_t>(0x80u >> (bits_ % 8));
    ++bits_;
  }
}

}  // namespace kelvo::test
