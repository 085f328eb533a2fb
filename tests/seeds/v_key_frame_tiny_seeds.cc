// Seeds for the small-header key-frame fuzz target: frames that the test writer made
// for the records of each control block, over every flag combination, and
// hand-made frames behind the control bytes that set their records.
#include "seeds/v_key_frame_streams.h"
#include "support/seeds.h"

namespace kelvo::test::seeds {
namespace {

void writerSeeds(std::vector<Bytes>& out) {
  for (const Side& s : kSides) {
    for (uint8_t flags : {uint8_t{0}, uint8_t{fuzz::kModeBits3}}) {
      VKeyControl c;
      c.width = s.w;
      c.height = s.h;
      c.flags = flags;
      const Bytes control = c.encode();
      const KelvoDecoderInfo info = fuzz::vKeyInfo(control.data());
      VWriteOptions opt;
      opt.fill = 0x5A5A;
      out.push_back(withControl(c, writeVTinyFrame(info, imageFor(info, s.w * 7u + flags), opt).bytes));
    }
  }
}

void handSeeds(std::vector<Bytes>& out) {
  VKeyControl c;
  c.flags = fuzz::kModeBits3;
  out.push_back(withControl(c, tinyFrame(leftChain(3, true))));
  c.width = 9;
  c.height = 4;
  out.push_back(withControl(c, tinyFrame(rawThenFill())));
  // A 3 x 3 corner block of copies.
  Streams s;
  s.bits.put(0, 3);
  s.bits.put(0, 1);
  putU16(s.aux, 0x01FE);
  s.classes.cls(7);
  putU16(s.aux, 0x1357);
  c.width = 3;
  c.height = 3;
  out.push_back(withControl(c, tinyFrame(s)));
}

constexpr SeedMaker tinySeeds = joinSeeds<writerSeeds, handSeeds>;

}  // namespace
KELVO_REGISTER_SEEDS("v_key_frame_tiny_fuzzer", tinySeeds);
}  // namespace kelvo::test::seeds
