// Seeds for the alpha key-frame fuzz target: frames that the test writer made
// for the records of each control block, over every flag combination, and
// hand-made frames behind the control bytes that set their records.
#include "seeds/v_key_frame_streams.h"
#include "support/seeds.h"

namespace kelvo::test::seeds {
namespace {

void writerSeeds(std::vector<Bytes>& out) {
  int n = 0;
  for (const Side& s : kSides) {
    for (uint8_t flags : {uint8_t{0}, uint8_t{fuzz::kModeBits3}, uint8_t{fuzz::kVersion7},
                          uint8_t{fuzz::kVersion7 | fuzz::kModeBits3}}) {
      VKeyControl c;
      c.width = s.w;
      c.height = s.h;
      c.flags = flags;
      c.padding = static_cast<uint8_t>(n++ % 4);
      const Bytes control = c.encode();
      const KelvoDecoderInfo info = fuzz::vKeyInfo(control.data());
      VWriteOptions opt;
      opt.fill = 0x5A5A;
      opt.classStreamLast = n % 2 != 0;
      const std::vector<uint8_t> alpha = makeMixedAlpha(info.width, info.height, n);
      out.push_back(withControl(c, writeVAlphaFrame(info, alpha, opt).bytes));
    }
  }
}

void handSeeds(std::vector<Bytes>& out) {
  VKeyControl c;
  c.flags = fuzz::kModeBits3 | fuzz::kVersion7;
  c.width = 17;
  c.height = 4;
  out.push_back(withControl(c, alphaStream(rawThenFill())));
  // Width 6: right-edge blocks only, which check each sample's position.
  c.width = 6;
  c.height = 4;
  c.flags = fuzz::kVersion7;
  out.push_back(withControl(c, alphaStream(leftChain(2, false))));
}

constexpr SeedMaker alphaSeeds = joinSeeds<writerSeeds, handSeeds>;

}  // namespace
KELVO_REGISTER_SEEDS("v_key_frame_alpha_fuzzer", alphaSeeds);
}  // namespace kelvo::test::seeds
