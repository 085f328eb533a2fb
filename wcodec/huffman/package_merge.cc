// reversePackageMerge and its record: the lengths of an optimal prefix code
// whose codes are at most maxLength bits, by package-merge.
//
// Level l (0 to levels - 1) stands for the code lengths l + 1: each of its
// items is worth 2^-(l + 1) of the code space. The deepest level holds one
// leaf per entry; every level above holds the leaves again plus packages,
// the pairs of neighbouring items of the level below taken from the
// lightest up (an odd heaviest item is left out). Choosing the 2 * count - 2
// lightest items of level 0, a package bringing its two items of the level
// below along, gives each entry its length as the number of levels on which
// its leaf was chosen. Here the lists are kept heaviest first and every
// length starts at the deepest level: the items that were not chosen form
// the front of each list, and taking them (takePackage) lifts their entries
// one level each.
#include <cstdint>
#include <cstdlib>

#include "wcodec/huffman/code_builders.h"

namespace kelvo {
namespace {

constexpr int32_t kPackageMarker = -1;

// A record for count entries on the given number of levels, with every list
// sized and the items unfilled; null when memory is short.
PackageMergeInfo* newPackageMergeInfo(const BuildAllocator& alloc, int count, int levels) {
  auto* info = static_cast<PackageMergeInfo*>(alloc.calloc(1, sizeof(PackageMergeInfo)));
  if (!info) return nullptr;
  const size_t n = static_cast<size_t>(count);
  const size_t nLevels = static_cast<size_t>(levels);
  info->packageMarker = kPackageMarker;
  info->levels = levels;
  info->workArray1 = static_cast<uint32_t*>(alloc.calloc(n, sizeof(uint32_t)));
  info->workArray2 = static_cast<int32_t*>(alloc.calloc(n, sizeof(int32_t)));
  info->levelArrays = static_cast<uint64_t**>(alloc.calloc(nLevels, sizeof(uint64_t*)));
  info->items = static_cast<int32_t**>(alloc.calloc(nLevels, sizeof(int32_t*)));
  info->pos = static_cast<uint32_t*>(alloc.calloc(nLevels, sizeof(uint32_t)));
  info->itemCount = static_cast<uint32_t*>(alloc.calloc(nLevels, sizeof(uint32_t)));
  if (!info->workArray1 || !info->workArray2 || !info->levelArrays || !info->items || !info->pos ||
      !info->itemCount) {
    destroyPackageMergeInfo(info);
    return nullptr;
  }
  for (int l = levels - 1; l >= 0; --l) {
    const uint32_t size =
        static_cast<uint32_t>(n) + (l == levels - 1 ? 0 : info->itemCount[l + 1] / 2);
    info->itemCount[l] = size;
    info->levelArrays[l] = static_cast<uint64_t*>(alloc.calloc(size, sizeof(uint64_t)));
    info->items[l] = static_cast<int32_t*>(alloc.calloc(size, sizeof(int32_t)));
    if (!info->levelArrays[l] || !info->items[l]) {
      destroyPackageMergeInfo(info);
      return nullptr;
    }
  }
  return info;
}

// Fills every level, heaviest item first, from the deepest up. Ties go to
// the package, so that read lightest first a leaf comes before a package of
// equal weight: then an entry chosen on a level is also chosen on every
// level above it, even where a frequency is 0.
void fillLevels(PackageMergeInfo* info, int count) {
  const int deepest = info->levels - 1;
  for (int i = 0; i < count; ++i) {
    info->items[deepest][i] = i;
    info->levelArrays[deepest][i] = info->workArray1[i];
  }
  for (int l = deepest - 1; l >= 0; --l) {
    const uint64_t* below = info->levelArrays[l + 1];
    const uint32_t belowCount = info->itemCount[l + 1];
    const uint32_t packages = belowCount / 2;
    // The heaviest package pairs the items at first and first + 1.
    const uint32_t first = belowCount - 2 * packages;
    uint32_t leaf = 0, package = 0;
    for (uint32_t out = 0; out < info->itemCount[l]; ++out) {
      const uint64_t packageWeight =
          package < packages ? below[first + 2 * package] + below[first + 2 * package + 1] : 0;
      if (package < packages &&
          (leaf == static_cast<uint32_t>(count) || packageWeight >= info->workArray1[leaf])) {
        info->items[l][out] = kPackageMarker;
        info->levelArrays[l][out] = packageWeight;
        ++package;
      } else {
        info->items[l][out] = static_cast<int32_t>(leaf);
        info->levelArrays[l][out] = info->workArray1[leaf];
        ++leaf;
      }
    }
  }
}

}  // namespace

bool packageMergeLengths(const BuildAllocator& alloc, const uint32_t* freq, int count,
                         int maxLength, int* lengths) {
  if (!freq || !lengths || count < 1 || count > kMaxBuildSymbols || maxLength < 1 ||
      maxLength > kMaxLimitLength)
    return false;
  if (maxLength < 31 && count > (1 << maxLength)) return false;
  if (count == 1) {
    lengths[0] = 1;
    return true;
  }
  // No optimal code needs a length above count - 1, so deeper levels would
  // only repeat the unlimited code.
  const int levels = maxLength < count - 1 ? maxLength : count - 1;
  PackageMergeInfo* info = newPackageMergeInfo(alloc, count, levels);
  if (!info) return false;
  for (int i = 0; i < count; ++i) {
    info->workArray1[i] = freq[i];
    info->workArray2[i] = i;
  }
  bubbleSort(info->workArray1, info->workArray2, count);
  fillLevels(info, count);
  const uint32_t chosen = 2u * static_cast<uint32_t>(count) - 2u;
  if (info->itemCount[0] < chosen) {  // cannot happen while count <= 2^levels
    destroyPackageMergeInfo(info);
    return false;
  }
  info->lengths = lengths;
  info->nLengths = count;
  for (int i = 0; i < count; ++i) lengths[i] = levels;
  // The odd heaviest item of a level is in no package, so it is never
  // chosen; it stands at the front of its level and is taken first, deepest
  // level first, so that each level's reading position is past it before a
  // package from above reads there.
  for (int l = levels - 1; l >= 1; --l)
    if (info->itemCount[l] % 2 == 1) takePackage(info, l);
  for (uint32_t t = chosen; t < info->itemCount[0]; ++t) takePackage(info, 0);
  info->lengths = nullptr;
  destroyPackageMergeInfo(info);
  return true;
}

}  // namespace kelvo

