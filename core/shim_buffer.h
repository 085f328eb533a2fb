// The one owning holder of a work buffer taken from the memory shims: freed
// on every path out of the scope that holds it.
#ifndef KELVO_CORE_SHIM_BUFFER_H
#define KELVO_CORE_SHIM_BUFFER_H

#include <cstdint>
#include <memory>

#include "core/byte_cursor.h"
#include "kelvo_shims.h"

namespace kelvo {

struct ShimFree {
  void operator()(void* p) const { DravoKelvo_Free(p); }
};
using ShimBuffer = std::unique_ptr<uint8_t, ShimFree>;

// bytes bytes from the shims, zeroed when asked; null when the size is not
// 1 to kMaxBufferBytes or memory is short.
inline ShimBuffer allocShimBuffer(int64_t bytes, bool zeroed) {
  if (bytes < 1 || bytes > kMaxBufferBytes) return nullptr;
  const auto n = static_cast<unsigned int>(bytes);
  return ShimBuffer(static_cast<uint8_t*>(zeroed ? DravoKelvo_Calloc(1, n) : DravoKelvo_Malloc(n)));
}

}  // namespace kelvo

#endif  // KELVO_CORE_SHIM_BUFFER_H
