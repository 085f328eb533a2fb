// Older 16-bit gray decoder: 16-bit values whose two bytes are predicted
// apart and reconstructed by one 16-bit addition; 16-bit big-endian table
// entries in the fixed table of 4066, 16-bit little-endian escape literals.
#include "kelvo_wolder.h"
#include "wcodec/older/older_decoders.h"
#include "wcodec/older/older_engine.h"
#include "wcodec/older/plane_extent.h"

namespace kelvo::older {
namespace {

OlderMember gray16() {
  OlderMember m;
  m.format = PlaneFormat{SectionForm::kOlder, EntryForm::kU16BE, &inflate_rules::kGray16,
                         kFixedTableEntries};
  m.literals = EntryForm::kU16LE;
  m.sampleBytes = 2;
  m.form = ResidualForm::kB;
  m.addition = Addition::kWord;  // kept to 16 bits by the sample
  m.originForcedClass = true;
  m.firstEscapeIsPixel = true;
  m.mode4LastColumnInTailOnly = true;
  return m;
}
const OlderMember kGray16 = gray16();

}  // namespace

uint32_t decodeGray16(const uint8_t* plane, size_t size, uint16_t* out, size_t outBytes, int w,
                      int h, const VDec_info* vdec) {
  // Without a local table the plane is not read at all.
  if (!vdec || vdec->localTable == 0) return 0;
  if (!decodeOlderPlane(kGray16, plane, size, {out, outBytes, w, h, 0})) return 0;
  // Four bytes per pixel, though each value takes two.
  return static_cast<uint32_t>(w) * static_cast<uint32_t>(h) * 4u;
}

}  // namespace kelvo::older

using namespace kelvo::older;

extern "C" KELVO_API uint32_t PVcodecDecoder_GrayScale_16bits(const uint8_t* plane, uint16_t* out,
                                                              int w, int h, const VDec_info* vdec) {
  CoreLengths n;
  if (!vdec || vdec->localTable == 0 || !coreLengths(plane, w, h, 2, &n)) return 0;
  return decodeGray16(plane, n.planeBytes, out, n.outBytes, w, h, vdec);
}
