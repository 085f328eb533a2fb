// Writes every registered seed set to OUT/<target>/seed_<n>.
#include <cstdio>
#include <set>
#include <string>
#include <sys/stat.h>

#include "support/seeds.h"

namespace kelvo::test {
// Holds the seed sets and writes each seed to its own file, numbered from 0 within its target's
// directory. The registry is a function-local static, built on the first call, so code that runs
// before main in another source file can add to it whatever the initialisation order.
std::vector<SeedSet>& seedRegistry() {
  static std::vector<SeedSet> registry;
  return registry;
}
}  // namespace kelvo::test

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTDIR\n", argv[0]);
    return 2;
  }
  const std::string root = argv[1];
  mkdir(root.c_str(), 0755);
  // Each target has one seed file (tests/seeds/<target>_seeds.cc), which
  // registers one set.
  std::set<std::string> targets;
  for (const auto& set : kelvo::test::seedRegistry()) {
    // Checked before writing, since a second set would overwrite the first from seed_0 on.
    if (!targets.insert(set.target).second) {
      std::fprintf(stderr, "%s: seeds registered twice\n", set.target);
      return 1;
    }
    const std::string dir = root + "/" + set.target;
    mkdir(dir.c_str(), 0755);
    int n = 0;
    for (const auto& seed : set.make()) {
      const std::string path = dir + "/seed_" + std::to_string(n++);
      FILE* f = std::fopen(path.c_str(), "wb");
      if (!f) return 1;
      // An empty seed still leaves an empty file.
      if (!seed.empty()) std::fwrite(seed.data(), 1, seed.size(), f);
      std::fclose(f);
    }
  }
  return 0;
}
