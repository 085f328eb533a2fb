// The W frame entry: finds where a frame's planes lie, copies stored planes,
// hands coded ones to their plane decoder, and reports the bytes used.
//
// Kinds, tested in this order: types 3 and 4 (an RGB565 plane and an alpha
// plane, interleaved), type 0 (one RGB565 plane), palette-index images (the
// index plane behind the palette block) and the other types (one plane of
// the stored pixels). Every plane position and stored size is checked
// against the frame's length, and every write against the output's
// capacity, before anything is written.
#include "wcodec/frame_entry.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "core/byte_cursor.h"
#include "core/log.h"
#include "kelvo_shims.h"
#include "kelvo_types.h"
#include "wcodec/frame_layout.h"
#include "wcodec/frame_planes.h"
#include "wcodec/inflate_retry.h"
#include "wcodec/plane_dispatch.h"
#include "wcodec/rgb16_decoder.h"

namespace kelvo {
namespace {

// A stored plane of `bytes` at frame + at, copied to out.
bool copyStored(const uint8_t* frame, int64_t frameSize, int64_t at, int64_t bytes, uint8_t* out,
                int64_t outCapacity) {
  if (!outputHolds(bytes, outCapacity)) return false;
  if (!fitsIn(at, bytes, frameSize)) {
    logPlaneOutOfBound(at + bytes, frameSize);
    return false;
  }
  std::memcpy(out, frame + at, static_cast<size_t>(bytes));
  return true;
}

// A coded plane through the dispatcher, over the frame's bytes from `at` on
// (a start past the frame is refused as the dispatcher would refuse it).
int dispatchPlane(const uint8_t* frame, int64_t frameSize, int64_t at, uint8_t* out,
                  int64_t outCapacity, KelvoDecoderInfo* info) {
  if (at < 0 || at > frameSize) {
    settlePaletteQuality(info->vdec, info);
    return 0;
  }
  return decodePlaneNew(frame + at, static_cast<size_t>(frameSize - at), out,
                        static_cast<size_t>(outCapacity), info->width, info->height, &info->vdec,
                        info);
}

// Whether the dispatcher sends this frame's colour plane to the opaque
// colour decoder, whose pixels are B, G, R, 0xFF in memory.
bool opaqueColourPlane(const VDec_info& v) { return v.opaque && !v.gray && !v.indexColor; }

// A coded plane of type 1 or 2: decoded at 4 bytes per pixel into a private
// buffer, then packed into out at 3 bytes per pixel in the type's order.
int decodePacked24(const uint8_t* frame, int64_t frameSize, int64_t at, uint8_t* out,
                   int64_t outCapacity, KelvoDecoderInfo* info) {
  const int64_t pixels = int64_t{info->width} * info->height;
  if (!outputHolds(pixels * 3, outCapacity)) return 0;
  const int64_t wideBytes = checkedProduct(info->width, info->height, 4);
  ShimBuffer wide(
      wideBytes > 0 ? static_cast<uint8_t*>(DravoKelvo_Malloc(static_cast<unsigned>(wideBytes)))
                    : nullptr);
  if (!wide) {
    KELVO_LOGE_AS(KELVO_TAG_WCODEC, kWFrameEntryName, "[%s:%d]!pPlane32");
    return 0;
  }
  const int r = dispatchPlane(frame, frameSize, at, wide.get(), wideBytes, info);
  if (r <= 0) return 0;
  // The opaque decoder's B, G, R is reversed for type 1; other planes carry
  // their colour bytes in the stored order already.
  const bool reverse = opaqueColourPlane(info->vdec) && info->raw_type == RGB888;
  const int order0 = reverse ? 2 : 0, order2 = reverse ? 0 : 2;
  const uint8_t* src = wide.get();
  for (int64_t i = 0; i < pixels; ++i, src += 4, out += 3) {
    out[0] = src[order0];
    out[1] = src[1];
    out[2] = src[order2];
  }
  return r;
}

}  // namespace

void logPlaneOutOfBound(int64_t end, int64_t size) {
  KELVO_LOGE_AS(KELVO_TAG_WCODEC, kWFrameEntryName,
                "[%s:%d]plane out of bound. end %lld size %lld.", static_cast<long long>(end),
                static_cast<long long>(size));
}

bool outputHolds(int64_t need, int64_t capacity) {
  if (need > kMaxBufferBytes) {
    KELVO_LOGE_AS(KELVO_TAG_WCODEC, kWFrameEntryName, "[%s:%d]output size out of range. need %lld.",
                  static_cast<long long>(need));
    return false;
  }
  if (need > capacity) {
    KELVO_LOGE_AS(KELVO_TAG_WCODEC, kWFrameEntryName,
                  "[%s:%d]output too small. need %lld capacity %lld.", static_cast<long long>(need),
                  static_cast<long long>(capacity));
    return false;
  }
  return true;
}

int wFrameResult(int64_t used) {
  if (used <= 0) return 0;
  return used > INT_MAX ? INT_MAX : static_cast<int>(used);
}

int decode16BitPlane(const uint8_t* frame, int64_t frameSize, int64_t at, uint8_t* out,
                     int64_t capacity, int w, int h, KelvoDecoderInfo* info) {
  const VDec_info& v = info->vdec;
  if (!planeIsCoded(v) || at < 0 || at > frameSize) return 0;
  return decodeRgb16Plane(frame + at, static_cast<size_t>(frameSize - at), out,
                          static_cast<size_t>(capacity), w, h, &info->vdec, info);
}

int decodeWFrame(const uint8_t* frame, size_t frameSizeIn, uint8_t* out, size_t outCapacityIn,
                 KelvoDecoderInfo* info) {
  if (!frame || !out || !info) return 0;
  // Sizes beyond what the shims can count are as good as unbounded.
  const int64_t frameSize = static_cast<int64_t>(std::min<uint64_t>(frameSizeIn, INT64_MAX));
  const int64_t outCapacity = static_cast<int64_t>(std::min<uint64_t>(outCapacityIn, INT64_MAX));
  VDec_info& v = info->vdec;
  v.out_type = info->raw_type;
  info->colorChannels = paletteChannels(v);
  if (info->width <= 0 || info->height <= 0) return 0;

  int64_t pos = 0;
  if (!wDataStart(frame, frameSize, *info, &pos)) {
    logPlaneOutOfBound(pos, frameSize);
    return 0;
  }
  const int64_t pixels = int64_t{info->width} * info->height;

  switch (wFrameKind(*info)) {
    case WFrameKind::kAlphaPair:
      return decodeAlphaPair(frame, frameSize, pos, out, outCapacity, info);

    case WFrameKind::kRgb565: {
      const int64_t bytes = pixels * 2;
      if (v.rawColor)
        return copyStored(frame, frameSize, pos, bytes, out, outCapacity)
                   ? wFrameResult(pos + bytes)
                   : 0;
      if (!outputHolds(bytes, outCapacity)) return 0;
      const int r = decode16BitPlane(frame, frameSize, pos, out, outCapacity, info->width,
                                     info->height, info);
      return r <= 0 ? 0 : wFrameResult(pos + r);
    }

    case WFrameKind::kIndex: {
      int64_t start = 0;
      if (!wIndexPlaneStart(frame, frameSize, *info, pos, &start)) {
        logPlaneOutOfBound(start, frameSize);
        // A coded plane is refused here in place of the dispatcher.
        if (!v.rawColor) settlePaletteQuality(v, info);
        return 0;
      }
      // A stored index plane reports the data start alone.
      if (v.rawColor)
        return copyStored(frame, frameSize, start, pixels, out, outCapacity) ? wFrameResult(pos)
                                                                             : 0;
      const int r = dispatchPlane(frame, frameSize, start, out, outCapacity, info);
      return r <= 0 ? 0 : wFrameResult(pos + r);
    }

    case WFrameKind::kSingle: {
      if (v.rawColor) {
        const int64_t bits =
            checkedProduct(info->width, info->height, info->bitsPerPixel, INT64_MAX);
        if (bits < 0) return 0;
        const int64_t used = pixels * (info->bitsPerPixel / 8);
        return copyStored(frame, frameSize, pos, bits / 8, out, outCapacity)
                   ? wFrameResult(pos + used)
                   : 0;
      }
      const int r = (info->raw_type == RGB888 || info->raw_type == BGR888)
                        ? decodePacked24(frame, frameSize, pos, out, outCapacity, info)
                        : dispatchPlane(frame, frameSize, pos, out, outCapacity, info);
      return r <= 0 ? 0 : wFrameResult(pos + r);
    }
  }
  return 0;
}

}  // namespace kelvo
