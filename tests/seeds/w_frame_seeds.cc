// Seeds of W frames for the W frame fuzz target and the still decode: stored
// and coded planes of every image kind, palette blocks raw and compressed,
// patch blocks.
#include "support/seeds.h"
#include "support/w_frame_samples.h"

namespace kelvo::test {
namespace {

std::vector<Bytes> wStills() {
  std::vector<Bytes> out;
  for (uint8_t type = 0; type < 8; ++type) {
    out.push_back(storedWSample(wHeader(type, 5, 3), std::nullopt, type).bytes);
    out.push_back(storedWSample(wHeader(type, 4, 2, 1), Bytes{1, 2, 3}, type + 10u).bytes);
  }
  // Coded RGB565 and alpha planes, alone and beside stored ones.
  out.push_back(rgb16WSample(wHeader(0, 9, 5), true, false, 3).bytes);
  out.push_back(rgb16WSample(wHeader(3, 7, 3), true, true, 4).bytes);
  out.push_back(rgb16WSample(wHeader(4, 5, 4), false, true, 5).bytes);
  out.push_back(rgb16WSample(wHeader(4, 6, 2), true, false, 6).bytes);
  // Coded planes for the dispatcher: colour, gray and palette indices.
  const struct {
    uint8_t type;
    bool opaque, gray;
    int channels, colours;
    uint8_t selector;
  } single[] = {{5, false, false, 0, 0, 0}, {1, true, false, 0, 0, 0},
                {7, false, true, 0, 0, 0},  {6, true, true, 0, 0, 1},
                {6, false, false, 4, 5, 0}, {2, false, false, 3, 12, 2}};
  for (const auto& c : single) {
    CodedSingle s;
    s.header = wHeader(c.type, 6, 5);
    s.header.opaque = c.opaque;
    s.header.gray = c.gray;
    if (c.channels) s.palette = samplePalette(c.channels, c.colours);
    s.selector = c.selector;
    out.push_back(codedSingleWSample(s, c.type).bytes);
  }
  for (int channels = 1; channels <= 4; ++channels) {
    out.push_back(indexWSample(wHeader(6, 4, 3), channels, 32 / channels, false).bytes);
    out.push_back(indexWSample(wHeader(5, 4, 3), channels, 40 / channels, channels % 2 == 0).bytes);
  }
  return out;
}

// The W frame fuzz target takes a control byte first.
std::vector<Bytes> wFrameSeeds() {
  std::vector<Bytes> out;
  uint8_t control = 0;
  for (const Bytes& frame : wStills()) {
    Bytes seed{control};
    seed.insert(seed.end(), frame.begin(), frame.end());
    out.push_back(seed);
    control ^= 0x80;
  }
  return out;
}

}  // namespace
KELVO_REGISTER_SEEDS("w_frame_fuzzer", wFrameSeeds);
KELVO_REGISTER_SEEDS("decode_frame_fuzzer", wStills);
}  // namespace kelvo::test
