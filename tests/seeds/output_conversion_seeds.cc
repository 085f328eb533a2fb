// Seeds for output_conversion_fuzzer: every pixel type, interleaved and
// planar forms, odd and even strides, and each short-buffer refusal.
#include "fuzz/frame_fuzz_layout.h"
#include "support/seeds.h"

namespace kelvo::test {
namespace {

// Builds 26 conversion cases over one fill pattern: sixteen across all eight types, six for the
// forms of types 3 and 4, three short buffers and one mismatch. Each case is a struct whose write
// call gives the seed bytes.
std::vector<Bytes> outputConversionSeeds() {
  using kelvo::fuzz::ConversionCase;
  const Bytes fill = {0xFF, 0xFF, 0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00, 0x34, 0x12, 0x80, 0x40};
  std::vector<Bytes> out;
  for (uint8_t type = 0; type < 8; ++type) {
    ConversionCase c;
    c.type = type;
    c.width = 5;
    c.padding = 1;
    c.height = 3;
    c.flags = ConversionCase::kHasAlpha;
    out.push_back(c.write(fill));
    // The same struct is reused, so type and height 3 carry over while width, padding and the
    // alpha flag change.
    c.width = 4;
    c.padding = 0;
    c.flags = 0;
    out.push_back(c.write(fill));
  }
  for (uint8_t type : {3, 4}) {
    // The loop above already ran both types with neither flag, so these three complete the four
    // combinations.
    const int forms[] = {ConversionCase::kPlanar,
                         ConversionCase::kPlanar | ConversionCase::kVariant,
                         ConversionCase::kVariant};
    for (int flags : forms) {
      ConversionCase c;
      c.type = type;
      c.flags = static_cast<uint8_t>(flags);
      c.width = 7;
      c.height = 2;
      out.push_back(c.write(fill));
    }
  }
  for (uint8_t shortBuffer = 1; shortBuffer < 4; ++shortBuffer) {
    ConversionCase c;
    c.type = 6;
    c.flags = ConversionCase::kHasAlpha;
    c.width = 3;
    c.height = 2;
    c.shortBuffer = shortBuffer;
    out.push_back(c.write(fill));
  }
  ConversionCase mismatch;
  mismatch.type = 6;
  mismatch.flags = ConversionCase::kMismatch;
  mismatch.width = 2;
  mismatch.height = 2;
  out.push_back(mismatch.write(fill));
  return out;
}

}  // namespace
KELVO_REGISTER_SEEDS("output_conversion_fuzzer", outputConversionSeeds);
}  // namespace kelvo::test
