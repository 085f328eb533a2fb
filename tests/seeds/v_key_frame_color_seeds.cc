// Seeds for the colour key-frame fuzz target: frames that the test writer made
// for the records of each control block, over every flag combination, and
// hand-made frames behind the control bytes that set their records.
#include "seeds/v_key_frame_streams.h"
#include "support/seeds.h"

namespace kelvo::test::seeds {
namespace {

void writerSeeds(std::vector<Bytes>& out) {
  for (int flags = 0; flags < 256; ++flags) {
    VKeyControl c;
    const Side s = kSides[flags % 7];
    c.width = s.w;
    c.height = s.h;
    c.flags = static_cast<uint8_t>(flags);
    // Form D reads the header's bytes 12-15; other layouts get odd offsets too.
    const bool formD =
        (flags & fuzz::kMultiFrame) && !(flags & fuzz::kOffsetShift) && (flags & fuzz::kVersion7);
    static const int8_t kLens[] = {8, 9, 12, 13, 16, 17, 21};
    c.headerLen = formD ? 24 : kLens[(flags >> 3) % 7];
    c.padding = static_cast<uint8_t>(flags % 4);
    const Bytes control = c.encode();
    const KelvoDecoderInfo info = fuzz::vKeyInfo(control.data());
    VWriteOptions opt;
    opt.fill = 0x5A5A;  // what the fuzz target fills its plane with
    opt.classStreamLast = (flags & 1) != 0;
    out.push_back(withControl(c, writeVKeyFrame(info, imageFor(info, flags), opt).bytes));
  }
}

void handSeeds(std::vector<Bytes>& out) {
  VKeyControl c;
  c.flags = fuzz::kHeaderV11;
  out.push_back(withControl(c, colourFrame(leftChain(2, false), false, 0)));
  c.flags = fuzz::kModeBits3 | fuzz::kVersion7 | fuzz::kMultiFrame;
  c.width = 9;
  c.height = 4;
  out.push_back(withControl(c, colourFrame(rawThenFill(), true, 6)));
  // Escape loop: an escaped raw sample and copies.
  Streams e;
  e.bits.put(0, 2);
  e.bits.put(1, 1);
  putU16(e.aux, 0xFFFE);
  putU16(e.aux, 0x4321);
  c = VKeyControl{};
  c.flags = fuzz::kRawEscape;
  out.push_back(withControl(c, colourFrame(e, false, 0)));
  // A frame delta table ahead of the block.
  Streams l = leftChain(3, true);
  Bytes table;
  for (int i = 0; i < 512; ++i) table.push_back(static_cast<uint8_t>(i & 1));
  for (int i = 0; i < 512; ++i) putU16(table, i * 3);
  l.aux.insert(l.aux.begin(), table.begin(), table.end());
  c.flags = fuzz::kLocalTable | fuzz::kModeBits3;
  out.push_back(withControl(c, colourFrame(l, false, 0)));
}

constexpr SeedMaker colourSeeds = joinSeeds<writerSeeds, handSeeds>;

}  // namespace
KELVO_REGISTER_SEEDS("v_key_frame_color_fuzzer", colourSeeds);
}  // namespace kelvo::test::seeds
