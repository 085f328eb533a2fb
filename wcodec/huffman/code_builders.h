// Internal side of the Huffman code builders: their bounds, and the cores of
// the exported builders with the allocator as a parameter, so that tests can
// make any one allocation fail.
#ifndef KELVO_WCODEC_HUFFMAN_CODE_BUILDERS_H
#define KELVO_WCODEC_HUFFMAN_CODE_BUILDERS_H

#include <cstddef>
#include <cstdint>

#include "kelvo_huffman_build.h"
#include "wcodec/huffman/huffman_tree.h"

namespace kelvo {

// The builders make codes for the tables that setHuffmanTree builds, so they
// share its bound on the alphabet.
constexpr int kMaxBuildSymbols = 1 << kMaxHuffmanBits;
// The longest code a length-limited code may ask for.
constexpr int kMaxLimitLength = kMaxCodeLength;

// Zeroed memory for the builders; released with std::free.
struct BuildAllocator {
  void* (*calloc)(size_t count, size_t size);
};
const BuildAllocator& libcBuildAllocator();

// makeCodeTable. False when it wrote nothing, with the record as it was:
// bad arguments, arrays held for fewer leaves than the table has, or memory
// ran short (what the call made is released; arrays the record held are
// not).
bool buildCodeTable(const BuildAllocator& alloc, HuffmanTree* tree, const uint32_t* freq,
                    const int* sym, int* codes, int* lengths, int bits);

// reversePackageMerge. False, lengths untouched, when it cannot build.
bool packageMergeLengths(const BuildAllocator& alloc, const uint32_t* freq, int count,
                         int maxLength, int* lengths);

// makeCodeTableWithLimitLength. False, codes and lengths untouched, when it
// cannot build.
bool buildLimitedCodeTable(const BuildAllocator& alloc, const uint32_t* freq, const int* sym,
                           int* codes, int* lengths, int n, int maxLength);

}  // namespace kelvo

#endif  // KELVO_WCODEC_HUFFMAN_CODE_BUILDERS_H
