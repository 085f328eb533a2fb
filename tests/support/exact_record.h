// Caller-visible records in heap blocks of exactly their published size, so
// that under ASan any byte an entry reaches before or behind the record is
// caught; and the published sizes of the W codec's records per word size.
#ifndef KELVO_TESTS_SUPPORT_EXACT_RECORD_H
#define KELVO_TESTS_SUPPORT_EXACT_RECORD_H

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace kelvo::test {

constexpr bool kWord32 = sizeof(void*) == 4;

// DecodedHeader and DecodedHeader32: four pointers, the 32-bit lengths and
// counts, the byte fields and four index-bit lengths, in their order.
constexpr size_t kDecodedHeaderBytes = kWord32 ? 80 : 104;
// DecodedPlaneSizes: twelve 32-bit lengths and one pointer.
constexpr size_t kDecodedPlaneSizesBytes = kWord32 ? 52 : 56;

// A T in a malloc block of `bytes` bytes, each set to `fill`; nothing lies
// behind it but the allocator's red zone.
template <class T>
class ExactRecord {
 public:
  explicit ExactRecord(size_t bytes, uint8_t fill = 0)
      : bytes_(bytes), block_(static_cast<unsigned char*>(std::malloc(bytes))) {
    std::memset(block_, fill, bytes);
  }
  ~ExactRecord() { std::free(block_); }
  ExactRecord(const ExactRecord&) = delete;
  ExactRecord& operator=(const ExactRecord&) = delete;

  T* get() { return reinterpret_cast<T*>(block_); }
  T* operator->() { return get(); }
  size_t size() const { return bytes_; }
  // True when every byte holds `value`.
  bool allBytes(uint8_t value) const {
    for (size_t i = 0; i < bytes_; ++i)
      if (block_[i] != value) return false;
    return true;
  }

 private:
  size_t bytes_;
  unsigned char* block_;
};

}  // namespace kelvo::test

#endif  // KELVO_TESTS_SUPPORT_EXACT_RECORD_H