extern "C" {

int reversePackageMerge(const uint32_t* freq, int count, int maxLength, int* lengths) {
  return kelvo::packageMergeLengths(kelvo::libcBuildAllocator(), freq, count, maxLength, lengths)
             ? 1
             : 0;
}

void takePackage(PackageMergeInfo* info, int level) {
  if (!info || !info->items || !info->pos || !info->itemCount || level < 0 ||
      level >= info->levels || !info->items[level])
    return;
  const uint32_t at = info->pos[level];
  if (at >= info->itemCount[level]) return;
  const int32_t x = info->items[level][at];
  if (x != info->packageMarker) {
    if (info->lengths && x >= 0 && x < info->nLengths)
      info->lengths[x] = static_cast<int>(static_cast<unsigned>(info->lengths[x]) - 1u);
  } else {
    takePackage(info, level + 1);
    takePackage(info, level + 1);
  }
  info->pos[level] = at + 1;
}

void initPackageMergeInfo(void) {}

void destroyPackageMergeInfo(PackageMergeInfo* info) {
  if (!info) return;
  std::free(info->workArray1);
  std::free(info->workArray2);
  std::free(info->pos);
  for (int32_t l = 0; info->levelArrays && l < info->levels; ++l) std::free(info->levelArrays[l]);
  std::free(info->levelArrays);
  for (int32_t l = 0; info->items && l < info->levels; ++l) std::free(info->items[l]);
  std::free(info->items);
  std::free(info->itemCount);
  std::free(info);
}

}  // extern "C"
