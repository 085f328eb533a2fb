// Seeds for huffman_fuzzer: code-length sets and explicit codes, each with
// a stream to decode.
#include "support/seeds.h"

namespace kelvo::test {
namespace {

// Builds four seeds, each of two leading bytes, sixteen five-byte entries and a tail to decode.
// The second byte is 1 for the three length sets, whose entries carry a zero code, and 0 for the
// explicit codes.
std::vector<Bytes> huffmanSeeds() {
  std::vector<Bytes> out;
  // The first two sets fill the code space exactly; the third exceeds it, as 1/2 + 1/2 + 1/4 =
  // 5/4.
  const int sets[][16] = {{3, 3, 3, 3, 3, 2, 4, 4, 0, 0, 0, 0, 0, 0, 0, 0},
                          {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 15},
                          {1, 1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}};
  for (const auto& set : sets) {
    Bytes b{4, 1};
    for (int L : set) {
      b.push_back(static_cast<uint8_t>(L));
      for (int i = 0; i < 4; ++i) b.push_back(0);
    }
    for (int i = 0; i < 32; ++i) b.push_back(static_cast<uint8_t>(i * 37));
    out.push_back(b);
  }
  Bytes explicitCodes{4, 0};
  for (int s = 0; s < 16; ++s) {
    explicitCodes.push_back(12);
    // Symbol 3 gets F3 0F, low byte first: the 12-bit code FF3.
    explicitCodes.push_back(static_cast<uint8_t>(0xF0 | s));
    explicitCodes.push_back(0x0F);
    explicitCodes.push_back(0);
    explicitCodes.push_back(0);
  }
  explicitCodes.insert(explicitCodes.end(), 16, 0xFF);
  out.push_back(explicitCodes);
  return out;
}

}  // namespace
KELVO_REGISTER_SEEDS("huffman_fuzzer", huffmanSeeds);
}  // namespace kelvo::test
