// Test content of the still-image benchmarks: five kinds of picture, each an
// RGB565 image with an alpha plane of the same kind, made from a seed.
#ifndef KELVO_BENCH_BENCH_CONTENT_H
#define KELVO_BENCH_BENCH_CONTENT_H

#include <cstdint>
#include <string>
#include <vector>

#include "support/v_stream_writer.h"

namespace kelvo::bench {

enum class Content { kMixed, kPhoto, kSmooth, kUi, kNoise };

constexpr Content kAllContents[] = {Content::kMixed, Content::kPhoto, Content::kSmooth,
                                    Content::kUi, Content::kNoise};

const char* contentName(Content c);

struct Picture {
  test::Rgb565Image color;
  std::vector<uint8_t> alpha;  // width x height
};

// mixed   the tests' coverage image: every block and sample kind
// photo   fractal noise in luminance and colour, plus film grain
// smooth  gradients with a light grain
// ui      flat panels, 1-pixel borders, anti-aliased text-like strokes
// noise   independent random pixels (the worst case)
Picture makePicture(Content c, int width, int height, uint32_t seed);

}  // namespace kelvo::bench

#endif  // KELVO_BENCH_BENCH_CONTENT_H
