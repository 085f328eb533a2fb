// MSB-first bit reader over an untrusted buffer.
//
// It yields the buffer's real bits up to its end and zero bits after it, so
// a decoder may peek ahead freely. Consuming bits beyond the end is recorded
// and stays recorded: ok() turns false, and a decoder tests it once per block
// or row instead of once per bit. Bytes are loaded only when a peek or skip
// needs their bits, so a reader never touches a byte beyond the last one a
// decoder looked at (which matters to callers that cannot give a length).
#ifndef KELVO_CORE_BIT_READER_H
#define KELVO_CORE_BIT_READER_H

#include <cstddef>
#include <cstdint>

namespace kelvo {

class BitReader {
 public:
  BitReader() = default;
  BitReader(const uint8_t* data, size_t size)
      : data_(data), size_(data ? size : 0), totalBits_(static_cast<uint64_t>(data ? size : 0) * 8u) {}

  // The next n bits (0 to 32) as an integer, first bit most significant,
  // without consuming them.
  uint32_t peek(unsigned n) const {
    if (avail_ < n) fill(n);
    return n == 0 ? 0u : static_cast<uint32_t>(window_ >> (64u - n));
  }

  // Consumes n bits (0 to 32).
  void skip(unsigned n) {
    if (avail_ < n) fill(n);
    window_ = n >= 64 ? 0 : window_ << n;
    avail_ -= n;
    consumed_ += n;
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
  void alignToByte() { skip(static_cast<unsigned>((8u - (consumed_ & 7u)) & 7u)); }

  // False once more bits were consumed than the buffer holds.
  bool ok() const { return consumed_ <= totalBits_; }
  uint64_t bitPosition() const { return consumed_; }
  uint64_t bitsRemaining() const { return ok() ? totalBits_ - consumed_ : 0; }
  size_t size() const { return size_; }

 private:
  // Loads whole bytes until at least n bits (n <= 32) are in the window;
  // bytes past the end read as zero.
  void fill(unsigned n) const {
    while (avail_ < n) {
      uint64_t byte = next_ < size_ ? data_[next_] : 0u;
      ++next_;
      window_ |= byte << (56u - avail_);
      avail_ += 8;
    }
  }

  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
  uint64_t totalBits_ = 0;
  // The window is a cache of the stream, so a const peek may fill it.
  mutable uint64_t next_ = 0;    // next byte to load into the window
  mutable uint64_t window_ = 0;  // unread bits, left-aligned
  mutable unsigned avail_ = 0;   // valid bits in window_
  uint64_t consumed_ = 0;  // bits consumed so far
};

}  // namespace kelvo

#endif  // KELVO_CORE_BIT_READER_H
