// The pre-parsed-header path over arbitrary header streams: the parse with
// the stream's exact length as its size hint, then every plane decoded from
// the context into exactly w x h bytes.
#include <cstdlib>

#include "fuzz/fuzz_input.h"
#include "kelvo_shims.h"
#include "kelvo_wpreparsed.h"

namespace {

// Room the per-plane data may need: the parse copies at most the stream.
template <class Context>
void release(Context& c) {
  DravoKelvo_Free(c.modeStream);
  DravoKelvo_Free(c.modeFlags);
  DravoKelvo_Free(c.table);
  DravoKelvo_Free(c.sideData);
}

}  // namespace

// Input: [planes][width][height] then the header stream.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3 || size > kelvo::fuzz::kMaxInput) return 0;
  kelvo::fuzz::silenceLog();
  const int planes = data[0] % 6;  // 0 and 5 must be refused
  const int w = data[1] % 40, h = data[2] % 40;
  std::vector<uint8_t> stream = kelvo::fuzz::exactCopy(data + 3, size - 3);
  const uint8_t* s = stream.empty() ? nullptr : stream.data();
  std::vector<uint8_t> planeData(stream.size() + 1);
  DecodedPlaneSizes sizes{};
  sizes.planeData = planeData.data();

  DecodedHeader32 c32;
  if (MakeDecodedHeader32(s, &c32, &sizes, planes, static_cast<int>(stream.size())) == 0)
    release(c32);
  else if (c32.table || c32.modeStream || c32.modeFlags || c32.sideData)
    abort();  // a failed parse leaves no pointer behind

  DecodedHeader c;
  if (MakeDecodedHeader(s, &c, &sizes, planes, static_cast<int>(stream.size())) != 0) {
    if (c.table || c.modeStream || c.modeFlags || c.sideData) abort();
    return 0;
  }
  KelvoDecoderInfo info{};
  info.quality = 11;
  size_t offset = 0;
  for (int k = 0; k < planes; ++k) {
    std::vector<uint8_t> out(static_cast<size_t>(w) * h);
    // Each plane's data, exactly as long as the parse says.
    const size_t n = static_cast<size_t>(c.indexBitBytes[k]) + sizes.classBytes[k];
    std::vector<uint8_t> plane(planeData.begin() + offset, planeData.begin() + offset + n);
    offset += n;
    if (PVcodecDecoder_1channel_16bits_E(plane.empty() ? planeData.data() : plane.data(),
                                         out.data(), w, h, 0, &info, &c, &sizes, k) == 0)
      kelvo::fuzz::touch(out.data(), out.size());
  }
  release(c);
  return 0;
}
