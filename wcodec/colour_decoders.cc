// PVcodecDecoder_32bits_NEW and PVcodecDecoder_24bits_NEW over the shared
// reconstruction core.
#include "wcodec/colour_decoders.h"

#include <cstring>

#include "wcodec/plane_output.h"
#include "wcodec/plane_reconstruct.h"

namespace kelvo {
namespace {

// Colour bytes above alpha are lowered to it.
void clampPremultiplied(uint32_t* px, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    // Alpha is the top byte and bounds the three bytes below it. For example, 0x80FF4010 has alpha
    // 0x80, so only 0xFF is lowered and the pixel becomes 0x80804010; with alpha 0 the whole pixel
    // becomes 0.
    const uint32_t v = px[i];
    const uint32_t a = v >> 24;
    uint32_t c0 = v & 0xFF, c1 = (v >> 8) & 0xFF, c2 = (v >> 16) & 0xFF;
    if (c0 > a) c0 = a;
    if (c1 > a) c1 = a;
    if (c2 > a) c2 = a;
    px[i] = c0 | (c1 << 8) | (c2 << 16) | (a << 24);
  }
}

}  // namespace

// The VDec_info argument is left unnamed because nothing here reads it, so a null one does not
// fail the call, unlike in decodeColour24Plane.
int decodeColour32Plane(const uint8_t* plane, size_t planeSize, uint8_t* out, size_t outCapacity,
                        int w, int h, VDec_info*, KelvoDecoderInfo* info) {
  if (!info) return 0;
  PlaneOutput<uint32_t> output;
  if (!output.open(out, outCapacity, w, h)) return 0;
  PlaneContainer container;
  if (!decodeCurrentPlane<Colour32Kind>(plane, planeSize, inflate_rules::k32New, w, h,
                                        info->quality, output.samples(), &container))
    return 0;
  // The clamp counts pixels, not bytes, hence the division by 4. It runs only after a successful
  // decode, on the finished samples.
  if (info->premultiplied) clampPremultiplied(output.samples(), output.bytes() / 4);
  output.finish();
  // An empty plane's 0 looks the same to the caller as a failure.
  return static_cast<int>(output.bytes());
}

int decodeColour24Plane(const uint8_t* plane, size_t planeSize, uint8_t* out, size_t outCapacity,
                        int w, int h, VDec_info* vdec, KelvoDecoderInfo* info) {
  // The null tests must come before localTable is read. Returning here leaves out untouched.
  if (!info || !vdec || vdec->localTable == 0) return 0;
  PlaneOutput<uint32_t> output;
  if (!output.open(out, outCapacity, w, h)) return 0;
  // The block order reads pixels of the band that are not written yet.
  if (output.bytes() > 0) std::memset(output.samples(), 0, output.bytes());
  PlaneContainer container;
  if (!decodeCurrentPlane<Colour24Kind>(plane, planeSize, inflate_rules::k24New, w, h,
                                        info->quality, output.samples(), &container))
    return 0;
  output.finish();
  // This counts input consumed, not output written as in decodeColour32Plane, so the two results
  // are not interchangeable.
  return static_cast<int>(container.planeLength());
}

}  // namespace kelvo
