// Older lossless 24-bit decoder: opaque RGB into 0xFFRRGGBB words, 3-byte
// table entries and escape literals, the fixed table of 4066 entries.
#include "kelvo_wolder.h"
#include "wcodec/older/older_decoders.h"
#include "wcodec/older/older_engine.h"
#include "wcodec/older/plane_extent.h"

namespace kelvo::older {
namespace {

OlderMember rgb24() {
  OlderMember m;
  m.format =
      PlaneFormat{SectionForm::kOlder, EntryForm::kRGB, &inflate_rules::k24, kFixedTableEntries};
  m.literals = EntryForm::kRGB;
  m.sampleBytes = 4;
  m.opaque = true;
  m.form = ResidualForm::kA;
  m.addition = Addition::kRGB;
  m.originForcedClass = true;
  m.firstEscapeIsPixel = true;
  return m;
}
const OlderMember kRGB24 = rgb24();

}  // namespace

uint32_t decodeRGB24(const uint8_t* plane, size_t size, uint32_t* out, size_t outBytes, int w,
                     int h, const VDec_info* vdec) {
  // Without a local table the plane is not read at all.
  if (!vdec || vdec->localTable == 0) return 0;
  const OlderTarget t{out, outBytes, w, h, 0};
  if (!decodeOlderPlane(kRGB24, plane, size, t)) return 0;
  PlaneContainer c;
  if (!readPlaneContainer(plane, size, SectionForm::kOlder, &c)) return 0;
  return c.planeLength();
}

}  // namespace kelvo::older

using namespace kelvo::older;

extern "C" KELVO_API uint32_t PVcodecDecoder_24bits(const uint8_t* plane, uint32_t* out, int w,
                                                    int h, const VDec_info* vdec) {
  CoreLengths n;
  if (!vdec || vdec->localTable == 0 || !coreLengths(plane, w, h, 4, &n)) return 0;
  return decodeRGB24(plane, n.planeBytes, out, n.outBytes, w, h, vdec);
}

extern "C" KELVO_API uint32_t PVcodecDecoder_24bits_DIV(void) { return 0; }
