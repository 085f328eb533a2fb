#include "wcodec/frame_layout.h"

#include "core/byte_cursor.h"
#include "kelvo_types.h"

namespace kelvo {
namespace {

// A raw palette holds at most this many bytes; a larger one is compressed.
constexpr int64_t kMaxRawPalette = 32;

// The sum of the compressed palette sizes that the head carries for the
// channel count, as the header reader stored them.
int64_t readerSizes(const KelvoDecoderInfo& info, int channels) {
  const int64_t alpha = info.paletteAlphaSize;
  const int64_t s0 = info.paletteSize0, s1 = info.paletteSize1, s2 = info.paletteSize2;
  switch (channels) {
    case 1:
      return s0;
    case 2:
      return alpha + s0;
    case 3:
      return s0 + s1 + s2;
    default:
      return alpha + s0 + s1 + s2;
  }
}

}  // namespace

WFrameKind wFrameKind(const KelvoDecoderInfo& info) {
  if (info.raw_type == RGB565_A || info.raw_type == A_RGB565) return WFrameKind::kAlphaPair;
  if (info.raw_type == RGB565) return WFrameKind::kRgb565;
  if (info.vdec.indexColor) return WFrameKind::kIndex;
  return WFrameKind::kSingle;
}

uint8_t paletteChannels(const VDec_info& vdec) {
  if (vdec.opaque) return vdec.gray ? 1 : 3;
  return vdec.gray ? 2 : 4;
}

bool wDataStart(const uint8_t* frame, int64_t frameSize, const KelvoDecoderInfo& info,
                int64_t* pos) {
  int64_t p = info.headerSize;
  *pos = p;
  if (!fitsIn(0, p, frameSize)) return false;
  if (info.vdec.patch) {
    if (!fitsIn(p, 4, frameSize)) return false;
    p += 4 + static_cast<int64_t>(loadU32LE(frame + p));
    *pos = p;
    if (p > frameSize) return false;
  }
  return true;
}

bool wIndexPlaneStart(const uint8_t* frame, int64_t frameSize, const KelvoDecoderInfo& info,
                      int64_t pos, int64_t* start) {
  *start = pos + 4;
  if (!fitsIn(pos, 4, frameSize)) return false;
  const int channels = info.colorChannels;
  const int64_t n = static_cast<int64_t>(info.ColorCount) * channels;
  int64_t s = 0;
  if (n >= 0 && n <= kMaxRawPalette) {
    s = pos + 4 + n;
  } else {
    const int64_t head = 4 + 2 * static_cast<int64_t>(channels);
    *start = pos + head;
    if (!fitsIn(pos, head, frameSize)) return false;
    int64_t sizes = 0;
    if (info.vdec.patch) {
      // The header reader reads no sizes behind a patch block: they are the
      // head's words, whatever their order for the channel count.
      for (int i = 0; i < channels; ++i) sizes += loadU16LE(frame + pos + 4 + 2 * i);
    } else {
      sizes = readerSizes(info, channels);
    }
    s = pos + head + sizes;
  }
  *start = s;
  return s >= pos && s <= frameSize;
}

int64_t wFrameOutputBytes(const KelvoDecoderInfo& info) {
  int64_t perPixel = 0;
  switch (wFrameKind(info)) {
    case WFrameKind::kAlphaPair:
      perPixel = 3;
      break;
    case WFrameKind::kRgb565:
      perPixel = 2;
      break;
    case WFrameKind::kIndex:
      perPixel = 1;
      break;
    case WFrameKind::kSingle:
      // Stored planes copy bitsPerPixel / 8 bytes per pixel; coded planes of
      // the 24-bit types are packed to 3, the others arrive with 4.
      if (info.vdec.rawColor) {
        const int64_t bits = checkedProduct(info.width, info.height, info.bitsPerPixel, INT64_MAX);
        return bits < 0 || bits / 8 > kMaxBufferBytes ? -1 : bits / 8;
      }
      perPixel = (info.raw_type == RGB888 || info.raw_type == BGR888) ? 3 : 4;
      break;
  }
  return checkedProduct(info.width, info.height, perPixel);
}

}  // namespace kelvo
