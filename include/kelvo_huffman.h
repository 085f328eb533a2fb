/* Huffman decoding tables of the W plane decoders: canonical codes from code
 * lengths, a binary decoding tree with a 256-entry first-level lookup, and
 * its release. The records' field order is part of the exported interface. */
#ifndef KELVO_HUFFMAN_H
#define KELVO_HUFFMAN_H

#include <stdint.h>

#include "kelvo_export.h"

KELVO_EXTERN_C_BEGIN

/* One node of a tree. A node is a leaf exactly when child[0] is null;
 * child[0] is taken on bit 0, child[1] on bit 1. */
typedef struct HuffmanNode {
  uint32_t weight; /* 0 in decoding trees; summed frequency in built codes */
  int32_t symbol;  /* the symbol of a leaf; 0 in a leaf no code reaches */
  struct HuffmanNode* child[2];
} HuffmanNode;

/* A table record. Create it zeroed; setHuffmanTree fills root and the two
 * lookup arrays. Release: free lookupNode, free lookupBits,
 * destroyHuffmanTree(root), free the record. */
typedef struct HuffmanTree {
  HuffmanNode* root;
  HuffmanNode* workList;   /* code builders only */
  HuffmanNode* nodePool;   /* code builders only */
  HuffmanNode* lookupNode; /* 256 node copies, indexed by the next 8 bits */
  uint32_t* lookupBits;    /* 256 bit counts matching lookupNode */
  void* auxList1;
  void* auxList2;
  uint32_t nSymbols;  /* 1 << bits */
  uint32_t shiftBits; /* 16 - bits */
  uint32_t nLeaves;   /* 1 << bits */
} HuffmanTree;

/* Canonical codes for n code lengths; a symbol without a code gets -1. */
KELVO_API void getCodeFromUsedBits(const int* lengths, int* codes, int n);

/* Builds the tree of the 1 << bits symbols from their lengths and codes and
 * fills the lookup. Always returns 0. */
KELVO_API int setHuffmanTree(HuffmanTree* tree, const int* lengths, const int* codes, int bits);

/* Fills the lookup of the tree's current root. */
KELVO_API void makeLookUpTable(HuffmanTree* tree);

/* Releases a node and everything below it; null is allowed. */
KELVO_API void destroyHuffmanTree(HuffmanNode* node);

KELVO_EXTERN_C_END

#endif /* KELVO_HUFFMAN_H */
