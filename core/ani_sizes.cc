// Buffer sizes of an animation record, computed in 64 bits from the first
// header so that no product can wrap on a 32-bit target.
#include <algorithm>
#include <cstdint>

#include "core/ani_info_private.h"
#include "core/pixel_types.h"

namespace kelvo {

AniBufferSizes aniBufferSizes(int32_t width, int32_t height, int32_t rawType, int32_t alphaFlag,
                              int32_t padding) {
  const int64_t w = width;
  const int64_t h = height;
  const int64_t stride = w + padding;
  const int64_t evenWidth = (w + 1) / 2 * 2;
  const int64_t evenStride = (stride + 1) / 2 * 2;

  AniBufferSizes s;
  // The work buffers hold a whole plane at the row stride the decoders write.
  s.colour = std::max(w * h * 3, stride * h * 2);
  s.alpha = std::max(evenWidth * h * 2, evenStride * h);
  s.output = h * aniBytesPerPixel(rawType) * stride;
  // A frame read from a file must fit the window whole: the header, a raw
  // colour plane and, for a stored type with alpha, a raw alpha plane.
  const int64_t rawColour = w * h * 2;
  const int64_t rawAlpha = alphaFlag == 1 ? (w + 1) / 2 * h * 2 : 0;
  s.window = kMaxFrameHeader + rawColour + rawAlpha;
  return s;
}

}  // namespace kelvo
