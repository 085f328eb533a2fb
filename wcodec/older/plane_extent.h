// The lengths an exported older decoder hands its bounded core: the plane's
// extent from its own header fields (the shared extent reader of the plane
// container, older section form) and the room of its output.
#ifndef KELVO_WCODEC_OLDER_PLANE_EXTENT_H
#define KELVO_WCODEC_OLDER_PLANE_EXTENT_H

#include <cstddef>
#include <cstdint>

namespace kelvo::older {

// What an exported entry hands its core: the plane's extent and the room
// that w x h pixels of pixelBytes take. False for negative sizes, a room
// above the library's largest buffer, or a plane whose extent the reader
// refuses (declaredPlaneExtent).
struct CoreLengths {
  size_t planeBytes = 0;
  size_t outBytes = 0;
};
bool coreLengths(const uint8_t* plane, int w, int h, uint32_t pixelBytes, CoreLengths* out);

}  // namespace kelvo::older

#endif  // KELVO_WCODEC_OLDER_PLANE_EXTENT_H
