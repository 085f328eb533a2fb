// Types 3 (RGB565_A) and 4 (A_RGB565): an RGB565 colour plane and an alpha
// plane, each stored or coded, decoded into two work buffers and then
// interleaved into 3 bytes per pixel.
//
// Stored colour is width x height little-endian RGB565 values; stored alpha
// is height rows of width bytes, each padded with one byte when the width is
// odd. A coded alpha plane is decoded as 16-bit units at half the width
// (rounded up), each holding two samples, which gives the same padded rows.
#include <cstring>

#include "core/byte_cursor.h"
#include "core/log.h"
#include "kelvo_shims.h"
#include "kelvo_types.h"
#include "wcodec/frame_planes.h"
#include "wcodec/inflate_retry.h"

namespace kelvo {
namespace {

using WorkBuffer = ShimBuffer;

// The line values of the entry's messages.
constexpr int kLineNoColourBuffer = 34475;
constexpr int kLineNoAlphaBuffer = 34484;
constexpr int kLineColourFailed = 34500;
constexpr int kLineAlphaFailed = 34523;

void logAt(int line, const char* text) {
  __android_log_print(ANDROID_LOG_ERROR, KELVO_TAG_WCODEC, text, kWFrameEntryName, line);
}

void logDecodeSize(int line, int value) {
  __android_log_print(ANDROID_LOG_ERROR, KELVO_TAG_WCODEC, "[%s:%d]retVal(decodesize) is %d.",
                      kWFrameEntryName, line, value);
}

// One work buffer of `bytes` (at most what the shims can allocate), or null.
WorkBuffer allocWork(int64_t bytes) {
  if (bytes <= 0 || bytes > kMaxBufferBytes) return nullptr;
  return WorkBuffer(static_cast<uint8_t*>(DravoKelvo_Malloc(static_cast<unsigned>(bytes))));
}

// One plane of the pair into its work buffer: the stored bytes (already
// checked to lie inside the frame), or the 16-bit decoder at units x h.
// Returns the plane's size, 0 when it failed.
int64_t readPlane(const uint8_t* frame, int64_t frameSize, int64_t at, bool stored,
                  int64_t storedBytes, uint8_t* work, int64_t workBytes, int units, int h,
                  KelvoDecoderInfo* info) {
  if (stored) {
    std::memcpy(work, frame + at, static_cast<size_t>(storedBytes));
    return storedBytes;
  }
  return decode16BitPlane(frame, frameSize, at, work, workBytes, units, h, info);
}

// Colour rows carry no padding; alpha rows are padded to an even length.
void interleave(const uint8_t* rgb, const uint8_t* alpha, int w, int h, bool alphaFirst,
                uint8_t* out) {
  const int64_t alphaStride = static_cast<int64_t>(w) + (w & 1);
  for (int y = 0; y < h; ++y) {
    const uint8_t* a = alpha + y * alphaStride;
    for (int x = 0; x < w; ++x) {
      if (alphaFirst) {
        out[0] = a[x];
        out[1] = rgb[0];
        out[2] = rgb[1];
      } else {
        out[0] = rgb[0];
        out[1] = rgb[1];
        out[2] = a[x];
      }
      rgb += 2;
      out += 3;
    }
  }
}

}  // namespace

int decodeAlphaPair(const uint8_t* frame, int64_t frameSize, int64_t pos, uint8_t* out,
                    int64_t outCapacity, KelvoDecoderInfo* info) {
  const int w = info->width, h = info->height;
  if (!outputHolds(int64_t{w} * h * 3, outCapacity)) return 0;
  const int64_t colourBytes = int64_t{w} * h * 2;
  const int alphaUnits = static_cast<int>((int64_t{w} + 1) / 2);
  const int64_t alphaBytes = int64_t{alphaUnits} * h * 2;
  const int64_t alphaAt = pos + info->alpha_position;
  if (info->alpha_position < 0 || alphaAt > frameSize) {
    logPlaneOutOfBound(alphaAt, frameSize);
    return 0;
  }
  VDec_info& v = info->vdec;
  if (v.rawColor && !fitsIn(pos, colourBytes, frameSize)) {
    logPlaneOutOfBound(pos + colourBytes, frameSize);
    return 0;
  }
  if (v.rawAlpha && !fitsIn(alphaAt, alphaBytes, frameSize)) {
    logPlaneOutOfBound(alphaAt + alphaBytes, frameSize);
    return 0;
  }

  // Each work buffer holds 2 x n bytes: n pixels, or (width + 1) x height
  // when the pixel count is not a multiple of 4.
  const int64_t pixels = int64_t{w} * h;
  const int64_t n = pixels % 4 == 0 ? pixels : (int64_t{w} + 1) * h;
  const int64_t workBytes = 2 * n;
  WorkBuffer rgb565 = allocWork(workBytes);
  if (!rgb565) {
    logAt(kLineNoColourBuffer, "[%s:%d]!pRGB565");
    return 0;
  }
  WorkBuffer alpha = allocWork(workBytes);
  if (!alpha) {
    logAt(kLineNoAlphaBuffer, "[%s:%d]!pAlpha");
    return 0;
  }

  const int64_t c = readPlane(frame, frameSize, pos, v.rawColor, colourBytes, rgb565.get(),
                              workBytes, w, h, info);
  if (c <= 0) {
    logDecodeSize(kLineColourFailed, static_cast<int>(c));
    return 0;
  }
  // A coded alpha plane sets alphaPass, which stays set in the record.
  if (!v.rawAlpha) v.alphaPass = 1;
  const int64_t a = readPlane(frame, frameSize, alphaAt, v.rawAlpha, alphaBytes, alpha.get(),
                              workBytes, alphaUnits, h, info);
  if (a <= 0) {
    logDecodeSize(kLineAlphaFailed, static_cast<int>(c));
    return 0;
  }

  interleave(rgb565.get(), alpha.get(), w, h, info->raw_type == A_RGB565, out);
  return wFrameResult(pos + c + a);
}

}  // namespace kelvo
