// Seeds for the fast-path fuzz target: frames of each key-frame core at
// sizes up to the target's limit, so that most of their blocks take the
// fast path, behind the control block of fuzz/v_key_frame_input.h.
#include "fuzz/v_key_frame_input.h"
#include "support/seeds.h"
#include "support/v_stream_writer.h"

namespace kelvo::test {
namespace {

std::vector<Bytes> fastPathSeeds() {
  std::vector<Bytes> out;
  const uint8_t sides[][2] = {{48, 48}, {45, 33}, {20, 48}, {48, 9}};
  const uint8_t flagSets[] = {0, fuzz::kVersion7, fuzz::kModeBits3 | fuzz::kVersion7,
                              fuzz::kLocalTable | fuzz::kVersion7 | fuzz::kTableSelect,
                              fuzz::kHeaderV11 | fuzz::kVersion7};
  int n = 0;
  for (const auto& side : sides) {
    for (uint8_t flags : flagSets) {
      fuzz::VKeyControl c;
      c.width = side[0];
      c.height = side[1];
      c.flags = flags;
      c.headerLen = 16;
      c.padding = static_cast<uint8_t>(n % 4);
      Bytes control = c.encode();
      control[5] = static_cast<uint8_t>(n % 3);  // the core
      const KelvoDecoderInfo info = fuzz::vKeyInfo(control.data());
      VWriteOptions opt;
      opt.fill = 0x5A5A;
      const Rgb565Image img = makeMixedImage(info.width, info.height, static_cast<uint32_t>(n));
      Bytes frame;
      if (n % 3 == 0)
        frame = writeVKeyFrame(info, img, opt).bytes;
      else if (n % 3 == 1)
        frame = writeVTinyFrame(info, img, opt).bytes;
      else
        frame = writeVAlphaFrame(info, makeMixedAlpha(info.width, info.height, n), opt).bytes;
      control.insert(control.end(), frame.begin(), frame.end());
      out.push_back(control);
      ++n;
    }
  }
  return out;
}

}  // namespace
KELVO_REGISTER_SEEDS("v_key_fast_path_fuzzer", fastPathSeeds);
}  // namespace kelvo::test
