// The W frame entry's bounded core over arbitrary frames: the header is read
// as the still decode reads it, then the core runs with the frame's length
// and an output of what the frame's kind writes (or one byte less, which it
// must refuse before writing).
#include <cstring>

#include "fuzz/fuzz_input.h"
#include "kelvo_header.h"
#include "wcodec/frame_entry.h"
#include "wcodec/frame_layout.h"

// Input: [control byte] then the frame.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > kelvo::fuzz::kMaxInput) return 0;
  kelvo::fuzz::silenceLog();
  const uint8_t control = data[0];
  std::vector<uint8_t> frame = kelvo::fuzz::exactCopy(data + 1, size - 1);
  KelvoDecoderInfo info;
  if (!KelvoDecCommon_GetDecoderInfo_ANI(frame.data(), static_cast<int>(frame.size()), &info))
    return 0;
  // The control byte may flip the flags the entry routes by, so every kind
  // is reached from any header.
  if (control & 0x01) info.vdec.rawColor ^= 1;
  if (control & 0x02) info.vdec.rawAlpha ^= 1;
  if (control & 0x04) info.vdec.patch ^= 1;
  if (control & 0x08) info.vdec.indexColor ^= 1;
  const int64_t need = kelvo::wFrameOutputBytes(info);
  if (need <= 0 || need > (1 << 20)) return 0;
  const size_t capacity = static_cast<size_t>(need) - ((control & 0x80) ? 1 : 0);
  std::vector<uint8_t> out(capacity ? capacity : 1);
  out.shrink_to_fit();
  const int r = kelvo::decodeWFrame(frame.data(), frame.size(), out.data(), capacity, &info);
  if (r > 0) kelvo::fuzz::touch(out.data(), capacity);
  return 0;
}
