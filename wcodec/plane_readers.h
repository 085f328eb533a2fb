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

// Runs of up to four symbols of a table whose symbols are 0 to 15, from one
// look at the next kBits bits: per index, the symbols whose codes lie wholly
// within it, in stream order. It is derived from the compact table (so from
// the built tree); a code the compact table leaves to the tree walk ends the
// run before it.
class SymbolRunTable {
 public:
  static constexpr unsigned kBits = 10;
  static constexpr uint32_t kEntries = 1u << kBits;
  // Fills `entries` (kEntries words that the caller owns and keeps) from a
  // built compact table, which must outlive this one. Byte j of an entry is
  // symbol j in its low nibble and, in its high nibble, the bits from the
  // index's start through the end of that symbol's code; a high nibble of 0
  // marks no symbol j (nor any after it).
  void build(const SymbolTable& single, uint32_t* entries) {
    static_assert(kBits >= 8 && kBits <= 15, "an entry holds bit counts up to 15");
    for (uint32_t i = 0; i < kEntries; ++i) {
      uint32_t e = 0;
      unsigned used = 0;
      for (unsigned j = 0; j < 4; ++j) {
        // The compact table's index for the bits after `used`, zeros past the
        // end of i; its leaf holds only if its code ends within i.
        const uint32_t rest = (i << used) & (kEntries - 1);
        const uint16_t leaf = single.entry(rest >> (kBits - 8));
        const unsigned length = (leaf >> 8) & 0x7Fu;
        const unsigned symbol = leaf & 0xFFu;
        if (!(leaf & SymbolTable::kLeaf) || length == 0 || used + length > kBits || symbol > 15)
          break;
        used += length;
        e |= (symbol | (used << 4)) << (8 * j);
      }
      entries[i] = e;
    }
    entries_ = entries;
    single_ = &single;
  }
  uint32_t entry(uint32_t i) const { return entries_[i]; }
  const SymbolTable& single() const { return *single_; }

 private:
  const uint32_t* entries_ = nullptr;
  const SymbolTable* single_ = nullptr;
};

// Class stream or mode stream.
class SymbolReader {
 public:
  SymbolReader() = default;
  SymbolReader(const uint8_t* data, size_t size, BitReader::Refill refill = BitReader::kExact)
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
  // The next m symbols (1 to 4), symbol j in byte j (its low 8 bits): the
  // same symbols and bits as m calls of decode(run.single()).
  KELVO_HOT_INLINE uint32_t decodeRun(const SymbolRunTable& run, unsigned m) {
    uint32_t out = 0;
    for (unsigned got = 0;;) {
      const uint32_t e = run.entry(bits_.peek(SymbolRunTable::kBits));
      const unsigned want = m - got;
      const unsigned end = (e >> (8 * want - 4)) & 15u;
      if (end != 0) {  // all `want` symbols are in view
        bits_.skip(end);
        return out | ((e & (0x0F0F0F0Fu >> (32 - 8 * want))) << (8 * got));
      }
      // Fewer in view: take the first, through the walk if its code is long.
      const unsigned first = (e >> 4) & 15u;
      uint32_t symbol;
      if (first != 0) {
        bits_.skip(first);
        symbol = e & 15u;
      } else {
        symbol = static_cast<uint32_t>(decode(run.single())) & 0xFFu;
      }
      out |= symbol << (8 * got);
      if (++got == m) return out;
    }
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
                 BitReader::Refill refill = BitReader::kExact)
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
             BitReader::Refill refill = BitReader::kExact)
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
  NibbleReader(const uint8_t* data, size_t size, BitReader::Refill refill = BitReader::kExact)
      : bits_(data, size, refill) {}
  uint8_t next() { return static_cast<uint8_t>(bits_.read(4)); }
  bool ok() const { return bits_.ok(); }

 private:
  BitReader bits_;
};

}  // namespace kelvo

#endif  // KELVO_WCODEC_PLANE_READERS_H
