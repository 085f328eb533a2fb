// Opening a plane: container, inflate, side block, trees, readers.
#include "wcodec/plane_open.h"

#include <zlib.h>

#include <algorithm>

namespace kelvo {
namespace {

// Turns the bytes of a plane into the trees and readers that a decoder pulls from. openPlane does
// the common part: it parses the container, inflates the side block and lays it out.
// openCurrentPlane and openOlderPlane run it first, then read the descriptor at the offset it
// found, build the trees and start the readers last, because the flag readers need offsets from
// the descriptor. Index, class and mode readers run over the caller's plane bytes, flag and escape
// readers over the inflated side block, so both buffers must stay in place while decoding.
bool buildMode(const int* lengths, const int* codes, int bits, PlaneTrees* trees) {
  trees->mode = newHuffmanTree();
  return trees->mode && buildTreeFromCodes(trees->mode.get(), lengths, codes, bits);
}

// Every reader of an opened plane runs to the real end of its buffer (the
// plane's checked length, or the inflated side block), so it may refill a
// word at a time.
constexpr BitReader::Refill kWholeBuffer = BitReader::kReadAhead;

// Readers over the plane's streams, from their starts to the plane's end.
void startStreamReaders(const PlaneContainer& c, PlaneReaders* r) {
  r->index = IndexBitReader(c.plane + c.indexStart, c.end - c.indexStart, kWholeBuffer);
  r->classes = SymbolReader(c.plane + c.classStart, c.end - c.classStart, kWholeBuffer);
  r->modes = SymbolReader(c.plane + c.modeStart, c.end - c.modeStart, kWholeBuffer);
}

// A section that is absent leaves its reader default-constructed: takesDefault() then gives false
// without consuming a bit, and each decision comes from the symbol stream.
void startSideReaders(const OpenedPlane& p, const FlagSections& flags, PlaneReaders* r) {
  const uint8_t* side = p.sideData();
  const uint32_t size = p.sideSize();
  if (flags.mode.present)
    r->modeFlags = FlagReader(side + flags.mode.bitsOffset, size - flags.mode.bitsOffset,
                              flags.mode.defaultValue, kWholeBuffer);
  if (flags.classes.present)
    r->classFlags = FlagReader(side + flags.classes.bitsOffset, size - flags.classes.bitsOffset,
                               flags.classes.defaultValue, kWholeBuffer);
  r->escapes = ByteCursor(side + p.layout.escapeOffset, p.layout.escapeBytes);
}

}  // namespace

uint64_t motionTableBytes(int width, int height) {
  if (width < 0 || height < 0) return 0;
  // Rounds up to whole blocks: 17 x 9 gives 3 x 2 blocks, so 12 bytes. A zero dimension gives 0.
  const uint64_t bw = (static_cast<uint64_t>(width) + 7) / 8;
  const uint64_t bh = (static_cast<uint64_t>(height) + 7) / 8;
  return bw * bh * 2;
}

SideBudget currentSideBudget(int w, int h, uint32_t unitSamples, uint32_t literalBytes) {
  SideBudget b;
  if (w < 0 || h < 0 || unitSamples == 0) return b;
  const uint64_t uw = static_cast<uint64_t>(w), uh = static_cast<uint64_t>(h);
  // Both factors are below 2^31, so the product fits in 64 bits.
  const uint64_t pixels = uw * uh;
  // Units per row: each full group in units of unitSamples, then the tail's.
  const uint64_t perGroup = (4 + unitSamples - 1) / unitSamples;
  const uint64_t tail = uw % 4;
  // With w = 10 and unitSamples = 2, two full groups take 2 units each and the tail of 2 samples
  // takes 1, so 5 units per row. Units do not cross a group's edge, hence the separate rounding.
  const uint64_t units = (uw / 4 * perGroup + (tail + unitSamples - 1) / unitSamples) * uh;
  b.escapeBytes = (pixels + units) * literalBytes;
  // One level per 16x16 block, stored as nibbles, and below one mode decision per 4x4 block, one
  // flag bit each; partial blocks at the edges count whole.
  const uint64_t quantLevels = (uw + 15) / 16 * ((uh + 15) / 16);
  const uint64_t modeDecisions = (uw + 3) / 4 * ((uh + 3) / 4);
  // selector, eight class trees, mode tree, Lq; levels; flags byte; both sections
  b.descriptorBytes = 1 + 64 + 8 + 4 + (quantLevels + 1) / 2 + 1 + 5 + (modeDecisions + 7) / 8 +
                      5 + (units + 7) / 8 + 65536;
  return b;
}

bool openPlane(const uint8_t* plane, size_t size, const PlaneFormat& format, uint64_t motionBytes,
               OpenedPlane* out) {
  // Drops the side block of an earlier use before any return, so a failed open leaves no old data
  // behind.
  out->side.data.reset();
  out->side.size = 0;
  if (!format.inflate) return false;
  if (!readPlaneContainer(plane, size, format.sections, &out->container)) return false;
  const PlaneContainer& c = out->container;
  if (format.maxTableCount != 0 && c.tableCount > format.maxTableCount) return false;
  const uint64_t table = static_cast<uint64_t>(c.tableCount) * entrySize(format.entries);
  uint64_t keptEscapes = c.escapeBytes;
  InflateKeep keep;
  if (format.budget) {
    // Keep the table, the escapes the geometry can take, the motion table
    // and the descriptor block; the rest of the escape area is dropped.
    keptEscapes = std::min<uint64_t>(c.escapeBytes, format.budget->escapeBytes);
    keep.head = table + keptEscapes;
    // For a 400-byte table, 1000 escape bytes and a budget of 300, the first 700 bytes are kept,
    // those up to 1400 are dropped, and the tail is kept from there.
    keep.skipTo = table + c.escapeBytes;
    keep.tail = motionBytes + format.budget->descriptorBytes;
  }
  if (inflateWithRetry(c.zlibData(), c.zlibBytes, *format.inflate, &out->side, keep) != Z_OK)
    return false;
  // The whole escape area must lie in the inflated stream, kept or not.
  if (table + c.escapeBytes + motionBytes > out->side.total) return false;
  // The layout describes the kept bytes, so it takes keptEscapes and not the container's count;
  // with the larger count every offset after the escapes would be too high. The check above uses
  // the full count because it is made against the whole stream's total.
  return layoutSideBlock(out->side.size, c.tableCount, format.entries,
                         static_cast<uint32_t>(keptEscapes), motionBytes, &out->layout);
}

bool openCurrentPlane(const uint8_t* plane, size_t size, const PlaneFormat& format, int quality,
                      CurrentPlane* out) {
  if (format.sections != SectionForm::kCurrent) return false;
  // Current planes have no motion table, so the descriptor block follows the escapes directly.
  if (!openPlane(plane, size, format, 0, &out->opened)) return false;
  const OpenedPlane& p = out->opened;
  if (!buildIndexClassTable(p.container.classParam, p.container.tableCount, &out->indexClasses))
    return false;
  const uint8_t* side = p.sideData();
  if (!readCurrentDescriptor(side, p.sideSize(), p.layout.descriptorOffset, quality,
                             &out->descriptor))
    return false;
  const CurrentDescriptor& d = out->descriptor;
  PlaneTrees& trees = out->trees;
  int lengths[16];
  for (uint32_t j = 0; j < d.classTreeCount; ++j) {
    trees.classes[j] = newHuffmanTree();
    if (!trees.classes[j]) return false;
    descriptionLengths(side + d.classTreeOffset[j], lengths);
    if (!buildTreeFromLengths(trees.classes[j].get(), lengths)) return false;
  }
  // Set once the class trees are built. A count of 1 makes classTree() ignore the context;
  // otherwise the context selects the tree.
  trees.classCount = d.classTreeCount;
  trees.mode = newHuffmanTree();
  if (!trees.mode) return false;
  descriptionLengths(side + d.modeTreeOffset, lengths);
  if (!buildTreeFromLengths(trees.mode.get(), lengths)) return false;

  PlaneReaders& r = out->readers;
  startStreamReaders(p.container, &r);
  startSideReaders(p, d.flags, &r);
  // Without quantised levels the reader stays default-constructed, as there is no section to point
  // it at.
  if (d.quantised)
    r.quant = NibbleReader(side + d.quantOffset, p.sideSize() - d.quantOffset, kWholeBuffer);
  return true;
}

bool openOlderPlane(const uint8_t* plane, size_t size, const PlaneFormat& format,
                    OlderDescriptorForm form, uint64_t motionBytes, OlderPlane* out) {
  if (format.sections != SectionForm::kOlder) return false;
  if (!openPlane(plane, size, format, motionBytes, &out->opened)) return false;
  const OpenedPlane& p = out->opened;
  if (!readOlderDescriptor(p.sideData(), p.sideSize(), p.layout.descriptorOffset, form,
                           &out->descriptor))
    return false;
  const OlderDescriptor& d = out->descriptor;
  PlaneTrees& trees = out->trees;
  // The older descriptor carries the codes as well as their lengths, so the tree is built from
  // both, where the current form derives it from lengths alone.
  trees.classes[0] = newHuffmanTree();
  if (!trees.classes[0] ||
      !buildTreeFromCodes(trees.classes[0].get(), d.classLengths, d.classCodes, 4))
    return false;
  trees.classCount = 1;
  if (!buildMode(d.modeLengths, d.modeCodes, d.modeBits, &trees)) return false;

  PlaneReaders& r = out->readers;
  startStreamReaders(p.container, &r);
  startSideReaders(p, d.flags, &r);
  return true;
}

bool openQuantStream(const PlaneContainer& c, BitReader* out) {
  // Tested before the subtraction below, which would otherwise go below zero. An offset equal to
  // the end passes and gives a reader over no bytes.
  if (c.quantOffset > c.end) return false;
  *out = BitReader(c.plane + c.quantOffset, c.end - c.quantOffset);
  return true;
}

}  // namespace kelvo
