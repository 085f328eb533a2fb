/*
 * Makes repeatable images of packed 32-bit pixels: both generators draw from one seeded random
 * stream in row order, so a changed loop order or number of draws changes the pixels after it.
 */
#include "support/w_plane_images.h"

#include <cstddef>

namespace kelvo::test {
namespace {

uint32_t nextRandom(uint32_t& s) {
  s = s * 1664525u + 1013904223u;
  // The low bits of a generator modulo 2^32 repeat after short cycles, so the lowest eight are
  // dropped.
  return s >> 8;
}

}  // namespace

std::vector<uint32_t> photoImage(int w, int h, uint32_t seed) {
  std::vector<uint32_t> px(static_cast<size_t>(w) * h);
  uint32_t s = seed;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint32_t v = 0;
      for (int c = 0; c < 4; ++c) {
        const int base = (x * (3 + c) + y * (5 - c) + c * 40) / 4;
        const int noise = static_cast<int>(nextRandom(s) % 7) - 3;
        // The mask wraps rather than clamps: a sum of -3 is stored as 253.
        v |= static_cast<uint32_t>((base + noise) & 0xFF) << (8 * c);
      }
      px[static_cast<size_t>(y) * w + x] = v;
    }
  return px;
}

std::vector<uint32_t> uiImage(int w, int h, uint32_t seed) {
  std::vector<uint32_t> px(static_cast<size_t>(w) * h);
  uint32_t s = seed;
  const uint32_t panel[3] = {0xFFF0F0F0u, 0xFF2060C0u, 0xFFFFFFFFu};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint32_t v = panel[(y / 24 + x / 200) % 3];
      // strokes of "text" on the light panels
      if ((y % 24) > 6 && (y % 24) < 16 && (x % 9) < 2 && ((x / 9 + y / 24) % 5) != 0)
        v = 0xFF202020u;
      // Flips bit 4 of the three low bytes: 0xFF202020 becomes 0xFF303030, and byte 3 stays 0xFF.
      if (nextRandom(s) % 97 == 0) v ^= 0x00101010u;  // an odd anti-aliased pixel
      px[static_cast<size_t>(y) * w + x] = v;
    }
  return px;
}

}  // namespace kelvo::test
