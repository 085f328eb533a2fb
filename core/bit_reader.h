// MSB-first bit reader over an untrusted buffer.
//
// It yields the buffer's real bits up to its end and zero bits after it, so
// a decoder may peek ahead freely. Consuming bits beyond the end is recorded
// and stays recorded: ok() turns false, and a decoder tests it once per block
// or row instead of once per bit. By default bytes are loaded only when a
// peek or skip needs their bits, so a reader never touches a byte beyond the
// last one a decoder looked at (which matters to callers that cannot give a
// length). A reader over a buffer whose length is the real one may instead
// load eight bytes at a time wherever eight remain (Refill::kWord).
#ifndef KELVO_CORE_BIT_READER_H
#define KELVO_CORE_BIT_READER_H

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace kelvo {

class BitReader {
 public:
  enum class Refill : uint8_t {
    kByte,  // only the bytes whose bits are needed
    kWord,  // the whole buffer is readable: eight bytes at once
  };

  BitReader() = default;
  BitReader(const uint8_t* data, size_t size, Refill refill = Refill::kByte)
      : data_(data),
        size_(data ? size : 0),
        totalBits_(static_cast<uint64_t>(data ? size : 0) * 8u),
        word_(refill == Refill::kWord) {}

  // The next n bits (0 to 32) as an integer, first bit most significant,
  // without consuming them.
  uint32_t peek(unsigned n) const {
    if (avail_ < n) fill(n);
    return n == 0 ? 0u : static_cast<uint32_t>(window_ >> (64u - n));
  }

  // Consumes n bits (0 to 32).
  void skip(unsigned n) {
    if (avail_ < n) fill(n);
    window_ <<= n;
    avail_ -= n;
  }

  // Reads n bits (0 to 32).
  uint32_t read(unsigned n) {
    uint32_t v = peek(n);
    skip(n);
    return v;
  }

  uint32_t bit() { return read(1); }

  // Consumes any number of bits.
  void skipBits(uint64_t n) {
    while (n > 32) {
      skip(32);
      n -= 32;
    }
    skip(static_cast<unsigned>(n));
  }

  // Skips to the next byte boundary of the stream.
  void alignToByte() { skip(static_cast<unsigned>((8u - (bitPosition() & 7u)) & 7u)); }

  // False once more bits were consumed than the buffer holds.
  bool ok() const { return bitPosition() <= totalBits_; }
  // Bits consumed so far: every bit loaded into the window and not still in it.
  uint64_t bitPosition() const { return next_ * 8u - avail_; }
  uint64_t bitsRemaining() const { return ok() ? totalBits_ - bitPosition() : 0; }
  size_t size() const { return size_; }

 private:
  // Tops the window up to at least n bits (n <= 32); bytes past the end read
  // as zero. The word refill leaves 56 to 63 bits: the bits below the valid
  // ones are then the stream's next bits already, and ORing them in again
  // changes nothing.
  void fill(unsigned n) const {
    if (word_ && next_ + 8 <= size_) {
      uint64_t v;
      std::memcpy(&v, data_ + next_, 8);
      window_ |= bigEndian(v) >> avail_;
      next_ += (63u - avail_) >> 3;
      avail_ |= 56u;
      return;
    }
    while (avail_ < n) {
      uint64_t byte = next_ < size_ ? data_[next_] : 0u;
      ++next_;
      window_ |= byte << (56u - avail_);
      avail_ += 8;
    }
  }

  static uint64_t bigEndian(uint64_t v) {
#if defined(__GNUC__) || defined(__clang__)
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    return __builtin_bswap64(v);
#else
    return v;
#endif
#else
    uint8_t b[8];
    std::memcpy(b, &v, 8);
    uint64_t r = 0;
    for (int i = 0; i < 8; ++i) r = (r << 8) | b[i];
    return r;
#endif
  }

  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
  uint64_t totalBits_ = 0;
  bool word_ = false;
  // The window is a cache of the stream, so a const peek may fill it.
  mutable uint64_t next_ = 0;    // next byte to load into the window
  mutable uint64_t window_ = 0;  // unread bits, left-aligned
  mutable unsigned avail_ = 0;   // valid bits in window_
};

}  // namespace kelvo

#endif  // KELVO_CORE_BIT_READER_H
