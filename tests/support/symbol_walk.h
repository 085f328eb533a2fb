// Test-only: the plain Huffman decode by walking the tree from its root one
// bit at a time, the form that the lookup decode must agree with.
#ifndef KELVO_TESTS_SUPPORT_SYMBOL_WALK_H
#define KELVO_TESTS_SUPPORT_SYMBOL_WALK_H

#include <cstdint>

#include "core/bit_reader.h"
#include "kelvo_huffman.h"

namespace kelvo::test {

int32_t decodeSymbolByWalk(BitReader& bits, const HuffmanNode* root);

}  // namespace kelvo::test

#endif  // KELVO_TESTS_SUPPORT_SYMBOL_WALK_H
