// Index-class table and the table-index reads that use it.
#include "wcodec/index_class.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/msb_bit_writer.h"
#include "wcodec/plane_readers.h"

namespace kelvo::test {
namespace {

// The outputs, with guard words around the two arrays to catch stray writes.
struct Outputs {
  uint32_t guard0 = 0xA5A5A5A5;
  uint32_t base[16];
  uint32_t guard1 = 0xA5A5A5A5;
  uint32_t bits[16];
  uint32_t guard2 = 0xA5A5A5A5;
  uint32_t lastCount = 0, lastBits = 0, lastClass = 0;
  Outputs() {
    for (auto& b : base) b = 0xCCCCCCCC;
    for (auto& b : bits) b = 0xCCCCCCCC;
  }
  void make(int nOne, int startBits, uint32_t count) {
    makeIndexClassTable(base, bits, &lastCount, &lastBits, &lastClass, nOne, startBits, count);
    EXPECT_EQ(guard0, 0xA5A5A5A5u);
    EXPECT_EQ(guard1, 0xA5A5A5A5u);
    EXPECT_EQ(guard2, 0xA5A5A5A5u);
  }
};

struct ClassCase {
  int nOne, startBits;
  uint32_t count;
  std::vector<uint32_t> bits2;  // bits[2..]
  std::vector<uint32_t> base2;  // base[2..]
  uint32_t lastClass, lastCount, lastBits;
};

TEST(IndexClassTable, WorkedExamples) {
  const ClassCase cases[] = {
      {2, 1, 10, {0, 0, 1, 2, 3}, {0, 1, 2, 4, 8}, 6, 2, 1},
      {0, 0, 1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}, {0, 1, 3, 7, 15}, 2, 1, 0},
      {14, 0, 14, std::vector<uint32_t>(14, 0), {0, 1, 2, 3}, 15, 1, 0},
      {14, 0, 20, std::vector<uint32_t>(14, 0), {0, 1, 2}, 0, 20, 5},
      {2, 1, 6, {0, 0, 1, 2}, {0, 1, 2, 4}, 5, 2, 1},
      // Exactly filling class 5 (bits 2): lastCount 4, lastBits 2.
      {2, 1, 8, {0, 0, 1, 2}, {0, 1, 2, 4}, 5, 4, 2},
      // Large tables: the last class needs 16 bits.
      {0, 15, 65535, {15, 16}, {0, 32768}, 3, 32767, 15},
      {0, 14, 65535, {14, 15, 16}, {0, 16384, 49152}, 4, 16383, 14},
      {0, 15, 32768 + 32769, {15, 16}, {0, 32768}, 3, 32769, 16},
  };
  for (const ClassCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.nOne << "/" << c.startBits << "/" << c.count);
    Outputs o;
    o.make(c.nOne, c.startBits, c.count);
    EXPECT_EQ(o.bits[0], 0u);
    EXPECT_EQ(o.bits[1], 0u);
    EXPECT_EQ(o.base[0], 0xCCCCCCCCu);  // base[0] and base[1] are not written
    EXPECT_EQ(o.base[1], 0xCCCCCCCCu);
    for (size_t i = 0; i < c.bits2.size(); ++i) EXPECT_EQ(o.bits[2 + i], c.bits2[i]) << i;
    for (size_t i = 0; i < c.base2.size(); ++i) EXPECT_EQ(o.base[2 + i], c.base2[i]) << i;
    EXPECT_EQ(o.lastClass, c.lastClass);
    EXPECT_EQ(o.lastCount, c.lastCount);
    EXPECT_EQ(o.lastBits, c.lastBits);
  }
}

TEST(IndexClassTable, LastBitsTable) {
  const std::pair<uint32_t, uint32_t> rows[] = {{1, 0},      {2, 1},      {3, 2},     {4, 2},
                                                {5, 3},      {8, 3},      {9, 4},     {16385, 15},
                                                {32768, 15}, {32769, 16}, {65535, 16}};
  for (auto [count, bits] : rows) {
    // Fourteen one-entry classes hold 14 entries: entry count - 1 falls in
    // no class, so lastCount is the whole count.
    Outputs o;
    o.make(14, 0, count + 14);
    EXPECT_EQ(o.lastClass, 0u);
    EXPECT_EQ(o.lastCount, count + 14);
    Outputs p;
    p.make(0, 16, count);  // class 2 of 2^16 entries holds them all
    EXPECT_EQ(p.lastClass, 2u);
    EXPECT_EQ(p.lastCount, count);
    EXPECT_EQ(p.lastBits, bits) << count;
  }
}

