// Plane extent from the header fields.
#include "wcodec/older/plane_extent.h"

#include <algorithm>

#include "core/byte_cursor.h"

namespace kelvo::older {

// Follows the plane's offsets and lengths from field to field, testing each position against the
// limit before the next read. coreLengths pairs that extent with the output room, and both clear
// their result first, so a failure leaves zeros.
bool olderPlaneExtent(const uint8_t* plane, size_t* extent) {
  *extent = 0;
  if (!plane) return false;
  const uint64_t room = UINTPTR_MAX - reinterpret_cast<uintptr_t>(plane);
  const uint64_t limit = std::min<uint64_t>(room, kMaxBufferBytes);
  const uint64_t s = loadU16LE(plane + 4);
  if (s + 12 > limit) return false;
  const uint64_t e = loadU32LE(plane + s + 4);
  if (e + 8 > limit) return false;
  // The two stream lengths are big-endian, the other fields little-endian. With e = 100, lengths
  // 20 and 30 and 40 zlib bytes, zlibField is 158 and end is 202.
  const uint64_t zlibField = e + 8 + loadU32BE(plane + e) + loadU32BE(plane + e + 4);
  if (zlibField + 4 > limit) return false;
  const uint64_t end = zlibField + 4 + loadU32LE(plane + zlibField);
  if (end > limit) return false;
  *extent = static_cast<size_t>(end);
  return true;
}

bool coreLengths(const uint8_t* plane, int w, int h, uint32_t pixelBytes, CoreLengths* out) {
  *out = CoreLengths();
  const int64_t room = checkedProduct(w, h, pixelBytes);
  if (room < 0 || !olderPlaneExtent(plane, &out->planeBytes)) return false;
  out->outBytes = static_cast<size_t>(room);
  return true;
}

}  // namespace kelvo::older
