// Seeds for w_plane32_fuzzer: 32-bit colour planes from the closed-loop encoder.
#include "seeds/w_plane_core_seed_set.h"
#include "support/seeds.h"

namespace kelvo::test {
namespace {
std::vector<Bytes> seeds32() { return planeSeeds(WPlaneKind::kColour32); }
}  // namespace
KELVO_REGISTER_SEEDS("w_plane32_fuzzer", seeds32);
}  // namespace kelvo::test
