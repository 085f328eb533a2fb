// Older 32-bit local-table decoders: 32-bit pixels, one class per pixel,
// residuals from a table of 32-bit words read in place.
#include "kelvo_wolder.h"
#include "wcodec/older/older_decoders.h"
#include "wcodec/older/older_engine.h"
#include "wcodec/older/plane_extent.h"
#include "wcodec/predictors.h"

namespace kelvo::older {
namespace {

constexpr int kLosslessQuality = 11;

OlderMember word32(const InflateRule& rule) {
  OlderMember m;
  // The format keeps the rule's address, so the rule must outlive the member. The final 0 makes
  // decodeOlderPlane read the stored entries in place instead of filling a fixed table.
  m.format = PlaneFormat{SectionForm::kOlder, EntryForm::kU32LE, &rule, 0};
  m.literals = EntryForm::kU32LE;
  m.sampleBytes = 4;
  m.originForcedClass = true;
  m.firstEscapeIsPixel = true;
  return m;
}

// Lossless: form A, one 32-bit addition.
OlderMember lossless(const InflateRule& rule) {
  OlderMember m = word32(rule);
  // In form A classes 0 to 6 index the table and 7 is the escape, so the forced origin class 7
  // takes a literal, which firstEscapeIsPixel then makes the pixel itself.
  m.form = ResidualForm::kA;
  m.addition = Addition::kWord;
  return m;
}

// Near-lossless: form B, byte-wise with the step on bytes 0-2, alpha never
// scaled, then the alpha clamp.
OlderMember nearLossless(const InflateRule& rule) {
  OlderMember m = word32(rule);
  useColourQuantiser(&m);
  m.mode4FourthTakesN = true;
  // In row 0, mode 4 predicts the last pixel of a tail group from two pixels left: at width 6,
  // pixel 5 comes from pixel 3.
  m.tailRow0TakesWW = true;
  // The clamp runs after every row is decoded, since prediction needs the unclamped pixels; it
  // lowers colour bytes to alpha, so 0x80FF4010 becomes 0x80804010.
  m.alphaClamp = true;
  return m;
}

OlderMember contexts(const InflateRule& rule) {
  OlderMember m = lossless(rule);
  // Switches the opening to openContextPlane and makes classAt pick a tree by neighbour activity,
  // so the plane must carry the sixteen-context block.
  m.sixteenContexts = true;
  m.alphaClamp = true;
  return m;
}

const OlderMember kLossless = lossless(inflate_rules::kLocalTable);
const OlderMember kNearLossless = nearLossless(inflate_rules::kLocalTableNL);
const OlderMember kQualityLossless = contexts(inflate_rules::kLocalTablePNL);
const OlderMember kQualityQuantised = nearLossless(inflate_rules::kLocalTablePNL);

}  // namespace

uint32_t decodeLocalTable(const uint8_t* plane, size_t size, uint32_t* out, size_t outBytes, int w,
                          int h) {
  return decodeOlderOutput(kLossless, plane, size, {out, outBytes, w, h, 0});
}

uint32_t decodeLocalTableNL(const uint8_t* plane, size_t size, uint32_t* out, size_t outBytes,
                            int w, int h, int limit) {
  return decodeOlderOutput(kNearLossless, plane, size, {out, outBytes, w, h, limit});
}

uint32_t decodeLocalTablePNL(const uint8_t* plane, size_t size, uint32_t* out, size_t outBytes,
                             int w, int h, const KelvoDecoderInfo* info) {
  if (!info) return 0;
  const int quality = info->quality;
  // 88 - 8 x quality in 64 bits: any int quality, no overflow.
  const int64_t limit = 88 - 8 * static_cast<int64_t>(quality);
  // The quality must match the plane, as it also picks the descriptor form. Exactly 11, where the
  // limit is 0, takes the sixteen-context member; 10 gives limit 8 and 12 gives -8, both
  // quantised.
  const OlderMember& m = quality == kLosslessQuality ? kQualityLossless : kQualityQuantised;
  return decodeOlderOutput(m, plane, size, {out, outBytes, w, h, limit});
}

}  // namespace kelvo::older

using namespace kelvo::older;

extern "C" KELVO_API uint32_t PVcodecDecoder_32bits_local_table(const uint8_t* plane, uint32_t* out,
                                                                int w, int h) {
  CoreLengths n;
  if (!coreLengths(plane, w, h, 4, &n)) return 0;
  return decodeLocalTable(plane, n.planeBytes, out, n.outBytes, w, h);
}

// The two unnamed arguments are ignored; the last one reaches the decoder as the limit.
extern "C" KELVO_API uint32_t PVcodecDecoder_32bits_local_table_NL(const uint8_t* plane,
                                                                   uint32_t* out, int w, int h, int,
                                                                   int, int limit) {
  CoreLengths n;
  if (!coreLengths(plane, w, h, 4, &n)) return 0;
  return decodeLocalTableNL(plane, n.planeBytes, out, n.outBytes, w, h, limit);
}

extern "C" KELVO_API uint32_t PVcodecDecoder_32bits_local_table_PNL(const uint8_t* plane,
                                                                    uint32_t* out, int w, int h,
                                                                    int,
                                                                    const KelvoDecoderInfo* info) {
  CoreLengths n;
  if (!info || !coreLengths(plane, w, h, 4, &n)) return 0;
  return decodeLocalTablePNL(plane, n.planeBytes, out, n.outBytes, w, h, info);
}

// Decodes nothing and gives the 0 that the other entries return on failure.
extern "C" KELVO_API uint32_t PVcodecDecoder_32bits_local_table_DIV(void) { return 0; }
