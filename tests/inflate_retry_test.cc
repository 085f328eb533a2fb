// inflateWithRetry: the first guess, the growth, the cap and the messages,
// held against the retry loop itself run with uncompress.
#include "wcodec/inflate_retry.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <vector>

#include "support/log_capture.h"
#include "support/w_plane_writer.h"

namespace kelvo::test {
namespace {

struct Outcome {
  int code;
  Bytes bytes;
};

Outcome run(const Bytes& z, const InflateRule& rule, uint32_t length) {
  InflatedBlock block;
  int code = inflateWithRetry(z.data(), length, rule, &block);
  Outcome o{code, {}};
  if (code == Z_OK)
    o.bytes.assign(block.data.get(), block.data.get() + block.size);
  else
    EXPECT_EQ(block.data, nullptr);
  return o;
}
Outcome run(const Bytes& z, const InflateRule& rule) {
  return run(z, rule, static_cast<uint32_t>(z.size()));
}

// The rule as the format writes it: uncompress with g * Z bytes, then 16384
// more each time the output does not fit, while below the cap.
Outcome retryLoop(const Bytes& z, const InflateRule& rule) {
  uLongf destLen = static_cast<uint32_t>(rule.factor * z.size());
  Bytes buffer(destLen);
  int ret = Z_BUF_ERROR;
  while (ret == Z_BUF_ERROR && destLen < rule.cap) {
    uLongf len = destLen;
    ret = uncompress(buffer.data(), &len, z.data(), static_cast<uLong>(z.size()));
    if (ret == Z_BUF_ERROR) {
      destLen += 16384;
      buffer.assign(destLen, 0);
    } else {
      destLen = len;
    }
  }
  if (ret != Z_OK) return {ret, {}};
  buffer.resize(destLen);
  return {Z_OK, buffer};
}

Bytes pattern(size_t n, uint32_t seed) {
  Bytes b(n);
  std::mt19937 rng(seed);
  for (auto& v : b) v = static_cast<uint8_t>(rng() % 7);  // compressible, not trivially
  return b;
}

constexpr InflateRule kLoud{"PVcodecDecoder_test", 2, 200000, 777, true};

TEST(InflateWithRetry, FirstGuessAndGrowth) {
  for (size_t n : {size_t{0}, size_t{1}, size_t{100}, size_t{5000}, size_t{150000}}) {
    const Bytes raw = pattern(n, static_cast<uint32_t>(n));
    const Outcome o = run(zlibCompress(raw), kLoud);
    ASSERT_EQ(o.code, Z_OK) << n;
    EXPECT_EQ(o.bytes, raw);
  }
}

TEST(InflateWithRetry, ExactFitOfTheFirstGuess) {
  // Zeros whose length is exactly g * Z: the compressed length barely moves
  // with the input length, so a few rounds settle it.
  const InflateRule rule{"x", 20, kCap10MiB, 1, true};
  Bytes raw(1000, 0), z = zlibCompress(raw, 9);
  for (int i = 0; i < 20 && raw.size() != 20 * z.size(); ++i) {
    raw.assign(20 * z.size(), 0);
    z = zlibCompress(raw, 9);
  }
  ASSERT_EQ(raw.size(), 20 * z.size());
  LogCapture log;
  const Outcome o = run(z, rule);
  EXPECT_EQ(o.code, Z_OK);
  EXPECT_EQ(o.bytes, raw);
  EXPECT_TRUE(log.messages().empty());
  // One byte more needs a second attempt, and still succeeds.
  raw.push_back(0);
  const Bytes z2 = zlibCompress(raw, 9);
  if (z2.size() == z.size()) {
    EXPECT_EQ(run(z2, rule).bytes, raw);
  }
}

TEST(InflateWithRetry, CapReachedByTheFirstGuessIsRefusedBeforeAnyAttempt) {
  LogCapture log;
  // 50 * 209716 = 10485800 >= 10 MiB. The stream is never touched.
  const Bytes dummy(16, 0);
  const InflateRule loudGray{"PVcodecDecoder_GrayScale_16bits_NEW", 50, kCap10MiB, 99, true};
  EXPECT_EQ(run(dummy, loudGray, 209716).code, Z_BUF_ERROR);
  EXPECT_EQ(run(dummy, inflate_rules::k1Channel16New, 52428800).code, Z_BUF_ERROR);
  // The product is taken in 64 bits: 2 * 2^31 would wrap to 0 in 32.
  EXPECT_EQ(run(dummy, inflate_rules::k1Channel16New, 0x80000000u).code, Z_BUF_ERROR);
  ASSERT_EQ(log.messages().size(), 3u);
  EXPECT_EQ(log.messages()[0].tag, "Kelvo_WDecoder_Low");
  EXPECT_EQ(log.messages()[0].text, "[PVcodecDecoder_GrayScale_16bits_NEW:99]ok != ret. ret: -5");
  EXPECT_EQ(log.messages()[1].text, "[PVcodecDecoder_1channel_16bits_NEW:4180]ok != ret. ret: -5");
}

TEST(InflateWithRetry, BombOverTheCap) {
  LogCapture log;
  const Bytes bomb = zlibCompress(Bytes(kCap10MiB + 1, 0), 9);
  EXPECT_EQ(run(bomb, inflate_rules::k24).code, Z_BUF_ERROR);
  EXPECT_TRUE(log.has("ok != ret. ret: -5", "Kelvo_WDecoder_Low"));
  EXPECT_EQ(log.messages().at(0).function, "PVcodecDecoder_24bits");
  log.clear();
  EXPECT_EQ(run(bomb, inflate_rules::kGray16New).code, Z_BUF_ERROR);
  EXPECT_TRUE(log.messages().empty());  // this decoder logs nothing
}

TEST(InflateWithRetry, LastSizeTriedIsTheBoundary) {
  // First guess 0: the sizes tried are 0, 16384, 32768 (below 49152).
  const InflateRule rule{"x", 0, 3 * 16384, 1, false};
  EXPECT_EQ(run(zlibCompress(Bytes(32768, 1)), rule).code, Z_OK);
  EXPECT_EQ(run(zlibCompress(Bytes(32769, 1)), rule).code, Z_BUF_ERROR);
  const InflateRule plusOne{"x", 0, 3 * 16384 + 1, 1, false};  // now 49152 is tried
  EXPECT_EQ(run(zlibCompress(Bytes(49152, 1)), plusOne).code, Z_OK);
  EXPECT_EQ(run(zlibCompress(Bytes(49153, 1)), plusOne).code, Z_BUF_ERROR);
}

TEST(InflateWithRetry, BadStreams) {
  const Bytes good = zlibCompress(pattern(40000, 5));
  Bytes badHeader = good;
  badHeader[0] ^= 0x01;
  Bytes badCheck = good;
  badCheck.back() ^= 0xFF;
  Bytes cut(good.begin(), good.end() - 10);
  LogCapture log;
  EXPECT_EQ(run(badHeader, kLoud).code, Z_DATA_ERROR);
  EXPECT_EQ(run(badCheck, kLoud).code, Z_DATA_ERROR);
  EXPECT_EQ(run(cut, kLoud).code, Z_DATA_ERROR);
  EXPECT_EQ(run(Bytes(), kLoud).code, Z_DATA_ERROR);
  EXPECT_EQ(log.messages().size(), 4u);
  EXPECT_TRUE(log.has("ok != ret. ret: -3"));
}

// One streaming inflate ends exactly as the loop does, code and bytes, over
// sizes around the attempt boundaries and streams broken at many points.
// (Every real first guess is at least 2 bytes per input byte; a first guess
// of 0 would make uncompress probe instead of inflate.)
TEST(InflateWithRetry, SameOutcomeAsTheRetryLoop) {
  const InflateRule rules[] = {
      {"a", 2, 100000, 1, false}, {"b", 1, 65536, 1, false}, {"c", 20, 70001, 1, false}};
  std::vector<Bytes> streams;
  for (size_t n : {0, 1, 16383, 16384, 16385, 32768, 50000, 65535, 65536, 65537, 69999, 99999,
                   100000, 120000}) {
    streams.push_back(zlibCompress(pattern(n, 1)));
    streams.push_back(zlibCompress(Bytes(n, 0), 0));  // stored: Z close to n
  }
  std::mt19937 rng(9);
  const Bytes base = zlibCompress(pattern(90000, 2));
  for (int i = 0; i < 40; ++i) {
    Bytes broken = base;
    broken[2 + rng() % (broken.size() - 2)] ^= static_cast<uint8_t>(1 + rng() % 255);
    streams.push_back(broken);
    streams.push_back(Bytes(base.begin(), base.begin() + rng() % base.size()));
  }
  for (const InflateRule& rule : rules) {
    for (size_t i = 0; i < streams.size(); ++i) {
      const Outcome expected = retryLoop(streams[i], rule);
      const Outcome got = run(streams[i], rule);
      ASSERT_EQ(got.code, expected.code) << rule.decoder << " stream " << i;
      ASSERT_EQ(got.bytes, expected.bytes) << rule.decoder << " stream " << i;
      // Keeping two windows changes the bytes kept, never the outcome.
      const InflateKeep keep{1000, 40000, 20000};
      InflatedBlock block;
      const Bytes& z = streams[i];
      ASSERT_EQ(inflateWithRetry(z.data(), static_cast<uint32_t>(z.size()), rule, &block, keep),
                expected.code)
          << rule.decoder << " stream " << i;
      if (expected.code != Z_OK) continue;
      const Bytes& all = expected.bytes;
      Bytes windows(all.begin(), all.begin() + std::min<size_t>(1000, all.size()));
      if (all.size() > 40000)
        windows.insert(windows.end(), all.begin() + 40000,
                       all.begin() + std::min<size_t>(60000, all.size()));
      ASSERT_EQ(block.total, all.size());
      ASSERT_EQ(Bytes(block.data.get(), block.data.get() + block.size), windows);
    }
  }
}

// A zlib bomb under the cap: the unbounded inflate holds the whole 9 MiB,
// the bounded one only what it keeps plus a scratch chunk, with the same
// result.
TEST(InflateWithRetry, BoundedKeepHoldsLittleOfABomb) {
  Bytes raw(9u << 20, 0);
  for (size_t i = 0; i < 64; ++i) raw[i] = static_cast<uint8_t>(i);
  const Bytes bomb = zlibCompress(raw, 9);
  raw.clear();
  raw.shrink_to_fit();
  const InflateRule rule = inflate_rules::k24;  // cap 10 MiB
  InflatedBlock whole;
  ASSERT_EQ(inflateWithRetry(bomb.data(), static_cast<uint32_t>(bomb.size()), rule, &whole), Z_OK);
  EXPECT_EQ(whole.total, 9u << 20);
  EXPECT_GE(whole.peak, 9u << 20);
  whole.data.reset();

  InflatedBlock bounded;
  ASSERT_EQ(inflateWithRetry(bomb.data(), static_cast<uint32_t>(bomb.size()), rule, &bounded,
                             InflateKeep{64, 1000, 16}),
            Z_OK);
  EXPECT_EQ(bounded.total, 9u << 20);
  EXPECT_EQ(bounded.size, 80u);
  EXPECT_LE(bounded.peak, 2u * kInflateStep + 80);
  EXPECT_EQ(bounded.data.get()[63], 63);
  EXPECT_EQ(bounded.data.get()[64], 0);

  // One byte more than the last size tried is refused by both forms.
  const InflateRule tight{"x", 2, static_cast<uint32_t>(9u << 20), 1, false};
  InflatedBlock refused;
  EXPECT_EQ(inflateWithRetry(bomb.data(), static_cast<uint32_t>(bomb.size()), tight, &refused,
                             InflateKeep{64, 0, 0}),
            Z_BUF_ERROR);
  EXPECT_EQ(refused.data, nullptr);
}

}  // namespace
}  // namespace kelvo::test
