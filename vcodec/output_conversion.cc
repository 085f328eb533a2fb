// Output conversion of decoded V frames.
//
// The decoders leave an RGB565 colour plane (little-endian 16-bit words) and,
// for types with alpha, an 8-bit alpha plane whose rows are the stride
// rounded up to an even byte count. Both cover stride = width + padding
// pixels per row, and the whole stride x height area is converted, padding
// columns included; the output keeps the same stride.
//
// Types that widen every pixel (1, 2, 5, 6, 7) run from the last pixel to the
// first and read each source pixel before writing its output. An output pixel
// is never narrower than its 2-byte source, so the colour plane's own buffer
// can be the destination: the drivers widen still frames in place.
#include "vcodec/output_conversion.h"

#include <cstdint>
#include <cstring>

#include "core/byte_cursor.h"
#include "core/log.h"
#include "core/pixel_types.h"
#include "kelvo_output.h"

namespace kelvo {
namespace {

constexpr const char* kEntryName = "__KL_DecodeOneFrame_OutputHandling";

// Channel widening by shifts only: the low bits of each byte stay zero.
inline uint32_t red(uint32_t p) { return (p >> 8) & 0xF8; }
inline uint32_t green(uint32_t p) { return (p >> 3) & 0xFC; }
inline uint32_t blue(uint32_t p) { return (p << 3) & 0xF8; }

struct Frame {
  ptrdiff_t stride;       // pixels per row
  ptrdiff_t height;       // rows
  ptrdiff_t alphaStride;  // bytes per alpha row: the stride rounded up to even
};

// The output pixel's bytes of a widening type, packed into a word in
// memory order (first byte lowest); Pack gives them for a colour word and
// its alpha (0xFF without a plane).
inline void storeBytesLE(uint8_t* o, uint32_t w, int n) {
  for (int b = 0; b < n; ++b) o[b] = static_cast<uint8_t>(w >> (8 * b));
}
inline void storeWordLE(uint8_t* o, uint32_t w) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  std::memcpy(o, &w, 4);
#else
  storeBytesLE(o, w, 4);
#endif
}

// Widening conversion, last pixel first.
//
// Each row runs backwards in runs of kRun pixels: a run's source pixels
// (and alphas) are read into locals before any of its output is written,
// and its output starts at or after its source (an output pixel is never
// narrower than its 2-byte source), so the run cannot clobber a source
// pixel not yet read, even in place. Within a run the words are packed and
// stored whole, in fixed-size loops
// the compiler vectorises; the few pixels left at a row's start go one by
// one.
template <int kBytes, bool kAlpha, typename Pack>
void widenBackward(uint8_t* dst, const uint8_t* color, const uint8_t* alpha, const Frame& f,
                   Pack pack) {
  constexpr ptrdiff_t kRun = 16;
  // The colour part of a packed pixel is the OR of what its two bytes give
  // alone (each channel is a shift and a mask of the word), so two 256-entry
  // tables made from Pack turn a pixel into two lookups.
  // (The 4-byte types vectorise the packing instead.)
  uint32_t fromLow[256], fromHigh[256];
  if (kBytes == 3)
    for (uint32_t b = 0; b < 256; ++b) {
      fromLow[b] = pack(b, 0);
      fromHigh[b] = pack(b << 8, 0);
    }
  for (ptrdiff_t y = f.height - 1; y >= 0; --y) {
    const uint8_t* alphaRow = kAlpha ? alpha + y * f.alphaStride : nullptr;
    const ptrdiff_t rowStart = y * f.stride;
    ptrdiff_t x = f.stride;
    while (x >= kRun) {
      x -= kRun;
      const ptrdiff_t i = rowStart + x;
      uint32_t w[kRun];
      if (kBytes == 3) {
        const uint8_t* c = color + 2 * i;
        for (ptrdiff_t j = 0; j < kRun; ++j) w[j] = fromLow[c[2 * j]] | fromHigh[c[2 * j + 1]];
      } else {
        for (ptrdiff_t j = 0; j < kRun; ++j)
          w[j] = pack(loadU16LE(color + 2 * (i + j)), kAlpha ? uint32_t{alphaRow[x + j]} : 0xFFu);
      }
      // Whole words, kBytes apart: for 3-byte pixels each word's top byte
      // is overwritten by the next pixel (one spare byte takes the last).
      uint8_t out[kRun * kBytes + 1];
      for (ptrdiff_t j = 0; j < kRun; ++j) storeWordLE(out + kBytes * j, w[j]);
      std::memcpy(dst + i * kBytes, out, kRun * kBytes);
    }
    while (x > 0) {
      --x;
      const ptrdiff_t i = rowStart + x;
      const uint32_t word = pack(loadU16LE(color + 2 * i), kAlpha ? uint32_t{alphaRow[x]} : 0xFFu);
      storeBytesLE(dst + i * kBytes, word, kBytes);
    }
  }
}

template <int kBytes, typename Put>
void widen(uint8_t* dst, const uint8_t* color, const uint8_t* alpha, const Frame& f, Put put) {
  if (alpha)
    widenBackward<kBytes, true>(dst, color, alpha, f, put);
  else
    widenBackward<kBytes, false>(dst, color, nullptr, f, put);
}

// Types 3 and 4, interleaved: the two colour bytes of each pixel and its
// alpha, first pixel first. swap (the alpha variant) puts the colour's high
// byte first, as the planar variant does.
void interleave(uint8_t* dst, const uint8_t* color, const uint8_t* alpha, const Frame& f,
                bool alphaFirst, bool swap) {
  const int lo = swap ? 1 : 0;
  const int hi = swap ? 0 : 1;
  const int colorAt = alphaFirst ? 1 : 0;
  const int alphaAt = alphaFirst ? 0 : 2;
  for (ptrdiff_t y = 0; y < f.height; ++y) {
    const uint8_t* alphaRow = alpha + y * f.alphaStride;
    for (ptrdiff_t x = 0; x < f.stride; ++x) {
      const ptrdiff_t i = y * f.stride + x;
      const uint8_t c0 = color[2 * i];
      const uint8_t c1 = color[2 * i + 1];
      uint8_t* out = dst + 3 * i;
      out[colorAt + lo] = c0;
      out[colorAt + hi] = c1;
      out[alphaAt] = alphaRow[x];
    }
  }
}

// Types 3 and 4, planar: the colour plane (its bytes swapped in the
// variant), then height rows of stride alpha bytes.
void planar(uint8_t* dst, const uint8_t* color, const uint8_t* alpha, const Frame& f, bool swap) {
  const ptrdiff_t pixels = f.stride * f.height;
  if (swap) {
    for (ptrdiff_t i = 0; i < pixels; ++i) {
      const uint8_t c0 = color[2 * i];
      const uint8_t c1 = color[2 * i + 1];
      dst[2 * i] = c1;
      dst[2 * i + 1] = c0;
    }
  } else {
    std::memmove(dst, color, static_cast<size_t>(pixels) * 2);
  }
  uint8_t* alphaOut = dst + 2 * pixels;
  for (ptrdiff_t y = 0; y < f.height; ++y)
    std::memmove(alphaOut + y * f.stride, alpha + y * f.alphaStride, static_cast<size_t>(f.stride));
}

bool isConvertedType(int32_t type) { return static_cast<uint32_t>(type) - 1u < 7u; }

bool readsAlpha(int32_t type, int hasAlpha) {
  return type == RGB565_A || type == A_RGB565 || (type >= ARGB && type <= BGRA && hasAlpha != 0);
}

}  // namespace

