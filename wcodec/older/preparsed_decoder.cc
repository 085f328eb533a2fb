// Decoding one plane of a pre-parsed context: one-byte pixels, one class
// and one 16-bit residual per pair of pixels, the context's shared mode
// stream, class tree and local table, the plane's own index bits, class
// stream, escape literals and class-flag bits.
#include "core/byte_cursor.h"
#include "kelvo_wpreparsed.h"
#include "wcodec/older/older_engine.h"
#include "wcodec/older/preparsed_side.h"

namespace kelvo::older {
namespace {

constexpr int kLosslessQuality = 11;

OlderMember pairs() {
  OlderMember m;
  m.format = PlaneFormat{SectionForm::kOlder, EntryForm::kU16LE, nullptr, kFixedTableEntries};
  m.literals = EntryForm::kU16LE;
  m.sampleBytes = 1;
  m.form = ResidualForm::kA;
  m.addition = Addition::kBytes;
  m.classPerGroup = true;
  m.unitSamples = 2;
  m.tailCopiesPerPixel = true;
  return m;
}
const OlderMember kPairs = pairs();

// The 12 mode-tree bytes: 8 codes and 4 bytes of 4-bit lengths of an
// 8-symbol tree.
bool buildModeTree(const uint8_t bytes[12], PlaneTrees* trees) {
  int lengths[16] = {}, codes[16] = {};
  for (int s = 0; s < 8; ++s) codes[s] = bytes[s];
  for (int i = 0; i < 4; ++i) {
    lengths[2 * i] = bytes[8 + i] >> 4;
    lengths[2 * i + 1] = bytes[8 + i] & 15;
  }
  trees->mode = newHuffmanTree();
  return trees->mode && buildTreeFromCodes(trees->mode.get(), lengths, codes, 3);
}

bool buildClassTree(const uint8_t bytes[14], PlaneTrees* trees) {
  int lengths[16] = {}, codes[16] = {};
  olderClassTree(bytes, lengths, codes);
  trees->classes[0] = newHuffmanTree();
  trees->classCount = 1;
  return trees->classes[0] && buildTreeFromCodes(trees->classes[0].get(), lengths, codes, 4);
}

bool decodePlane(const uint8_t* data, uint8_t* out, int w, int h, const KelvoDecoderInfo* info,
                 const DecodedHeader* c, const DecodedPlaneSizes* sizes, int planeIndex) {
  if (!data || !out || !info || !c || !sizes || w < 0 || h < 0) return false;
  // No location is defined for the quant levels of a quantised plane.
  if (info->quality != kLosslessQuality) return false;
  if (planeIndex < 0 || planeIndex >= KELVO_DECODED_MAX_PLANES) return false;
  if (c->tableCount > kFixedTableEntries || (c->tableCount > 0 && !c->table)) return false;
  const uint32_t k = static_cast<uint32_t>(planeIndex);

  // This plane's escapes and class-flag bits in the side data, which holds
  // the parts of all four slots (those past the parse's plane count are 0),
  // the mode-flag bits and the table.
  const uint64_t at = planeSideBytes(*sizes, k);
  const uint64_t escapes = sizes->escapeBytes[k], classFlags = sizes->classFlagBytes[k];
  const uint64_t sideBytes = c->sideData ? sideDataBytes(*c, *sizes) : 0;
  if (!fitsIn(static_cast<int64_t>(at), static_cast<int64_t>(escapes + classFlags),
              static_cast<int64_t>(sideBytes)))
    return false;
  if ((c->modeBytes > 0 && !c->modeStream) ||
      ((c->flags & 1) && c->modeFlagBytes > 0 && !c->modeFlags))
    return false;

  PlaneTrees trees;
  if (!buildModeTree(c->modeTreeBytes, &trees) || !buildClassTree(c->classTreeBytes, &trees))
    return false;
  const uint64_t indexBytes = c->indexBitBytes[k];
  const uint64_t planeBytes = indexBytes + sizes->classBytes[k];
  if (planeBytes > static_cast<uint64_t>(kMaxBufferBytes)) return false;
  PlaneReaders r;
  r.index = IndexBitReader(data, static_cast<size_t>(planeBytes));
  r.classes = SymbolReader(data + indexBytes, sizes->classBytes[k]);
  r.modes = SymbolReader(c->modeStream, c->modeBytes);
  if (c->flags & 1) r.modeFlags = FlagReader(c->modeFlags, c->modeFlagBytes, c->defaultMode);
  const uint8_t* side = c->sideData + at;
  r.escapes = ByteCursor(side, static_cast<size_t>(escapes));
  if (c->flags & 2)
    r.classFlags = FlagReader(side + escapes, static_cast<size_t>(classFlags), c->defaultClass);

  // The table's entries are native 16-bit values.
  LocalTable table;
  if (!table.init(reinterpret_cast<const uint8_t*>(c->table), c->tableCount, EntryForm::kU16LE,
                  true))
    return false;
  OlderStreams s;
  s.readers = &r;
  s.trees = &trees;
  s.base = c->classBase;
  s.table = &table;
  const int64_t room = checkedProduct(w, h, 1);
  if (room < 0) return false;
  OlderTarget t;
  t.out = out;
  t.outBytes = static_cast<size_t>(room);
  t.width = w;
  t.height = h;
  return decodeOlderStreams(kPairs, s, t);
}

}  // namespace
}  // namespace kelvo::older

extern "C" KELVO_API int PVcodecDecoder_1channel_16bits_E(
    const uint8_t* planeData, uint8_t* out, int w, int h, int, const KelvoDecoderInfo* info,
    const DecodedHeader* context, const DecodedPlaneSizes* sizes, int planeIndex) {
  return kelvo::older::decodePlane(planeData, out, w, h, info, context, sizes, planeIndex) ? 0 : -1;
}

extern "C" KELVO_API int PVcodecDecoder_1channel_32bits_E(const uint8_t*, uint8_t*, int, int, int,
                                                          int, const DecodedHeader32*) {
  return 0;
}
