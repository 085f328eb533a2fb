// The two 16-bit plane decoders over the shared reconstruction core: RGB565
// colour and packed alpha units (PVcodecDecoder_RGB_16bits_NEW) and gray with
// alpha (PVcodecDecoder_GrayScale_16bits_NEW). They differ only in their
// plane description and inflate rule.
#include "core/byte_cursor.h"
#include "wcodec/gray_decoder.h"
#include "wcodec/plane_header.h"
#include "wcodec/plane_output.h"
#include "wcodec/plane_reconstruct.h"
#include "wcodec/rgb16_decoder.h"

namespace kelvo {
namespace {

// Decodes planes of one 16-bit sample per pixel, with the kind and inflate rule supplied by two
// thin bounded functions. The arguments are checked before the output is opened, and the output is
// finished only when the decode succeeds. The gray function at the end measures both lengths
// first, then joins the same path.
template <class Kind>
int decode16BitPlane(const InflateRule& rule, const uint8_t* plane, size_t planeSize,
                     uint8_t* out, size_t outCapacity, int w, int h, VDec_info* vdec,
                     KelvoDecoderInfo* info) {
  if (!info || !vdec || vdec->localTable == 0) return 0;
  if (checkedProduct(w, h, 4) < 0) return 0;  // the result must fit
  PlaneOutput<uint16_t> output;
  if (!output.open(out, outCapacity, w, h)) return 0;
  PlaneContainer container;
  if (!decodeCurrentPlane<Kind>(plane, planeSize, rule, w, h, info->quality, output.samples(),
                                &container))
    return 0;
  output.finish();
  // Two bytes per sample, doubled, give 4 x w x h, the product bounded at the top: 10 x 10 takes
  // 200 bytes and returns 400.
  return static_cast<int>(2 * output.bytes());
}

}  // namespace

int decodeRgb16Plane(const uint8_t* plane, size_t planeSize, uint8_t* out, size_t outCapacity,
                     int w, int h, VDec_info* vdec, KelvoDecoderInfo* info) {
  return decode16BitPlane<Rgb16Kind>(inflate_rules::kRgb16New, plane, planeSize, out,
                                     outCapacity, w, h, vdec, info);
}

// A quantised plane is passed from behind its four leading bytes, as grayAlphaPath does; that
// caller then reads each sample as a gray byte followed by an alpha byte.
int decodeGray16Plane(const uint8_t* plane, size_t planeSize, uint8_t* out, size_t outCapacity,
                      int w, int h, VDec_info* vdec, KelvoDecoderInfo* info) {
  return decode16BitPlane<Gray16Kind>(inflate_rules::kGray16New, plane, planeSize, out,
                                      outCapacity, w, h, vdec, info);
}

}  // namespace kelvo

int PVcodecDecoder_GrayScale_16bits_NEW(const uint8_t* plane, uint16_t* out, int w, int h,
                                        VDec_info* vdec, KelvoDecoderInfo* info) {
  // The local table is tested here as well as in the template, because measuring the extent
  // already reads the plane.
  if (!plane || !vdec || vdec->localTable == 0) return 0;
  const size_t extent = kelvo::declaredPlaneExtent(plane, kelvo::SectionForm::kCurrent);
  const int64_t bytes = kelvo::checkedProduct(w, h, 2);
  if (extent == 0 || bytes < 0) return 0;
  return kelvo::decodeGray16Plane(plane, extent, reinterpret_cast<uint8_t*>(out),
                                  static_cast<size_t>(bytes), w, h, vdec, info);
}
