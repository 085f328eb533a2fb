// Seeds for w_plane16_fuzzer: 16-bit planes from the closed-loop encoder.
#include "seeds/w_plane_core_seed_set.h"
#include "support/seeds.h"

namespace kelvo::test {
namespace {
std::vector<Bytes> seeds16() { return planeSeeds(WPlaneKind::kRgb16); }
}  // namespace
KELVO_REGISTER_SEEDS("w_plane16_fuzzer", seeds16);
}  // namespace kelvo::test
