// The frame scaler over arbitrary types, sizes and source bytes, checked
// against the sampling rule computed with one division per sample. Source
// and destination are exact-size heap buffers.
#include <cstring>

#include "core/frame_scaler.h"
#include "fuzz/frame_fuzz_layout.h"
#include "fuzz/fuzz_input.h"
#include "platform/android_log.h"

namespace {


// Computes the expected frame pixel by pixel, with w and h as divisors, so it may only be called
// with nonzero sizes; the caller returns on refused cases first. Equal sizes give the source back
// unchanged.
std::vector<uint8_t> reference(const std::vector<uint8_t>& src, int64_t W, int64_t H, int bpp,
                               int64_t w, int64_t h) {
  if (W == w && H == h) return src;
  std::vector<uint8_t> out(static_cast<size_t>(w * h * bpp));
  auto at = [&](int64_t x, int64_t y, int k) {
    return src[static_cast<size_t>((y * W + x) * bpp + k)];
  };
  for (int64_t j = 0; j < h; ++j) {
    for (int64_t i = 0; i < w; ++i) {
      uint8_t* o = &out[static_cast<size_t>((j * w + i) * bpp)];
      if (bpp != 3) {
        // Nearest sample, with half the source size added before the division. Going from 4 to 2
        // columns, i = 0 and 1 pick x = 1 and 3. The last i still stays below W.
        const int64_t x = ((W >> 1) + i * W) / w, y = ((H >> 1) + j * H) / h;
        for (int k = 0; k < bpp; ++k) o[k] = at(x, y, k);
        continue;
      }
      // Three-byte pixels average four samples taken at the quarter and three-quarter points.
      // Going from 4 to 2 columns, l is 0 and 2 while r is 1 and 3, so each output pixel averages
      // a 2x2 block when the rows halve too.
      const int64_t t = ((H >> 2) + j * H) / h, b = (((3 * H) >> 2) + j * H) / h;
      const int64_t l = ((W >> 2) + i * W) / w, r = (((3 * W) >> 2) + i * W) / w;
      for (int k = 0; k < 3; ++k)
        o[k] = static_cast<uint8_t>((at(l, t, k) + at(r, t, k) + at(l, b, k) + at(r, b, k)) / 4);
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using kelvo::fuzz::ScalerCase;
  if (size > kelvo::fuzz::kMaxInput || size < ScalerCase::kHeaderBytes) return 0;
  kelvo::fuzz::silenceLog();
  const ScalerCase c = ScalerCase::read(data);
  const uint8_t* fill = data + ScalerCase::kHeaderBytes;
  const size_t fillSize = size - ScalerCase::kHeaderBytes;

  KelvoDecoderInfo info;
  std::memset(&info, 0, sizeof info);
  info.raw_type = c.type;
  info.width = c.srcWidth;
  info.height = c.srcHeight;
  // A type with 0 bytes per pixel makes both buffers empty and counts as a refusal below.
  const int bpp = kelvo::scalerBytesPerPixel(c.type);
  const int64_t srcBytes = int64_t{c.srcWidth} * c.srcHeight * bpp;
  const int64_t dstBytes = int64_t{c.dstWidth} * c.dstHeight * bpp;

  std::vector<uint8_t> src = kelvo::fuzz::repeatFill(fill, fillSize, static_cast<size_t>(srcBytes));
  std::vector<uint8_t> dst(static_cast<size_t>(dstBytes), 0x5C);
  dst.shrink_to_fit();
  // Kept so that a refused call can be shown to have left the destination untouched.
  const std::vector<uint8_t> before = dst;
  // Only the stated capacity shrinks by a byte; the buffer itself keeps its full size.
  const int64_t srcCap = srcBytes - (c.shortBuffer == 1 ? 1 : 0);
  const int64_t dstCap = dstBytes - (c.shortBuffer == 2 ? 1 : 0);

  // Empty vectors stand for zero-pixel frames; give the scaler a real
  // pointer so the size checks, not the null checks, decide.
  uint8_t spare = 0;
  const int r =
      kelvo::scaleFrame(info, src.empty() ? &spare : src.data(), srcCap,
                        dst.empty() ? &spare : dst.data(), dstCap, c.dstWidth, c.dstHeight);
  const bool refused = bpp == 0 || c.srcWidth == 0 || c.srcHeight == 0 || c.dstWidth == 0 ||
                       c.dstHeight == 0 || c.shortBuffer != 0;
  if (refused) {
    if (r != 0 || dst != before) __builtin_trap();
    return 0;
  }
  if (r != 1) __builtin_trap();
  kelvo::fuzz::touch(dst.data(), dst.size());
  if (dst != reference(src, c.srcWidth, c.srcHeight, bpp, c.dstWidth, c.dstHeight))
    __builtin_trap();
  return 0;
}
