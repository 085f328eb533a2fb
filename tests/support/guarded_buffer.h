// An output buffer followed by a guard region, for tests that check a
// function writes nothing past the room it was given; and input bytes placed
// against the end of readable memory, for tests that check a function reads
// nothing past them.
#ifndef KELVO_TESTS_SUPPORT_GUARDED_BUFFER_H
#define KELVO_TESTS_SUPPORT_GUARDED_BUFFER_H

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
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

// A copy of some bytes that ends where readable memory ends: the page right
// behind the last byte is mapped without access, so a read past the end
// faults in every build, not only under a sanitizer.
class EndOfMemoryBytes {
 public:
  explicit EndOfMemoryBytes(const std::vector<uint8_t>& bytes) : size_(bytes.size()) {
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    const size_t pages = (size_ + page - 1) / page;
    mapped_ = (pages + 1) * page;
    void* m = mmap(nullptr, mapped_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m == MAP_FAILED) throw std::runtime_error("mmap failed");
    base_ = static_cast<uint8_t*>(m);
    if (mprotect(base_ + pages * page, page, PROT_NONE) != 0)
      throw std::runtime_error("mprotect failed");
    data_ = base_ + pages * page - size_;
    if (size_ > 0) std::memcpy(data_, bytes.data(), size_);
  }
  ~EndOfMemoryBytes() { munmap(base_, mapped_); }
  EndOfMemoryBytes(const EndOfMemoryBytes&) = delete;
  EndOfMemoryBytes& operator=(const EndOfMemoryBytes&) = delete;

  const uint8_t* data() const { return data_; }
  size_t size() const { return size_; }

 private:
  size_t size_;
  size_t mapped_ = 0;
  uint8_t* base_ = nullptr;
  uint8_t* data_ = nullptr;
};

}  // namespace kelvo::test

#endif  // KELVO_TESTS_SUPPORT_GUARDED_BUFFER_H
