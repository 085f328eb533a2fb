// Core lengths of the exported older decoders.
#include "wcodec/older/plane_extent.h"

#include "core/byte_cursor.h"
#include "wcodec/plane_header.h"

namespace kelvo::older {

// Measures the plane and the output for a bounded decode, checking the pixel room before the
// plane's extent is read, so every refusal leaves both lengths zero.
bool coreLengths(const uint8_t* plane, int w, int h, uint32_t pixelBytes, CoreLengths* out) {
  *out = CoreLengths();
  const int64_t room = checkedProduct(w, h, pixelBytes);
  if (room < 0) return false;
  out->planeBytes = declaredPlaneExtent(plane, SectionForm::kOlder);
  if (out->planeBytes == 0) return false;
  out->outBytes = static_cast<size_t>(room);
  return true;
}

}  // namespace kelvo::older
