// The decoding tree and its 256-entry first-level lookup.
#include "wcodec/huffman/huffman_tree.h"

#include <cstdlib>
#include <cstring>

#include "kelvo_shims.h"

namespace kelvo {
namespace {

HuffmanNode* newNode() { return static_cast<HuffmanNode*>(std::calloc(1, sizeof(HuffmanNode))); }

// Every entry zeroed: a leaf of symbol 0 that takes no bits. Used when the
// tree could not be built, so no entry keeps pointers into a released tree.
void clearLookup(HuffmanTree* tree) {
  if (tree->lookupNode) std::memset(tree->lookupNode, 0, 256 * sizeof(HuffmanNode));
  if (tree->lookupBits) std::memset(tree->lookupBits, 0, 256 * sizeof(uint32_t));
}

// Allocates the missing lookup arrays and rewrites all 256 entries from the
// tree: entry v is the node reached along the bits of v (bit 7 first),
// stopping at a leaf or after 8 bits, with the number of bits taken.
void fillLookup(HuffmanTree* tree) {
  if (!tree->lookupNode)
    tree->lookupNode = static_cast<HuffmanNode*>(std::calloc(256, sizeof(HuffmanNode)));
  if (!tree->lookupBits)
    tree->lookupBits = static_cast<uint32_t*>(std::calloc(256, sizeof(uint32_t)));
  if (!tree->lookupNode || !tree->lookupBits) return;
  for (uint32_t v = 0; v < 256; ++v) {
    const HuffmanNode* node = tree->root;
    uint32_t taken = 0;
    while (taken < 8 && node->child[0]) {
      const HuffmanNode* next = node->child[(v >> (7u - taken)) & 1u];
      if (!next) {  // a path that leaves the tree (only in trees made elsewhere)
        node = nullptr;
        break;
      }
      node = next;
      ++taken;
    }
    if (node) {
      tree->lookupNode[v] = *node;
      tree->lookupBits[v] = taken;
    } else {
      std::memset(&tree->lookupNode[v], 0, sizeof(HuffmanNode));
      tree->lookupBits[v] = 0;
    }
  }
}

// Drops a half-built tree after an allocation failure.
void abandonBuild(HuffmanTree* tree) {
  destroyHuffmanTree(tree->root);
  tree->root = nullptr;
  clearLookup(tree);
}

}  // namespace

bool huffmanTreeReady(const HuffmanTree* tree) {
  return tree && tree->root && tree->lookupNode && tree->lookupBits;
}

void releaseHuffmanTree(HuffmanTree* tree) {
  if (!tree) return;
  DravoKelvo_Free(tree->lookupNode);
  DravoKelvo_Free(tree->lookupBits);
  destroyHuffmanTree(tree->root);
  DravoKelvo_Free(tree);
}

HuffmanTreePtr newHuffmanTree() {
  return HuffmanTreePtr(static_cast<HuffmanTree*>(DravoKelvo_Calloc(1, sizeof(HuffmanTree))));
}

bool buildTreeFromCodes(HuffmanTree* tree, const int* lengths, const int* codes, int bits) {
  if (!tree) return false;
  setHuffmanTree(tree, lengths, codes, bits);
  return huffmanTreeReady(tree);
}

bool buildTreeFromLengths(HuffmanTree* tree, const int lengths[16]) {
  int codes[16];
  getCodeFromUsedBits(lengths, codes, 16);
  return buildTreeFromCodes(tree, lengths, codes, 4);
}

}  // namespace kelvo

extern "C" {

int setHuffmanTree(HuffmanTree* tree, const int* lengths, const int* codes, int bits) {
  if (!tree || !lengths || !codes || bits < 0 || bits > kelvo::kMaxHuffmanBits) return 0;
  const uint32_t n = 1u << static_cast<uint32_t>(bits);
  tree->nSymbols = n;
  tree->nLeaves = n;
  tree->shiftBits = static_cast<uint32_t>(16 - bits);
  if (tree->root) {
    destroyHuffmanTree(tree->root);
    tree->root = nullptr;
  }
  tree->root = kelvo::newNode();
  if (!tree->root) {
    kelvo::clearLookup(tree);
    return 0;
  }
  uint32_t nodes = 1;
  for (uint32_t s = n; s-- > 0;) {
    const uint32_t length = static_cast<uint32_t>(lengths[s]);
    if (length < 1 || length > static_cast<uint32_t>(kelvo::kMaxCodeLength)) continue;
    const uint32_t code = static_cast<uint32_t>(codes[s]);
    HuffmanNode* node = tree->root;
    for (uint32_t d = length; d-- > 0;) {
      if (!node->child[0]) {
        // Both children at once, so every inner node has two.
        HuffmanNode* zero = kelvo::newNode();
        HuffmanNode* one = kelvo::newNode();
        nodes += 2;
        if (!zero || !one || nodes > kelvo::kMaxTreeNodes) {
          std::free(zero);
          std::free(one);
          kelvo::abandonBuild(tree);
          return 0;
        }
        node->child[0] = zero;
        node->child[1] = one;
      }
      node = node->child[(code >> d) & 1u];
    }
    node->symbol = static_cast<int32_t>(s);
  }
  kelvo::fillLookup(tree);
  return 0;
}

void makeLookUpTable(HuffmanTree* tree) {
  if (!tree || !tree->root) return;
  kelvo::fillLookup(tree);
}

void destroyHuffmanTree(HuffmanNode* node) {
  // The child[0] subtree by recursion, the child[1] spine by iteration, so
  // the stack stays shallow even for trees built elsewhere.
  while (node) {
    destroyHuffmanTree(node->child[0]);
    HuffmanNode* next = node->child[1];
    std::free(node);
    node = next;
  }
}

}  // extern "C"
