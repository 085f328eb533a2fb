// Test-only MSB-first bit writer: the first bit written is bit 7 of the
// first byte. The last byte is padded with zero bits.
#ifndef KELVO_TESTS_SUPPORT_MSB_BIT_WRITER_H
#define KELVO_TESTS_SUPPORT_MSB_BIT_WRITER_H

#include <cstdint>
#include <vector>

namespace kelvo::test {

class MsbBitWriter {
 public:
  // Appends the low n bits of value (n 0 to 32), highest first.
  void put(uint32_t value, unsigned n);
  void bit(bool b) { put(b ? 1u : 0u, 1); }
  uint64_t bitCount() const { return bits_; }
  std::vector<uint8_t> bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
  uint64_t bits_ = 0;
};

}  // namespace kelvo::test

#endif  // KELVO_TESTS_SUPPORT_MSB_BIT_WRITER_H
