// Seeds for w_plane24_fuzzer: 24-bit colour planes from the closed-loop encoder.
#include "seeds/w_plane_core_seed_set.h"
#include "support/seeds.h"

namespace kelvo::test {
namespace {
std::vector<Bytes> seeds24() { return planeSeeds(WPlaneKind::kColour24); }
}  // namespace
KELVO_REGISTER_SEEDS("w_plane24_fuzzer", seeds24);
}  // namespace kelvo::test
