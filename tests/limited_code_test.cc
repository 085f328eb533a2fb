// Length-limited codes: the package-merge lengths against an independent
// optimum, the canonical codes they give, and the codes decoded back through
// the decoding tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <numeric>
#include <random>
#include <vector>

#include "kelvo_huffman.h"
#include "kelvo_huffman_build.h"
#include "support/canonical_code.h"
#include "support/code_round_trip.h"

namespace kelvo::test {
namespace {

constexpr int kUnset = -7;

// The least cost sum(w * length) of a prefix code for weights w (all above
// 0) with no length above L, for every L from 1 to maxLimit (UINT64_MAX
// where no code fits), by dynamic programming over the depths: an optimal
// code gives the heavier symbols the shorter codes, so at each depth some
// next run of the heaviest unplaced symbols takes leaves and every other
// free node splits into two one level down. Entering a depth costs the
// weight of every symbol still unplaced. A state depends only on the depths
// left below it, so one table serves every limit.
std::vector<uint64_t> optimalLimitedCosts(std::vector<uint64_t> w, int maxLimit) {
  constexpr uint64_t kNone = UINT64_MAX;
  std::sort(w.rbegin(), w.rend());
  const int n = static_cast<int>(w.size());
  std::vector<uint64_t> costs(maxLimit + 1, kNone);
  if (n == 1) {
    std::fill(costs.begin() + 1, costs.end(), w[0]);
    return costs;
  }
  std::vector<uint64_t> rest(n + 1, 0);  // rest[i] = w[i] + ... + w[n - 1]
  for (int i = n - 1; i >= 0; --i) rest[i] = rest[i + 1] + w[i];
  // best[d][i][s]: d depths left, i symbols placed, s free nodes (s <= n - i).
  std::vector<uint64_t> best(static_cast<size_t>(maxLimit + 1) * (n + 1) * (n + 1), kNone);
  auto at = [&](int d, int i, int s) -> uint64_t& {
    return best[(static_cast<size_t>(d) * (n + 1) + i) * (n + 1) + s];
  };
  for (int d = 1; d <= maxLimit; ++d)
    for (int i = 0; i < n; ++i)
      for (int s = 1; s <= n - i; ++s) {
        uint64_t least = kNone;
        for (int k = 0; k <= s; ++k) {
          const int placed = i + k;
          if (placed == n) {
            least = 0;
            break;
          }
          if (k == s || d == 1) continue;  // no node left to split, or no depth
          const uint64_t after = at(d - 1, placed, std::min(2 * (s - k), n - placed));
          if (after != kNone) least = std::min(least, after);
        }
        if (least != kNone) at(d, i, s) = rest[i] + least;
      }
  for (int L = 1; L <= maxLimit; ++L) costs[L] = at(L, 0, 2);
  return costs;
}

struct Limited {
  std::vector<int> codes, lengths;
};

Limited limitedCode(const std::vector<uint32_t>& freq, const std::vector<int>& sym, int maxLength) {
  Limited out{std::vector<int>(freq.size(), kUnset), std::vector<int>(freq.size(), kUnset)};
  EXPECT_EQ(
      makeCodeTableWithLimitLength(freq.data(), sym.data(), out.codes.data(), out.lengths.data(),
                                   static_cast<int>(freq.size()), maxLength),
      0);
  return out;
}

std::vector<int> identity(int n) {
  std::vector<int> s(n);
  std::iota(s.begin(), s.end(), 0);
  return s;
}

int ceilLog2(int n) {
  int b = 0;
  while ((1 << b) < n) ++b;
  return b;
}

// Frequency sets of several shapes; about a quarter of the entries unused.
// Shape 0 has many ties, 2 is steep, 3 (Fibonacci) makes the deepest
// unlimited trees, 4 has sums past 32 bits.
std::vector<uint32_t> randomFrequencies(std::mt19937& rng, int n, int shape) {
  std::vector<uint32_t> freq(n);
  uint32_t fibA = 1, fibB = 1;
  for (auto& f : freq) {
    if (shape == 0) f = 1 + rng() % 4;
    if (shape == 1) f = 1 + rng() % 100000;
    if (shape == 2) f = 1u << (rng() % 24);
    if (shape == 3) f = fibA, fibA += fibB, fibB = fibA - fibB;
    if (shape == 4) f = rng() | 1u;
    if (rng() % 4 == 0) f = 0;
  }
  std::shuffle(freq.begin(), freq.end(), rng);
  return freq;
}

// For random sets and every limit from the smallest that fits up to 15:
// the lengths respect the limit, fill the code space exactly, cost what the
// optimum costs, and give the canonical codes.
TEST(LimitedCode, OptimalWithinEveryLimit) {
  std::mt19937 rng(23);
  for (int round = 0; round < 120; ++round) {
    const int n = 1 + static_cast<int>(rng() % 36);
    const std::vector<uint32_t> freq = randomFrequencies(rng, n, round % 5);
    std::vector<int> sym = identity(n);
    std::shuffle(sym.begin(), sym.end(), rng);
    std::vector<uint64_t> used;
    for (uint32_t f : freq)
      if (f) used.push_back(f);
    const int count = std::max<int>(1, static_cast<int>(used.size()));
    const std::vector<uint64_t> optimum =
        optimalLimitedCosts(used.empty() ? std::vector<uint64_t>{1} : used, 15);
    for (int maxLength = std::max(1, ceilLog2(count)); maxLength <= 15; ++maxLength) {
      SCOPED_TRACE(testing::Message() << "round " << round << " n " << n << " limit " << maxLength);
      const Limited t = limitedCode(freq, sym, maxLength);
      // lengths[s] is symbol s's: sym is a permutation of 0 to n - 1.
      uint64_t cost = 0, kraft = 0;
      for (int j = 0; j < n; ++j) {
        const int L = t.lengths[sym[j]];
        ASSERT_LE(L, maxLength);
        if (freq[j] == 0 && !used.empty()) {
          ASSERT_EQ(L, 0);
          continue;
        }
        if (used.empty() && L == 0) continue;
        ASSERT_GE(L, 1);
        cost += uint64_t{freq[j]} * static_cast<uint64_t>(L);
        kraft += uint64_t{1} << (32 - L);
      }
      if (used.empty()) {
        // Nothing is used: the first entry counts as the one used symbol.
        EXPECT_EQ(t.lengths[sym[0]], 1);
        EXPECT_EQ(std::count(t.lengths.begin(), t.lengths.end(), 0), n - 1);
        continue;
      }
      if (used.size() >= 2) {
        EXPECT_EQ(kraft, uint64_t{1} << 32);
      }
      EXPECT_EQ(cost, optimum[maxLength]);
      const CanonicalCode ref = canonicalCode(t.lengths);
      for (int s = 0; s < n; ++s)
        EXPECT_EQ(t.codes[s], t.lengths[s] ? static_cast<int>(ref.codes[s]) : -1) << "symbol " << s;
    }
  }
}

// Alphabets as large as the decoding tables take, under limits that bind:
// a message written with the codes decodes back symbol for symbol.
TEST(LimitedCode, CodesDecodeBackThroughTheTables) {
  std::mt19937 rng(29);
  for (int round = 0; round < 40; ++round) {
    const int n = 2 + static_cast<int>(rng() % 255);
    const std::vector<uint32_t> freq = randomFrequencies(rng, n, round % 5);
    int count = 0;
    for (uint32_t f : freq) count += f != 0;
    const int maxLength = std::max(1, ceilLog2(std::max(count, 1))) + static_cast<int>(rng() % 4);
    const Limited t = limitedCode(freq, identity(n), maxLength);
    std::vector<int> message;
    for (int i = 0; i < 2 * n; ++i) {
      const int s = i < n ? i : static_cast<int>(rng() % n);
      ASSERT_LE(t.lengths[s], maxLength);
      if (t.lengths[s] != 0) message.push_back(s);
    }
    EXPECT_TRUE(decodesBack(t.lengths, t.codes, ceilLog2(n), message)) << "round " << round;
  }
}

TEST(LimitedCode, WorkedExamples) {
  constexpr int U = kUnset;
  struct Case {
    const char* name;
    std::vector<uint32_t> freq;
    std::vector<int> sym;
    int maxLength;
    std::vector<int> codes, lengths;
  };
  // clang-format off
  const Case cases[] = {
      {"unlimited shape", {5, 3, 2, 1}, {0, 1, 2, 3}, 3, {0, 2, 6, 7}, {1, 2, 3, 3}},
      {"limit flattens it", {5, 3, 2, 1}, {0, 1, 2, 3}, 2, {0, 1, 2, 3}, {2, 2, 2, 2}},
      {"one symbol", {9}, {0}, 1, {0}, {1}},
      {"one used among unused", {0, 0, 4, 0}, {0, 1, 2, 3}, 5, {-1, -1, 0, -1}, {0, 0, 1, 0}},
      {"nothing used: the first entry gets a code", {0, 0, 0}, {2, 0, 1}, 4, {-1, -1, 0}, {0, 0, 1}},
      // The outputs follow the symbols, not the caller's order.
      {"symbols given in reverse", {1, 1, 6}, {2, 1, 0}, 8, {0, 2, 3}, {1, 2, 2}},
      // Symbols rank as unsigned numbers: INT_MIN comes after 5.
      {"symbols rank unsigned", {1, 6, 1}, {INT_MIN, 5, 3}, 3, {2, 0, 3}, {2, 1, 2}},
      {"largest limit", {1, 2, 4, 8}, {0, 1, 2, 3}, 32, {6, 7, 2, 0}, {3, 3, 2, 1}},
      // Requests that cannot be met leave both arrays alone.
      {"more used symbols than the limit allows", {1, 1, 1, 1, 1}, {0, 1, 2, 3, 4}, 2,
       {U, U, U, U, U}, {U, U, U, U, U}},
      {"limit 0", {1, 1}, {0, 1}, 0, {U, U}, {U, U}},
      {"limit 33", {1, 1}, {0, 1}, 33, {U, U}, {U, U}},
      {"negative limit", {1, 1}, {0, 1}, -1, {U, U}, {U, U}},
      {"no entries", {}, {}, 4, {}, {}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Limited t = limitedCode(c.freq, c.sym, c.maxLength);
    EXPECT_EQ(t.codes, c.codes);
    EXPECT_EQ(t.lengths, c.lengths);
  }
  // Sizes the builder refuses, and missing arrays.
  std::vector<uint32_t> freq(300, 1);
  std::vector<int> sym = identity(300), codes(300, U), lengths(300, U);
  for (int n : {-1, 257, 300, INT_MAX})
    makeCodeTableWithLimitLength(freq.data(), sym.data(), codes.data(), lengths.data(), n, 16);
  makeCodeTableWithLimitLength(freq.data(), nullptr, codes.data(), lengths.data(), 4, 16);
  makeCodeTableWithLimitLength(freq.data(), sym.data(), nullptr, lengths.data(), 4, 16);
  EXPECT_EQ(std::count(codes.begin(), codes.end(), U), 300);
  EXPECT_EQ(std::count(lengths.begin(), lengths.end(), U), 300);
  // 256 symbols is the most, and fits a limit of 8 exactly.
  const Limited full = limitedCode(std::vector<uint32_t>(256, 3), identity(256), 8);
  EXPECT_EQ(full.lengths, std::vector<int>(256, 8));
  EXPECT_EQ(full.codes, identity(256));
}

// reversePackageMerge orders what it is given itself and answers in that
// order; zero frequencies among them still get valid lengths.
TEST(PackageMerge, LengthsFollowTheFrequencyOrder) {
  struct Case {
    const char* name;
    std::vector<uint32_t> freq;
    int count, maxLength, result;
    std::vector<int> lengths;
  };
  // clang-format off
  const Case cases[] = {
      {"unsorted input", {1, 4, 2, 1}, 4, 3, 1, {1, 2, 3, 3}},
      {"unsorted input, limited", {1, 4, 2, 1}, 4, 2, 1, {2, 2, 2, 2}},
      {"only the first count entries", {1, 4, 2, 1}, 2, 3, 1, {1, 1, kUnset, kUnset}},
      {"zero frequencies take the deepest codes", {0, 5, 0}, 3, 4, 1, {1, 2, 2, kUnset}},
      {"ties keep their order", {3, 3, 3}, 3, 9, 1, {1, 2, 2, kUnset}},
      {"count above 2^limit", {1, 1, 1}, 3, 1, 0, {kUnset, kUnset, kUnset, kUnset}},
      {"no count", {1}, 0, 4, 0, {kUnset, kUnset, kUnset, kUnset}},
      {"count above the alphabet bound", {1}, 257, 16, 0, {kUnset, kUnset, kUnset, kUnset}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<int> lengths(4, kUnset);
    EXPECT_EQ(reversePackageMerge(c.freq.data(), c.count, c.maxLength, lengths.data()), c.result);
    lengths.resize(c.lengths.size());
    EXPECT_EQ(lengths, c.lengths);
  }
  EXPECT_EQ(reversePackageMerge(nullptr, 2, 4, nullptr), 0);
}

// Called directly, the merge may be handed unused (zero) frequencies: they
// still get lengths that fill the code space, at the optimal cost.
TEST(PackageMerge, ZeroFrequenciesAmongTheCounted) {
  std::mt19937 rng(31);
  for (int round = 0; round < 400; ++round) {
    const int count = 2 + static_cast<int>(rng() % 12);
    std::vector<uint32_t> freq(count);
    for (auto& f : freq) f = rng() % 2 ? 0 : rng() % 3;
    std::vector<uint64_t> sorted(freq.begin(), freq.end());
    std::sort(sorted.rbegin(), sorted.rend());
    const std::vector<uint64_t> optimum = optimalLimitedCosts(sorted, 8);
    for (int maxLength = ceilLog2(count); maxLength <= 8; ++maxLength) {
      SCOPED_TRACE(testing::Message() << "round " << round << " limit " << maxLength);
      std::vector<int> lengths(count, kUnset);
      ASSERT_EQ(reversePackageMerge(freq.data(), count, maxLength, lengths.data()), 1);
      uint64_t cost = 0, kraft = 0;
      for (int i = 0; i < count; ++i) {
        ASSERT_GE(lengths[i], 1);
        ASSERT_LE(lengths[i], maxLength);
        cost += sorted[i] * static_cast<uint64_t>(lengths[i]);
        kraft += uint64_t{1} << (32 - lengths[i]);
      }
      EXPECT_EQ(kraft, uint64_t{1} << 32);
      EXPECT_EQ(cost, optimum[maxLength]);
    }
  }
}

// A record made by hand: level 0 holds a package and entry 2, level 1 the
// package's entries 0 and 1, plus items that point outside the record.
TEST(PackageMerge, TakePackageStaysInsideItsLists) {
  int32_t level0[] = {-1, 2, -1, 9};
  int32_t level1[] = {0, 1, -1};
  int32_t* items[] = {level0, level1};
  uint32_t pos[] = {0, 0};
  uint32_t itemCount[] = {4, 3};
  int lengths[] = {5, 5, 5};
  PackageMergeInfo info{};
  info.items = items;
  info.pos = pos;
  info.itemCount = itemCount;
  info.lengths = lengths;
  info.nLengths = 3;
  info.packageMarker = -1;
  info.levels = 2;
  takePackage(&info, 0);  // the package: entries 0 and 1
  EXPECT_EQ(std::vector<int>(lengths, lengths + 3), (std::vector<int>{4, 4, 5}));
  takePackage(&info, 0);  // entry 2
  EXPECT_EQ(lengths[2], 4);
  // A package whose level below has one item left, itself a package on the
  // deepest level: it takes that item and nothing more.
  takePackage(&info, 0);
  EXPECT_EQ(pos[0], 3u);
  EXPECT_EQ(pos[1], 3u);
  // Entry 9 is beyond lengths: the item is passed over.
  takePackage(&info, 0);
  EXPECT_EQ(pos[0], 4u);
  takePackage(&info, 0);  // the level is used up
  EXPECT_EQ(pos[0], 4u);
  // A package on the deepest level has nothing below it.
  pos[1] = 2;
  takePackage(&info, 1);
  EXPECT_EQ(pos[1], 3u);
  for (int level : {-1, 2, INT_MAX}) takePackage(&info, level);
  takePackage(nullptr, 0);
  EXPECT_EQ(std::vector<int>(lengths, lengths + 3), (std::vector<int>{4, 4, 4}));
}

}  // namespace
}  // namespace kelvo::test
