// Older inter-frame decoders: the 24-bit and 16-bit planes of animation
// frames, whose mode-7 blocks copy from the previous frame displaced by the
// motion vector of their 8x8 block.
#include "kelvo_wolder.h"
#include "wcodec/older/older_decoders.h"
#include "wcodec/older/older_engine.h"
#include "wcodec/older/plane_extent.h"

namespace kelvo::older {
namespace {

OlderMember interFrame(const PlaneFormat& format) {
  OlderMember m;
  m.format = format;
  m.originForcedClass = true;
  m.firstEscapeIsPixel = true;
  m.interFrame = true;
  m.motionTable = true;
  return m;
}

// Opaque RGB words, form A, the 24-bit addition; MED in mode 3.
OlderMember rgb() {
  OlderMember m = interFrame(PlaneFormat{SectionForm::kOlder, EntryForm::kRGB,
                                         &inflate_rules::k24Animation, kFixedTableEntries});
  m.literals = EntryForm::kRGB;
  m.sampleBytes = 4;
  m.opaque = true;
  m.form = ResidualForm::kA;
  m.addition = Addition::kRGB;
  return m;
}

// 16-bit values, form B, one-byte escape literals, mode 3 from the pixel
// two to the left; the motion table only when the caller says so.
OlderMember values16(bool motion) {
  OlderMember m = interFrame(PlaneFormat{SectionForm::kOlder, EntryForm::kU16BE,
                                         &inflate_rules::k16Animation, kFixedTableEntries});
  m.byteLiterals = true;
  m.sampleBytes = 2;
  m.form = ResidualForm::kB;
  m.addition = Addition::kWord;  // kept to 16 bits by the sample
  m.motionTable = motion;
  m.mode3TakesWW = true;
  m.lastRowsNoColumnRule = true;
  return m;
}

const OlderMember kRGB = rgb();
const OlderMember k16WithMotion = values16(true);
const OlderMember k16WithoutMotion = values16(false);

}  // namespace

uint32_t decodeRGB24Animation(const uint8_t* plane, size_t size, uint32_t* out, size_t outBytes,
                              int w, int h, const VDec_info* vdec, const uint32_t* previous,
                              size_t previousBytes) {
  // Without a local table the plane is not read at all.
  if (!vdec || vdec->localTable == 0) return 0;
  return decodeOlderToLength(kRGB, plane, size, {out, outBytes, w, h, 0, previous, previousBytes});
}

uint32_t decode16Animation(const uint8_t* plane, size_t size, uint16_t* out, size_t outBytes, int w,
                           int h, const VDec_info* vdec, const uint16_t* previous,
                           size_t previousBytes, int hasMotion) {
  if (!vdec || vdec->localTable == 0) return 0;
  const OlderMember& m = hasMotion ? k16WithMotion : k16WithoutMotion;
  return decodeOlderToLength(m, plane, size, {out, outBytes, w, h, 0, previous, previousBytes});
}

}  // namespace kelvo::older

using namespace kelvo::older;

extern "C" KELVO_API uint32_t PVcodecDecoder_24bits_Animation(const uint8_t* plane, uint32_t* out,
                                                              int w, int h, const VDec_info* vdec,
                                                              const uint32_t* previous) {
  CoreLengths n;
  if (!vdec || vdec->localTable == 0 || !coreLengths(plane, w, h, 4, &n)) return 0;
  return decodeRGB24Animation(plane, n.planeBytes, out, n.outBytes, w, h, vdec, previous,
                              n.outBytes);
}

extern "C" KELVO_API uint32_t PVcodecDecoder_16bits_Animation(const uint8_t* plane, uint16_t* out,
                                                              int w, int h, const VDec_info* vdec,
                                                              const uint16_t* previous,
                                                              int hasMotion) {
  CoreLengths n;
  if (!vdec || vdec->localTable == 0 || !coreLengths(plane, w, h, 2, &n)) return 0;
  return decode16Animation(plane, n.planeBytes, out, n.outBytes, w, h, vdec, previous, n.outBytes,
                           hasMotion);
}
