// PVcodecDecoder_1channel_16bits_NEW and PVcodecDecoder_1channel_32bits_NEW
// over the shared reconstruction core.
#include "wcodec/one_channel_decoders.h"

#include "core/byte_cursor.h"
#include "wcodec/plane_header.h"
#include "wcodec/plane_output.h"
#include "wcodec/plane_reconstruct.h"

namespace kelvo {
namespace {

// Decodes planes of one byte per pixel through a single template whose kind sets the entry form.
// The functions at the end measure plane and output for the bounded functions, which run the
// template and turn its bool into their own results. The output is opened before the decode writes
// its samples and finished only after success.
template <class K>
bool decodeOneChannel(const uint8_t* plane, size_t planeSize, uint8_t* out, size_t outCapacity,
                      int w, int h, KelvoDecoderInfo* info, const InflateRule& rule,
                      PlaneContainer* container) {
  if (!info) return false;
  PlaneOutput<uint8_t> output;
  if (!output.open(out, outCapacity, w, h)) return false;
  if (!decodeCurrentPlane<K>(plane, planeSize, rule, w, h, info->quality, output.samples(),
                             container))
    return false;
  output.finish();
  return true;
}

size_t extentOf(const uint8_t* plane) { return declaredPlaneExtent(plane, SectionForm::kCurrent); }

size_t bytesOf(int w, int h) {
  const int64_t n = checkedProduct(w, h, 1);
  // A refused size is negative; cast straight to size_t it would become a huge capacity, so it is
  // given as 0.
  return n < 0 ? 0 : static_cast<size_t>(n);
}

}  // namespace

// The plane starts behind the selector byte that the dispatch paths read, so they pass plane + 1
// and a size one less.
uint32_t decodeOneChannel16Plane(const uint8_t* plane, size_t planeSize, uint8_t* out,
                                 size_t outCapacity, int w, int h, KelvoDecoderInfo* info) {
  PlaneContainer c;
  if (!decodeOneChannel<OneChannel16Kind>(plane, planeSize, out, outCapacity, w, h, info,
                                          inflate_rules::k1Channel16New, &c))
    return 0;
  return c.sectionSum();
}

uint32_t decodeOneChannel32Plane(const uint8_t* plane, size_t planeSize, uint8_t* out,
                                 size_t outCapacity, int w, int h, KelvoDecoderInfo* info) {
  PlaneContainer c;
  if (!decodeOneChannel<OneChannel32Kind>(plane, planeSize, out, outCapacity, w, h, info,
                                          inflate_rules::k1Channel32New, &c))
    return 0;
  // The container only serves the decode here; the result is the pixel count, so 5 x 3 gives 15.
  return static_cast<uint32_t>(bytesOf(w, h));
}

}  // namespace kelvo

uint32_t PVcodecDecoder_1channel_16bits_NEW(const uint8_t* plane, uint8_t* out, int w, int h,
                                            KelvoDecoderInfo* info) {
  // The extent comes from the plane's own fields, so null is refused before the arguments below
  // are evaluated.
  if (!plane) return 0;
  return kelvo::decodeOneChannel16Plane(plane, kelvo::extentOf(plane), out, kelvo::bytesOf(w, h),
                                        w, h, info);
}

uint32_t PVcodecDecoder_1channel_32bits_NEW(const uint8_t* plane, uint8_t* out, int w, int h,
                                            KelvoDecoderInfo* info) {
  if (!plane) return 0;
  return kelvo::decodeOneChannel32Plane(plane, kelvo::extentOf(plane), out, kelvo::bytesOf(w, h),
                                        w, h, info);
}
