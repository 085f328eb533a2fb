// Test-only writer of palette-index KL frames: the palette block, raw or
// zlib-compressed, with or without a patch block in front of it.
#ifndef KELVO_TESTS_SUPPORT_PALETTE_WRITER_H
#define KELVO_TESTS_SUPPORT_PALETTE_WRITER_H

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "support/header_writer.h"

namespace kelvo::test {

using Entry = std::array<uint8_t, 4>;

struct Palette {
  // Bytes per colour: 1 gray, 2 gray and alpha, 3 colour, 4 colour and alpha.
  int channels = 4;
  // Each colour as stored raw: gray[, alpha] or c0, c1, c2[, c3].
  std::vector<Bytes> colours;
  // A patch block to place in front of the palette block.
  std::optional<Bytes> patch;
  // Compressed form only: stored in place of the zlib stream (its length
  // becomes the stream's size word).
  std::optional<Bytes> zlibOverride;
  // Compressed form only: the size words that do not carry the zlib
  // stream's length (alpha word and the second and third colour words).
  uint16_t otherSizeWords = 0;
};

// Channels of a palette from the header flags.
int paletteChannels(bool opaque, bool gray);
// The header flags (opaque, gray) for a channel count.
void setPaletteFlags(KlHeader& h, int channels);

// True when count x channels bytes are stored compressed (above 32 bytes).
bool paletteIsCompressed(const Palette& p);

// The channel planes of a compressed palette, plane 0 first: the channels
// in reverse (alpha first), gray with alpha as alpha then gray.
Bytes palettePlanes(const Palette& p);

// zlib stream of data (compress2, best compression).
Bytes zlibCompress(const Bytes& data);

// The palette block: [patch size, patch] ColorCount, then the raw colours or
// the size words and the zlib stream of the planes.
Bytes writePaletteBlock(const Palette& p);

// The 4-byte table entry a stored colour stands for.
Entry expectedEntry(int channels, const Bytes& colour);

// A KL frame: the header (index colour, flags set from the palette), the
// palette block, then the given index bytes.
Bytes writePaletteFrame(KlHeader h, const Palette& p, const Bytes& indices = {});

}  // namespace kelvo::test

#endif  // KELVO_TESTS_SUPPORT_PALETTE_WRITER_H
