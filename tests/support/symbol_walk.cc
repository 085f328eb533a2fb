// The plain tree walk that the lookup decode is checked against.
#include "support/symbol_walk.h"

namespace kelvo::test {

int32_t decodeSymbolByWalk(BitReader& bits, const HuffmanNode* root) {
  const HuffmanNode* node = root;
  if (!node) return 0;
  while (node->child[0]) {
    const HuffmanNode* next = node->child[bits.bit()];
    if (!next) break;
    node = next;
  }
  return node->symbol;
}

}  // namespace kelvo::test
