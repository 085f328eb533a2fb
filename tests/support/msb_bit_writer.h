// Test-only bit packer shared by every stream writer: fields most
// significant bit first, byte after byte, so the first bit written is bit 7
// of the first byte. The last byte is padded with zero bits.
#ifndef KELVO_TESTS_SUPPORT_MSB_BIT_WRITER_H
#define KELVO_TESTS_SUPPORT_MSB_BIT_WRITER_H

#include <cstdint>
#include <vector>

namespace kelvo::test {

class MsbBitWriter {
 public:
  // Appends the low `count` bits of value (count 0 to 32), top bit first.
  MsbBitWriter& put(uint32_t value, int count);
  MsbBitWriter& bit(bool b) { return put(b ? 1u : 0u, 1); }
  uint64_t bitCount() const { return bits_; }
  // The bytes written so far, the partial last byte zero-padded.
  std::vector<uint8_t> bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
  uint64_t bits_ = 0;
};

}  // namespace kelvo::test

#endif  // KELVO_TESTS_SUPPORT_MSB_BIT_WRITER_H
