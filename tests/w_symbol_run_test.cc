// The run table of the W plane symbol streams against the symbol-by-symbol
// decode it stands for: on trees from every kind of length set (skewed ones
// whose short codes fill a look, long codes that need the tree walk,
// incomplete and over-subscribed sets, a tree with no code at all) and
// random streams, runs of 1 to 4 symbols must give the same symbols and
// leave the reader at the same bit.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "wcodec/huffman/huffman_tree.h"
#include "wcodec/plane_readers.h"

namespace kelvo {
namespace {

void expectRunsMatchSingles(const int lengths[16], std::mt19937& rng) {
  HuffmanTreePtr tree = newHuffmanTree();
  ASSERT_TRUE(tree && buildTreeFromLengths(tree.get(), lengths));
  SymbolTable single;
  single.build(*tree);
  std::vector<uint32_t> entries(SymbolRunTable::kEntries);
  SymbolRunTable run;
  run.build(single, entries.data());
  // Mostly zero bytes: the short code of a skewed set repeats, as in the
  // flat areas of a plane.
  std::vector<uint8_t> stream(96);
  for (uint8_t& b : stream) b = rng() % 3 == 0 ? static_cast<uint8_t>(rng()) : 0;
  SymbolReader fast(stream.data(), stream.size(), BitReader::kReadAhead);
  SymbolReader plain(stream.data(), stream.size());
  for (int step = 0; step < 300; ++step) {
    const unsigned m = 1 + rng() % 4;
    uint32_t expected = 0;
    for (unsigned j = 0; j < m; ++j)
      expected |= (static_cast<uint32_t>(plain.decode(single)) & 0xFFu) << (8 * j);
    ASSERT_EQ(fast.decodeRun(run, m), expected) << "step " << step << " m " << m;
    ASSERT_EQ(fast.bits().bitPosition(), plain.bits().bitPosition()) << "step " << step;
    ASSERT_EQ(fast.ok(), plain.ok());
  }
}

TEST(SymbolRunTable, RunsDecodeAsSymbolBySymbol) {
  std::mt19937 rng(2026);
  const int fixed[][16] = {
      {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 15},  // codes up to 15 bits
      {1, 3, 3, 4, 4, 5, 5, 6, 6, 7, 8, 9, 10, 11, 12, 12},    // a flat-area class set
      {4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4},        // two whole codes per look
      {1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},        // over-subscribed
      {2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},        // incomplete
      {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},        // no code: symbols take no bits
  };
  for (const auto& lengths : fixed) expectRunsMatchSingles(lengths, rng);
  for (int trial = 0; trial < 60; ++trial) {
    int lengths[16];
    for (int& l : lengths) l = static_cast<int>(rng() % 16);
    expectRunsMatchSingles(lengths, rng);
  }
}

}  // namespace
}  // namespace kelvo
