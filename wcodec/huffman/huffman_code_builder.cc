// makeCodeTable, MakeHuffmanTree, TreeTraversal and huffmanDestroy: an
// unlimited Huffman code from symbol frequencies, built in the workList and
// nodePool of a HuffmanTree record.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "wcodec/huffman/code_builders.h"

namespace kelvo {
namespace {

void* libcCalloc(size_t count, size_t size) { return std::calloc(count, size); }

// Merged weights stop at the top of their 32 bits instead of wrapping, so a
// merged node never weighs less than its parts.
uint32_t addWeights(uint32_t a, uint32_t b) { return a > UINT32_MAX - b ? UINT32_MAX : a + b; }

void freeBuildArrays(HuffmanTree* tree) {
  std::free(tree->workList);
  std::free(tree->nodePool);
  tree->workList = nullptr;
  tree->nodePool = nullptr;
}

// Puts the record back as it was before a build that failed, releasing the
// arrays that build made and no others.
void undoBuild(HuffmanTree* tree, const HuffmanTree& before) {
  if (tree->workList != before.workList) std::free(tree->workList);
  if (tree->nodePool != before.nodePool) std::free(tree->nodePool);
  *tree = before;
}

// workList of n nodes and nodePool of 2n; the missing ones are made here.
// Arrays the record already holds stay its owner's: they are trusted to hold
// n and 2n nodes when the record counts no leaves (a zeroed record given the
// caller's arrays) or at least n; with fewer they are too small and nothing
// is made. False leaves the record as it was.
bool ensureBuildArrays(const BuildAllocator& alloc, HuffmanTree* tree, uint32_t n) {
  if ((tree->workList || tree->nodePool) && tree->nLeaves != 0 && tree->nLeaves < n) return false;
  const HuffmanTree before = *tree;
  if (!tree->workList)
    tree->workList = static_cast<HuffmanNode*>(alloc.calloc(n, sizeof(HuffmanNode)));
  if (!tree->nodePool)
    tree->nodePool = static_cast<HuffmanNode*>(alloc.calloc(2 * size_t{n}, sizeof(HuffmanNode)));
  if (tree->workList && tree->nodePool) return true;
  undoBuild(tree, before);
  return false;
}

}  // namespace

const BuildAllocator& libcBuildAllocator() {
  static const BuildAllocator alloc{&libcCalloc};
  return alloc;
}

bool buildCodeTable(const BuildAllocator& alloc, HuffmanTree* tree, const uint32_t* freq,
                    const int* sym, int* codes, int* lengths, int bits) {
  if (!tree || !freq || !sym || !codes || !lengths || bits < 0 || bits > kMaxHuffmanBits)
    return false;
  const uint32_t n = 1u << bits;
  const HuffmanTree before = *tree;
  if (!ensureBuildArrays(alloc, tree, n)) return false;
  auto* sortedFreq = static_cast<uint32_t*>(alloc.calloc(n, sizeof(uint32_t)));
  auto* sortedSym = static_cast<int*>(alloc.calloc(n, sizeof(int)));
  const bool copied = sortedFreq && sortedSym;
  if (copied) {
    tree->nSymbols = n;
    tree->nLeaves = n;
    tree->shiftBits = static_cast<uint32_t>(16 - bits);
    std::memcpy(sortedFreq, freq, n * sizeof(uint32_t));
    std::memcpy(sortedSym, sym, n * sizeof(int));
    bubbleSort(sortedFreq, sortedSym, static_cast<int>(n));
    MakeHuffmanTree(tree, sortedFreq, sortedSym);
    TreeTraversal(&tree->nodePool[0], 0, 0, sym, codes, lengths, static_cast<int>(n));
  } else {
    undoBuild(tree, before);
  }
  std::free(sortedFreq);
  std::free(sortedSym);
  return copied;
}

}  // namespace kelvo

extern "C" {

int makeCodeTable(HuffmanTree* tree, const uint32_t* freq, const int* sym, int* codes, int* lengths,
                  int bits) {
  kelvo::buildCodeTable(kelvo::libcBuildAllocator(), tree, freq, sym, codes, lengths, bits);
  return 0;
}

int MakeHuffmanTree(HuffmanTree* tree, const uint32_t* freq, const int* sym) {
  if (!tree || !freq || !sym || !tree->workList || !tree->nodePool) return 0;
  const uint32_t n = tree->nLeaves;
  if (n < 1 || n > static_cast<uint32_t>(kelvo::kMaxBuildSymbols)) return 0;
  HuffmanNode* list = tree->workList;
  HuffmanNode* pool = tree->nodePool;
  std::memset(list, 0, n * sizeof(HuffmanNode));
  std::memset(pool, 0, 2 * size_t{n} * sizeof(HuffmanNode));
  uint32_t m = 0;
  for (uint32_t i = 0; i < n; ++i) {
    if (freq[i] == 0) continue;
    list[i].weight = freq[i];
    list[i].symbol = sym[i];
    ++m;
  }
  // A lone symbol gets the zeroed entry 1 as its partner, so that it has a
  // code of one bit; a one-entry record has no room for it and keeps the
  // symbol as a root leaf.
  if (m == 1 && n >= 2) m = 2;
  // Each merge takes the two last (lightest) entries: the lightest becomes
  // child[1], the one before it child[0]. Both are copied into the pool from
  // its top down, two per merge; element 0 is kept for the root.
  uint32_t p = 2 * n;
  for (uint32_t k = m; k-- > 1;) {
    p -= 2;
    pool[p] = list[k];
    pool[p - 1] = list[k - 1];
    std::memset(&list[k], 0, sizeof(HuffmanNode));
    HuffmanNode& merged = list[k - 1];
    merged.weight = kelvo::addWeights(pool[p - 1].weight, pool[p].weight);
    merged.child[0] = &pool[p - 1];
    merged.child[1] = &pool[p];
    // The merged node goes ahead of every entry that weighs no more.
    for (uint32_t j = k - 1; j > 0 && list[j].weight >= list[j - 1].weight; --j) {
      const HuffmanNode t = list[j];
      list[j] = list[j - 1];
      list[j - 1] = t;
    }
  }
  pool[0] = list[0];
  return 0;
}

int TreeTraversal(const HuffmanNode* node, uint32_t code, uint32_t depth, const int* sym,
                  int* codes, int* lengths, int n) {
  // child[0] by recursion, child[1] by iteration. Codes are shifted in
  // unsigned arithmetic; a code deeper than 32 bits keeps its low 32.
  while (node && node->child[0]) {
    TreeTraversal(node->child[0], code * 2u, depth + 1u, sym, codes, lengths, n);
    node = node->child[1];
    code = code * 2u + 1u;
    ++depth;
  }
  if (!node || !sym || !codes || !lengths) return 1;
  for (int j = n - 1; j >= 0; --j) {
    if (sym[j] != node->symbol) continue;
    codes[j] = static_cast<int>(code);
    lengths[j] = static_cast<int>(depth);
    break;
  }
  return 1;
}

void huffmanDestroy(HuffmanTree* tree) {
  if (!tree) return;
  kelvo::freeBuildArrays(tree);
  std::free(tree->lookupNode);
  std::free(tree->lookupBits);
  std::free(tree->auxList1);
  std::free(tree->auxList2);
  tree->lookupNode = nullptr;
  tree->lookupBits = nullptr;
  tree->auxList1 = nullptr;
  tree->auxList2 = nullptr;
  destroyHuffmanTree(tree->root);
  tree->root = nullptr;
}

}  // extern "C"