TEST(IndexClassTable, ArgumentsOutsideTheFormatStayInBounds) {
  for (int nOne : {15, 16, 100, -1, -20}) {
    for (int startBits : {0, 15, -3, 40}) {
      for (uint32_t count : {0u, 1u, 65535u, 0xFFFFFFFFu}) {
        Outputs o;
        o.make(nOne, startBits, count);
        EXPECT_LE(o.lastClass, 15u);
        EXPECT_LE(o.lastBits, 16u);
      }
    }
  }
  IndexClassTable t;
  EXPECT_FALSE(buildIndexClassTable(0x21, 0, &t));    // tableCount 0
  EXPECT_FALSE(buildIndexClassTable(0xF1, 100, &t));  // nOne 15
  EXPECT_TRUE(buildIndexClassTable(0xE0, 14, &t));    // nOne 14
  EXPECT_EQ(t.lastClass, 15u);
}

TEST(IndexClassTable, TableIndexReads) {
  IndexClassTable t;
  ASSERT_TRUE(buildIndexClassTable(0x21, 6, &t));  // classes 2, 3: one entry; 4: two; 5: last two
  EXPECT_EQ(indexBitsOf(t, 5), 1u);                // lastBits, not bits[5] = 2
  MsbBitWriter w;
  w.put(1, 1);  // class 4 -> 2 + 1 = 3
  w.put(1, 1);  // class 5 -> 4 + 1 = 5
  w.put(0, 1);  // class 5 -> 4
  const std::vector<uint8_t> bytes = w.bytes();
  IndexBitReader r(bytes.data(), bytes.size());
  uint32_t index = 99;
  ASSERT_TRUE(readTableIndex(t, 2, r, &index));
  EXPECT_EQ(index, 0u);
  ASSERT_TRUE(readTableIndex(t, 3, r, &index));
  EXPECT_EQ(index, 1u);
  ASSERT_TRUE(readTableIndex(t, 4, r, &index));
  EXPECT_EQ(index, 3u);
  ASSERT_TRUE(readTableIndex(t, 5, r, &index));
  EXPECT_EQ(index, 5u);
  ASSERT_TRUE(readTableIndex(t, 5, r, &index));
  EXPECT_EQ(index, 4u);
  EXPECT_EQ(r.bits().bitPosition(), 3u);
  EXPECT_TRUE(r.ok());
}

TEST(IndexClassTable, BadIndicesFailThePlane) {
  const uint8_t ones[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  uint32_t index = 0;
  // Past tableCount: 10 entries, class 6 covers 8..15 but only 8 and 9 exist,
  // so with lastBits 1 the largest index is 9 -- and class 7 lies past them.
  IndexClassTable t;
  ASSERT_TRUE(buildIndexClassTable(0x21, 10, &t));
  IndexBitReader r(ones, sizeof ones);
  EXPECT_TRUE(readTableIndex(t, 6, r, &index));
  EXPECT_EQ(index, 9u);
  EXPECT_FALSE(readTableIndex(t, 7, r, &index));
  // Classes that take no index, and values beyond class 15.
  for (uint32_t k : {0u, 1u, 16u, 255u}) EXPECT_FALSE(readTableIndex(t, k, r, &index)) << k;
  // A class that would need more than 16 index bits.
  IndexClassTable wide;
  ASSERT_TRUE(
      buildIndexClassTable(0x0F, 65535, &wide));  // bits[2] = 15, bits[3] = 16, bits[4] = 17
  EXPECT_EQ(wide.bits[4], 17u);
  IndexBitReader r2(ones, sizeof ones);
  EXPECT_FALSE(readTableIndex(wide, 4, r2, &index));
  uint32_t v = 0;
  EXPECT_FALSE(r2.field(17, &v));
  EXPECT_TRUE(r2.field(16, &v));
  EXPECT_EQ(v, 0xFFFFu);
}

}  // namespace
}  // namespace kelvo::test
