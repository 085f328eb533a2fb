// MSB-first bit reader over an untrusted buffer.
//
// It yields the buffer's real bits up to its end and zero bits after it, so
// a decoder may peek ahead freely. Consuming bits beyond the end is recorded
// and stays recorded: ok() turns false, and a decoder tests it once per block
// or row instead of once per bit.
//
// Unread bits wait left-aligned in a 64-bit window. How it is refilled
// depends on what the caller knows of its buffer:
//   kExact      one byte at a time, only when a peek or skip needs its bits,
//               so the reader never touches a byte beyond the last one a
//               decoder looked at (for callers that cannot give a length);
//   kReadAhead  eight bytes at a time while eight remain before the end of
//               the buffer, then byte by byte (for callers whose size is
//               the real one).
// The position is derived from the bytes loaded and the bits still waiting,
// so both refills give the same bits and the same ok().
#ifndef KELVO_CORE_BIT_READER_H
#define KELVO_CORE_BIT_READER_H

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace kelvo {

// Eight bytes as a big-endian value; the caller has checked they exist.
inline uint64_t loadU64BE(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, sizeof v);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  v = __builtin_bswap64(v);
#endif
  return v;
}

class BitReader {
 public:
  enum Refill { kExact, kReadAhead };

  BitReader() = default;
  BitReader(const uint8_t* data, size_t size, Refill refill = kExact)
      : data_(data),
        size_(data ? size : 0),
        totalBits_(static_cast<uint64_t>(data ? size : 0) * 8u),
        readAhead_(refill == kReadAhead) {}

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
  uint64_t bitPosition() const { return next_ * 8u - avail_; }
  uint64_t bitsRemaining() const { return ok() ? totalBits_ - bitPosition() : 0; }
  size_t size() const { return size_; }

  // True when a read-ahead reader has `bytes` whole bytes beyond the next
  // one it would load: an Unchecked view may then refill that often (each
  // refill loads 8 bytes and advances at most 8) without a bounds test.
  bool hasRoom(uint64_t bytes) const { return readAhead_ && next_ + bytes <= size_; }

  // The reader's state held in locals for a stretch of decoding that the
  // caller has proved to lie inside the buffer (hasRoom). refill() tops the
  // window up to at least 56 bits with one unconditional 8-byte load; the
  // stretch is written back by the destructor.
  class Unchecked {
   public:
    explicit Unchecked(BitReader& r)
        : r_(r), next_(r.data_ + r.next_), window_(r.window_), avail_(r.avail_) {}
    ~Unchecked() {
      r_.next_ = static_cast<uint64_t>(next_ - r_.data_);
      r_.window_ = window_;
      r_.avail_ = avail_;
    }
    Unchecked(const Unchecked&) = delete;
    Unchecked& operator=(const Unchecked&) = delete;

    void refill() {
      // Bits below avail_ are zero or the stream's own, so OR-ing the same
      // bytes in again at their place changes nothing.
      window_ |= loadU64BE(next_) >> avail_;
      next_ += (63u - avail_) >> 3;
      avail_ |= 56u;
    }
    // The next n bits, n from 0 to 56 - what was used since the refill.
    uint64_t peek(unsigned n) const { return (window_ >> 1) >> (63u - n); }
    void skip(unsigned n) {
      window_ <<= n;
      avail_ -= n;
    }
    uint64_t window() const { return window_; }

   private:
    BitReader& r_;
    const uint8_t* next_;
    uint64_t window_;
    unsigned avail_;
  };

 private:
  // Loads bytes until at least n bits (n <= 32) are in the window; bytes
  // past the end read as zero.
  void fill(unsigned n) const {
    if (readAhead_ && next_ + 8 <= size_) {
      window_ |= loadU64BE(data_ + next_) >> avail_;
      const unsigned bytes = (63u - avail_) >> 3;
      next_ += bytes;
      avail_ += bytes * 8u;
      return;
    }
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
  bool readAhead_ = false;
  // The window is a cache of the stream, so a const peek may fill it.
  mutable uint64_t next_ = 0;    // next byte to load into the window
  mutable uint64_t window_ = 0;  // unread bits, left-aligned
  mutable unsigned avail_ = 0;   // valid bits in window_
};

}  // namespace kelvo

#endif  // KELVO_CORE_BIT_READER_H
