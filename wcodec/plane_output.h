// The output of a plane decoder: w x h samples of a given width in a
// caller's buffer of known capacity. The size is checked in 64 bits before
// anything is written; a buffer not aligned for the sample width is decoded
// through an aligned copy.
#ifndef KELVO_WCODEC_PLANE_OUTPUT_H
#define KELVO_WCODEC_PLANE_OUTPUT_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "core/byte_cursor.h"
#include "kelvo_shims.h"
#include "wcodec/inflate_retry.h"

namespace kelvo {

template <class Sample>
class PlaneOutput {
 public:
  // False when w x h samples do not fit in capacity bytes (or w, h < 0), or
  // when the aligned copy cannot be allocated.
  bool open(uint8_t* out, size_t capacity, int w, int h) {
    const int64_t bytes = checkedProduct(w, h, sizeof(Sample));
    if (bytes < 0 || static_cast<uint64_t>(bytes) > capacity || (bytes > 0 && !out)) return false;
    dst_ = out;
    bytes_ = static_cast<size_t>(bytes);
    if (reinterpret_cast<uintptr_t>(out) % alignof(Sample) == 0) {
      samples_ = reinterpret_cast<Sample*>(out);
      return true;
    }
    copy_.reset(static_cast<uint8_t*>(DravoKelvo_Calloc(static_cast<uint32_t>(bytes_) + 1, 1)));
    samples_ = reinterpret_cast<Sample*>(copy_.get());
    return copy_ != nullptr;
  }
  Sample* samples() const { return samples_; }
  size_t bytes() const { return bytes_; }
  // Copies an aligned copy back into the caller's buffer.
  void finish() {
    if (copy_) std::memcpy(dst_, copy_.get(), bytes_);
  }

 private:
  uint8_t* dst_ = nullptr;
  size_t bytes_ = 0;
  Sample* samples_ = nullptr;
  ShimBuffer copy_;
};

}  // namespace kelvo

#endif  // KELVO_WCODEC_PLANE_OUTPUT_H
