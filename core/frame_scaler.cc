// Resizing of decoded animation frames.
//
// Both methods map output positions to source positions with integer
// accumulators and no division per pixel. Along each axis, output position i
// samples source position floor((start + i * S) / d), S the source size, d
// the destination size: a sample accumulator (start + i * S) and a source
// accumulator (x * d) are stepped, and source position x is the one sampled
// while 0 <= sample - source < d. The accumulators are 64-bit, so no pair of
// 32-bit sizes can overflow them.
//
// Nearest neighbour (2 and 4 bytes per pixel) samples at the middle of each
// output pixel's footprint (start S >> 1). The four-sample average (3 bytes
// per pixel) samples at its quarter points (S >> 2 and (3 * S) >> 2) and
// keeps the sums of a pixel's three bytes packed in one 32-bit word.
#include "core/frame_scaler.h"

#include <cstdint>
#include <cstring>

#include "core/byte_cursor.h"
#include "core/last_error.h"
#include "core/log.h"
#include "kelvo_scaler.h"
#include "kelvo_shims.h"
#include "kelvo_types.h"

namespace kelvo {
namespace {

constexpr const char* kEntryName = "KelvoDecCommon_ScaleAniImage_ANI";

int refuse(int32_t code, const char* fmt) {
  storeError(code);
  KELVO_LOGE_AS(KELVO_TAG_COMMON, kEntryName, fmt);
  return 0;
}

// One row of nearest-neighbour samples.
template <int kBytes>
void nearestRow(const uint8_t* row, int64_t srcWidth, uint8_t* out, int64_t dstWidth) {
  int64_t sample = srcWidth >> 1;
  int64_t source = 0;
  int64_t i = 0;
  for (int64_t x = 0; x < srcWidth && i < dstWidth; ++x, source += dstWidth) {
    while (i < dstWidth && sample - source < dstWidth) {
      std::memcpy(out + i * kBytes, row + x * kBytes, kBytes);
      sample += srcWidth;
      ++i;
    }
  }
}

template <int kBytes>
void nearest(const uint8_t* src, int64_t srcWidth, int64_t srcHeight, size_t srcPitch,
             uint8_t* dst, int64_t dstWidth, int64_t dstHeight) {
  const size_t dstPitch = static_cast<size_t>(dstWidth) * kBytes;
  int64_t sample = srcHeight >> 1;
  int64_t source = 0;
  int64_t j = 0;
  const uint8_t* doneRow = nullptr;  // source row of the last output row built
  const uint8_t* doneOut = nullptr;
  for (int64_t y = 0; y < srcHeight && j < dstHeight; ++y, source += dstHeight) {
    const uint8_t* row = src + static_cast<size_t>(y) * srcPitch;
    while (j < dstHeight && sample - source < dstHeight) {
      uint8_t* out = dst + static_cast<size_t>(j) * dstPitch;
      if (row == doneRow) {
        // Up-scaled rows repeat the row built from the same source row.
        std::memcpy(out, doneOut, dstPitch);
      } else {
        nearestRow<kBytes>(row, srcWidth, out, dstWidth);
        doneRow = row;
        doneOut = out;
      }
      sample += srcHeight;
      ++j;
    }
  }
}

// Byte 0 of a sample goes to bit 20, byte 1 to bit 10, byte 2 to bit 0; four
// samples sum to at most 1020 per field, so no field reaches the next.
inline uint32_t packed(const uint8_t* p) {
  return (static_cast<uint32_t>(p[0]) << 20) | (static_cast<uint32_t>(p[1]) << 10) | p[2];
}

// Adds (or, with store, stores) the left and right samples of one source
// row to the words of an output row.
void sampleRow(const uint8_t* row, int64_t srcWidth, uint32_t* words, int64_t dstWidth,
               bool store) {
  int64_t leftSample = srcWidth >> 2;
  int64_t rightSample = (3 * srcWidth) >> 2;
  int64_t left = 0, leftSource = 0;
  int64_t right = 0, rightSource = 0;
  for (int64_t i = 0; i < dstWidth; ++i) {
    while (leftSample - leftSource >= dstWidth) {
      ++left;
      leftSource += dstWidth;
    }
    while (rightSample - rightSource >= dstWidth) {
      ++right;
      rightSource += dstWidth;
    }
    const uint32_t sum = packed(row + 3 * left) + packed(row + 3 * right);
    words[i] = store ? sum : words[i] + sum;
    leftSample += srcWidth;
    rightSample += srcWidth;
  }
}

void writeRow(const uint32_t* words, uint8_t* out, int64_t dstWidth) {
  for (int64_t i = 0; i < dstWidth; ++i) {
    const uint32_t w = words[i];
    out[3 * i] = static_cast<uint8_t>(w >> 22);
    out[3 * i + 1] = static_cast<uint8_t>((w >> 12) & 0xFF);
    out[3 * i + 2] = static_cast<uint8_t>((w >> 2) & 0xFF);
  }
}

// The source is read once, top to bottom. A source row may be the bottom
// sample row of one output row and the top sample row of the next, so the
// two output rows in progress alternate between the two line buffers.
void average(const uint8_t* src, int64_t srcWidth, int64_t srcHeight, size_t srcPitch,
             uint8_t* dst, int64_t dstWidth, int64_t dstHeight, uint32_t* lines) {
  const size_t dstPitch = static_cast<size_t>(dstWidth) * 3;
  int64_t topSample = srcHeight >> 2;
  int64_t bottomSample = (3 * srcHeight) >> 2;
  int64_t nextStart = 0;   // next output row to take its top samples
  int64_t nextFinish = 0;  // next output row to take its bottom samples
  for (int64_t y = 0, source = 0; y < srcHeight && nextFinish < dstHeight;
       ++y, source += dstHeight) {
    const uint8_t* row = src + static_cast<size_t>(y) * srcPitch;
    for (;;) {
      const bool top = nextStart < dstHeight && topSample - source < dstHeight;
      if (top) {
        sampleRow(row, srcWidth, lines + (nextStart & 1) * dstWidth, dstWidth, true);
        topSample += srcHeight;
        ++nextStart;
      }
      const bool bottom = nextFinish < nextStart && bottomSample - source < dstHeight;
      if (bottom) {
        uint32_t* words = lines + (nextFinish & 1) * dstWidth;
        sampleRow(row, srcWidth, words, dstWidth, false);
        writeRow(words, dst + static_cast<size_t>(nextFinish) * dstPitch, dstWidth);
        bottomSample += srcHeight;
        ++nextFinish;
      }
      if (!top && !bottom) break;
    }
  }
}

}  // namespace

int32_t scalerBytesPerPixel(int32_t type) {
  switch (type) {
    case RGB565:
      return 2;
    case RGB888:
    case BGR888:
      return 3;
    case ARGB:
    case RGBA:
    case BGRA:
      return 4;
    default:
      return 0;
  }
}

int scaleFrame(const KelvoDecoderInfo& info, const uint8_t* src, int64_t srcPitch,
               int64_t srcCapacity, uint8_t* dst, int64_t dstCapacity, int32_t dstWidth,
               int32_t dstHeight) {
  const int32_t bpp = scalerBytesPerPixel(info.raw_type);
  if (bpp == 0)
    return refuse(KL_DEC_UNSUPPORTED_TYPE_ANI, "[%s:%d]KL ScaleAniImage_ANI unsupported type ani");
  if (!dst)
    return refuse(KL_DEC_OUT_OF_MEMORY_ANI, "[%s:%d]KL ScaleAniImage_ANI out of memory ani");

  const int64_t srcWidth = info.width;
  const int64_t srcHeight = info.height;
  const int64_t rowBytes = checkedProduct(srcWidth, 1, bpp);
  // The source bytes in use: every row but the last at its pitch, then the
  // last row's pixels.
  const int64_t leadBytes = srcHeight < 1 ? -1 : checkedProduct(srcPitch, srcHeight - 1, 1);
  const int64_t srcBytes =
      rowBytes < 0 || leadBytes < 0 || srcPitch < rowBytes ? -1 : leadBytes + rowBytes;
  const int64_t dstBytes = checkedProduct(dstWidth, dstHeight, bpp);
  // The averaging method keeps two rows of one 32-bit word per output pixel.
  const int64_t lineBytes = bpp == 3 ? checkedProduct(dstWidth, 2, 4) : 0;
  if (srcWidth < 1 || srcHeight < 1 || dstWidth < 1 || dstHeight < 1 || srcBytes < 0 ||
      dstBytes < 0 || lineBytes < 0)
    return refuse(KL_DEC_INVALID_SIZE_ANI, "[%s:%d]KL ScaleAniImage_ANI invalid size ani");
  if (!src || srcBytes > srcCapacity || dstBytes > dstCapacity)
    return refuse(KL_DEC_INVALID_ADDRESS_ANI,
                  "[%s:%d]KL ScaleAniImage_ANI out of bound address ani");

  const auto pitch = static_cast<size_t>(srcPitch);
  if (srcWidth == dstWidth && srcHeight == dstHeight) {
    for (int64_t y = 0; y < srcHeight; ++y)
      DravoKelvo_Memcpy(dst + y * rowBytes, src + static_cast<size_t>(y) * pitch,
                        static_cast<unsigned int>(rowBytes));
    return 1;
  }
  switch (bpp) {
    case 2:
      nearest<2>(src, srcWidth, srcHeight, pitch, dst, dstWidth, dstHeight);
      return 1;
    case 4:
      nearest<4>(src, srcWidth, srcHeight, pitch, dst, dstWidth, dstHeight);
      return 1;
    default:
      break;
  }
  auto* lines = static_cast<uint32_t*>(DravoKelvo_Malloc(static_cast<unsigned int>(lineBytes)));
  if (!lines)
    return refuse(KL_DEC_OUT_OF_MEMORY_ANI, "[%s:%d]KL ScaleAniImage_ANI out of memory ani");
  average(src, srcWidth, srcHeight, pitch, dst, dstWidth, dstHeight, lines);
  DravoKelvo_Free(lines);
  return 1;
}

int scaleFrame(const KelvoDecoderInfo& info, const uint8_t* src, int64_t srcCapacity, uint8_t* dst,
               int64_t dstCapacity, int32_t dstWidth, int32_t dstHeight) {
  return scaleFrame(info, src, int64_t{info.width} * scalerBytesPerPixel(info.raw_type),
                    srcCapacity, dst, dstCapacity, dstWidth, dstHeight);
}

}  // namespace kelvo

extern "C" int KelvoDecCommon_ScaleAniImage_ANI(KelvoDecoderInfo info, uint8_t* src, uint8_t* dst,
                                                int dstWidth, int dstHeight) {
  // The caller sizes both frames from their geometry and pixel type.
  const int64_t bpp = kelvo::scalerBytesPerPixel(info.raw_type);
  return kelvo::scaleFrame(info, src, kelvo::checkedProduct(info.width, info.height, bpp), dst,
                           kelvo::checkedProduct(dstWidth, dstHeight, bpp), dstWidth, dstHeight);
}
