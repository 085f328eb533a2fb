// Small helpers for writing V key-frame test vectors by hand: an MSB-first
// bit packer for the bit and length-class streams, a little-endian byte
// appender for the aux stream, and the records the decoders read.
#ifndef KELVO_TESTS_VCODEC_HAND_BYTES_H
#define KELVO_TESTS_VCODEC_HAND_BYTES_H

#include <cstdint>
#include <cstring>
#include <vector>

#include "kelvo_records.h"
#include "support/msb_bit_writer.h"

namespace kelvo::test {

using Bytes = std::vector<uint8_t>;

// The shared bit packer, chained, with the length class of the bit stream.
class Bits : public MsbBitWriter {
 public:
  Bits& put(uint32_t value, int n) {
    MsbBitWriter::put(value, n);
    return *this;
  }
  // A length class (3 bits).
  Bits& cls(uint32_t k) { return put(k, 3); }
  int count() const { return static_cast<int>(bitCount()); }
};

inline void putU16(Bytes& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
inline void putU32(Bytes& b, uint32_t v) {
  putU16(b, v & 0xFFFF);
  putU16(b, v >> 16);
}
inline void append(Bytes& to, const Bytes& from) {
  for (uint8_t b : from) to.push_back(b);
}

// A frame info record with the given geometry and 2-bit modes.
inline KelvoDecoderInfo makeInfo(int width, int height) {
  KelvoDecoderInfo info;
  std::memset(&info, 0, sizeof info);
  info.width = width;
  info.height = height;
  info.vdec.modeBits = 2;
  return info;
}

// The alpha entry of a plane of 16-bit samples (the low byte is the even
// pixel's alpha).
inline uint16_t alphaPair(uint8_t even, uint8_t odd) {
  return static_cast<uint16_t>(even | (odd << 8));
}

}  // namespace kelvo::test

#endif  // KELVO_TESTS_VCODEC_HAND_BYTES_H
