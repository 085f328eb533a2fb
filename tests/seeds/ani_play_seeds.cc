// Seeds for ani_play_fuzzer: V animations made by the test writers.
#include "support/seeds.h"
#include "support/v_animation_builder.h"

namespace kelvo::test {
namespace {

std::vector<Bytes> animationSeeds() {
  std::vector<Bytes> out;
  out.push_back(buildKlVAnimation({0, 12, 10, 3, false, 1}).stream);
  out.push_back(buildKlVAnimation({6, 9, 7, 3, false, 2}).stream);
  out.push_back(buildKlVAnimation({1, 8, 20, 4, true, 3}).stream);
  return out;
}

}  // namespace
KELVO_REGISTER_SEEDS("ani_play_fuzzer", animationSeeds);
}  // namespace kelvo::test
