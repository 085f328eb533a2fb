// The shared byte cursor and MSB-first bit reader.
#include <gtest/gtest.h>

#include <vector>

#include "core/bit_reader.h"
#include "core/byte_cursor.h"

namespace kelvo {
namespace {

TEST(ByteCursor, ReadsLittleAndBigEndian) {
  const uint8_t data[] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};
  ByteCursor c(data, sizeof data);
  EXPECT_EQ(c.u16le(), 0x0201);
  EXPECT_EQ(c.u16be(), 0x0304);
  EXPECT_EQ(c.u32le(), 0x08070605u);
  EXPECT_TRUE(c.ok());
  EXPECT_EQ(c.remaining(), 0u);
  c.seek(0);
  EXPECT_EQ(c.u32be(), 0x01020304u);
  EXPECT_EQ(loadS32LE(data + 4), 0x08070605);
}

TEST(ByteCursor, ZerosAndStickyFlagPastEnd) {
  const uint8_t data[] = {0xAA, 0xBB, 0xCC};
  ByteCursor c(data, sizeof data);
  EXPECT_EQ(c.u16le(), 0xBBAA);
  EXPECT_EQ(c.u16le(), 0x00CC);  // the byte that exists, then zero
  EXPECT_FALSE(c.ok());
  c.seek(0);
  EXPECT_FALSE(c.ok());  // stays set
  ByteCursor d(data, sizeof data);
  EXPECT_EQ(d.take(4), nullptr);
  EXPECT_FALSE(d.ok());
  ByteCursor e(data, sizeof data);
  EXPECT_NE(e.take(3), nullptr);
  EXPECT_TRUE(e.ok());
  e.skip(1);
  EXPECT_FALSE(e.ok());
}

TEST(ByteCursor, NullBufferIsEmpty) {
  ByteCursor c(nullptr, 100);
  EXPECT_EQ(c.size(), 0u);
  EXPECT_EQ(c.u8(), 0);
  EXPECT_FALSE(c.ok());
}

TEST(FitsIn, RejectsWrapAndNegatives) {
  EXPECT_TRUE(fitsIn(0, 10, 10));
  EXPECT_TRUE(fitsIn(10, 0, 10));
  EXPECT_FALSE(fitsIn(10, 1, 10));
  EXPECT_FALSE(fitsIn(-1, 1, 10));
  EXPECT_FALSE(fitsIn(1, -1, 10));
  EXPECT_FALSE(fitsIn(INT64_MAX, INT64_MAX, 10));
  EXPECT_FALSE(fitsIn(5, INT64_MAX, 10));
}

TEST(CheckedProduct, StopsAtTheLimitWithoutWrapping) {
  EXPECT_EQ(checkedProduct(3, 5, 4), 60);
  EXPECT_EQ(checkedProduct(0, INT64_MAX, INT64_MAX), 0);
  EXPECT_EQ(checkedProduct(10, 10, 1, 100), 100);
  EXPECT_EQ(checkedProduct(10, 10, 1, 99), -1);
  EXPECT_EQ(checkedProduct(-1, 2, 2), -1);
  EXPECT_EQ(checkedProduct(2, 2, -1), -1);
  // Products that would wrap 64 bits are refused, not truncated.
  EXPECT_EQ(checkedProduct(INT32_MAX, INT32_MAX, 4, INT64_MAX), -1);
  EXPECT_EQ(checkedProduct(INT64_MAX, 2, 1, INT64_MAX), -1);
  EXPECT_EQ(checkedProduct(1 << 16, 1 << 15, 1), -1);  // 2^31 > INT32_MAX
  EXPECT_EQ(checkedProduct(1 << 16, (1 << 15) - 1, 1), (int64_t{1} << 31) - (1 << 16));
}

TEST(BitReader, MostSignificantBitFirst) {
  const uint8_t data[] = {0b10110010, 0b01111111, 0x80};
  BitReader r(data, sizeof data);
  EXPECT_EQ(r.read(1), 1u);
  EXPECT_EQ(r.read(2), 0b01u);
  EXPECT_EQ(r.peek(5), 0b10010u);
  EXPECT_EQ(r.read(5), 0b10010u);
  EXPECT_EQ(r.read(9), 0b011111111u);
  EXPECT_EQ(r.bitPosition(), 17u);
  EXPECT_EQ(r.bitsRemaining(), 7u);
  EXPECT_TRUE(r.ok());
}

TEST(BitReader, WideReadsAcrossBytes) {
  std::vector<uint8_t> data;
  for (int i = 0; i < 16; ++i) data.push_back(static_cast<uint8_t>(0x11 * i));
  BitReader r(data.data(), data.size());
  r.skip(4);
  EXPECT_EQ(r.read(32), 0x01122334u);
  EXPECT_EQ(r.read(28), 0x4556677u);
  r.skipBits(40);
  EXPECT_EQ(r.read(8), 0xDDu);
  EXPECT_TRUE(r.ok());
}

TEST(BitReader, ZerosPastEndThenOverrun) {
  const uint8_t data[] = {0xFF};
  BitReader r(data, sizeof data);
  EXPECT_EQ(r.peek(16), 0xFF00u);  // peeking ahead is harmless
  EXPECT_TRUE(r.ok());
  EXPECT_EQ(r.read(8), 0xFFu);
  EXPECT_TRUE(r.ok());  // exactly at the end
  EXPECT_EQ(r.read(1), 0u);
  EXPECT_FALSE(r.ok());
  EXPECT_EQ(r.bitsRemaining(), 0u);
  for (int i = 0; i < 100; ++i) r.read(32);  // stays safe and keeps failing
  EXPECT_FALSE(r.ok());
}

TEST(BitReader, EmptyAndAlign) {
  BitReader empty(nullptr, 0);
  EXPECT_EQ(empty.peek(32), 0u);
  EXPECT_TRUE(empty.ok());
  empty.skip(1);
  EXPECT_FALSE(empty.ok());

  const uint8_t data[] = {0xF0, 0x0F};
  BitReader r(data, sizeof data);
  r.skip(3);
  r.alignToByte();
  EXPECT_EQ(r.bitPosition(), 8u);
  EXPECT_EQ(r.read(8), 0x0Fu);
  r.alignToByte();
  EXPECT_EQ(r.bitPosition(), 16u);
}

}  // namespace
}  // namespace kelvo

