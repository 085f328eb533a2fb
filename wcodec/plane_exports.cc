// The exported plane decoders without a length: thin wrappers that bound
// each plane by the extent it declares (read within the bound the header
// states) and the output by w x h pixels.
#include "kelvo_wplanes.h"

#include "core/byte_cursor.h"
#include "wcodec/colour_decoders.h"
#include "wcodec/plane_header.h"
#include "wcodec/rgb16_decoder.h"

namespace {

// The plane's extent from its own fields; 0 for a plane that is refused.
size_t planeExtent(const uint8_t* plane) {
  return kelvo::declaredPlaneExtent(plane, kelvo::SectionForm::kCurrent);
}

size_t outputBytes(int w, int h, int bytesPerPixel) {
  const int64_t n = kelvo::checkedProduct(w, h, bytesPerPixel);
  return n < 0 ? 0 : static_cast<size_t>(n);
}

}  // namespace

int PVcodecDecoder_32bits_NEW(const uint8_t* plane, uint32_t* out, int w, int h, VDec_info* vdec,
                              KelvoDecoderInfo* info) {
  if (!plane) return 0;
  return kelvo::decodeColour32Plane(plane, planeExtent(plane), reinterpret_cast<uint8_t*>(out),
                                    outputBytes(w, h, 4), w, h, vdec, info);
}

int PVcodecDecoder_24bits_NEW(const uint8_t* plane, uint32_t* out, int width, int height,
                              VDec_info* vdec, KelvoDecoderInfo* info) {
  // The localTable gate comes before the plane is read.
  if (!plane || !vdec || vdec->localTable == 0) return 0;
  return kelvo::decodeColour24Plane(plane, planeExtent(plane), reinterpret_cast<uint8_t*>(out),
                                    outputBytes(width, height, 4), width, height, vdec, info);
}

int PVcodecDecoder_RGB_16bits_NEW(const uint8_t* plane, uint16_t* out, int width, int height,
                                  VDec_info* vdec, KelvoDecoderInfo* info) {
  if (!plane || !vdec || vdec->localTable == 0) return 0;
  return kelvo::decodeRgb16Plane(plane, planeExtent(plane), reinterpret_cast<uint8_t*>(out),
                                 outputBytes(width, height, 2), width, height, vdec, info);
}
