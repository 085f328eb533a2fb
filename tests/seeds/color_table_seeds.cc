// Seeds for color_table_fuzzer: palette frames of every layout and form.
#include "support/palette_writer.h"
#include "support/seeds.h"

namespace kelvo::test {
namespace {

std::vector<Bytes> colorTableSeeds() {
  std::vector<Bytes> out;
  // Four channel counts, three palette sizes and patch on or off give 24 seeds.
  for (int channels = 1; channels <= 4; ++channels) {
    for (int count : {2, 8, 40}) {
      for (bool patch : {false, true}) {
        Palette p;
        p.channels = channels;
        for (int i = 0; i < count; ++i) {
          Bytes c(channels);
          for (int j = 0; j < channels; ++j) c[j] = static_cast<uint8_t>(i * 29 + j * 71);
          p.colours.push_back(c);
        }
        if (patch) p.patch = Bytes{9, 8, 7};
        KlHeader h;
        h.width = 4;
        h.height = 4;
        // One and three channels go with type 0, two and four with type 6.
        h.rawType = channels % 2 ? 0 : 6;
        h.animation = count == 8;
        Bytes indices(16);
        // Indices run up to count + 1, so small palettes are also looked up past their end: with 2
        // colours the pattern is 0, 3, 2, 1. With 40 colours, 16 pixels never get beyond index 39.
        for (int i = 0; i < 16; ++i) indices[i] = static_cast<uint8_t>(i * 3 % (count + 2));
        out.push_back(writePaletteFrame(h, p, indices));
      }
    }
  }
  return out;
}

}  // namespace
KELVO_REGISTER_SEEDS("color_table_fuzzer", colorTableSeeds);
}  // namespace kelvo::test
