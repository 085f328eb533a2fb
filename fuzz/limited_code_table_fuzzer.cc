// makeCodeTableWithLimitLength on arbitrary frequencies and limits. A
// refused request must leave the outputs alone; an accepted one must give a
// complete prefix code within the limit that decodes back through the
// decoding tables, and cost no more than the unlimited Huffman code when
// that one fits the limit (and never less).
//
// Input: [limit byte, signed][form byte] then the frequencies, 1, 2 or 4
// little-endian bytes each (form bits 0-1); form bit 2 gives the symbols in
// reverse order, bit 3 sets their high bit.
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/bit_reader.h"
#include "fuzz/fuzz_input.h"
#include "kelvo_huffman.h"
#include "kelvo_huffman_build.h"
#include "wcodec/huffman/code_builders.h"
#include "wcodec/huffman/huffman_tree.h"
#include "wcodec/plane_readers.h"

namespace {

constexpr int kUnset = 0x5EED;

uint32_t readFrequency(const uint8_t* p, size_t width) {
  uint32_t f = 0;
  for (size_t i = 0; i < width; ++i) f |= uint32_t{p[i]} << (8 * i);
  return f;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > kelvo::fuzz::kMaxInput) return 0;
  const int maxLength = static_cast<int8_t>(data[0]);
  const uint8_t form = data[1];
  const size_t width = (form & 3) == 0 ? 1 : (form & 3) == 1 ? 2 : 4;
  const bool reversed = form & 4;
  const uint32_t high = form & 8 ? 0x80000000u : 0;
  const int n = static_cast<int>((size - 2) / width);
  std::vector<uint32_t> freq(n);
  std::vector<int> sym(n);
  int count = 0;
  uint64_t total = 0;
  for (int j = 0; j < n; ++j) {
    freq[j] = readFrequency(data + 2 + j * width, width);
    count += freq[j] != 0;
    total += freq[j];
    sym[j] = static_cast<int>(high | static_cast<uint32_t>(reversed ? n - 1 - j : j));
  }
  std::vector<int> codes(n + 1, kUnset), lengths(n + 1, kUnset);
  makeCodeTableWithLimitLength(freq.data(), sym.data(), codes.data(), lengths.data(), n, maxLength);
  const int used = count > 0 ? count : 1;
  const bool possible = n >= 1 && n <= kelvo::kMaxBuildSymbols && maxLength >= 1 &&
                        maxLength <= 32 && (maxLength >= 9 || used <= (1 << maxLength));
  if (lengths[n] != kUnset || codes[n] != kUnset) __builtin_trap();  // past the end
  if (!possible) {
    for (int j = 0; j < n; ++j)
      if (codes[j] != kUnset || lengths[j] != kUnset) __builtin_trap();
    return 0;
  }
  // Outputs follow the symbols' rank, entry j's rank is its sym without the
  // high bit.
  auto rank = [&](int j) { return reversed ? n - 1 - j : j; };
  uint64_t kraft = 0, cost = 0;
  int coded = 0;
  for (int j = 0; j < n; ++j) {
    const int L = lengths[rank(j)];
    if (L < 0 || L > maxLength) __builtin_trap();
    if (count > 0 && (L > 0) != (freq[j] != 0)) __builtin_trap();
    if (L == 0) continue;
    ++coded;
    kraft += uint64_t{1} << (32 - L);
    cost += uint64_t{freq[j]} * static_cast<uint64_t>(L);
  }
  if (coded != used) __builtin_trap();
  if (used >= 2 && kraft != (uint64_t{1} << 32)) __builtin_trap();

  // Every code decodes back to its symbol.
  const int bits = kelvo::kMaxHuffmanBits;
  std::vector<int> tableLengths(1 << bits, 0), tableCodes(1 << bits, -1);
  std::memcpy(tableLengths.data(), lengths.data(), n * sizeof(int));
  std::memcpy(tableCodes.data(), codes.data(), n * sizeof(int));
  kelvo::HuffmanTreePtr table = kelvo::newHuffmanTree();
  if (!table ||
      !kelvo::buildTreeFromCodes(table.get(), tableLengths.data(), tableCodes.data(), bits))
    return 0;
  for (int s = 0; s < n; ++s) {
    if (lengths[s] == 0) continue;
    uint8_t bytes[5] = {};
    const uint64_t aligned = uint64_t{static_cast<uint32_t>(codes[s])} << (40 - lengths[s]);
    for (int i = 0; i < 5; ++i) bytes[i] = static_cast<uint8_t>(aligned >> (32 - 8 * i));
    kelvo::BitReader r(bytes, sizeof bytes);
    if (kelvo::decodeSymbol(r, *table) != s || r.bitPosition() != static_cast<uint64_t>(lengths[s]))
      __builtin_trap();
  }

  // Against the unlimited Huffman code, while its merged weights stay exact.
  if (total >= (uint64_t{1} << 32) || count < 1) return 0;
  std::vector<uint32_t> huffFreq(1 << bits, 0);
  std::vector<int> huffSym(1 << bits), huffCodes(1 << bits, 0), huffLengths(1 << bits, 0);
  for (int j = 0; j < (1 << bits); ++j) huffSym[j] = j;
  std::memcpy(huffFreq.data(), freq.data(), n * sizeof(uint32_t));
  HuffmanTree huff{};
  makeCodeTable(&huff, huffFreq.data(), huffSym.data(), huffCodes.data(), huffLengths.data(), bits);
  huffmanDestroy(&huff);
  uint64_t huffCost = 0;
  int huffLongest = 0;
  for (int j = 0; j < n; ++j) {
    if (freq[j] == 0) continue;
    huffCost += uint64_t{freq[j]} * static_cast<uint64_t>(huffLengths[j]);
    if (huffLengths[j] > huffLongest) huffLongest = huffLengths[j];
  }
  if (cost < huffCost) __builtin_trap();
  if (huffLongest <= maxLength && cost != huffCost) __builtin_trap();
  return 0;
}
