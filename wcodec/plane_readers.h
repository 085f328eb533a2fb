// The readers that run over a W plane, all on the shared BitReader: the
// Huffman symbol readers of the class and mode streams, the index-bit
// reader, the flag readers of the flag sections and the quant-level nibble
// reader. Each reads most significant bit first, gives the real bytes up to
// the end of the plane (or of the side block) and zeros after it, and turns
// ok() false for good once it has consumed bits beyond that end; a decoder
// tests ok() at the end of a band or of the plane.
#ifndef KELVO_WCODEC_PLANE_READERS_H
#define KELVO_WCODEC_PLANE_READERS_H

#include <cstddef>
#include <cstdint>

#include "core/bit_reader.h"
#include "kelvo_huffman.h"

namespace kelvo {

// The readers' per-symbol steps sit in the innermost loops of the plane
// decoders; they are forced inline there.
#if defined(__GNUC__) || defined(__clang__)
#define KELVO_HOT_INLINE inline __attribute__((always_inline))
#else
#define KELVO_HOT_INLINE inline
#endif

// Decodes one symbol: the lookup of the next 8 bits, then, below an inner
// node, one bit per tree level. The tree must be ready (huffmanTreeReady).
inline int32_t decodeSymbol(BitReader& bits, const HuffmanTree& tree) {
  const uint32_t i = bits.peek(8);
  bits.skip(tree.lookupBits[i]);
  const HuffmanNode* node = &tree.lookupNode[i];
  while (node->child[0]) {
    const HuffmanNode* next = node->child[bits.bit()];
    if (!next) break;
    node = next;
  }
  return node->symbol;
}

// A compact form of a built tree's first-level lookup for the hot loops:
// per 8-bit index the symbol and bit count of a leaf, or 0 where the
// lookup stops at an inner node (the tree walk takes over there).
class SymbolTable {
 public:
  static constexpr uint16_t kLeaf = 0x8000;
  // From a ready tree (huffmanTreeReady); symbols above 255 keep the walk.
  void build(const HuffmanTree& tree) {
    tree_ = &tree;
    for (uint32_t i = 0; i < 256; ++i) {
      const HuffmanNode& n = tree.lookupNode[i];
      const bool leaf = n.child[0] == nullptr && n.symbol >= 0 && n.symbol < 256;
      entry_[i] = leaf ? static_cast<uint16_t>(kLeaf | (tree.lookupBits[i] << 8) | n.symbol) : 0;
    }
  }
  const HuffmanTree& tree() const { return *tree_; }
  uint16_t entry(uint32_t i) const { return entry_[i]; }

 private:
  const HuffmanTree* tree_ = nullptr;
  uint16_t entry_[256] = {};
};

// Class stream or mode stream.
class SymbolReader {
 public:
  SymbolReader() = default;
  SymbolReader(const uint8_t* data, size_t size, BitReader::Refill refill = BitReader::Refill::kByte)
      : bits_(data, size, refill) {}
  int32_t decode(const HuffmanTree& tree) { return decodeSymbol(bits_, tree); }
  // The same symbol through the compact table; codes longer than 8 bits
  // walk the tree.
  KELVO_HOT_INLINE int32_t decode(const SymbolTable& table) {
    const uint16_t e = table.entry(bits_.peek(8));
    if (e & SymbolTable::kLeaf) {
      bits_.skip((e >> 8) & 0x7Fu);
      return e & 0xFF;
    }
    return decodeSymbol(bits_, table.tree());
  }
  bool ok() const { return bits_.ok(); }
  const BitReader& bits() const { return bits_; }

 private:
  BitReader bits_;
};

// The raw index bits behind table-class symbols.
class IndexBitReader {
 public:
  IndexBitReader() = default;
  IndexBitReader(const uint8_t* data, size_t size,
                 BitReader::Refill refill = BitReader::Refill::kByte)
      : bits_(data, size, refill) {}
  // A field of k bits (0 takes nothing and gives 0). False for k above 16:
  // no local table needs such an index, and the plane must fail.
  bool field(uint32_t k, uint32_t* value) {
    if (k > 16) return false;
    *value = bits_.read(k);
    return true;
  }
  bool ok() const { return bits_.ok(); }
  const BitReader& bits() const { return bits_; }

 private:
  BitReader bits_;
};

// One flag bit per decision of a flag section: 1 takes the section's
// default, 0 decodes from the stream. An absent section takes no bits.
class FlagReader {
 public:
  FlagReader() = default;
  FlagReader(const uint8_t* data, size_t size, uint8_t defaultValue,
             BitReader::Refill refill = BitReader::Refill::kByte)
      : bits_(data, size, refill), present_(true), default_(defaultValue) {}
  bool present() const { return present_; }
  uint8_t defaultValue() const { return default_; }
  // True when the next decision takes the default (consumes a bit only when
  // the section is present).
  KELVO_HOT_INLINE bool takesDefault() { return present_ && bits_.bit() != 0; }
  bool ok() const { return bits_.ok(); }

 private:
  BitReader bits_;
  bool present_ = false;
  uint8_t default_ = 0;
};

// One decision of a kind that has a flag section and a stream: the default
// on a flag bit of 1, else a symbol of the tree.
inline uint32_t decide(FlagReader& flags, SymbolReader& stream, const HuffmanTree& tree) {
  if (flags.takesDefault()) return flags.defaultValue();
  return static_cast<uint32_t>(stream.decode(tree));
}

// Quant levels: 4-bit values, high nibble first, one continuous stream.
class NibbleReader {
 public:
  NibbleReader() = default;
  NibbleReader(const uint8_t* data, size_t size, BitReader::Refill refill = BitReader::Refill::kByte)
      : bits_(data, size, refill) {}
  uint8_t next() { return static_cast<uint8_t>(bits_.read(4)); }
  bool ok() const { return bits_.ok(); }

 private:
  BitReader bits_;
};

}  // namespace kelvo

#endif  // KELVO_WCODEC_PLANE_READERS_H
