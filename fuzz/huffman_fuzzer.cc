// Huffman tables from arbitrary code lengths and codes: canonical codes in
// both forms, the tree build, and the lookup decode against the tree walk.
#include <cstring>

#include "core/bit_reader.h"
#include "fuzz/fuzz_input.h"
#include "kelvo_huffman.h"
#include "support/code_level_queue.h"
#include "support/symbol_walk.h"
#include "wcodec/huffman/huffman_tree.h"
#include "wcodec/plane_readers.h"

// Input: [bits byte][mode byte] then per symbol a length byte and a 32-bit
// code; the rest is the stream to decode.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > kelvo::fuzz::kMaxInput) return 0;
  const int bits = static_cast<int8_t>(data[0]) % 12;  // also negative and above the bound
  const bool canonical = data[1] & 1;
  data += 2;
  size -= 2;
  const int n = bits >= 0 ? 1 << bits : 0;
  std::vector<int> lengths(n > 0 ? n : 1, 0), codes(n > 0 ? n : 1, 0);
  for (int s = 0; s < n && size >= 5; ++s, data += 5, size -= 5) {
    lengths[s] = static_cast<int8_t>(data[0]);  // -128..127: junk lengths included
    std::memcpy(&codes[s], data + 1, 4);
  }
  if (canonical && n > 0) {
    getCodeFromUsedBits(lengths.data(), codes.data(), n);
    bool small = true;
    for (int L : lengths) small = small && L <= 14;
    if (small) {
      std::vector<int> reference(n);
      if (!kelvo::test::canonicalCodesByQueues(lengths.data(), reference.data(), n)) __builtin_trap();
      if (reference != codes) __builtin_trap();
    }
  }
  kelvo::HuffmanTreePtr tree = kelvo::newHuffmanTree();
  if (!tree) return 0;
  setHuffmanTree(tree.get(), lengths.data(), codes.data(), bits);
  // A second build on the same record must rewrite everything.
  for (int& L : lengths) L = L / 2;
  setHuffmanTree(tree.get(), lengths.data(), codes.data(), bits);
  if (!kelvo::huffmanTreeReady(tree.get())) return 0;
  std::vector<uint8_t> stream = kelvo::fuzz::exactCopy(data, size);
  kelvo::BitReader fast(stream.data(), stream.size()), plain(stream.data(), stream.size());
  for (int i = 0; i < 4096 && plain.ok(); ++i) {
    const int32_t a = kelvo::decodeSymbol(fast, *tree);
    const int32_t b = kelvo::test::decodeSymbolByWalk(plain, tree->root);
    if (a != b || fast.bitPosition() != plain.bitPosition()) __builtin_trap();
    if (a < 0 || a >= n) __builtin_trap();
  }
  return 0;
}
