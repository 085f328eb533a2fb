// The dispatcher of coded W planes: checks the plane's coding mode, picks the
// plane decoder from the image flags (and, on the palette-index and
// opaque-gray paths, from the plane selector byte) and widens gray planes to
// 32-bit pixels. Zip sections carry packed palette-index and gray planes.
#ifndef KELVO_WCODEC_PLANE_DISPATCH_H
#define KELVO_WCODEC_PLANE_DISPATCH_H

#include <cstddef>
#include <cstdint>

#include "kelvo_records.h"

namespace kelvo {

// A coded plane decodes only when its coding mode is this one: the alpha
// plane's while the frame entry decodes an alpha plane, else the colour
// plane's.
constexpr int32_t kCodedPlaneMode = 8;
inline bool planeIsCoded(const VDec_info& vdec) {
  return (vdec.alphaPass ? vdec.alphaMode : vdec.colorMode) == kCodedPlaneMode;
}

// Palette-index planes are lossless: once such a plane has passed the mode
// check, the dispatcher leaves quality 11 in the record whether or not the
// plane decodes. A caller that refuses a coded plane before handing it over
// calls this so the record is left as the dispatcher would leave it.
inline void settlePaletteQuality(const VDec_info& vdec, KelvoDecoderInfo* info) {
  if (vdec.indexColor && planeIsCoded(vdec)) info->quality = 11;
}

// Decodes one coded plane of planeSize bytes into out, which holds
// outCapacity bytes. The result is that of PVcodecDecoder_NEW: the size the
// chosen decoder reported (four times it for palette-index and gray planes),
// 0 on any failure. A path that would write more than outCapacity fails
// before writing.
int decodePlaneNew(const uint8_t* plane, size_t planeSize, uint8_t* out, size_t outCapacity,
                   int w, int h, VDec_info* vdec, KelvoDecoderInfo* info);

// The bytes a coded plane declares through its own fields on the path the
// record's flags choose (the selector byte, a zip section's head, the 4
// skipped bytes of a quantised gray plane, the container's extent from
// declaredPlaneExtent, which refuses a section table that ends past its
// entropy block). It reads those fields, so the caller must hold them: the
// bytes in front of the container and the larger of its section table's
// end and its own end. A refused container leaves only the bytes in front
// of it, which no plane decodes from.
uint64_t declaredDispatchExtent(const uint8_t* plane, const VDec_info* vdec,
                                const KelvoDecoderInfo* info);

}  // namespace kelvo

// The dispatcher under its own name and parameter list (not exported): the
// plane's extent is taken from its own header fields.
int PVcodecDecoder_NEW(const uint8_t* plane, uint8_t* out, int w, int h, VDec_info* vdec,
                       KelvoDecoderInfo* info);

#endif  // KELVO_WCODEC_PLANE_DISPATCH_H
