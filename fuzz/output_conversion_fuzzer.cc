// The output conversion over arbitrary geometry, options and plane bytes.
// Planes are exact-size heap copies, so any access past them is caught.
// Checks: refusals write nothing; a widening type converted in place gives
// the same bytes as into a separate buffer.
#include <algorithm>
#include <cstring>

#include "fuzz/frame_fuzz_layout.h"
#include "fuzz/fuzz_input.h"
#include "kelvo_types.h"
#include "platform/android_log.h"
#include "vcodec/output_conversion.h"

namespace {
uint8_t* dataOrNull(std::vector<uint8_t>& v) { return v.empty() ? nullptr : v.data(); }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using kelvo::fuzz::ConversionCase;
  if (size > kelvo::fuzz::kMaxInput || size < ConversionCase::kHeaderBytes) return 0;
  kelvo::fuzz::silenceLog();
  const ConversionCase c = ConversionCase::read(data);
  const uint8_t* fill = data + ConversionCase::kHeaderBytes;
  const size_t fillSize = size - ConversionCase::kHeaderBytes;

  KelvoDecoderInfo info;
  std::memset(&info, 0, sizeof info);
  info.width = c.width;
  info.height = c.height;
  info.raw_type = c.type;
  info.vdec.padding = c.padding;
  info.vdec.out_type = (c.flags & ConversionCase::kMismatch) ? c.type ^ 1 : c.type;
  info.planarAlpha = (c.flags & ConversionCase::kPlanar) ? 1 : 0;
  info.alphaVariant = (c.flags & ConversionCase::kVariant) ? 1 : 0;
  const int hasAlpha = (c.flags & ConversionCase::kHasAlpha) ? 1 : 0;
  const int64_t stride = static_cast<int64_t>(c.width) + c.padding;
  if (stride * c.height > kelvo::fuzz::kMaxFuzzPixels) return 0;

  const kelvo::ConversionSizes s = kelvo::conversionSizes(info, hasAlpha);
  if (!s.fits) __builtin_trap();  // every fuzzed frame is far below the limit
  std::vector<uint8_t> color =
      kelvo::fuzz::repeatFill(fill, fillSize, static_cast<size_t>(s.color));
  std::vector<uint8_t> alpha;
  if (!(c.flags & ConversionCase::kNoAlpha))
    alpha = kelvo::fuzz::repeatFill(fill + fillSize / 2, fillSize - fillSize / 2,
                                    static_cast<size_t>(s.alpha));
  // Room for a few bytes even when nothing is converted, to see they stay.
  const size_t dstSize = static_cast<size_t>(std::max<int64_t>(s.output, 8));
  std::vector<uint8_t> dst(dstSize, 0x5C);
  dst.shrink_to_fit();
  const std::vector<uint8_t> before = dst;

  int64_t dstCap = static_cast<int64_t>(dst.size()), colorCap = s.color;
  int64_t alphaCap = static_cast<int64_t>(alpha.size());
  if (c.shortBuffer == 1 && s.output > 0) dstCap = s.output - 1;
  if (c.shortBuffer == 2 && s.color > 0) colorCap = s.color - 1;
  if (c.shortBuffer == 3 && s.alpha > 0) alphaCap = s.alpha - 1;

  const int r = kelvo::convertOutput(dst.data(), dstCap, dataOrNull(color), colorCap,
                                     dataOrNull(alpha), alphaCap, info, hasAlpha);
  const bool mismatch = info.vdec.out_type != info.raw_type;
  const bool missing =
      s.output > 0 && (dstCap < s.output || colorCap < s.color || alphaCap < s.alpha);
  if (mismatch || missing) {
    if (r != 0 || dst != before) __builtin_trap();
    return 0;
  }
  if (r != 1) __builtin_trap();
  if (s.output == 0 && dst != before) __builtin_trap();
  kelvo::fuzz::touch(dst.data(), dst.size());

  // Widening types may run in place over the colour plane's own buffer.
  const bool widening = c.type == RGB888 || c.type == BGR888 || (c.type >= ARGB && c.type <= BGRA);
  if (widening && s.output > 0) {
    std::vector<uint8_t> inPlace(static_cast<size_t>(s.output));
    std::memcpy(inPlace.data(), color.data(), color.size());
    if (kelvo::convertOutput(inPlace.data(), s.output, inPlace.data(), s.color, dataOrNull(alpha),
                             alphaCap, info, hasAlpha) != 1 ||
        std::memcmp(inPlace.data(), dst.data(), inPlace.size()) != 0)
      __builtin_trap();
  }
  return 0;
}
