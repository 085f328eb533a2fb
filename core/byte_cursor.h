// Bounds-checked reading of untrusted byte streams.
//
// load*() read fixed-width values from a pointer the caller has already
// checked. ByteCursor walks a buffer of known length: it gives the real bytes
// up to the end and zeros after it, and remembers (stickily) that a read went
// past the end, so a decoder checks ok() once at a natural boundary.
#ifndef KELVO_CORE_BYTE_CURSOR_H
#define KELVO_CORE_BYTE_CURSOR_H

#include <cstddef>
#include <cstdint>

namespace kelvo {

inline uint16_t loadU16LE(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline uint32_t loadU32LE(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline int32_t loadS32LE(const uint8_t* p) { return static_cast<int32_t>(loadU32LE(p)); }
inline uint16_t loadU16BE(const uint8_t* p) {
  return static_cast<uint16_t>((p[0] << 8) | p[1]);
}
inline uint32_t loadU32BE(const uint8_t* p) {
  return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
         (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
}
inline void storeU16LE(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

// True when [offset, offset + length) lies inside a buffer of `size` bytes.
// All three are widened so no sum can wrap, whatever the caller passes.
inline bool fitsIn(int64_t offset, int64_t length, int64_t size) {
  return offset >= 0 && length >= 0 && size >= 0 && offset <= size && length <= size - offset;
}

// Largest buffer the library sizes: the shims and the decode results count
// bytes in 32 bits, so nothing larger can be allocated, copied or reported.
constexpr int64_t kMaxBufferBytes = INT32_MAX;

// a * b * c (pixels across, rows, bytes per pixel, say) when every factor is
// non-negative and the product is at most limit; otherwise -1. No
// intermediate product can wrap, whatever the factors are.
inline int64_t checkedProduct(int64_t a, int64_t b, int64_t c, int64_t limit = kMaxBufferBytes) {
  if (a < 0 || b < 0 || c < 0 || limit < 0) return -1;
  if (a == 0 || b == 0 || c == 0) return 0;
  if (a > limit / b) return -1;
  const int64_t ab = a * b;
  if (ab > limit / c) return -1;
  return ab * c;
}

class ByteCursor {
 public:
  ByteCursor() = default;
  ByteCursor(const uint8_t* data, size_t size) : data_(data), size_(data ? size : 0) {}

  const uint8_t* data() const { return data_; }
  size_t size() const { return size_; }
  size_t pos() const { return pos_; }
  size_t remaining() const { return pos_ < size_ ? size_ - pos_ : 0; }
  // True until a read or skip has gone past the end.
  bool ok() const { return !overrun_; }
  // True when n more bytes exist at the current position.
  bool has(uint64_t n) const { return n <= remaining(); }

  // Moves to an absolute offset; an offset past the end marks the overrun.
  void seek(uint64_t offset) {
    if (offset > size_) {
      overrun_ = true;
      pos_ = size_;
    } else {
      pos_ = static_cast<size_t>(offset);
    }
  }
  void skip(uint64_t n) {
    if (!has(n)) {
      overrun_ = true;
      pos_ = size_;
    } else {
      pos_ += static_cast<size_t>(n);
    }
  }

  uint8_t u8() {
    if (pos_ >= size_) {
      overrun_ = true;
      return 0;
    }
    return data_[pos_++];
  }
  uint16_t u16le() {
    uint8_t b0 = u8();
    uint8_t b1 = u8();
    return static_cast<uint16_t>(b0 | (b1 << 8));
  }
  uint32_t u32le() {
    uint32_t lo = u16le();
    uint32_t hi = u16le();
    return lo | (hi << 16);
  }
  int32_t s32le() { return static_cast<int32_t>(u32le()); }
  uint16_t u16be() {
    uint8_t b0 = u8();
    uint8_t b1 = u8();
    return static_cast<uint16_t>((b0 << 8) | b1);
  }
  uint32_t u32be() {
    uint32_t hi = u16be();
    uint32_t lo = u16be();
    return (hi << 16) | lo;
  }

  // Points at n readable bytes at the current position and steps over them,
  // or returns null (and marks the overrun) when fewer remain.
  const uint8_t* take(uint64_t n) {
    if (!has(n)) {
      overrun_ = true;
      pos_ = size_;
      return nullptr;
    }
    const uint8_t* p = data_ + pos_;
    pos_ += static_cast<size_t>(n);
    return p;
  }

 private:
  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
  size_t pos_ = 0;
  bool overrun_ = false;
};

}  // namespace kelvo

#endif  // KELVO_CORE_BYTE_CURSOR_H
