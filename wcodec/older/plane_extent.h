// The length of an older plane from its own header fields, for the exported
// decoders that are given no length: E + 12 + L1 + L2 + Z, in 64 bits.
#ifndef KELVO_WCODEC_OLDER_PLANE_EXTENT_H
#define KELVO_WCODEC_OLDER_PLANE_EXTENT_H

#include <cstddef>
#include <cstdint>

namespace kelvo::older {

// Reads the section offset, entropyOffset, the two stream lengths and
// zlibBytes, each only once the bytes before it are known to lie inside
// the extent declared so far. False for a null plane and for an extent
// that no buffer can hold (above the library's largest buffer or past the
// end of the address space).
bool olderPlaneExtent(const uint8_t* plane, size_t* extent);

// What an exported entry hands its core: the plane's extent and the room
// that w x h pixels of pixelBytes take. False for negative sizes, a room
// above the library's largest buffer, or no extent.
struct CoreLengths {
  size_t planeBytes = 0;
  size_t outBytes = 0;
};
bool coreLengths(const uint8_t* plane, int w, int h, uint32_t pixelBytes, CoreLengths* out);

}  // namespace kelvo::older

#endif  // KELVO_WCODEC_OLDER_PLANE_EXTENT_H
