// The unlimited Huffman code builder and its helpers: the sorts, the tree
// and code table, the record releases, and the builders' behaviour when an
// allocation fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <numeric>
#include <queue>
#include <random>
#include <vector>

#include "kelvo_huffman.h"
#include "kelvo_huffman_build.h"
#include "support/code_round_trip.h"
#include "support/exact_record.h"
#include "wcodec/huffman/code_builders.h"
#include "wcodec/huffman/huffman_tree.h"

namespace kelvo::test {
namespace {

constexpr int kUnset = -7;  // what an output entry holds when nothing wrote it

// A zeroed record, released with huffmanDestroy.
struct BuildTree {
  HuffmanTree t{};
  ~BuildTree() { huffmanDestroy(&t); }
  HuffmanTree* get() { return &t; }
};

struct Table {
  std::vector<int> codes, lengths;
};

Table codeTable(HuffmanTree* tree, const std::vector<uint32_t>& freq, const std::vector<int>& sym,
                int bits) {
  Table out{std::vector<int>(freq.size(), kUnset), std::vector<int>(freq.size(), kUnset)};
  EXPECT_EQ(
      makeCodeTable(tree, freq.data(), sym.data(), out.codes.data(), out.lengths.data(), bits), 0);
  return out;
}

TEST(KeySort, OrdersStablyWithCompanions) {
  enum { a = 10, b = 11, c = 12, d = 13 };
  struct Case {
    const char* name;
    bool ascending;
    std::vector<uint32_t> key;
    std::vector<int> companion;
    std::vector<uint32_t> sortedKey;
    std::vector<int> sortedCompanion;
  };
  // clang-format off
  const Case cases[] = {
      {"non-increasing", false, {3, 5, 5, 1}, {a, b, c, d}, {5, 5, 3, 1}, {b, c, a, d}},
      {"non-decreasing", true, {3, 5, 5, 1}, {a, b, c, d}, {1, 3, 5, 5}, {d, a, b, c}},
      {"keys compare unsigned", true, {0x80000000u, 1, 0xFFFFFFFFu}, {a, b, c},
       {1, 0x80000000u, 0xFFFFFFFFu}, {b, a, c}},
      {"keys compare unsigned, down", false, {1, 0x80000000u}, {a, b}, {0x80000000u, 1}, {b, a}},
      {"reversed input", false, {1, 2, 3, 4, 5}, {a, b, c, d, a}, {5, 4, 3, 2, 1}, {a, d, c, b, a}},
  };
  // clang-format on
  for (const Case& t : cases) {
    SCOPED_TRACE(t.name);
    std::vector<uint32_t> key = t.key;
    std::vector<int> companion = t.companion;
    (t.ascending ? bubbleSortAscent : bubbleSort)(key.data(), companion.data(),
                                                  static_cast<int>(key.size()));
    EXPECT_EQ(key, t.sortedKey);
    EXPECT_EQ(companion, t.sortedCompanion);
  }
  // Fewer than two entries, or a null array: nothing moves.
  uint32_t key[2] = {1, 2};
  int companion[2] = {a, b};
  for (int n : {1, 0, -5}) {
    bubbleSort(key, companion, n);
    EXPECT_EQ(key[1], 2u);
  }
  bubbleSort(key, nullptr, 2);
  bubbleSortAscent(nullptr, companion, 2);
  EXPECT_EQ(key[0], 1u);
  EXPECT_EQ(companion[0], a);
  int x = 3, y = 4;
  swap(&x, &y);
  EXPECT_EQ(x, 4);
  EXPECT_EQ(y, 3);
}

// Against the standard library's stable sort, on keys with many ties.
TEST(KeySort, MatchesStableSort) {
  std::mt19937 rng(5);
  for (int round = 0; round < 300; ++round) {
    const int n = static_cast<int>(rng() % 40);
    std::vector<std::pair<uint32_t, int>> pairs(n);
    for (int i = 0; i < n; ++i) pairs[i] = {round % 2 ? rng() : rng() % 4, i};
    for (bool ascending : {false, true}) {
      std::vector<uint32_t> key(n);
      std::vector<int> companion(n);
      for (int i = 0; i < n; ++i) std::tie(key[i], companion[i]) = pairs[i];
      (ascending ? bubbleSortAscent : bubbleSort)(key.data(), companion.data(), n);
      auto expected = pairs;
      std::stable_sort(expected.begin(), expected.end(), [&](const auto& l, const auto& r) {
        return ascending ? l.first < r.first : l.first > r.first;
      });
      for (int i = 0; i < n; ++i) {
        ASSERT_EQ(key[i], expected[i].first);
        ASSERT_EQ(companion[i], expected[i].second);
      }
    }
  }
}

TEST(MakeCodeTable, WorkedExamples) {
  constexpr int U = kUnset;
  constexpr uint32_t M = 0xFFFFFFFFu;
  struct Case {
    const char* name;
    int bits;
    std::vector<uint32_t> freq;
    std::vector<int> sym, codes, lengths;
  };
  // clang-format off
  const Case cases[] = {
      {"skewed", 2, {5, 3, 2, 1}, {0, 1, 2, 3}, {1, 1, 0, 1}, {1, 2, 3, 3}},
      {"merged pair goes ahead of equal leaves", 2, {1, 1, 1, 1}, {0, 1, 2, 3}, {0, 1, 2, 3}, {2, 2, 2, 2}},
      {"two pairs", 2, {2, 2, 1, 1}, {0, 1, 2, 3}, {0, 1, 2, 3}, {2, 2, 2, 2}},
      {"one used symbol and its partner", 2, {0, 7, 0, 0}, {0, 1, 2, 3}, {1, 0, U, U}, {1, 1, U, U}},
      {"partner of symbol 0 is visited last", 2, {7, 0, 0, 0}, {0, 1, 2, 3}, {1, U, U, U}, {1, U, U, U}},
      {"nothing used", 2, {0, 0, 0, 0}, {0, 1, 2, 3}, {0, U, U, U}, {0, U, U, U}},
      // A symbol twice: only its last position is written, by the leaf
      // visited last (the heavier one, on the 1 side of the root).
      {"repeated symbol", 2, {5, 3, 2, 1}, {3, 3, 1, 2}, {U, 1, 0, 1}, {U, 1, 3, 3}},
      // Sums of these weights pass 32 bits: a wrapped sum would put the
      // M + 1 pair below a single M and give an unbalanced, costlier tree.
      {"weights beyond 32 bits", 2, {M, M, M, 1}, {0, 1, 2, 3}, {0, 1, 2, 3}, {2, 2, 2, 2}},
      // One entry has no room for a partner: the symbol is the root.
      {"one-entry table", 0, {5}, {4}, {0}, {0}},
      {"larger table", 3, {8, 0, 4, 2, 1, 1, 0, 0}, {0, 1, 2, 3, 4, 5, 6, 7},
       {1, U, 1, 1, 0, 1, U, U}, {1, U, 2, 3, 4, 4, U, U}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BuildTree tree;
    const Table t = codeTable(tree.get(), c.freq, c.sym, c.bits);
    EXPECT_EQ(t.codes, c.codes);
    EXPECT_EQ(t.lengths, c.lengths);
    EXPECT_EQ(tree.t.nSymbols, 1u << c.bits);
    EXPECT_EQ(tree.t.nLeaves, 1u << c.bits);
    EXPECT_EQ(tree.t.shiftBits, 16u - c.bits);
    EXPECT_EQ(tree.t.root, nullptr);  // the built tree lives in nodePool
    ASSERT_NE(tree.t.nodePool, nullptr);
    uint64_t total = 0;
    for (uint32_t f : c.freq) total += f;
    EXPECT_EQ(tree.t.nodePool[0].weight, std::min<uint64_t>(total, M));
  }
}

// The cost of an optimal code: the sum of the weights of every merge, the
// two lightest at a time.
uint64_t huffmanCost(const std::vector<uint32_t>& freq) {
  std::priority_queue<uint64_t, std::vector<uint64_t>, std::greater<uint64_t>> q;
  for (uint32_t f : freq)
    if (f) q.push(f);
  if (q.size() == 1) return q.top();  // one symbol, one bit
  uint64_t cost = 0;
  while (q.size() > 1) {
    const uint64_t a = q.top();
    q.pop();
    const uint64_t b = q.top();
    q.pop();
    cost += a + b;
    q.push(a + b);
  }
  return cost;
}

// Random tables: the code is optimal and complete, and a message written
// with it decodes back through the decoding tables.
TEST(MakeCodeTable, OptimalCodesDecodeBack) {
  std::mt19937 rng(17);
  for (int round = 0; round < 200; ++round) {
    const int bits = 1 + round % 8;
    const int n = 1 << bits;
    std::vector<uint32_t> freq(n);
    for (auto& f : freq) f = rng() % 3 == 0 ? 0 : 1 + rng() % (round % 2 ? 1000 : 5);
    std::vector<int> sym(n);
    std::iota(sym.begin(), sym.end(), 0);
    std::shuffle(sym.begin(), sym.end(), rng);
    BuildTree tree;
    const Table t = codeTable(tree.get(), freq, sym, bits);
    // Indexed by symbol, for the decoding tables.
    std::vector<int> lengths(n, 0), codes(n, 0);
    uint64_t cost = 0, kraft = 0;  // Kraft sum in units of 2^-32
    int used = 0;
    for (int j = 0; j < n; ++j) {
      if (freq[j] == 0) continue;
      ++used;
      ASSERT_GE(t.lengths[j], 1);
      ASSERT_LE(t.lengths[j], 32);
      lengths[sym[j]] = t.lengths[j];
      codes[sym[j]] = t.codes[j];
      cost += uint64_t{freq[j]} * static_cast<uint64_t>(t.lengths[j]);
      kraft += uint64_t{1} << (32 - t.lengths[j]);
    }
    if (used == 0) continue;
    EXPECT_EQ(cost, huffmanCost(freq)) << "round " << round;
    if (used >= 2) {
      EXPECT_EQ(kraft, uint64_t{1} << 32) << "round " << round;
    }
    std::vector<int> message;
    for (int i = 0; i < 300; ++i) {
      const int s = sym[rng() % n];
      if (lengths[s] != 0) message.push_back(s);
    }
    EXPECT_TRUE(decodesBack(lengths, codes, bits, message)) << "round " << round;
  }
}

TEST(MakeCodeTable, RefusedArgumentsWriteNothing) {
  std::vector<uint32_t> freq(1024, 1);
  std::vector<int> sym(1024, 0), codes(1024, kUnset), lengths(1024, kUnset);
  for (int bits : {-1, 9, 31, 32}) {
    BuildTree tree;
    EXPECT_EQ(
        makeCodeTable(tree.get(), freq.data(), sym.data(), codes.data(), lengths.data(), bits), 0);
    EXPECT_EQ(tree.t.workList, nullptr);
    EXPECT_EQ(tree.t.nLeaves, 0u);
  }
  EXPECT_EQ(makeCodeTable(nullptr, freq.data(), sym.data(), codes.data(), lengths.data(), 2), 0);
  BuildTree tree;
  EXPECT_EQ(makeCodeTable(tree.get(), freq.data(), nullptr, codes.data(), lengths.data(), 2), 0);
  EXPECT_EQ(std::count(codes.begin(), codes.end(), kUnset), 1024);
  EXPECT_EQ(std::count(lengths.begin(), lengths.end(), kUnset), 1024);
  // MakeHuffmanTree needs the record's arrays and a size they can hold.
  EXPECT_EQ(MakeHuffmanTree(tree.get(), freq.data(), sym.data()), 0);
  EXPECT_EQ(tree.t.workList, nullptr);
  EXPECT_EQ(TreeTraversal(nullptr, 0, 0, sym.data(), codes.data(), lengths.data(), 4), 1);
}

// A record reused for a table no larger than its last one keeps its arrays;
// for a larger table they are too small, so it gets no codes and stays as it
// was until the caller releases the arrays.
TEST(MakeCodeTable, ReusedRecordKeepsItsArrays) {
  BuildTree tree;
  codeTable(tree.get(), {1, 2, 3, 4}, {0, 1, 2, 3}, 2);
  const HuffmanTree built = tree.t;
  const Table small = codeTable(tree.get(), {3, 1}, {0, 1}, 1);
  EXPECT_EQ(tree.t.nodePool, built.nodePool);
  EXPECT_EQ(tree.t.workList, built.workList);
  EXPECT_EQ(small.lengths, (std::vector<int>{1, 1}));
  EXPECT_EQ(tree.t.nLeaves, 2u);

  std::vector<uint32_t> freq(256);
  std::vector<int> sym(256);
  for (int i = 0; i < 256; ++i) freq[i] = 1 + static_cast<uint32_t>(i), sym[i] = i;
  const HuffmanTree before = tree.t;
  const Table refused = codeTable(tree.get(), freq, sym, 8);
  EXPECT_EQ(std::memcmp(&tree.t, &before, sizeof before), 0);
  EXPECT_EQ(std::count(refused.lengths.begin(), refused.lengths.end(), kUnset), 256);
  EXPECT_EQ(std::count(refused.codes.begin(), refused.codes.end(), kUnset), 256);

  huffmanDestroy(tree.get());
  const Table grown = codeTable(tree.get(), freq, sym, 8);
  EXPECT_EQ(tree.t.nLeaves, 256u);
  EXPECT_EQ(std::count(grown.lengths.begin(), grown.lengths.end(), kUnset), 0);
}

// A record in a block of exactly its size, holding arrays the caller made
// (n and 2n nodes, each in a block of exactly that size) and releases itself.
struct CallerArrays {
  explicit CallerArrays(uint32_t n, bool withPool = true)
      : tree(sizeof(HuffmanTree)),
        work(static_cast<HuffmanNode*>(std::malloc(n * sizeof(HuffmanNode)))),
        pool(withPool ? static_cast<HuffmanNode*>(std::malloc(2 * n * sizeof(HuffmanNode)))
                      : nullptr) {
    tree->workList = work;
    tree->nodePool = pool;
  }
  ~CallerArrays() {
    std::free(work);
    std::free(pool);
  }
  ExactRecord<HuffmanTree> tree;
  HuffmanNode* work;
  HuffmanNode* pool;
};

const std::vector<uint32_t> kSkewedFreq = {5, 3, 2, 1};
const std::vector<int> kSymbols = {0, 1, 2, 3};

// A zeroed record with the caller's arrays builds into them and leaves them
// with the caller.
TEST(MakeCodeTable, BuildsIntoTheCallersArrays) {
  CallerArrays mine(4);
  const Table t = codeTable(mine.tree.get(), kSkewedFreq, kSymbols, 2);
  EXPECT_EQ(t.codes, (std::vector<int>{1, 1, 0, 1}));
  EXPECT_EQ(t.lengths, (std::vector<int>{1, 2, 3, 3}));
  EXPECT_EQ(mine.tree->workList, mine.work);
  EXPECT_EQ(mine.tree->nodePool, mine.pool);
  EXPECT_EQ(mine.tree->nLeaves, 4u);
  EXPECT_EQ(mine.pool[0].weight, 11u);
}

// Arrays made for fewer leaves than the table has: no codes, and the record
// is left as it was, nLeaves included.
TEST(MakeCodeTable, ArraysTooSmallLeaveTheRecordUnchanged) {
  for (uint32_t leaves : {1u, 2u}) {
    SCOPED_TRACE(leaves);
    CallerArrays mine(leaves);
    mine.tree->nLeaves = leaves;
    mine.tree->nSymbols = leaves;
    const HuffmanTree before = *mine.tree.get();
    const Table t = codeTable(mine.tree.get(), kSkewedFreq, kSymbols, 2);
    EXPECT_EQ(std::memcmp(mine.tree.get(), &before, sizeof before), 0);
    EXPECT_EQ(t.codes, std::vector<int>(4, kUnset));
    EXPECT_EQ(t.lengths, std::vector<int>(4, kUnset));
  }
}

TEST(BuilderRecords, ReleaseEverythingAndAcceptEmptyOnes) {
  HuffmanTree zero{};
  HuffmanTree tree{};
  huffmanDestroy(&tree);
  EXPECT_EQ(std::memcmp(&tree, &zero, sizeof tree), 0);
  huffmanDestroy(nullptr);
  // A record holding every kind of block, the decoding tables included.
  codeTable(&tree, {1, 2, 3, 4}, {0, 1, 2, 3}, 2);
  const std::vector<int> lengths(16, 4), codes = [] {
    std::vector<int> c(16);
    std::iota(c.begin(), c.end(), 0);
    return c;
  }();
  setHuffmanTree(&tree, lengths.data(), codes.data(), 4);
  tree.auxList1 = std::malloc(8);
  tree.auxList2 = std::malloc(8);
  huffmanDestroy(&tree);  // the leak checker sees anything left behind
  tree.nSymbols = tree.shiftBits = tree.nLeaves = 0;
  EXPECT_EQ(std::memcmp(&tree, &zero, sizeof tree), 0);

  destroyPackageMergeInfo(nullptr);
  destroyPackageMergeInfo(static_cast<PackageMergeInfo*>(std::calloc(1, sizeof(PackageMergeInfo))));
  // Levels counted but the level tables missing, as after a failed build.
  auto* partial = static_cast<PackageMergeInfo*>(std::calloc(1, sizeof(PackageMergeInfo)));
  partial->levels = 3;
  partial->items = static_cast<int32_t**>(std::calloc(3, sizeof(int32_t*)));
  partial->items[1] = static_cast<int32_t*>(std::calloc(4, sizeof(int32_t)));
  partial->pos = static_cast<uint32_t*>(std::calloc(3, sizeof(uint32_t)));
  destroyPackageMergeInfo(partial);
  initPackageMergeInfo();
}

// An allocator that fails its call number `failAt` (from 0), and counts.
struct FailingCalloc {
  static inline int calls = 0;
  static inline int failAt = -1;
  static void* calloc(size_t count, size_t size) {
    return calls++ == failAt ? nullptr : std::calloc(count, size);
  }
};

// Each builder, with each of its allocations failing in turn, returns
// without writing and leaks nothing; once every allocation succeeds it
// writes the same result as the exported form.
TEST(BuilderMemory, EachFailedAllocationWritesNothing) {
  const BuildAllocator failing{&FailingCalloc::calloc};
  const std::vector<uint32_t> freq = {9, 0, 4, 4, 1, 2, 0, 7};
  const std::vector<int> sym = {0, 1, 2, 3, 4, 5, 6, 7};
  struct Builder {
    const char* name;
    std::function<bool(const BuildAllocator&, int*, int*)> run;
  };
  BuildTree shared;
  const Builder builders[] = {
      {"code table",
       [&](const BuildAllocator& a, int* codes, int* lengths) {
         BuildTree tree;
         return buildCodeTable(a, tree.get(), freq.data(), sym.data(), codes, lengths, 3);
       }},
      {"code table on a used record",
       [&](const BuildAllocator& a, int* codes, int* lengths) {
         return buildCodeTable(a, shared.get(), freq.data(), sym.data(), codes, lengths, 3);
       }},
      // Only the node pool is made: a failure leaves the caller's work list
      // where it was and the record as it was.
      {"code table with the caller's work list",
       [&](const BuildAllocator& a, int* codes, int* lengths) {
         CallerArrays mine(8, false);
         const HuffmanTree before = *mine.tree.get();
         const bool built =
             buildCodeTable(a, mine.tree.get(), freq.data(), sym.data(), codes, lengths, 3);
         EXPECT_EQ(mine.tree->workList, mine.work);
         if (!built) {
           EXPECT_EQ(std::memcmp(mine.tree.get(), &before, sizeof before), 0);
         }
         std::free(mine.tree->nodePool);
         return built;
       }},
      {"package-merge",
       [&](const BuildAllocator& a, int*, int* lengths) {
         return packageMergeLengths(a, freq.data(), 8, 3, lengths);
       }},
      {"limited code table",
       [&](const BuildAllocator& a, int* codes, int* lengths) {
         return buildLimitedCodeTable(a, freq.data(), sym.data(), codes, lengths, 8, 3);
       }},
  };
  for (const Builder& b : builders) {
    SCOPED_TRACE(b.name);
    std::vector<int> wantCodes(8, kUnset), wantLengths(8, kUnset);
    ASSERT_TRUE(b.run(libcBuildAllocator(), wantCodes.data(), wantLengths.data()));
    bool done = false;
    for (int failAt = 0; !done; ++failAt) {
      ASSERT_LT(failAt, 100);
      FailingCalloc::calls = 0;
      FailingCalloc::failAt = failAt;
      std::vector<int> codes(8, kUnset), lengths(8, kUnset);
      done = b.run(failing, codes.data(), lengths.data());
      if (done) {
        EXPECT_EQ(failAt, FailingCalloc::calls) << "succeeded although a call failed";
        EXPECT_EQ(codes, wantCodes);
        EXPECT_EQ(lengths, wantLengths);
      } else {
        EXPECT_EQ(codes, std::vector<int>(8, kUnset)) << "call " << failAt;
        EXPECT_EQ(lengths, std::vector<int>(8, kUnset)) << "call " << failAt;
      }
    }
  }
}

}  // namespace
}  // namespace kelvo::test
