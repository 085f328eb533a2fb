// The V still-image and key-frame driver (Kelvo_VDecodeFrame_Low): runs the
// block decoders into the right buffers, keeps the reference frame of an
// animation and converts the result into the delivered pixel type.
#include <cstdint>
#include <cstring>

#include "core/ani_input.h"
#include "core/byte_cursor.h"
#include "core/last_error.h"
#include "core/log.h"
#include "core/pixel_types.h"
#include "core/shim_buffer.h"
#include "kelvo_output.h"
#include "kelvo_shims.h"
#include "kelvo_types.h"
#include "kelvo_vcodec.h"
#include "vcodec/block_decoders.h"
#include "vcodec/output_conversion.h"
#include "vcodec/v_driver.h"

namespace kelvo {
namespace {

constexpr const char* kName = "Kelvo_VDecodeFrame_Low";

int32_t outOfBound() {
  KELVO_LOGE_AS(KELVO_TAG_VCODEC, kName, "[%s:%d]KL DecodeFrame_Low out of bound address ani");
  return KL_DEC_INVALID_ADDRESS_ANI;
}

// The result of a decoded frame: the stream bytes it used. A count past the
// input (a frame whose closing pad bytes are cut off) is a truncated frame.
int32_t usedWithin(int64_t used, int64_t size) {
  if (used > size) return outOfBound();
  return used > INT32_MAX ? 0 : static_cast<int32_t>(used);
}

// Copies a raw colour plane (width x height contiguous words at offset
// `at`) into rows of the plane's stride. False when it reaches past size.
bool copyRawColor(const uint8_t* frame, int64_t size, int64_t at, const VPlaneGeometry& g,
                  uint8_t* plane, int64_t planeBytes) {
  const int64_t rowBytes = g.width * 2;
  if (!fitsIn(at, rowBytes * g.height, size)) return false;
  if (g.stride * 2 * (g.height - 1) + rowBytes > planeBytes) return false;
  for (int64_t y = 0; y < g.height; ++y)
    std::memcpy(plane + y * g.stride * 2, frame + at + y * rowBytes, static_cast<size_t>(rowBytes));
  return true;
}

// Copies a raw alpha plane ((width + 1) / 2 pairs a row, contiguous) into
// rows of the even-rounded stride.
bool copyRawAlpha(const uint8_t* frame, int64_t size, int64_t at, const VPlaneGeometry& g,
                  uint8_t* plane, int64_t planeBytes) {
  const int64_t rowBytes = (g.width + 1) / 2 * 2;
  if (!fitsIn(at, rowBytes * g.height, size)) return false;
  if (g.alphaStride * (g.height - 1) + rowBytes > planeBytes) return false;
  for (int64_t y = 0; y < g.height; ++y)
    std::memcpy(plane + y * g.alphaStride, frame + at + y * rowBytes, static_cast<size_t>(rowBytes));
  return true;
}

// The block decoders read some samples before they write them: the last
// sample of the row above a column-0 block (which lies in a block not yet
// decoded), row padding, and the blocks that keep their present value. In
// memory the caller hands in, or in a private buffer, the driver has them
// clear the plane as they go, so those reads give 0 whatever the buffer
// held: the pixels depend on the stream alone. An animation record's
// buffers are never cleared: creation filled them (colour 0, alpha 0xFF)
// and they keep what the frames before left, which is what those reads
// give.
constexpr bool kClearPlane = true;
constexpr bool kKeepPlane = false;

}  // namespace

VPlaneGeometry vPlaneGeometry(const KelvoDecoderInfo& info) {
  VPlaneGeometry g;
  g.width = info.width;
  g.height = info.height;
  g.stride = g.width + info.vdec.padding;
  g.alphaStride = (g.stride + 1) / 2 * 2;
  return g;
}

bool vFrameHasAlpha(const KelvoDecoderInfo& info) {
  if (info.raw_type < 3 || info.raw_type > 7) return false;
  return !(info.raw_type == RGBA && info.bitsPerPixel == 32 && info.vdec.vdecVersion != 7);
}

int32_t decodeVStill(const uint8_t* frame, int64_t size, uint8_t** outHolder, int64_t outCapacity,
                     KelvoDecoderInfo* info) {
  if (!frame || !outHolder || !info || size < 1) return 0;
  if (info->width <= 0 || info->height <= 0 || info->vdec.padding < 0) return 0;
  VDec_info* vdec = &info->vdec;
  const bool hasAlpha = vFrameHasAlpha(*info);
  KelvoDecoderAniInfo* ani = vdec->pAniDecInfo;

  if (vdec->tiny) {
    if (!*outHolder) return 0;
    return usedWithin(decodeTinyKeyFrame(frame, reinterpret_cast<uint16_t*>(*outHolder), info, vdec,
                                         size, outCapacity / 2, KeyRead::kRealLength, kClearPlane),
                      size);
  }

  uint8_t* dest = *outHolder;
  int64_t destCapacity = outCapacity;
  // A record's buffers were sized for its first frame; a frame of another
  // geometry cannot be decoded into them.
  AniBufferSizes caps{};
  if (ani && !AniInput(ani).buffersFor(*info, &caps)) return 0;
  const bool intoRecord = info->aniFlag && ani;
  if (intoRecord) {
    dest = (info->frameNumber & 1) ? ani->pOutputBuffer1 : ani->pOutputBuffer2;
    destCapacity = caps.output;
  }
  if (!dest) return 0;
  *outHolder = dest;
  vdec->out_type = ani ? ani->out_type : info->raw_type;
  const VPlaneGeometry g = vPlaneGeometry(*info);
  const int64_t headerSize = info->headerSize;

  if (hasAlpha) {
    ShimBuffer privateAlpha, privateColor;
    uint8_t* color;
    uint8_t* alpha;
    int64_t colorCapacity, alphaCapacity;
    const bool clearPlanes = ani ? kKeepPlane : kClearPlane;
    if (ani) {
      color = ani->pImageBuffer1;
      alpha = ani->pAlphaBuffer1;
      colorCapacity = caps.colour;
      alphaCapacity = caps.alpha;
      if (!color || !alpha) return 0;
    } else {
      alphaCapacity = (g.width + 1) / 2 * 2 * g.height * 2;
      colorCapacity = g.width * g.height * 3;
      const bool padded = g.stride != g.width;
      privateAlpha = allocShimBuffer(alphaCapacity, vdec->rawAlpha || padded);
      if (privateAlpha) privateColor = allocShimBuffer(colorCapacity, vdec->rawColor || padded);
      if (!privateAlpha || !privateColor) {
        storeError(KL_DEC_OUT_OF_MEMORY_ANI);
        KELVO_LOGE_AS(KELVO_TAG_VCODEC, kName, "[%s:%d] DecodeFrame_Low KL_DEC_OUT_OF_MEMORY_ANI ");
        return KL_DEC_OUT_OF_MEMORY_ANI;
      }
      color = privateColor.get();
      alpha = privateAlpha.get();
    }

    int64_t colorEnd;
    if (vdec->rawColor) {
      if (!copyRawColor(frame, size, headerSize, g, color, colorCapacity)) return outOfBound();
      colorEnd = headerSize + g.width * g.height * 2;
    } else {
      colorEnd = decodeKeyFrameColor(frame, reinterpret_cast<uint16_t*>(color), info, vdec, size,
                                     colorCapacity / 2, KeyRead::kRealLength, clearPlanes);
      if (colorEnd == 0) {
        KELVO_LOGE_AS(KELVO_TAG_VCODEC, kName, "[%s:%d] return false");
        return 0;
      }
    }

    // The alpha plane's position comes from the stream: it must lie inside
    // the frame before a pointer is formed from it.
    const int64_t alphaAt = info->alpha_position;
    if (alphaAt < 0 || alphaAt >= size) return outOfBound();
    int64_t alphaSize;
    if (vdec->rawAlpha) {
      if (!copyRawAlpha(frame, size, alphaAt, g, alpha, alphaCapacity)) return outOfBound();
      alphaSize = (g.width + 1) / 2 * g.height * 2;
    } else {
      alphaSize = decodeKeyFrameAlpha(frame + alphaAt, reinterpret_cast<uint16_t*>(alpha), info,
                                      vdec, size - alphaAt, alphaCapacity / 2,
                                      KeyRead::kRealLength, clearPlanes);
      if (alphaSize == 0) {
        KELVO_LOGE_AS(KELVO_TAG_VCODEC, kName, "[%s:%d] return false");
        return 0;
      }
    }

    if (ani) {
      ani->PreImage = color;
      ani->PreAlpha = alpha;
    }
    if (!convertOutput(dest, destCapacity, color, colorCapacity, alpha, alphaCapacity, *info, 1))
      return KL_DEC_UNSUPPORTED_TYPE_ANI;
    return usedWithin(colorEnd + alphaSize, size);
  }

  int64_t colorEnd;
  if (vdec->rawColor) {
    if (!copyRawColor(frame, size, headerSize, g, dest, destCapacity)) return outOfBound();
    colorEnd = headerSize + g.width * g.height * 2;
  } else {
    colorEnd = decodeKeyFrameColor(frame, reinterpret_cast<uint16_t*>(dest), info, vdec, size,
                                   destCapacity / 2, KeyRead::kRealLength,
                                   intoRecord ? kKeepPlane : kClearPlane);
    if (colorEnd < 1) return 0;
  }
  if (ani) ani->PreImage = dest;

  int converted;
  if (info->raw_type == RGB565) {
    converted = convertOutput(dest, destCapacity, dest, destCapacity, nullptr, 0, *info, 0);
  } else if (ani) {
    // Keep the RGB565 frame intact as the next frame's reference.
    converted = convertOutput(ani->pOutputBuffer3, caps.output, dest, destCapacity, nullptr, 0,
                              *info, 0);
    *outHolder = ani->pOutputBuffer3;
  } else {
    converted = convertOutput(dest, destCapacity, dest, destCapacity, nullptr, 0, *info, 0);
  }
  if (!converted) return KL_DEC_UNSUPPORTED_TYPE_ANI;
  return usedWithin(colorEnd, size);
}

}  // namespace kelvo

extern "C" KELVO_API int32_t Kelvo_VDecodeFrame_Low(const uint8_t* frame, uint8_t** outHolder,
                                                    KelvoDecoderInfo* info, int32_t size) {
  // Without a record the destination is the caller's buffer, which holds a
  // whole frame of the delivered type.
  int64_t capacity = 0;
  if (info && info->width > 0 && info->height > 0)
    capacity = int64_t{info->width} * info->height *
               std::max<int64_t>(2, kelvo::bytesPerPixel(info->raw_type));
  return kelvo::decodeVStill(frame, size, outHolder, capacity, info);
}
