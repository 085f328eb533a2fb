/* Huffman code builders: codes from symbol frequencies, the encoder's side
 * of the decoding tables in kelvo_huffman.h. An unlimited Huffman code
 * (makeCodeTable) and a code whose lengths stay within a limit, built by
 * package-merge (makeCodeTableWithLimitLength). Nothing in the library calls
 * them. The builders handle alphabets of up to 256 symbols, the most that
 * the decoding tables hold; they take their memory from the C library. */
#ifndef KELVO_HUFFMAN_BUILD_H
#define KELVO_HUFFMAN_BUILD_H

#include <stdint.h>

#include "kelvo_export.h"
#include "kelvo_huffman.h"

KELVO_EXTERN_C_BEGIN

/* The work record of the package-merge. Each item of level l (0 to
 * levels - 1) is worth 2^-(l + 1) of the code space; a package on level l
 * stands for two items of level l + 1. The record owns every array but
 * lengths. */
typedef struct PackageMergeInfo {
  uint32_t* workArray1;   /* the frequencies being coded, non-increasing */
  int32_t* workArray2;    /* where each of them stood in the array given */
  int* lengths;           /* one code length per entry of workArray1; not owned */
  uint64_t** levelArrays; /* per level: the weight of each item */
  int32_t** items;        /* per level: entry numbers or packageMarker, heaviest first */
  uint32_t* pos;          /* per level: the next item to take */
  int32_t packageMarker;  /* the item value of a package */
  int32_t levels;
  /* Kept by the package-merge for its bounds. */
  uint32_t* itemCount; /* per level: the number of items */
  int32_t nLengths;    /* entries of lengths */
} PackageMergeInfo;

/* Exchanges two values. */
KELVO_API void swap(int* a, int* b);

/* Stable sorts of n unsigned keys into non-increasing (bubbleSort) or
 * non-decreasing (bubbleSortAscent) order; each companion value moves with
 * its key. n below 2 or a null array: nothing. */
KELVO_API void bubbleSort(uint32_t* key, int* companion, int n);
KELVO_API void bubbleSortAscent(uint32_t* key, int* companion, int n);

/* A Huffman code for the 1 << bits entries of freq and sym (bits 0 to 8):
 * codes[j] and lengths[j] receive the code of symbol sym[j]; entries whose
 * symbol has no leaf are not written. The tree is built into the record's
 * workList and nodePool (element 0 is the root); the call makes those that
 * are null, and huffmanDestroy releases them. Arrays the record already
 * holds are never released here. With nLeaves 0 (a zeroed record given the
 * caller's own arrays) they are trusted to hold 1 << bits and 2 << bits
 * nodes; with nLeaves at least 1 << bits they are reused; with nLeaves
 * between 1 and 1 << bits they are too small, and no code is written and the
 * record is left unchanged, nLeaves included. Memory running short likewise
 * writes no code and leaves the record as it was. Returns 0. */
KELVO_API int makeCodeTable(HuffmanTree* tree, const uint32_t* freq, const int* sym, int* codes,
                            int* lengths, int bits);

/* Builds the tree of the record's nLeaves entries of freq and sym, sorted by
 * non-increasing frequency, into workList and nodePool. Returns 0. */
KELVO_API int MakeHuffmanTree(HuffmanTree* tree, const uint32_t* freq, const int* sym);

/* Gives every leaf below node its code (most significant bit first, bit 0 for
 * child[0]) and depth: written at the last j below n with sym[j] equal to
 * the leaf's symbol. Returns 1. */
KELVO_API int TreeTraversal(const HuffmanNode* node, uint32_t code, uint32_t depth, const int* sym,
                            int* codes, int* lengths, int n);

/* An optimal prefix code whose lengths are at most maxLength (1 to 32) for
 * n frequencies (n up to 256). Symbols are ranked by their sym value taken
 * as unsigned: lengths[k] and codes[k] are those of the k-th smallest, the
 * canonical codes of getCodeFromUsedBits; an unused symbol (frequency 0)
 * gets length 0 and code -1, and a single used symbol length 1. A request
 * that cannot be met (more used symbols than 2^maxLength, bad sizes) leaves
 * both arrays as they were. Returns 0. */
KELVO_API int makeCodeTableWithLimitLength(const uint32_t* freq, const int* sym, int* codes,
                                           int* lengths, int n, int maxLength);

/* The package-merge: orders the count frequencies (1 to 256) of freq by the
 * bubbleSort rule and writes into lengths[i], i below count, the length of
 * the i-th entry of that order in an optimal code limited to maxLength.
 * Returns 1 when lengths were written, 0 (lengths untouched) otherwise. */
KELVO_API int reversePackageMerge(const uint32_t* freq, int count, int maxLength, int* lengths);

/* Takes the next item of a level: an entry's length drops by one, a package
 * takes two items of the level below. Stays inside the item lists. */
KELVO_API void takePackage(PackageMergeInfo* info, int level);

/* Does nothing. */
KELVO_API void initPackageMergeInfo(void);

/* Releases the record and what it owns; null is allowed. */
KELVO_API void destroyPackageMergeInfo(PackageMergeInfo* info);

/* Releases what the record holds (its arrays and the tree under root) and
 * sets those fields to null; the record stays with the caller. */
KELVO_API void huffmanDestroy(HuffmanTree* tree);

KELVO_EXTERN_C_END

#endif /* KELVO_HUFFMAN_BUILD_H */
