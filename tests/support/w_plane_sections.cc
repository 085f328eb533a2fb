/*
 * Puts short headers ahead of test data or packs palette indices; each call returns a new buffer,
 * so wrappers can be nested, such as a selector around a zip section.
 */
#include "support/w_plane_sections.h"

#include <algorithm>
#include <stdexcept>

namespace kelvo::test {

Bytes withPlaneSelector(uint8_t selector, const Bytes& plane) {
  Bytes b(plane.size() + 1);
  b[0] = selector;
  std::copy(plane.begin(), plane.end(), b.begin() + 1);
  return b;
}

// The length is one byte, hence the 255 limit; kind 1 is refused because it marks the zlib form,
// whose length takes four bytes.
Bytes storedZipSection(const Bytes& content, uint8_t kind) {
  if (content.size() > 255 || kind == 1) throw std::invalid_argument("stored section");
  Bytes b(content.size() + 2);
  b[0] = kind;
  b[1] = static_cast<uint8_t>(content.size());
  std::copy(content.begin(), content.end(), b.begin() + 2);
  return b;
}

Bytes zlibZipSection(const Bytes& content) {
  const Bytes z = zlibCompress(content);
  const uint32_t n = static_cast<uint32_t>(z.size());
  Bytes b(z.size() + 5);
  b[0] = 1;
  // Little-endian size of the compressed stream, not of the content.
  for (int i = 0; i < 4; ++i) b[1 + i] = static_cast<uint8_t>(n >> (8 * i));
  std::copy(z.begin(), z.end(), b.begin() + 5);
  return b;
}

// At 2 bits the indices 1, 2, 3 pack to 01 10 11 00, or 0x6C; unused low bits of the last byte
// stay zero.
Bytes packIndices(const std::vector<uint8_t>& indices, int bits) {
  const int perByte = 8 / bits;
  Bytes b((indices.size() + perByte - 1) / perByte, 0);
  for (size_t i = 0; i < indices.size(); ++i) {
    const int k = static_cast<int>(i % perByte);
    b[i / perByte] |= static_cast<uint8_t>((indices[i] & ((1 << bits) - 1)) << (8 - bits * (k + 1)));
  }
  return b;
}

Bytes quantisedGrayPlane(const Bytes& plane) {
  Bytes b(plane.size() + 4);
  const uint8_t unread[4] = {0xDE, 0xAD, 0xBE, 0xEF};
  std::copy(unread, unread + 4, b.begin());
  std::copy(plane.begin(), plane.end(), b.begin() + 4);
  return b;
}

}  // namespace kelvo::test
