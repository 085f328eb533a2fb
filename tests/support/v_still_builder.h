// Test-only assembly of whole V still images: a KL header, the colour frame
// from the V writer and, for types with alpha, an alpha stream behind it;
// and the pixels a caller should receive for each pixel type.
#ifndef KELVO_TESTS_SUPPORT_V_STILL_BUILDER_H
#define KELVO_TESTS_SUPPORT_V_STILL_BUILDER_H

#include <cstdint>
#include <vector>

#include "support/header_writer.h"
#include "support/v_stream_writer.h"

namespace kelvo::test {

struct VStill {
  Bytes bytes;
  int64_t used = 0;  // what the decode returns: colour end plus alpha size
};

struct VStillOptions {
  bool rawColor = false;  // store the colour plane uncompressed
  bool rawAlpha = false;  // store the alpha plane uncompressed
  bool rawEscape = false;
  bool localTable = false;  // the colour frame carries a delta table made for the image
  uint8_t version = 15;
};

// A KL still of the given stored type. `alpha` (width x height) is used for
// types 3 to 7.
VStill buildKlVStill(uint8_t rawType, const Rgb565Image& img, const std::vector<uint8_t>& alpha,
                     const VStillOptions& opt = {});

// The bytes a caller receives for `img` (and `alpha`) delivered as `type`,
// rows packed: RGB565 little-endian, channels widened by shifts only.
Bytes expectedPixels(int type, const Rgb565Image& img, const std::vector<uint8_t>& alpha);

}  // namespace kelvo::test

#endif  // KELVO_TESTS_SUPPORT_V_STILL_BUILDER_H
