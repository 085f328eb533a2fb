// Per-band working arrays of a W plane: the block-mode grid (one mode per
// 4x4 block, decided on rows y with y mod 4 = 0 and kept for the three rows
// below) and the quant levels of the current 16-row stripe.
#ifndef KELVO_WCODEC_BLOCK_GRID_H
#define KELVO_WCODEC_BLOCK_GRID_H

#include <cstdint>
#include <memory>

#include "wcodec/inflate_retry.h"
#include "wcodec/plane_readers.h"

namespace kelvo {

class BlockModeGrid {
 public:
  // Allocates 4 + width / 4 bytes. False for a negative width or when memory
  // is short.
  bool init(int width);
  // Full 4-column groups of a row, and whether a narrower tail follows.
  uint32_t groups() const { return groups_; }
  bool hasTail() const { return tail_; }
  // Decides the modes of one band: each full group left to right, then the
  // tail (index groups()).
  void readBand(FlagReader& flags, SymbolReader& stream, const HuffmanTree& tree);
  // The same through the tree's run table: without a flag section, the
  // modes of four groups from one look where their codes are short.
  void readBand(FlagReader& flags, SymbolReader& stream, const SymbolRunTable& run);
  // The mode of the group holding column x.
  uint8_t modeAt(uint32_t x) const { return modes_.get()[x / 4]; }
  const uint8_t* modes() const { return modes_.get(); }

 private:
  ShimBuffer modes_;
  uint32_t groups_ = 0;
  bool tail_ = false;
};

class QuantLevels {
 public:
  // Allocates 16 + width / 16 bytes.
  bool init(int width);
  // Reads the ceil(width / 16) levels of a stripe from the nibble stream.
  void readStripe(NibbleReader& nibbles);
  // The level of the 16-column block holding column x.
  uint8_t levelAt(uint32_t x) const { return levels_.get()[x / 16]; }

 private:
  ShimBuffer levels_;
  uint32_t blocks_ = 0;
};

}  // namespace kelvo

#endif  // KELVO_WCODEC_BLOCK_GRID_H
