// swap, bubbleSort, bubbleSortAscent: stable sorts of unsigned keys with a
// companion array, used by the code builders to order symbols.
#include <cstdint>

#include "kelvo_huffman_build.h"

namespace kelvo {
namespace {

// Passes over neighbouring pairs, exchanging a pair when outOfOrder(left,
// right); equal keys never move past each other, so the sort is stable. It
// stops after the first pass that exchanges nothing, which leaves the same
// result as running all n - 1 passes.
template <typename OutOfOrder>
void sortPairs(uint32_t* key, int* companion, int n, OutOfOrder outOfOrder) {
  if (!key || !companion || n < 2) return;
  for (int pass = 0; pass < n - 1; ++pass) {
    bool moved = false;
    for (int i = 0; i + 1 < n; ++i) {
      if (!outOfOrder(key[i], key[i + 1])) continue;
      const uint32_t k = key[i];
      key[i] = key[i + 1];
      key[i + 1] = k;
      swap(&companion[i], &companion[i + 1]);
      moved = true;
    }
    if (!moved) return;
  }
}

}  // namespace
}  // namespace kelvo

extern "C" {

void swap(int* a, int* b) {
  if (!a || !b) return;
  const int t = *a;
  *a = *b;
  *b = t;
}

void bubbleSort(uint32_t* key, int* companion, int n) {
  kelvo::sortPairs(key, companion, n, [](uint32_t a, uint32_t b) { return a < b; });
}

void bubbleSortAscent(uint32_t* key, int* companion, int n) {
  kelvo::sortPairs(key, companion, n, [](uint32_t a, uint32_t b) { return a > b; });
}

}  // extern "C"
