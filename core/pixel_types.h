// Look-ups over the pixel-type tables that tolerate any stored value.
#ifndef KELVO_CORE_PIXEL_TYPES_H
#define KELVO_CORE_PIXEL_TYPES_H

#include <cstdint>

#include "kelvo_types.h"

namespace kelvo {

// Bytes per pixel of a delivered frame; 0 for a value that is no pixel type.
inline int32_t bytesPerPixel(int32_t type) {
  return (type >= 0 && type < KELVO_PIXEL_TYPE_COUNT) ? KelvoTypeBytesPerPixel[type] : 0;
}

// Bytes per pixel of the animation buffers: types 1..7 from the table, 2 otherwise.
inline int32_t aniBytesPerPixel(int32_t type) {
  const uint32_t index = static_cast<uint32_t>(type) - 1u;
  return index < 7u ? KelvoAniBytesPerPixel[index] : 2;
}

}  // namespace kelvo

#endif  // KELVO_CORE_PIXEL_TYPES_H
