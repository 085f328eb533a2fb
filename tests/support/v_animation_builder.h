// Test-only assembly of whole KL V animations from the V writers: one KL
// animation header per frame, frame 1 a key frame, later frames difference
// frames, the alpha stream behind the colour part of frames with alpha.
#ifndef KELVO_TESTS_SUPPORT_V_ANIMATION_BUILDER_H
#define KELVO_TESTS_SUPPORT_V_ANIMATION_BUILDER_H

#include <cstdint>
#include <vector>

#include "support/header_writer.h"
#include "support/v_diff_writer.h"

namespace kelvo::test {

struct VAnimationShape {
  uint8_t rawType = 0;
  int width = 16, height = 16;
  int frames = 4;
  bool lineSkip = false;
  uint32_t seed = 1;
  // Row padding in pixels of the record that plays the animation: the
  // planes' rows are width + padding samples.
  int padding = 0;
  uint8_t version = 15;  // KL header version
};

struct VAnimation {
  VAnimationShape shape;
  Bytes stream;                            // every frame, back to back
  std::vector<int64_t> frameSizes;         // bytes of each frame
  std::vector<Rgb565Image> images;         // source image of each frame
  std::vector<std::vector<uint8_t>> alphas;  // source alpha of each frame (types 3-7)
  // The colour and alpha planes (rows of width + padding pixels) after each
  // frame, coded from a record's initial fill: colour 0, alpha 0xFF.
  std::vector<std::vector<uint16_t>> planes, alphaPlanes;
};

VAnimation buildKlVAnimation(const VAnimationShape& shape);

// The bytes a caller receives for frame i of `a` played as `type` by a
// record with the shape's padding: the whole padded planes are converted,
// and the first width x height pixels' bytes of that are delivered.
Bytes deliveredFrame(const VAnimation& a, int type, size_t i);

}  // namespace kelvo::test

#endif  // KELVO_TESTS_SUPPORT_V_ANIMATION_BUILDER_H
