// Older 24-bit decoders: opaque RGB into 0xFFRRGGBB words, 3-byte table
// entries and escape literals, the fixed table of 4066 entries; lossless,
// driven by quality (sixteen class contexts at 11, quantised otherwise) and
// near-lossless with a caller's limit and modes 12 and 20.
#include "kelvo_wolder.h"
#include "wcodec/older/older_decoders.h"
#include "wcodec/older/older_engine.h"
#include "wcodec/older/plane_extent.h"

namespace kelvo::older {
namespace {

constexpr int kLosslessQuality = 11;

// Lossless: form A, one 24-bit addition with carries.
OlderMember rgb24(const InflateRule& rule) {
  OlderMember m;
  m.format = PlaneFormat{SectionForm::kOlder, EntryForm::kRGB, &rule, kFixedTableEntries};
  m.literals = EntryForm::kRGB;
  m.sampleBytes = 4;
  m.opaque = true;
  m.form = ResidualForm::kA;
  m.addition = Addition::kRGB;
  m.originForcedClass = true;
  m.firstEscapeIsPixel = true;
  return m;
}

OlderMember contexts(const InflateRule& rule) {
  OlderMember m = rgb24(rule);
  m.sixteenContexts = true;
  m.contextMask = 0x7u;
  return m;
}

// Quantised: form B, each colour channel by itself with the step.
OlderMember quantised(const InflateRule& rule) {
  OlderMember m = rgb24(rule);
  useColourQuantiser(&m);
  return m;
}

OlderMember nearLossless() {
  OlderMember m = quantised(inflate_rules::k24NL);
  m.greenAndGradientModes = true;
  return m;
}

const OlderMember kRGB24 = rgb24(inflate_rules::k24);
const OlderMember kQualityLossless = contexts(inflate_rules::k24PNL);
const OlderMember kQualityQuantised = quantised(inflate_rules::k24PNL);
const OlderMember kNearLossless = nearLossless();

// The result of the 24-bit members: the plane's length.
uint32_t decodeToLength(const OlderMember& m, const uint8_t* plane, size_t size,
                        const OlderTarget& t, const VDec_info* vdec) {
  // Without a local table the plane is not read at all.
  if (!vdec || vdec->localTable == 0) return 0;
  return decodeOlderToLength(m, plane, size, t);
}

}  // namespace

uint32_t decodeRGB24(const uint8_t* plane, size_t size, uint32_t* out, size_t outBytes, int w,
                     int h, const VDec_info* vdec) {
  return decodeToLength(kRGB24, plane, size, {out, outBytes, w, h, 0}, vdec);
}

uint32_t decodeRGB24PNL(const uint8_t* plane, size_t size, uint32_t* out, size_t outBytes, int w,
                        int h, const VDec_info* vdec, const KelvoDecoderInfo* info) {
  if (!vdec || vdec->localTable == 0 || !info) return 0;
  const int quality = info->quality;
  // 88 - 8 x quality in 64 bits: any int quality, no overflow.
  const int64_t limit = 88 - 8 * static_cast<int64_t>(quality);
  const OlderMember& m = quality == kLosslessQuality ? kQualityLossless : kQualityQuantised;
  return decodeToLength(m, plane, size, {out, outBytes, w, h, limit}, vdec);
}

uint32_t decodeRGB24NL(const uint8_t* plane, size_t size, uint32_t* out, size_t outBytes, int w,
                       int h, const VDec_info* vdec, int limit) {
  return decodeToLength(kNearLossless, plane, size, {out, outBytes, w, h, limit}, vdec);
}

}  // namespace kelvo::older

using namespace kelvo::older;

extern "C" KELVO_API uint32_t PVcodecDecoder_24bits(const uint8_t* plane, uint32_t* out, int w,
                                                    int h, const VDec_info* vdec) {
  CoreLengths n;
  if (!vdec || vdec->localTable == 0 || !coreLengths(plane, w, h, 4, &n)) return 0;
  return decodeRGB24(plane, n.planeBytes, out, n.outBytes, w, h, vdec);
}

extern "C" KELVO_API uint32_t PVcodecDecoder_24bits_PNL(const uint8_t* plane, uint32_t* out, int w,
                                                        int h, const VDec_info* vdec,
                                                        const KelvoDecoderInfo* info) {
  CoreLengths n;
  if (!vdec || vdec->localTable == 0 || !info || !coreLengths(plane, w, h, 4, &n)) return 0;
  return decodeRGB24PNL(plane, n.planeBytes, out, n.outBytes, w, h, vdec, info);
}

extern "C" KELVO_API uint32_t PVcodecDecoder_24bits_NL(const uint8_t* plane, uint32_t* out, int w,
                                                       int h, const VDec_info* vdec, int,
                                                       int limit) {
  CoreLengths n;
  if (!vdec || vdec->localTable == 0 || !coreLengths(plane, w, h, 4, &n)) return 0;
  return decodeRGB24NL(plane, n.planeBytes, out, n.outBytes, w, h, vdec, limit);
}

extern "C" KELVO_API uint32_t PVcodecDecoder_24bits_DIV(void) { return 0; }
