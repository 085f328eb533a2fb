// The layout of a pre-parsed context's side data: for each plane in turn its
// escape area and class-flag bits, then the mode-flag bits, then the local
// table. The parse and the plane decoder both measure it here, so the
// decoder's bound is the length the parse checked against the inflated data.
#ifndef KELVO_WCODEC_OLDER_PREPARSED_SIDE_H
#define KELVO_WCODEC_OLDER_PREPARSED_SIDE_H

#include <cstdint>

#include "kelvo_wpreparsed.h"

namespace kelvo::older {

// Bytes of the escape areas and class-flag bits of the planes before
// `planes`, which is where the next plane's escape area starts.
inline uint64_t planeSideBytes(const DecodedPlaneSizes& sizes, uint32_t planes) {
  uint64_t n = 0;
  for (uint32_t k = 0; k < planes && k < KELVO_DECODED_MAX_PLANES; ++k)
    n += static_cast<uint64_t>(sizes.escapeBytes[k]) + sizes.classFlagBytes[k];
  return n;
}

// Offset of the local table: past every slot's parts and the mode-flag bits.
template <class Context>
uint64_t sideTableOffset(const Context& c, const DecodedPlaneSizes& sizes) {
  return planeSideBytes(sizes, KELVO_DECODED_MAX_PLANES) + c.modeFlagBytes;
}

// The whole side data the context addresses, the table included.
template <class Context>
uint64_t sideDataBytes(const Context& c, const DecodedPlaneSizes& sizes) {
  return sideTableOffset(c, sizes) + static_cast<uint64_t>(c.tableCount) * sizeof(*c.table);
}

}  // namespace kelvo::older

#endif  // KELVO_WCODEC_OLDER_PREPARSED_SIDE_H
