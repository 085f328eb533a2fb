// Test-only wrappers of the plane dispatcher's inputs, from the format: the
// plane selector byte, zip sections (stored or zlib), packed palette-index
// planes, and the 4 unread bytes ahead of a quantised gray-with-alpha plane.
#ifndef KELVO_TESTS_SUPPORT_W_PLANE_SECTIONS_H
#define KELVO_TESTS_SUPPORT_W_PLANE_SECTIONS_H

#include <cstdint>
#include <vector>

#include "support/w_plane_writer.h"

namespace kelvo::test {

// selector, then the plane (or section).
Bytes withPlaneSelector(uint8_t selector, const Bytes& plane);
// Kind 0: n (at most 255) stored bytes.
Bytes storedZipSection(const Bytes& content, uint8_t kind = 0);
// Kind 1: csize, then the zlib stream of the content.
Bytes zlibZipSection(const Bytes& content);
// w x h indices packed at 1, 2 or 4 bits, first index in the high bits.
Bytes packIndices(const std::vector<uint8_t>& indices, int bits);
// A gray-with-alpha plane as the dispatcher takes it at a quality other
// than 11: 4 bytes that are not read, then the plane.
Bytes quantisedGrayPlane(const Bytes& plane);

}  // namespace kelvo::test

#endif  // KELVO_TESTS_SUPPORT_W_PLANE_SECTIONS_H
