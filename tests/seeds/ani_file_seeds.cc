// Seeds for ani_file_fuzzer: V animations made by the test writers, whose
// coded frames fit the file window (they are smaller than a raw frame).
#include "support/seeds.h"
#include "support/v_animation_builder.h"

namespace kelvo::test {
namespace {

std::vector<Bytes> aniFileSeeds() {
  std::vector<Bytes> out;
  out.push_back(buildKlVAnimation({0, 24, 20, 4, false, 3}).stream);
  out.push_back(buildKlVAnimation({1, 17, 9, 3, false, 4}).stream);
  out.push_back(buildKlVAnimation({6, 16, 12, 5, false, 5}).stream);
  out.push_back(buildKlVAnimation({0, 20, 40, 4, true, 7}).stream);
  return out;
}

}  // namespace
KELVO_REGISTER_SEEDS("ani_file_fuzzer", aniFileSeeds);
}  // namespace kelvo::test
