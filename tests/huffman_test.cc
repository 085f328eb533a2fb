// Huffman decoding tables: canonical codes, the tree and its lookup, the
// lookup decode against the plain tree walk.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <random>
#include <vector>

#include "core/bit_reader.h"
#include "kelvo_huffman.h"
#include "support/canonical_code.h"
#include "support/msb_bit_writer.h"
#include "support/code_level_queue.h"
#include "support/symbol_walk.h"
#include "wcodec/huffman/huffman_tree.h"
#include "wcodec/plane_readers.h"

namespace kelvo::test {
namespace {

// The fill value 12345 exposes an entry the call leaves unwritten, since a symbol without a code
// must still be set to -1.
std::vector<int> codesOf(const std::vector<int>& lengths) {
  std::vector<int> codes(lengths.size(), 12345);
  getCodeFromUsedBits(lengths.data(), codes.data(), static_cast<int>(lengths.size()));
  return codes;
}

struct CodeCase {
  std::vector<int> lengths;
  std::vector<int> codes;
};

// In the first set, length 2 takes code 0. Length 3 starts at (0 + 1) * 2 = 2 and runs to 6, and
// length 4 starts at (6 + 1) * 2 = 14. Symbols of equal length get their codes in index order.
TEST(CanonicalCodes, WorkedExamples) {
  const CodeCase cases[] = {
      {{3, 3, 3, 3, 3, 2, 4, 4}, {2, 3, 4, 5, 6, 0, 14, 15}},
      {{2, 1, 3, 3}, {2, 0, 6, 7}},
      {{0, 1}, {-1, 0}},
      {std::vector<int>(16, 0), std::vector<int>(16, -1)},
      // Over-subscribed sets: parents from an exhausted level count as -1.
      {{1, 1, 2}, {0, 1, -2}},
      {{1, 1, 1}, {0, 1, -1}},
      {{2, 2, 2, 2, 2}, {0, 1, 2, 3, -1}},
      // Lengths outside 1 to 32 get no code and do not disturb the others.
      {{33, -1, 1, 1000, INT_MIN}, {-1, -1, 0, -1, -1}},
      // A 32-bit code is the 32-bit pattern 1000...0.
      {{1, 32}, {0, INT_MIN}},
      {{32, 32}, {0, 1}},
  };
  for (const CodeCase& c : cases) EXPECT_EQ(codesOf(c.lengths), c.codes);
}

// A count of zero or less, or a null length array, must return before even the -1 for unused
// symbols is stored, so both sevens survive.
TEST(CanonicalCodes, NothingWrittenForEmptyInput) {
  int codes[2] = {7, 7};
  const int lengths[2] = {1, 1};
  getCodeFromUsedBits(lengths, codes, 0);
  getCodeFromUsedBits(lengths, codes, -3);
  getCodeFromUsedBits(nullptr, codes, 2);
  EXPECT_EQ(codes[0], 7);
  EXPECT_EQ(codes[1], 7);
}

// The direct form against the two-queue construction, over length sets of
// every kind: complete, incomplete, over-subscribed, with holes and junk.
TEST(CanonicalCodes, DirectFormMatchesQueueForm) {
  std::mt19937 rng(7);
  for (int round = 0; round < 3000; ++round) {
    const int n = 1 + static_cast<int>(rng() % 40);
    const int maxLength = static_cast<int>(rng() % 17);
    std::vector<int> lengths(n);
    for (int& L : lengths) {
      const uint32_t r = rng() % 100;
      // About 5% of the lengths fall in -4 to 0 and 3% in 33 to 35. The rest lie in 0 to
      // maxLength, which is at most 16 and is drawn per round, so small values crowd the short
      // levels and over-subscribe them.
      L = r < 5   ? -static_cast<int>(rng() % 5)
          : r < 8 ? 33 + static_cast<int>(rng() % 3)
                  : static_cast<int>(rng() % (maxLength + 1));
    }
    // This fill differs from the 12345 in codesOf, so an entry that both forms leave unwritten
    // still shows up as a mismatch.
    std::vector<int> expected(n, 999);
    ASSERT_TRUE(canonicalCodesByQueues(lengths.data(), expected.data(), n));
    ASSERT_EQ(codesOf(lengths), expected) << "round " << round;
  }
  // One long code, so the queue form has to expand many empty levels.
  std::vector<int> lengths = {3, 20, 1, 20, 2};
  // Lengths 1, 2 and 3 take codes 0, 2 and 6. Levels 4 to 19 hold no symbol, so the free prefix 7
  // is doubled 17 times and the two long codes become 917504 and 917505.
  std::vector<int> expected(lengths.size());
  ASSERT_TRUE(canonicalCodesByQueues(lengths.data(), expected.data(), 5));
  EXPECT_EQ(codesOf(lengths), expected);
}

// For Kraft-valid sets the codes are RFC 1951's canonical codes.
TEST(CanonicalCodes, MatchesRfc1951ForValidSets) {
  std::mt19937 rng(11);
  int checked = 0;
  while (checked < 500) {
    std::vector<int> lengths(16);
    for (int& L : lengths) L = static_cast<int>(rng() % 16);
    // Over-subscribed sets have no prefix code to compare with, so they are redrawn and do not
    // count towards the 500.
    if (!kraftOk(lengths)) continue;
    ++checked;
    const CanonicalCode ref = canonicalCode(lengths);
    const std::vector<int> codes = codesOf(lengths);
    for (size_t s = 0; s < lengths.size(); ++s) {
      if (lengths[s] == 0)
        EXPECT_EQ(codes[s], -1);
      else
        EXPECT_EQ(static_cast<uint32_t>(codes[s]), ref.codes[s]);
    }
  }
}

// Popping gives -1 both for an empty level and for a level past the end, and a push to a full
// level drops the new code, not the stored one. A negative maximum still yields a real queue with
// zero levels, which has to be destroyed like any other.
TEST(CodeLevelQueue, FullPushAndEmptyPopDoNothing) {
  CodeLevelQueue* q = makeCodeLevelQueue(1);
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(q->levels, 2);
  EXPECT_EQ(q->capacity[1], 2u);
  pushCode(q, 0, 5);
  pushCode(q, 0, 6);  // level 0 holds one code
  EXPECT_EQ(popCode(q, 0), 5);
  EXPECT_EQ(popCode(q, 0), -1);
  EXPECT_EQ(popCode(q, 7), -1);
  destroyCodeLevelQueue(q);
  CodeLevelQueue* none = makeCodeLevelQueue(-4);
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(none->levels, 0);
  EXPECT_EQ(popCode(none, 0), -1);
  destroyCodeLevelQueue(none);
}

// A zeroed record, released the way the decoders do.
struct Tree {
  // The owning pointer releases the record even when a failed ASSERT leaves the test early.
  HuffmanTreePtr t = newHuffmanTree();
  HuffmanTree* operator->() { return t.get(); }
  HuffmanTree* get() { return t.get(); }
};

// setHuffmanTree takes no element count and works on 2^bits symbols, so both arrays are brought to
// that size first. Padding has length 0 and therefore adds no node.
void build(Tree& tree, const std::vector<int>& lengths, const std::vector<int>& codes, int bits) {
  std::vector<int> l(lengths), c(codes);
  l.resize(size_t{1} << bits, 0);
  c.resize(size_t{1} << bits, 0);
  EXPECT_EQ(setHuffmanTree(tree.get(), l.data(), c.data(), bits), 0);
}

// With no codes the root is itself a leaf with symbol 0, so each lookup entry is a childless node
// reached after zero bits. shiftBits is 16 - 4 = 12.
TEST(HuffmanTree, EmptyTreeDecodesSymbolZeroWithNoBits) {
  Tree tree;
  build(tree, std::vector<int>(16, 0), std::vector<int>(16, -1), 4);
  ASSERT_TRUE(huffmanTreeReady(tree.get()));
  EXPECT_EQ(tree->root->child[0], nullptr);
  EXPECT_EQ(tree->nSymbols, 16u);
  EXPECT_EQ(tree->nLeaves, 16u);
  EXPECT_EQ(tree->shiftBits, 12u);
  for (int v = 0; v < 256; ++v) {
    EXPECT_EQ(tree->lookupBits[v], 0u);
    EXPECT_EQ(tree->lookupNode[v].symbol, 0);
    EXPECT_EQ(tree->lookupNode[v].child[0], nullptr);
  }
}

// The table index is the next eight stream bits, first bit highest, so values below 128 start with
// the 0 that codes symbol 9. Children are made in pairs, so the 1 side is also a leaf: it holds
// symbol 0 and still costs one bit.
TEST(HuffmanTree, OneSymbolOfLengthOne) {
  Tree tree;
  std::vector<int> lengths(16, 0), codes(16, 0);
  lengths[9] = 1;
  build(tree, lengths, codes, 4);
  for (int v = 0; v < 256; ++v) {
    EXPECT_EQ(tree->lookupBits[v], 1u);
    EXPECT_EQ(tree->lookupNode[v].symbol, v < 128 ? 9 : 0) << v;  // 1xxxxxxx: the unreached sibling
    EXPECT_EQ(tree->lookupNode[v].child[0], nullptr);
  }
}

// The table resolves at most eight bits. Index 0xAB covers the first eight of the twelve, and its
// entry is a node whose children lead on into the tree. The remaining bits 1100 are then walked
// one at a time from there.
TEST(HuffmanTree, LongCodeContinuesFromDepthEight) {
  Tree tree;
  std::vector<int> lengths(16, 0), codes(16, 0);
  lengths[4] = 12;
  codes[4] = 0xABC;  // 1010 1011 1100
  build(tree, lengths, codes, 4);
  const HuffmanNode& entry = tree->lookupNode[0xAB];
  EXPECT_EQ(tree->lookupBits[0xAB], 8u);
  ASSERT_NE(entry.child[0], nullptr);
  const HuffmanNode* n = &entry;
  for (int b : {1, 1, 0, 0}) {
    ASSERT_NE(n->child[0], nullptr);
    n = n->child[b];
  }
  EXPECT_EQ(n->child[0], nullptr);
  EXPECT_EQ(n->symbol, 4);
}

TEST(HuffmanTree, LengthsOutsideOneTo32GetNoNode) {
  for (int bad : {33, -1, 0, 64, INT_MIN}) {
    Tree tree;
    std::vector<int> lengths(16, 0), codes(16, 0);
    lengths[3] = bad;
    build(tree, lengths, codes, 4);
    EXPECT_EQ(tree->root->child[0], nullptr) << bad;
  }
  Tree deep;  // 32 is still a length
  std::vector<int> lengths(16, 0), codes(16, 0);
  lengths[2] = 32;
  // As a 32-bit pattern, -1 sends the path to the 1 side at each of the 32 levels.
  codes[2] = -1;  // all ones
  build(deep, lengths, codes, 4);
  const HuffmanNode* n = deep->root;
  for (int d = 0; d < 32; ++d) n = n->child[1];
  EXPECT_EQ(n->symbol, 2);
}

// Index 0x40 is 01000000, so its first two bits are the shared code 01. Symbol 3 claims that leaf
// and symbol 5 does not replace it.
TEST(HuffmanTree, DuplicateCodesKeepTheLowerSymbol) {
  Tree tree;
  std::vector<int> lengths(16, 0), codes(16, 0);
  lengths[3] = lengths[5] = 2;
  codes[3] = codes[5] = 1;  // bits 0, 1
  build(tree, lengths, codes, 4);
  EXPECT_EQ(tree->lookupNode[0x40].symbol, 3);
  EXPECT_EQ(tree->lookupBits[0x40], 2u);
  // A code that is the prefix of another ends on an inner node.
  Tree prefix;
  // Symbol 2 turns the node for code 0 into an inner node, and lookup stops at leaves, so symbol 1
  // can no longer be decoded. Both 0x40 and 0x00 go one level further down.
  std::vector<int> pl(16, 0), pc(16, 0);
  pl[1] = 1, pc[1] = 0;  // 0
  pl[2] = 2, pc[2] = 1;  // 01
  build(prefix, pl, pc, 4);
  EXPECT_EQ(prefix->lookupNode[0x40].symbol, 2);
  EXPECT_EQ(prefix->lookupNode[0x00].symbol, 0);  // 00: the unreached sibling
}

TEST(HuffmanTree, RebuildRewritesEveryLookupEntry) {
  Tree tree;
  // Twelve-bit codes that all start with 0xF0 or 1111 0000 make that lookup entry stop at depth
  // eight with pointers into the tree. The next build replaces that tree while keeping the lookup
  // arrays, so an entry it skipped would keep stale pointers.
  std::vector<int> lengths(16, 12), codes(16, 0);
  for (int s = 0; s < 16; ++s) codes[s] = 0xF00 | s;
  build(tree, lengths, codes, 4);
  EXPECT_NE(tree->lookupNode[0xF0].child[0], nullptr);
  HuffmanNode* keptNodes = tree->lookupNode;
  build(tree, std::vector<int>(16, 0), std::vector<int>(16, 0), 4);
  EXPECT_EQ(tree->lookupNode, keptNodes);  // the arrays stay allocated
  for (int v = 0; v < 256; ++v) {
    EXPECT_EQ(tree->lookupNode[v].child[0], nullptr);  // nothing points into the old tree
    EXPECT_EQ(tree->lookupBits[v], 0u);
  }
  // A rebuild gives the same table as a fresh build.
  std::vector<int> l2 = {3, 3, 3, 3, 3, 2, 4, 4};
  build(tree, l2, codesOf(l2), 3);
  Tree fresh;
  build(fresh, l2, codesOf(l2), 3);
  // Bits and symbols are compared, not child pointers, because the two trees have separate nodes.
  for (int v = 0; v < 256; ++v) {
    EXPECT_EQ(tree->lookupBits[v], fresh->lookupBits[v]);
    EXPECT_EQ(tree->lookupNode[v].symbol, fresh->lookupNode[v].symbol);
  }
}

// The return value is 0 for a refused size as well as for a successful build, so a caller has to
// check huffmanTreeReady to tell them apart.
TEST(HuffmanTree, BitsOutsideTheBoundBuildNothing) {
  std::vector<int> lengths(1024, 1), codes(1024, 0);
  for (int bits : {-1, 9, 31, 40}) {
    Tree tree;
    EXPECT_EQ(setHuffmanTree(tree.get(), lengths.data(), codes.data(), bits), 0);
    EXPECT_EQ(tree->root, nullptr);
    EXPECT_FALSE(huffmanTreeReady(tree.get()));
  }
  EXPECT_EQ(setHuffmanTree(nullptr, lengths.data(), codes.data(), 4), 0);
}

TEST(HuffmanTree, MakeLookUpTableOnForeignTrees) {
  makeLookUpTable(nullptr);
  Tree empty;
  makeLookUpTable(empty.get());  // no root: nothing
  EXPECT_EQ(empty->lookupNode, nullptr);
  // A hand-made node with only child[0]: the 1 side leaves the tree.
  Tree odd;
  // calloc leaves the children null and the symbol 0, so the root starts as a leaf until child[0]
  // is attached. Index 0x00 then reaches symbol 6 after one bit. Index 0x80 has nowhere to go on
  // its first bit, so its entry is childless with zero bits used.
  odd->root = static_cast<HuffmanNode*>(std::calloc(1, sizeof(HuffmanNode)));
  odd->root->child[0] = static_cast<HuffmanNode*>(std::calloc(1, sizeof(HuffmanNode)));
  odd->root->child[0]->symbol = 6;
  makeLookUpTable(odd.get());
  ASSERT_TRUE(huffmanTreeReady(odd.get()));
  EXPECT_EQ(odd->lookupNode[0x00].symbol, 6);
  EXPECT_EQ(odd->lookupBits[0x00], 1u);
  EXPECT_EQ(odd->lookupBits[0x80], 0u);
  EXPECT_EQ(odd->lookupNode[0x80].child[0], nullptr);
  destroyHuffmanTree(nullptr);
}

// The lookup decode and the plain walk agree symbol for symbol and bit for
// bit, on trees of every kind, over random streams.
TEST(HuffmanDecode, LookupMatchesTreeWalk) {
  std::mt19937 rng(3);
  for (int round = 0; round < 400; ++round) {
    std::vector<int> lengths(16), codes(16);
    // Every third round uses random codes with lengths up to 19, which brings in duplicates,
    // prefixes of other codes and gaps. The other rounds use canonical codes with lengths up to
    // 15, where sets may still be over-subscribed.
    const bool explicitCodes = round % 3 == 0;
    for (int s = 0; s < 16; ++s) {
      lengths[s] = static_cast<int>(rng() % (explicitCodes ? 20 : 16));
      codes[s] = static_cast<int>(rng());
    }
    if (!explicitCodes) codes = codesOf(lengths);
    Tree tree;
    build(tree, lengths, codes, 4);
    ASSERT_TRUE(huffmanTreeReady(tree.get()));
    std::vector<uint8_t> stream(64);
    for (auto& b : stream) b = static_cast<uint8_t>(rng());
    BitReader fast(stream.data(), stream.size()), plain(stream.data(), stream.size());
    // The count is fixed because a tree without codes consumes no bits and would never reach the
    // end of the stream. Longer codes can run past the 512 bits available, so both readers must
    // also agree there and in their final ok state.
    for (int i = 0; i < 300; ++i) {
      ASSERT_EQ(decodeSymbol(fast, *tree.get()), decodeSymbolByWalk(plain, tree->root));
      ASSERT_EQ(fast.bitPosition(), plain.bitPosition());
    }
    EXPECT_EQ(fast.ok(), plain.ok());
  }
}

// Symbols written with the independent canonical code decode back.
TEST(HuffmanDecode, RoundTripThroughCanonicalCodes) {
  const std::vector<int> lengths = {3, 3, 3, 3, 3, 2, 4, 4, 0, 0, 0, 0, 0, 0, 0, 0};
  // Lengths 9 to 15 exceed the eight bits of a lookup, so this set also exercises the walk below
  // the table.
  const std::vector<int> deep = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 15};
  for (const auto& set : {lengths, deep}) {
    const CanonicalCode code = canonicalCode(set);
    Tree tree;
    build(tree, set, codesOf(set), 4);
    std::vector<int> symbols;
    MsbBitWriter w;
    for (int i = 0; i < 200; ++i) {
      // Since 7 and 16 share no factor, each run of 16 steps visits each symbol once: 0, 7, 14, 5
      // and so on. Symbols of length 0 have no code to write and are skipped.
      int s = (i * 7) % 16;
      if (set[s] == 0) continue;
      symbols.push_back(s);
      code.put(w, s);
    }
    const std::vector<uint8_t> bytes = w.bytes();
    BitReader r(bytes.data(), bytes.size());
    for (int s : symbols) ASSERT_EQ(decodeSymbol(r, *tree.get()), s);
    // Equal positions show that the decoder used exactly the bits written and did not run into any
    // padding of the last byte.
    EXPECT_EQ(r.bitPosition(), w.bitCount());
    EXPECT_TRUE(r.ok());
  }
}

}  // namespace
}  // namespace kelvo::test
