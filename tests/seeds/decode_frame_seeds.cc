// Seeds for decode_frame_fuzzer: V stills of every type and W stills of
// every image kind (also with a section table behind the zlib data), made by
// the test writers.
#include "support/seeds.h"
#include "support/v_still_builder.h"
#include "support/w_frame_samples.h"

namespace kelvo::test {
namespace {

std::vector<Bytes> stillSeeds() {
  std::vector<Bytes> out;
  for (uint8_t type = 0; type < 8; ++type) {
    const Rgb565Image img = makeMixedImage(9, 7, type);
    const auto alpha = makeMixedAlpha(9, 7, type + 100);
    out.push_back(buildKlVStill(type, img, type >= 3 ? alpha : std::vector<uint8_t>{}).bytes);
  }
  VStillOptions raw;
  raw.rawColor = raw.rawAlpha = true;
  out.push_back(buildKlVStill(6, makeMixedImage(5, 3, 1), makeMixedAlpha(5, 3, 2), raw).bytes);
  for (Bytes& w : wStillSamples()) out.push_back(std::move(w));
  for (Bytes& w : wSectionTableBehindSamples()) out.push_back(std::move(w));
  return out;
}

}  // namespace
KELVO_REGISTER_SEEDS("decode_frame_fuzzer", stillSeeds);
}  // namespace kelvo::test
