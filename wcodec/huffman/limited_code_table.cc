// makeCodeTableWithLimitLength: canonical codes of an optimal prefix code
// whose lengths stay within a limit.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "wcodec/huffman/code_builders.h"

namespace kelvo {

bool buildLimitedCodeTable(const BuildAllocator& alloc, const uint32_t* freq, const int* sym,
                           int* codes, int* lengths, int n, int maxLength) {
  if (!freq || !sym || !codes || !lengths || n < 1 || n > kMaxBuildSymbols) return false;
  const size_t entries = static_cast<size_t>(n);
  auto* sortedFreq = static_cast<uint32_t*>(alloc.calloc(entries, sizeof(uint32_t)));
  // The symbols are the companion of the frequency sort, then the keys of
  // the sort by symbol; int and unsigned may name the same storage.
  auto* sortedSym = static_cast<uint32_t*>(alloc.calloc(entries, sizeof(uint32_t)));
  auto* built = static_cast<int*>(alloc.calloc(entries, sizeof(int)));
  bool ok = sortedFreq && sortedSym && built;
  if (ok) {
    std::memcpy(sortedFreq, freq, entries * sizeof(uint32_t));
    std::memcpy(sortedSym, sym, entries * sizeof(uint32_t));
    bubbleSort(sortedFreq, reinterpret_cast<int*>(sortedSym), n);
    // The used entries lead the sorted copy; at least one counts as used.
    int count = n;
    while (count > 1 && sortedFreq[count - 1] == 0) --count;
    // The merge gets the used frequencies themselves: among the first count
    // entries of the caller's array there may be unused ones.
    ok = packageMergeLengths(alloc, sortedFreq, count, maxLength, built);
  }
  if (ok) {
    // built[i] belongs to the i-th entry of the frequency order (unused
    // entries keep 0); sorting by symbol puts the lengths in symbol order.
    bubbleSortAscent(sortedSym, built, n);
    std::memcpy(lengths, built, entries * sizeof(int));
    getCodeFromUsedBits(lengths, codes, n);
  }
  std::free(sortedFreq);
  std::free(sortedSym);
  std::free(built);
  return ok;
}

}  // namespace kelvo

extern "C" int makeCodeTableWithLimitLength(const uint32_t* freq, const int* sym, int* codes,
                                            int* lengths, int n, int maxLength) {
  kelvo::buildLimitedCodeTable(kelvo::libcBuildAllocator(), freq, sym, codes, lengths, n,
                               maxLength);
  return 0;
}
