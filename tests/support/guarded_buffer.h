// An output buffer followed by a guard region, for tests that check a
// function writes nothing past the room it was given.
#ifndef KELVO_TESTS_SUPPORT_GUARDED_BUFFER_H
#define KELVO_TESTS_SUPPORT_GUARDED_BUFFER_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kelvo::test {

class GuardedBuffer {
 public:
  static constexpr size_t kGuard = 64;
  static constexpr uint8_t kGuardByte = 0xA5;

  // size bytes of room, each set to fill, then the guard.
  explicit GuardedBuffer(size_t size, uint8_t fill = 0xC3)
      : size_(size), bytes_(size + kGuard, kGuardByte) {
    for (size_t i = 0; i < size; ++i) bytes_[i] = fill;
  }

  uint8_t* data() { return bytes_.data(); }
  const uint8_t* data() const { return bytes_.data(); }
  size_t size() const { return size_; }
  // The room only, without the guard.
  std::vector<uint8_t> contents() const {
    return std::vector<uint8_t>(bytes_.begin(), bytes_.begin() + static_cast<ptrdiff_t>(size_));
  }
  bool guardIntact() const {
    for (size_t i = size_; i < bytes_.size(); ++i)
      if (bytes_[i] != kGuardByte) return false;
    return true;
  }
  // True when every byte of the room still holds fill.
  bool untouched(uint8_t fill = 0xC3) const {
    for (size_t i = 0; i < size_; ++i)
      if (bytes_[i] != fill) return false;
    return guardIntact();
  }

 private:
  size_t size_;
  std::vector<uint8_t> bytes_;
};

}  // namespace kelvo::test

#endif  // KELVO_TESTS_SUPPORT_GUARDED_BUFFER_H
