// Comparing decoded 16-bit planes with what the test writers expect.
#ifndef KELVO_TESTS_SUPPORT_PLANE_COMPARE_H
#define KELVO_TESTS_SUPPORT_PLANE_COMPARE_H

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/v_stream_writer.h"

namespace kelvo::test {

// The first sample that differs, as "(x, y) got G want W", or "".
inline std::string firstDifference(const std::vector<uint16_t>& got,
                                   const std::vector<uint16_t>& want, int stride) {
  if (got.size() != want.size()) return "plane sizes differ";
  for (size_t i = 0; i < got.size(); ++i) {
    if (got[i] != want[i]) {
      char text[96];
      std::snprintf(text, sizeof text, "(%d, %d) got 0x%04X want 0x%04X",
                    static_cast<int>(i % stride), static_cast<int>(i / stride), got[i], want[i]);
      return text;
    }
  }
  return "";
}

// The first byte that differs between two frames of pixels of the given
// size, rows of `stride` pixels, as "(x, y) byte B got G want W", or "".
inline std::string firstDifferentByte(const std::vector<uint8_t>& got,
                                      const std::vector<uint8_t>& want, int bytesPerPixel,
                                      int stride) {
  if (got.size() != want.size()) return "frame sizes differ";
  for (size_t i = 0; i < got.size(); ++i) {
    if (got[i] != want[i]) {
      const size_t pixel = i / static_cast<size_t>(bytesPerPixel);
      char text[96];
      std::snprintf(text, sizeof text, "(%d, %d) byte %d got 0x%02X want 0x%02X",
                    static_cast<int>(pixel % stride), static_cast<int>(pixel / stride),
                    static_cast<int>(i % static_cast<size_t>(bytesPerPixel)), got[i], want[i]);
      return text;
    }
  }
  return "";
}

// Every pixel of the source image in a decoded plane of the given stride
// (padding samples are compared through the writer's plane).
inline void expectImage(const std::vector<uint16_t>& plane, const Rgb565Image& img, int stride) {
  for (int y = 0; y < img.height; ++y) {
    for (int x = 0; x < img.width; ++x) {
      ASSERT_EQ(plane[static_cast<size_t>(y) * stride + x], img.at(x, y))
          << "pixel " << x << ", " << y;
    }
  }
}

}  // namespace kelvo::test

#endif  // KELVO_TESTS_SUPPORT_PLANE_COMPARE_H
