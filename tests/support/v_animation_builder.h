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

struct VAnimation {
  Bytes stream;                            // every frame, back to back
  std::vector<int64_t> frameSizes;         // bytes of each frame
  std::vector<Rgb565Image> images;         // source image of each frame
  std::vector<std::vector<uint8_t>> alphas;  // source alpha of each frame (types 3-7)
};

struct VAnimationShape {
  uint8_t rawType = 0;
  int width = 16, height = 16;
  int frames = 4;
  bool lineSkip = false;
  uint32_t seed = 1;
};

VAnimation buildKlVAnimation(const VAnimationShape& shape);

}  // namespace kelvo::test

#endif  // KELVO_TESTS_SUPPORT_V_ANIMATION_BUILDER_H
