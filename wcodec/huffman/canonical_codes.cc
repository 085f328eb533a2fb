// getCodeFromUsedBits: canonical codes from code lengths.
//
// The codes are those of the two-queue construction (the tests keep it):
// level L expands the free codes of level L - 1 in order, each into 2p and
// 2p + 1, gives the first count[L] children to the symbols of length L in
// symbol order and keeps the rest as level L's free codes; a parent taken
// from an exhausted level counts as -1. Materialising a level costs 2^L, so
// this form computes only the children that symbols actually take, by
// following each one's chain of parents back to level 0.
#include <cstdint>

#include "kelvo_huffman.h"
#include "wcodec/huffman/huffman_tree.h"

namespace kelvo {
namespace {

constexpr int kLevels = kMaxCodeLength + 1;

// Number of free codes that level L leaves for level L + 1.
uint64_t freeCodes(const uint64_t* count, int level) {
  if (level == 0) return 1;
  const uint64_t all = uint64_t{1} << level;
  return count[level] >= all ? 0 : all - count[level];
}

// Child t (0 <= t < 2^level) of the expansion at `level`, as a 32-bit
// pattern.
uint32_t childCode(const uint64_t* count, int level, uint64_t t) {
  const uint64_t j = t >> 1;
  uint32_t parent;
  if (j >= freeCodes(count, level - 1))
    parent = 0xFFFFFFFFu;  // the level ran dry: -1
  else if (level == 1)
    parent = 0;  // the empty prefix
  else
    parent = childCode(count, level - 1, count[level - 1] + j);
  return 2u * parent + static_cast<uint32_t>(t & 1u);
}

}  // namespace
}  // namespace kelvo

extern "C" void getCodeFromUsedBits(const int* lengths, int* codes, int n) {
  using kelvo::kLevels;
  if (!lengths || !codes || n <= 0) return;
  uint64_t count[kLevels] = {};
  for (int i = 0; i < n; ++i)
    if (lengths[i] >= 1 && lengths[i] <= kelvo::kMaxCodeLength) ++count[lengths[i]];
  uint64_t taken[kLevels] = {};
  for (int i = 0; i < n; ++i) {
    const int L = lengths[i];
    if (L < 1 || L > kelvo::kMaxCodeLength) {
      codes[i] = -1;
      continue;
    }
    const uint64_t k = taken[L]++;
    const uint64_t room = uint64_t{1} << L;
    codes[i] = (k < count[L] && k < room) ? static_cast<int>(kelvo::childCode(count, L, k)) : -1;
  }
}
