// Seeds for the NK playback fuzz target: NK containers of stored W frames
// (plain and palette), made by the test writers.
#include "support/nk_container_writer.h"
#include "support/seeds.h"
#include "support/w_frame_writer.h"

namespace kelvo::test {
namespace {

Bytes storedFrame(uint8_t rawType, uint16_t k, uint16_t n, int bytesPerPixel) {
  WFrame f;
  f.header = nkFrameHeader(6, 5, rawType, k, n);
  f.colour.bytes = Bytes(size_t{6} * 5 * bytesPerPixel, static_cast<uint8_t>(k * 17));
  return writeWFrame(f);
}

Bytes paletteFrame(uint16_t k, uint16_t n) {
  WFrame f;
  f.header = nkFrameHeader(6, 5, 5, k, n);
  Palette p;
  p.channels = 4;
  p.colours = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}};
  f.palette = p;
  f.colour.bytes = Bytes(30, static_cast<uint8_t>(k % 3));
  return writeWFrame(f);
}

std::vector<Bytes> nkSeeds() {
  std::vector<Bytes> out;
  for (uint16_t n : {1, 3, 6}) {
    std::vector<Bytes> plain, palette;
    for (uint16_t k = 1; k <= n; ++k) {
      plain.push_back(storedFrame(5, k, n, 4));
      palette.push_back(paletteFrame(k, n));
    }
    out.push_back(chainNkFrames(plain));
    out.push_back(chainNkFrames(palette));
  }
  return out;
}

}  // namespace
KELVO_REGISTER_SEEDS("nk_play_fuzzer", nkSeeds);
}  // namespace kelvo::test
