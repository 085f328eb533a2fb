// Sixteen-context descriptor block and class contexts.
#include "wcodec/older/context_classes.h"

#include <algorithm>

#include "core/byte_cursor.h"
#include "wcodec/predictors.h"

namespace kelvo::older {
namespace {

// Offsets in the descriptor block.
constexpr uint32_t kTreeBytes = 14;
// Each offset follows from the part before it: sixteen 14-byte descriptions end at 224, sixteen
// two-byte codes end at 256, and the flags bytes, one per context, run from 264 to 280.
constexpr uint32_t kModeCodes = 224;
constexpr uint32_t kModeLengths = 256;
constexpr uint32_t kFlagsBytes = 264;
constexpr uint32_t kSections = 280;

// [default][n, 32-bit big-endian][n bytes]: a reader over the flag bits,
// which run on to the end of the side block as every flag section's do.
bool readSection(ByteCursor& cur, FlagReader* out) {
  const uint8_t defaultValue = cur.u8();
  const uint32_t n = cur.u32be();
  if (!cur.ok()) return false;
  // The start is noted before the take, which proves that n bytes exist and moves the cursor to
  // the next section; the reader itself is not held to n.
  const size_t start = cur.pos();
  if (!cur.take(n)) return false;
  *out = FlagReader(cur.data() + start, cur.size() - start, defaultValue);
  return true;
}

}  // namespace

// Each context below the last covers eight activity values: 45 gives 45 >> 3 = 5, while everything
// from 120 up falls into 15, the context that pixels of row 0 and column 0 also use.
uint32_t classContext(uint32_t w, uint32_t n, uint32_t nw, uint32_t mask) {
  const uint32_t a =
      mask == 0xFu ? wpredict::activity<0xFu>(w, n, nw) : wpredict::activity<0x7u>(w, n, nw);
  return std::min<uint32_t>(a >> 3, kClassContexts - 1);
}

bool openContextPlane(const uint8_t* plane, size_t size, const PlaneFormat& format, OlderPlane* out,
                      ContextClasses* contexts) {
  if (format.sections != SectionForm::kOlder) return false;
  if (!openPlane(plane, size, format, 0, &out->opened)) return false;
  const OpenedPlane& p = out->opened;
  ByteCursor cur(p.sideData(), p.sideSize());
  cur.seek(p.layout.descriptorOffset);
  const uint8_t* d = cur.take(kSections);
  if (!d) return false;

  int lengths[16] = {};
  int codes[16] = {};
  for (uint32_t k = 0; k < kClassContexts; ++k) {
    std::fill(lengths, lengths + 16, 0);
    std::fill(codes, codes + 16, 0);
    olderClassTree(d + kTreeBytes * k, lengths, codes);
    contexts->trees[k] = newHuffmanTree();
    if (!contexts->trees[k] || !buildTreeFromCodes(contexts->trees[k].get(), lengths, codes, 4))
      return false;
  }
  for (int s = 0; s < 16; ++s) codes[s] = loadU16LE(d + kModeCodes + 2 * s);
  descriptionLengths(d + kModeLengths, lengths);
  out->trees.mode = newHuffmanTree();
  if (!out->trees.mode || !buildTreeFromCodes(out->trees.mode.get(), lengths, codes, 4))
    return false;

  // Bit 0 of the first flags byte stands for all sixteen.
  PlaneReaders& r = out->readers;
  if ((d[kFlagsBytes] & 1) && !readSection(cur, &r.modeFlags)) return false;
  // Sections lie back to back with no stored offsets, so they must be read in this order: mode
  // flags, then contexts 0 to 15. A first flags byte of 3 announces both the mode section and one
  // for context 0.
  for (uint32_t k = 0; k < kClassContexts; ++k)
    if ((d[kFlagsBytes + k] & 2) && !readSection(cur, &contexts->flags[k])) return false;

  const PlaneContainer& c = p.container;
  r.index = IndexBitReader(c.plane + c.indexStart, c.end - c.indexStart);
  r.modes = SymbolReader(c.plane + c.modeStart, c.end - c.modeStart);
  // One class stream serves all sixteen trees, so decode has to be called in pixel order.
  contexts->stream = BitReader(c.plane + c.classStart, c.end - c.classStart);
  r.escapes = ByteCursor(p.sideData() + p.layout.escapeOffset, p.layout.escapeBytes);
  return true;
}

}  // namespace kelvo::older
