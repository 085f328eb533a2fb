// PVcodecDecoder_NEW: the mode gate, the palette-index, gray and colour
// paths, zip sections and the widening of gray planes to 32-bit pixels.
#include "wcodec/plane_dispatch.h"

#include <cstring>
#include <memory>

#include "core/byte_cursor.h"
#include "kelvo_shims.h"
#include "wcodec/colour_decoders.h"
#include "wcodec/gray_decoder.h"
#include "wcodec/inflate_retry.h"
#include "wcodec/one_channel_decoders.h"
#include "wcodec/plane_header.h"
#include "wcodec/zip_section.h"

namespace kelvo {
namespace {

// The work buffers of the gray and packed paths hold w x h + 1000 samples.
constexpr int64_t kWorkSlack = 1000;

// A zeroed work buffer of n bytes (n checked to fit the shims).
ShimBuffer workBuffer(int64_t n) {
  if (n < 0 || n > kMaxBufferBytes) return nullptr;
  return ShimBuffer(
      static_cast<uint8_t*>(DravoKelvo_Calloc(static_cast<uint32_t>(n), 1)));
}

// 4 x r as a result; 0 when it does not fit.
int times4(uint64_t r) { return r <= static_cast<uint64_t>(INT32_MAX) / 4 ? static_cast<int>(4 * r) : 0; }

// Bits per index of a packed palette-index plane, by ColorCount (signed).
uint32_t packedBits(int32_t colorCount) {
  if (colorCount == 2) return 1;
  if (colorCount <= 4) return 2;
  return 4;  // 5 to 16; above 16 the plane is not packed
}

// Unpacks n indices of `bits` bits, first index in the high bits of a byte.
void unpack(const uint8_t* src, uint8_t* dst, uint64_t n, uint32_t bits) {
  const uint32_t perByte = 8 / bits, mask = (1u << bits) - 1;
  for (uint64_t i = 0; i < n; ++i) {
    const uint32_t k = static_cast<uint32_t>(i % perByte);
    dst[i] = static_cast<uint8_t>((src[i / perByte] >> (8 - bits * (k + 1))) & mask);
  }
}

int palettePath(const uint8_t* plane, size_t planeSize, uint8_t* out, size_t outCapacity, int w,
                int h, KelvoDecoderInfo* info) {
  info->quality = 11;  // palette-index planes are lossless, whatever the selector
  const int64_t pixels = checkedProduct(w, h, 1);
  if (planeSize < 1 || pixels < 0) return 0;
  const uint8_t selector = plane[0];
  const uint8_t* body = plane + 1;
  const size_t bodySize = planeSize - 1;
  if (selector > 3) return 0;
  if (static_cast<uint64_t>(pixels) > outCapacity) return 0;
  switch (selector) {
    case 0:
      return times4(decodeOneChannel16Plane(body, bodySize, out, outCapacity, w, h, info));
    case 1:
      return times4(decodeOneChannel32Plane(body, bodySize, out, outCapacity, w, h, info));
    case 3:
      if (pixels > 0) std::memset(out, 0, static_cast<size_t>(pixels));
      return times4(static_cast<uint64_t>(pixels));
    default:
      break;
  }
  if (info->ColorCount > 16) {
    // Eight bits per index: the content is the plane.
    const uint32_t r = decodeZipSection(body, bodySize, out, static_cast<size_t>(pixels));
    if (r == 0 || r > static_cast<uint64_t>(pixels)) return 0;
    // A short content leaves no stale byte in the plane.
    std::memset(out + r, 0, static_cast<size_t>(pixels - r));
    return times4(r);
  }
  const uint32_t bits = packedBits(info->ColorCount);
  auto packed = workBuffer(pixels + kWorkSlack);
  if (!packed) return 0;
  if (decodeZipSection(body, bodySize, packed.get(), static_cast<size_t>(pixels + kWorkSlack)) == 0)
    return 0;
  unpack(packed.get(), out, static_cast<uint64_t>(pixels), bits);
  return times4(static_cast<uint64_t>(pixels));
}

int grayAlphaPath(const uint8_t* plane, size_t planeSize, uint8_t* out, size_t outCapacity, int w,
                  int h, VDec_info* vdec, KelvoDecoderInfo* info) {
  const int64_t bytes = checkedProduct(w, h, 4);
  if (bytes < 0 || static_cast<uint64_t>(bytes) > outCapacity) return 0;
  const int64_t pixels = bytes / 4;
  auto work = workBuffer(2 * (pixels + kWorkSlack));
  if (!work) return 0;
  // A quantised plane starts behind 4 bytes that are not read.
  const size_t skip = info->quality != 11 ? 4 : 0;
  if (planeSize < skip) return 0;
  const int r = decodeGray16Plane(plane + skip, planeSize - skip, work.get(),
                                  static_cast<size_t>(2 * (pixels + kWorkSlack)), w, h, vdec, info);
  const uint8_t* v = work.get();
  for (int64_t i = 0; i < pixels; ++i) {
    const uint8_t g = v[2 * i], a = v[2 * i + 1];
    out[4 * i] = out[4 * i + 1] = out[4 * i + 2] = g;
    out[4 * i + 3] = a;
  }
  return times4(static_cast<uint32_t>(r));
}

int opaqueGrayPath(const uint8_t* plane, size_t planeSize, uint8_t* out, size_t outCapacity, int w,
                   int h, KelvoDecoderInfo* info) {
  const int64_t bytes = checkedProduct(w, h, 4);
  if (bytes < 0 || static_cast<uint64_t>(bytes) > outCapacity || planeSize < 1) return 0;
  const int64_t pixels = bytes / 4;
  const uint8_t selector = plane[0];
  if (selector > 2) return 0;
  auto work = workBuffer(pixels + kWorkSlack);
  if (!work) return 0;
  const size_t room = static_cast<size_t>(pixels + kWorkSlack);
  uint64_t r;
  if (selector == 0)
    r = decodeOneChannel16Plane(plane + 1, planeSize - 1, work.get(), room, w, h, info);
  else if (selector == 1)
    r = decodeOneChannel32Plane(plane + 1, planeSize - 1, work.get(), room, w, h, info);
  else
    r = decodeZipSection(plane + 1, planeSize - 1, work.get(), room);
  const uint8_t* g = work.get();
  for (int64_t i = 0; i < pixels; ++i) {
    out[4 * i] = out[4 * i + 1] = out[4 * i + 2] = g[i];
    out[4 * i + 3] = 0xFF;
  }
  return times4(r);
}

}  // namespace

int decodePlaneNew(const uint8_t* plane, size_t planeSize, uint8_t* out, size_t outCapacity,
                   int w, int h, VDec_info* vdec, KelvoDecoderInfo* info) {
  if (!plane || !vdec || !info) return 0;
  if (!planeIsCoded(*vdec)) return 0;
  if (vdec->indexColor) return palettePath(plane, planeSize, out, outCapacity, w, h, info);
  if (vdec->gray) {
    if (!vdec->opaque) return grayAlphaPath(plane, planeSize, out, outCapacity, w, h, vdec, info);
    return opaqueGrayPath(plane, planeSize, out, outCapacity, w, h, info);
  }
  if (!vdec->opaque) return decodeColour32Plane(plane, planeSize, out, outCapacity, w, h, vdec, info);
  return decodeColour24Plane(plane, planeSize, out, outCapacity, w, h, vdec, info);
}

uint64_t declaredDispatchExtent(const uint8_t* plane, const VDec_info* vdec,
                                const KelvoDecoderInfo* info) {
  if (!plane || !vdec || !info) return 0;
  const bool selected = vdec->indexColor || (vdec->gray && vdec->opaque);
  if (selected) {
    switch (plane[0]) {
      case 0:
      case 1:
        return 1 + declaredPlaneExtent(plane + 1, SectionForm::kCurrent);
      case 2:
        return 1 + declaredZipSectionExtent(plane + 1);
      default:
        return 1;  // no data follows, or the selector fails the plane
    }
  }
  if (vdec->gray && info->quality != 11)
    return 4 + declaredPlaneExtent(plane + 4, SectionForm::kCurrent);
  return declaredPlaneExtent(plane, SectionForm::kCurrent);
}

}  // namespace kelvo

int PVcodecDecoder_NEW(const uint8_t* plane, uint8_t* out, int w, int h, VDec_info* vdec,
                       KelvoDecoderInfo* info) {
  if (!plane || !vdec || !info) return 0;
  if (!kelvo::planeIsCoded(*vdec)) return 0;  // nothing of the plane is read
  kelvo::settlePaletteQuality(*vdec, info);   // also when the plane is refused below
  const uint64_t extent = kelvo::declaredDispatchExtent(plane, vdec, info);
  const int64_t capacity = kelvo::checkedProduct(w, h, vdec->indexColor ? 1 : 4);
  if (extent > static_cast<uint64_t>(kelvo::kMaxBufferBytes) || capacity < 0) return 0;
  return kelvo::decodePlaneNew(plane, static_cast<size_t>(extent), out,
                               static_cast<size_t>(capacity), w, h, vdec, info);
}