namespace kelvo {
namespace {

// A reader loads only the bytes whose bits were peeked or consumed, so a
// decoder without a length never touches memory past what it looked at.
TEST(BitReader, LoadsNoByteBeyondTheBitsUsed) {
  std::vector<uint8_t> heap = {0xAB, 0xCD};
  heap.shrink_to_fit();
  BitReader r(heap.data(), 1000);  // the length overstates the buffer
  EXPECT_EQ(r.read(4), 0xAu);
  EXPECT_EQ(r.peek(12), 0xBCDu);
  EXPECT_EQ(r.read(12), 0xBCDu);  // exactly the two bytes: ASan would flag a third
}

}  // namespace
}  // namespace kelvo

namespace kelvo {
namespace {

// The read-ahead refill is another way to fill the same window: on random
// buffers of every short length and random widths of peek, read and skip it
// must give the exact refill's bits, position and end flag at every step,
// through the end of the buffer and past it.
TEST(BitReader, ReadAheadMatchesExactRefill) {
  uint32_t seed = 12345;
  auto next = [&seed](uint32_t n) {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) % n;
  };
  for (size_t size = 0; size < 24; ++size) {
    for (int trial = 0; trial < 20; ++trial) {
      std::vector<uint8_t> data(size);
      for (uint8_t& b : data) b = static_cast<uint8_t>(next(256));
      BitReader ahead(data.data(), data.size(), BitReader::kReadAhead);
      BitReader exact(data.data(), data.size());
      for (int step = 0; step < 40; ++step) {
        const unsigned n = next(33);
        switch (next(3)) {
          case 0:
            ASSERT_EQ(ahead.peek(n), exact.peek(n)) << size << " " << step;
            break;
          case 1:
            ASSERT_EQ(ahead.read(n), exact.read(n)) << size << " " << step;
            break;
          default:
            ahead.skip(n);
            exact.skip(n);
        }
        ASSERT_EQ(ahead.bitPosition(), exact.bitPosition());
        ASSERT_EQ(ahead.ok(), exact.ok());
      }
    }
  }
}

}  // namespace
}  // namespace kelvo
