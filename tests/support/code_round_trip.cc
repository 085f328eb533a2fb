/*
 * Writes a message with the given codes, builds the library's decoding table from the same codes,
 * and decodes the bits again. The first symbol that differs ends the check with a failure that
 * names it.
 */
#include "support/code_round_trip.h"

#include "core/bit_reader.h"
#include "support/msb_bit_writer.h"
#include "wcodec/huffman/huffman_tree.h"
#include "wcodec/plane_readers.h"

namespace kelvo::test {

testing::AssertionResult decodesBack(std::vector<int> lengths, std::vector<int> codes, int bits,
                                     const std::vector<int>& message) {
  // The table builder gets bare pointers and bits, so both arrays are brought to 1 << bits
  // entries, 8 for bits = 3.
  lengths.resize(size_t{1} << bits, 0);
  codes.resize(size_t{1} << bits, -1);
  HuffmanTreePtr table = newHuffmanTree();
  if (!buildTreeFromCodes(table.get(), lengths.data(), codes.data(), bits))
    return testing::AssertionFailure() << "the table was not built";
  MsbBitWriter w;
  for (int s : message) {
    // Symbols index the arrays directly and must lie below 1 << bits.
    if (lengths[s] < 1 || lengths[s] > 32)
      return testing::AssertionFailure() << "symbol " << s << " has length " << lengths[s];
    w.put(static_cast<uint32_t>(codes[s]), static_cast<unsigned>(lengths[s]));
  }
  const std::vector<uint8_t> bytes = w.bytes();
  BitReader r(bytes.data(), bytes.size());
  for (size_t i = 0; i < message.size(); ++i) {
    const int32_t got = decodeSymbol(r, *table);
    if (got != message[i])
      return testing::AssertionFailure()
             << "symbol " << i << " decoded as " << got << ", sent " << message[i];
  }
  // Matching symbols are not enough: the reader must also have consumed exactly the bits written.
  if (r.bitPosition() != w.bitCount())
    return testing::AssertionFailure()
           << "ended at bit " << r.bitPosition() << " of " << w.bitCount();
  return testing::AssertionSuccess();
}

}  // namespace kelvo::test
