// Writes every registered seed set to OUT/<target>/seed_<n>.
#include <cstdio>
#include <map>
#include <string>
#include <sys/stat.h>

#include "support/seeds.h"

namespace kelvo::test {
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
  // Several files may register seeds for one target: number them on.
  std::map<std::string, int> counts;
  for (const auto& set : kelvo::test::seedRegistry()) {
    const std::string dir = root + "/" + set.target;
    mkdir(dir.c_str(), 0755);
    int& n = counts[set.target];
    for (const auto& seed : set.make()) {
      const std::string path = dir + "/seed_" + std::to_string(n++);
      FILE* f = std::fopen(path.c_str(), "wb");
      if (!f) return 1;
      if (!seed.empty()) std::fwrite(seed.data(), 1, seed.size(), f);
      std::fclose(f);
    }
  }
  return 0;
}
