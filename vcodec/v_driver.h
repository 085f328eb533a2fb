// The V frame drivers' internal entry points and the plane geometry they
// share with the animation record.
#ifndef KELVO_VCODEC_V_DRIVER_H
#define KELVO_VCODEC_V_DRIVER_H

#include <cstdint>

#include "kelvo_records.h"

namespace kelvo {

// Plane geometry of a frame at row stride width + padding.
struct VPlaneGeometry {
  int64_t width = 0;
  int64_t height = 0;
  int64_t stride = 0;       // colour samples per row
  int64_t alphaStride = 0;  // alpha bytes per row: stride rounded up to even
  int64_t colorBytes() const { return stride * height * 2; }
  int64_t alphaBytes() const { return alphaStride * height; }
};

VPlaneGeometry vPlaneGeometry(const KelvoDecoderInfo& info);

// True when the frame carries an alpha plane: stored types 3 to 7, except
// type 6 at 32 bits per pixel from the V headers (layouts other than 7).
bool vFrameHasAlpha(const KelvoDecoderInfo& info);

// Decodes a V still image or key frame. size is the number of bytes readable
// from frame; outCapacity the bytes the caller's destination (*outHolder)
// holds when no animation record is attached. The result is that of
// Kelvo_VDecodeFrame_Low.
int32_t decodeVStill(const uint8_t* frame, int64_t size, uint8_t** outHolder, int64_t outCapacity,
                     KelvoDecoderInfo* info);

}  // namespace kelvo

#endif  // KELVO_VCODEC_V_DRIVER_H
