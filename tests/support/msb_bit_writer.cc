/*
 * Packs fields bit by bit, opening a zeroed byte at each multiple of eight bits; put(5, 3) on an
 * empty writer gives 0xA0.
 */
#include "support/msb_bit_writer.h"

namespace kelvo::test {

MsbBitWriter& MsbBitWriter::put(uint32_t value, int count) {
  for (int i = count - 1; i >= 0; --i) {
    if (bits_ % 8 == 0) bytes_.push_back(0);
    if ((value >> i) & 1u) bytes_.back() |= static_cast<uint8_t>(0x80u >> (bits_ % 8));
    ++bits_;
  }
  return *this;
}

}  // namespace kelvo::test
