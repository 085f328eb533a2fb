// Registry of seed inputs for the fuzz targets. Each fuzz target has one
// seed file, tests/seeds/<target>_seeds.cc, which registers a function that
// builds its seed inputs with the test writers; kelvo_seedgen writes them
// out as a corpus.
#ifndef KELVO_TESTS_SUPPORT_SEEDS_H
#define KELVO_TESTS_SUPPORT_SEEDS_H

#include <cstdint>
#include <vector>

namespace kelvo::test {

using Bytes = std::vector<uint8_t>;
using SeedMaker = std::vector<Bytes> (*)();

struct SeedSet {
  const char* target;  // fuzz target name, e.g. "kl_header_fuzzer"
  SeedMaker make;
};

std::vector<SeedSet>& seedRegistry();

struct SeedRegistration {
  SeedRegistration(const char* target, SeedMaker make) { seedRegistry().push_back({target, make}); }
};

}  // namespace kelvo::test

#define KELVO_REGISTER_SEEDS(target, fn) \
  static ::kelvo::test::SeedRegistration kelvoSeeds_##fn(target, fn)

#endif  // KELVO_TESTS_SUPPORT_SEEDS_H
