// Seeds for w_frame_fuzzer: the W still samples and the stills whose plane
// has its section table behind its zlib data, each behind a control byte.
#include "support/seeds.h"
#include "support/w_frame_samples.h"

namespace kelvo::test {
namespace {

// The W frame fuzz target takes a control byte first.
std::vector<Bytes> wFrameSeeds() {
  std::vector<Bytes> out;
  uint8_t control = 0;
  std::vector<Bytes> frames = wStillSamples();
  for (Bytes& frame : wSectionTableBehindSamples()) frames.push_back(std::move(frame));
  for (const Bytes& frame : frames) {
    Bytes seed{control};
    seed.insert(seed.end(), frame.begin(), frame.end());
    out.push_back(seed);
    control ^= 0x80;
  }
  return out;
}

}  // namespace
KELVO_REGISTER_SEEDS("w_frame_fuzzer", wFrameSeeds);
}  // namespace kelvo::test
