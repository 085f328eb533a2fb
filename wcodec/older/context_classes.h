// The sixteen-context descriptor block of the lossless older 32-bit planes:
// sixteen 14-byte class-tree descriptions, the 16-symbol mode tree, sixteen
// flags bytes, the mode-flag section and one class-flag section per context
// that has one ([default class][n, 32-bit big-endian][n flag bytes]).
#ifndef KELVO_WCODEC_OLDER_CONTEXT_CLASSES_H
#define KELVO_WCODEC_OLDER_CONTEXT_CLASSES_H

#include <cstdint>

#include "core/bit_reader.h"
#include "wcodec/plane_open.h"

namespace kelvo::older {

constexpr uint32_t kClassContexts = 16;

struct ContextClasses {
  HuffmanTreePtr trees[kClassContexts];
  FlagReader flags[kClassContexts];  // absent for a context without a section
  // The class stream, decoded by the trees' 8-bit lookup alone.
  BitReader stream;

  uint32_t decode(uint32_t context) {
    const HuffmanTree& t = *trees[context];
    const uint32_t i = stream.peek(8);
    stream.skip(t.lookupBits[i]);
    return static_cast<uint32_t>(t.lookupNode[i].symbol);
  }
  bool ok() const {
    for (const FlagReader& f : flags)
      if (!f.ok()) return false;
    return stream.ok();
  }
};

// The class context of a pixel off row 0 and column 0, from its
// neighbours' activity over all four bytes (mask 0xF) or the three colour
// bytes (mask 0x7).
uint32_t classContext(uint32_t w, uint32_t n, uint32_t nw, uint32_t mask);

// Opens a plane with the sixteen-context descriptor block: the shared
// opening up to the side block, then the trees, flag sections and readers
// of this form (the mode tree and mode flags in `out`). False when any part
// lies outside the side block or a tree cannot be built.
bool openContextPlane(const uint8_t* plane, size_t size, const PlaneFormat& format, OlderPlane* out,
                      ContextClasses* contexts);

}  // namespace kelvo::older

#endif  // KELVO_WCODEC_OLDER_CONTEXT_CLASSES_H
