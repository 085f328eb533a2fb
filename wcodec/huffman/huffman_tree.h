// Internal side of the Huffman tables: limits, record ownership and the
// tree builds that the plane decoders make from their descriptor blocks.
#ifndef KELVO_WCODEC_HUFFMAN_HUFFMAN_TREE_H
#define KELVO_WCODEC_HUFFMAN_HUFFMAN_TREE_H

#include <cstdint>
#include <memory>

#include "kelvo_huffman.h"

namespace kelvo {

// setHuffmanTree builds trees of at most 1 << kMaxHuffmanBits symbols; the
// decoders use 3 and 4. Larger values build nothing.
constexpr int kMaxHuffmanBits = 8;
// Codes longer than this get no node; it also bounds the tree depth.
constexpr int kMaxCodeLength = 32;
// No tree has more nodes: the root plus two per bit of every code.
constexpr uint32_t kMaxTreeNodes = 1u + 2u * kMaxCodeLength * (1u << kMaxHuffmanBits);

// True when the record holds a tree and a filled lookup, i.e. the last build
// succeeded. A build that ran out of memory leaves root null.
bool huffmanTreeReady(const HuffmanTree* tree);

// Releases a record the way its users must: lookupNode, lookupBits, the tree,
// then the record itself. Null is allowed.
void releaseHuffmanTree(HuffmanTree* tree);

struct HuffmanTreeRelease {
  void operator()(HuffmanTree* tree) const { releaseHuffmanTree(tree); }
};
using HuffmanTreePtr = std::unique_ptr<HuffmanTree, HuffmanTreeRelease>;

// A zeroed record, or null when memory is short.
HuffmanTreePtr newHuffmanTree();

// Builds a 16-symbol tree from code lengths alone: canonical codes, then
// setHuffmanTree with 4 bits. False when the build ran out of memory.
bool buildTreeFromLengths(HuffmanTree* tree, const int lengths[16]);

// Builds a tree of 1 << bits symbols from explicit codes and lengths.
bool buildTreeFromCodes(HuffmanTree* tree, const int* lengths, const int* codes, int bits);

}  // namespace kelvo

#endif  // KELVO_WCODEC_HUFFMAN_HUFFMAN_TREE_H
