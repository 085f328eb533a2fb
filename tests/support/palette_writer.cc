/*
 * Builds palette blocks for tests, and whole frames around them. A block is an optional
 * length-prefixed patch, a colour count, then the colours, either raw or as a zlib stream behind
 * one 16-bit size word per channel. The channel count, 1 to 4, drives the header flags, the
 * storage choice and the size words. A frame is the header, the block and the index bytes, in that
 * order.
 */
#include "support/palette_writer.h"

#include <zlib.h>

#include <stdexcept>

namespace kelvo::test {

int paletteChannels(bool opaque, bool gray) {
  if (opaque) return gray ? 1 : 3;
  return gray ? 2 : 4;
}

// Inverse of paletteChannels: 2 gives gray without opaque, 3 gives opaque without gray.
void setPaletteFlags(KlHeader& h, int channels) {
  h.opaque = channels == 1 || channels == 3;
  h.gray = channels == 1 || channels == 2;
}

// The limit is strict: 8 four-channel colours take 32 bytes and stay raw, 9 take 36 and are
// compressed.
bool paletteIsCompressed(const Palette& p) {
  return static_cast<int64_t>(p.colours.size()) * p.channels > 32;
}

// Colours {1,2,3} and {4,5,6} become 3 6 2 5 1 4. Each colour must hold at least p.channels bytes.
Bytes palettePlanes(const Palette& p) {
  const size_t count = p.colours.size();
  Bytes planes(count * p.channels);
  for (size_t i = 0; i < count; ++i) {
    const Bytes& c = p.colours[i];
    for (int j = 0; j < p.channels; ++j) {
      // Plane j holds the colour byte channels - 1 - j: the last stored byte
      // (alpha, or the third colour byte) leads.
      planes[j * count + i] = c[p.channels - 1 - j];
    }
  }
  return planes;
}

Bytes zlibCompress(const Bytes& data) {
  uLongf len = compressBound(static_cast<uLong>(data.size()));
  Bytes out(len);
  if (compress2(out.data(), &len, data.data(), static_cast<uLong>(data.size()), 9) != Z_OK)
    throw std::runtime_error("compress2 failed");
  // compress2 has replaced the capacity in len with the real stream size, so this drops the unused
  // tail.
  out.resize(len);
  return out;
}

Bytes writePaletteBlock(const Palette& p) {
  Bytes b;
  if (p.patch) {
    appendU32LE(b, static_cast<uint32_t>(p.patch->size()));
    b.insert(b.end(), p.patch->begin(), p.patch->end());
  }
  appendU32LE(b, static_cast<uint32_t>(p.colours.size()));
  if (!paletteIsCompressed(p)) {
    for (const Bytes& c : p.colours) b.insert(b.end(), c.begin(), c.begin() + p.channels);
    return b;
  }
  // An override goes out verbatim, whatever the colours are, but only on this compressed path.
  const Bytes stream = p.zlibOverride ? *p.zlibOverride : zlibCompress(palettePlanes(p));
  const uint32_t len = static_cast<uint32_t>(stream.size());
  const uint32_t other = p.otherSizeWords;
  switch (p.channels) {
    case 1:
      appendU16LE(b, len);
      break;
    case 2:  // alpha word, then the colour word that carries the stream
      appendU16LE(b, other);
      appendU16LE(b, len);
      break;
    case 3:
      appendU16LE(b, len);
      appendU16LE(b, other);
      appendU16LE(b, other);
      break;
    default:
      appendU16LE(b, len);
      appendU16LE(b, other);
      appendU16LE(b, other);
      appendU16LE(b, other);
      break;
  }
  b.insert(b.end(), stream.begin(), stream.end());
  return b;
}

Entry expectedEntry(int channels, const Bytes& c) {
  switch (channels) {
    case 1:
      return {c[0], c[0], c[0], 0xFF};
    case 2:
      return {c[0], c[0], c[0], c[1]};
    case 3:
      return {c[0], c[1], c[2], 0xFF};
    default:
      return {c[0], c[1], c[2], c[3]};
  }
}

Bytes writePaletteFrame(KlHeader h, const Palette& p, const Bytes& indices) {
  h.indexColor = true;
  h.patch = p.patch.has_value();
  setPaletteFlags(h, p.channels);
  Bytes b = writeKlHeader(h);
  // The palette block starts at the header size: 12 for types without alpha
  // (below 3) in a still, else 16, and 24 in an animation frame.
  const size_t headerSize = h.animation ? 24 : (h.rawType < 3 ? 12 : 16);
  // Pads or cuts the written header so that the block lands exactly at headerSize.
  b.resize(headerSize);
  const Bytes block = writePaletteBlock(p);
  b.insert(b.end(), block.begin(), block.end());
  b.insert(b.end(), indices.begin(), indices.end());
  return b;
}

}  // namespace kelvo::test