ConversionSizes conversionSizes(const KelvoDecoderInfo& info, int hasAlpha) {
  ConversionSizes s;
  const int32_t type = info.raw_type;
  const int64_t stride = static_cast<int64_t>(info.width) + info.vdec.padding;
  const int64_t height = info.height;
  if (!isConvertedType(type) || height < 1 || stride < 1) return s;
  s.color = checkedProduct(stride, height, 2);
  s.output = checkedProduct(stride, height, bytesPerPixel(type));
  if (readsAlpha(type, hasAlpha)) {
    const int64_t alphaStride = stride + (stride & 1);
    const int64_t before = checkedProduct(height - 1, alphaStride, 1);
    s.alpha = before < 0 || before > kMaxBufferBytes - stride ? -1 : before + stride;
  }
  s.fits = s.color >= 0 && s.output >= 0 && s.alpha >= 0;
  return s;
}

int convertOutput(uint8_t* dst, int64_t dstCapacity, const uint8_t* color, int64_t colorCapacity,
                  const uint8_t* alpha, int64_t alphaCapacity, const KelvoDecoderInfo& info,
                  int hasAlpha) {
  const int32_t type = info.raw_type;
  if (info.vdec.out_type != type) {
    KELVO_LOGE_AS(KELVO_TAG_VCODEC, kEntryName,
                  "[%s:%d] out_type miss match out_type %d: raw_type %d ", info.vdec.out_type,
                  type);
    return 0;
  }
  const ConversionSizes need = conversionSizes(info, hasAlpha);
  if (!isConvertedType(type) || need.output == 0) return 1;

  // The planes must be there and hold what the frame's geometry asks for.
  if (!dst) dstCapacity = 0;
  if (!color) colorCapacity = 0;
  if (!alpha) alphaCapacity = 0;
  if (!need.fits || need.output > dstCapacity || need.color > colorCapacity ||
      need.alpha > alphaCapacity) {
    KELVO_LOGE_AS(KELVO_TAG_VCODEC, kEntryName,
                  "[%s:%d] OutputHandling plane out of bound raw_type %d width %d height %d "
                  "padding %d ",
                  type, info.width, info.height, info.vdec.padding);
    return 0;
  }

  Frame f;
  f.stride = static_cast<ptrdiff_t>(static_cast<int64_t>(info.width) + info.vdec.padding);
  f.height = info.height;
  f.alphaStride = f.stride + (f.stride & 1);
  const uint8_t* a = need.alpha > 0 ? alpha : nullptr;
  const bool swap = info.alphaVariant != 0;

  switch (type) {
    case RGB888:
      widen<3>(dst, color, nullptr, f, [](uint32_t p, uint32_t) {
        return red(p) | green(p) << 8 | blue(p) << 16;
      });
      break;
    case BGR888:
      widen<3>(dst, color, nullptr, f, [](uint32_t p, uint32_t) {
        return blue(p) | green(p) << 8 | red(p) << 16;
      });
      break;
    case RGB565_A:
    case A_RGB565:
      if (info.planarAlpha)
        planar(dst, color, a, f, swap);
      else
        interleave(dst, color, a, f, type == A_RGB565, swap);
      break;
    case ARGB:
      widen<4>(dst, color, a, f, [](uint32_t p, uint32_t al) {
        return al | red(p) << 8 | green(p) << 16 | blue(p) << 24;
      });
      break;
    case RGBA:
      widen<4>(dst, color, a, f, [](uint32_t p, uint32_t al) {
        return red(p) | green(p) << 8 | blue(p) << 16 | al << 24;
      });
      break;
    case BGRA:
      widen<4>(dst, color, a, f, [](uint32_t p, uint32_t al) {
        return blue(p) | green(p) << 8 | red(p) << 16 | al << 24;
      });
      break;
    default:
      break;
  }
  return 1;
}

}  // namespace kelvo

extern "C" int __KL_DecodeOneFrame_OutputHandling(uint8_t* dst, const uint16_t* color,
                                                  const uint8_t* alpha,
                                                  const KelvoDecoderInfo* info, int hasAlpha) {
  if (!info) return 0;
  // The drivers size every buffer from the frame's geometry, so the
  // capacities are exactly what the geometry asks for.
  const kelvo::ConversionSizes s = kelvo::conversionSizes(*info, hasAlpha);
  return kelvo::convertOutput(dst, s.output, reinterpret_cast<const uint8_t*>(color), s.color,
                              alpha, s.alpha, *info, hasAlpha);
}
