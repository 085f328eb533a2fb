// Block-mode grid and quant-level stripes.
#include "wcodec/block_grid.h"

#include "kelvo_shims.h"

namespace kelvo {

// Width 10 gives two full groups and a tail, so three modes in 6 bytes; the 4 extra bytes always
// leave room for the tail's mode and keep the request non-zero at width 0.
bool BlockModeGrid::init(int width) {
  if (width < 0) return false;
  const uint32_t w = static_cast<uint32_t>(width);
  groups_ = w / 4;
  tail_ = (w % 4) != 0;
  modes_.reset(static_cast<uint8_t*>(DravoKelvo_Calloc(4 + w / 4, 1)));
  return modes_ != nullptr;
}

void BlockModeGrid::readBand(FlagReader& flags, SymbolReader& stream, const HuffmanTree& tree) {
  uint8_t* modes = modes_.get();
  const uint32_t n = groups_ + (tail_ ? 1 : 0);
  for (uint32_t g = 0; g < n; ++g) modes[g] = static_cast<uint8_t>(decide(flags, stream, tree));
}

void BlockModeGrid::readBand(FlagReader& flags, SymbolReader& stream, const SymbolRunTable& run) {
  uint8_t* modes = modes_.get();
  const uint32_t n = groups_ + (tail_ ? 1 : 0);
  if (!flags.present()) {
    // The last pass asks for only the modes that remain, so nothing is stored past n: six groups
    // are read as 4, then 2.
    for (uint32_t g = 0; g < n; g += 4) {
      const uint32_t m = n - g < 4 ? n - g : 4;
      const uint32_t four = stream.decodeRun(run, m);
      for (uint32_t j = 0; j < m; ++j) modes[g + j] = static_cast<uint8_t>(four >> (8 * j));
    }
    return;
  }
  // A group that takes the default decodes no symbol, so each flag must be tested before the
  // stream is touched, and codes can't be fetched in fours.
  for (uint32_t g = 0; g < n; ++g)
    modes[g] = static_cast<uint8_t>(flags.takesDefault() ? flags.defaultValue()
                                                          : stream.decode(run.single()));
}

bool QuantLevels::init(int width) {
  if (width < 0) return false;
  const uint32_t w = static_cast<uint32_t>(width);
  // Rounds up so a partial last block gets its own level: width 20 needs two.
  blocks_ = (w + 15) / 16;
  levels_.reset(static_cast<uint8_t*>(DravoKelvo_Calloc(16 + w / 16, 1)));
  return levels_ != nullptr;
}

// Overwrites the previous stripe's levels, so that stripe must be finished with them before this
// call.
void QuantLevels::readStripe(NibbleReader& nibbles) {
  uint8_t* levels = levels_.get();
  for (uint32_t b = 0; b < blocks_; ++b) levels[b] = nibbles.next();
}

}  // namespace kelvo
