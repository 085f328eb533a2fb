// The playback that the animation fuzz targets share: frame after frame
// through the public API, one of them scaled, until the animation ends or
// fails; every delivered frame is read whole.
#ifndef KELVO_FUZZ_ANI_PLAYBACK_H
#define KELVO_FUZZ_ANI_PLAYBACK_H

#include <cstdint>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "kelvo_api.h"

namespace kelvo::fuzz {

// Frames larger than this only slow the run down.
constexpr int64_t kMaxPlayedPixels = 1 << 16;

inline void playAnimation(KelvoDecoderAniInfo* ani) {
  int w = 0, h = 0;
  if (!KelvoDecodeAniGetWidthHeight(ani, &w, &h) || int64_t{w} * h > kMaxPlayedPixels) return;
  std::vector<uint8_t> out(static_cast<size_t>(w) * h * 4);
  for (int frame = 0; frame < 16; ++frame) {
    const int r = (frame == 2) ? KelvoDecodeAniScaledFrame(ani, out.data(), w / 2 + 1, h / 2 + 1)
                               : KelvoDecodeAniFrame(ani, out.data());
    if (r < 0) break;
    touch(out.data(), out.size());
    if (r == 0) break;  // the last frame, still delivered
  }
}

}  // namespace kelvo::fuzz

#endif  // KELVO_FUZZ_ANI_PLAYBACK_H
