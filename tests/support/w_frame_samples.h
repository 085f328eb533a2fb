// Test-only sample W frames made with the W frame writer from source
// pixels, with what a caller receives and what the decode returns.
#ifndef KELVO_TESTS_SUPPORT_W_FRAME_SAMPLES_H
#define KELVO_TESTS_SUPPORT_W_FRAME_SAMPLES_H

#include <cstdint>
#include <optional>
#include <vector>

#include "support/w_frame_writer.h"
#include "support/w_plane_encoder.h"

namespace kelvo::test {

struct WSample {
  Bytes bytes;     // the frame
  Bytes expected;  // the bytes a caller receives
  int used = 0;    // the decode's result
  WFrameLayout layout;
};

// A KL header of the W route: stored type, geometry and codec type
// (version 15, so the codec type keeps four bits).
KlHeader wHeader(uint8_t type, uint16_t width, uint16_t height, uint8_t codec = 8);

// A frame of the header's kind with stored planes made from mixed source
// pixels (types 3 and 4: RGB565 and alpha, odd alpha rows padded with 0xEE;
// other types: pixel bytes).
WSample storedWSample(const KlHeader& h, std::optional<Bytes> patch = std::nullopt,
                      uint32_t seed = 1);

// A palette-index frame: a palette of `colours` colours of `channels`
// bytes, an optional patch, then a stored plane of indices below `colours`.
// The decode returns the data start.
WSample indexWSample(const KlHeader& h, int channels, int colours, bool patch,
                     uint16_t otherSizeWords = 0, uint32_t seed = 77);

// Types 0, 3 and 4 with their RGB565 and alpha planes coded by the 16-bit
// plane encoder (or stored, where not asked coded). The header is made
// lossless (quality 11) with a local table; its codec type is the colour
// plane's coding mode, and the alpha mode is 8. A coded alpha plane holds
// two samples per 16-bit unit, the left one low, at half the width rounded
// up (an odd row's pad byte is 0xEE). The decode returns the data start
// plus each plane's size: a stored plane's bytes, 4 x the units of a coded
// one.
WSample rgb16WSample(KlHeader h, bool codedColour, bool codedAlpha, uint32_t seed = 1);

// A frame of a type other than 0, 3 and 4 whose one plane is coded for the
// plane dispatcher's path that the header's flags choose:
//   palette index (palette given): the selector byte, then a one-channel
//     plane (selector 0: 16-bit entries, 1: 32-bit entries), a zip section
//     of the indices (2: 8 bits per index above 16 colours, else packed at
//     1, 2 or 4 bits) or nothing (3: every index 0);
//   opaque gray: the selector byte (0 or 1) and a one-channel plane;
//   gray with alpha: a gray-with-alpha plane;
//   colour with alpha: a 32-bit colour plane; opaque colour: a 24-bit one.
// Lossless (quality 11) with a local table. `expected` is what the entry
// delivers: 4 bytes per pixel for types 5 to 7 as the plane decoder writes
// them (gray: gray, gray, gray, alpha or 0xFF; opaque colour: B, G, R,
// 0xFF; colour with alpha: its four bytes), 3 for types 1 and 2 in the
// type's order, one index byte per pixel for a palette image.
struct CodedSingle {
  KlHeader header;  // type, geometry, codec type; opaque and gray flags
  std::optional<Palette> palette;
  uint8_t selector = 0;
  std::optional<Bytes> patch;
  // Gray (and its alpha) samples are noise below this many levels; few
  // levels make residuals repeat, so the plane carries index bits.
  int grayLevels = 256;
};
WSample codedSingleWSample(const CodedSingle& c, uint32_t seed = 1);

// A palette of `colours` pseudo-random colours of `channels` bytes.
Palette samplePalette(int channels, int colours);

// Small W stills of every image kind for seed corpora: stored planes with
// and without a patch, coded RGB565 and alpha planes, dispatcher planes
// (colour, gray, palette indices), raw and compressed palettes.
std::vector<Bytes> wStillSamples();

// Coded W stills whose plane has its section table moved behind its zlib
// data, with spare bytes behind the frame (seed corpora): colour, opaque
// colour, gray with alpha, palette indices, RGB565 and an alpha plane.
std::vector<Bytes> wSectionTableBehindSamples();

// n pseudo-random bytes.
Bytes noiseBytes(size_t n, uint32_t seed);

}  // namespace kelvo::test

#endif  // KELVO_TESTS_SUPPORT_W_FRAME_SAMPLES_H
