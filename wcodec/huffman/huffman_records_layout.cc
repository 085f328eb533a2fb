// The Huffman records cross the exported interface: callers allocate them,
// fill them and read the built tables by position. Their field order and
// size are pinned here for every word size; the package-merge record may
// keep fields of its own behind the given ones, so only their offsets are.
#include <cstddef>

#include "core/record_layout.h"
#include "kelvo_huffman.h"
#include "kelvo_huffman_build.h"

namespace {

using namespace kelvo::layout;

// HuffmanNode: two 32-bit values and two child pointers.
static_assert(offsetof(HuffmanNode, weight) == 0);
static_assert(offsetof(HuffmanNode, symbol) == 4);
static_assert(offsetof(HuffmanNode, child) == 8);
static_assert(sizeof(HuffmanNode::child) == 2 * P);
static_assert(sizeof(HuffmanNode) == perWord(16, 24));

// HuffmanTree: seven pointers, then three 32-bit values.
static_assert(offsetof(HuffmanTree, root) == 0);
static_assert(offsetof(HuffmanTree, workList) == P);
static_assert(offsetof(HuffmanTree, nodePool) == 2 * P);
static_assert(offsetof(HuffmanTree, lookupNode) == 3 * P);
static_assert(offsetof(HuffmanTree, lookupBits) == 4 * P);
static_assert(offsetof(HuffmanTree, auxList1) == 5 * P);
static_assert(offsetof(HuffmanTree, auxList2) == 6 * P);
static_assert(offsetof(HuffmanTree, nSymbols) == 7 * P);
static_assert(offsetof(HuffmanTree, shiftBits) == 7 * P + 4);
static_assert(offsetof(HuffmanTree, nLeaves) == 7 * P + 8);
static_assert(sizeof(HuffmanTree) == perWord(40, 72));

// PackageMergeInfo: six pointers, then two 32-bit values.
static_assert(offsetof(PackageMergeInfo, workArray1) == 0);
static_assert(offsetof(PackageMergeInfo, workArray2) == P);
static_assert(offsetof(PackageMergeInfo, lengths) == 2 * P);
static_assert(offsetof(PackageMergeInfo, levelArrays) == 3 * P);
static_assert(offsetof(PackageMergeInfo, items) == 4 * P);
static_assert(offsetof(PackageMergeInfo, pos) == 5 * P);
static_assert(offsetof(PackageMergeInfo, packageMarker) == 6 * P);
static_assert(offsetof(PackageMergeInfo, levels) == 6 * P + 4);

}  // namespace
