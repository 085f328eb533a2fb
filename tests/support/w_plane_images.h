// Test-only source images for W planes: smooth gradients with noise, flat
// areas with sharp edges, per decoder kind (the samples the encoder takes).
#ifndef KELVO_TESTS_SUPPORT_W_PLANE_IMAGES_H
#define KELVO_TESTS_SUPPORT_W_PLANE_IMAGES_H

#include <cstdint>
#include <vector>

namespace kelvo::test {

// A photograph-like image: gradients in each channel plus a little noise.
std::vector<uint32_t> photoImage(int w, int h, uint32_t seed);
// A user-interface-like image: flat panels, text-like strokes, sharp edges.
std::vector<uint32_t> uiImage(int w, int h, uint32_t seed);

}  // namespace kelvo::test

#endif  // KELVO_TESTS_SUPPORT_W_PLANE_IMAGES_H
