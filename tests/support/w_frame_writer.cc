#include "support/w_frame_writer.h"

#include <stdexcept>

namespace kelvo::test {
namespace {

// Whether the header reader multiplies the stored alpha position by 4:
// versions 12 and above, except in animation frames after the first.
bool alphaScaled(const KlHeader& h) {
  return h.version >= 12 && !(h.animation && h.frameNumber >= 2);
}

// Bytes 12-15 holding the alpha position (as the reader will compute it)
// and the alpha mode in the form of the header's version.
uint32_t alphaWord(const KlHeader& h, uint32_t position, uint8_t mode) {
  const uint32_t stored = alphaScaled(h) ? position / 4 : position;
  if (h.version == 12 || h.version == 13) {
    if (stored > 0xFFFF) throw std::invalid_argument("alpha position too large for this version");
    return stored | (static_cast<uint32_t>(mode & 0x0F) << 16);
  }
  if (h.version >= 14) {
    if (stored > 0x0FFFFFFF) throw std::invalid_argument("alpha position too large");
    return stored | (static_cast<uint32_t>(mode & 0x0F) << 28);
  }
  return position;  // version 11: the whole word, no mode
}

void append(Bytes& b, const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); }

}  // namespace

size_t klHeaderSize(const KlHeader& h) {
  if (h.animation) return 24;
  return h.rawType < 3 ? 12 : 16;
}

Bytes writeWFrame(const WFrame& f, WFrameLayout* layout) {
  KlHeader h = f.header;
  const bool twoPlanes = h.rawType == 3 || h.rawType == 4;
  h.rawColor = f.colour.stored;
  h.rawAlpha = twoPlanes && f.alpha.stored;
  h.patch = f.patch.has_value();
  h.indexColor = f.palette.has_value();
  if (f.palette) setPaletteFlags(h, f.palette->channels);

  WFrameLayout l;
  l.headerSize = klHeaderSize(h);
  Bytes b = writeKlHeader(h);
  b.resize(l.headerSize);
  if (f.patch) {
    appendU32LE(b, static_cast<uint32_t>(f.patch->size()));
    append(b, *f.patch);
  }
  l.dataStart = b.size();
  if (f.palette) {
    Palette p = *f.palette;
    p.patch.reset();
    append(b, writePaletteBlock(p));
    // The index plane follows the sizes the head names: pad the other size
    // words' share so that it lies where they say.
    if (paletteIsCompressed(p))
      b.resize(b.size() + static_cast<size_t>(p.otherSizeWords) * (p.channels - 1));
  }
  l.planeStart = b.size();
  append(b, f.colour.bytes);

  uint32_t word12 = 0;
  if (twoPlanes) {
    // The alpha position must be a multiple of 4 wherever the reader scales it.
    if (alphaScaled(h))
      while ((b.size() - l.dataStart) % 4 != 0) b.push_back(0);
    append(b, f.gapBeforeAlpha);
    if (alphaScaled(h))
      while ((b.size() - l.dataStart) % 4 != 0) b.push_back(0);
    l.alphaStart = b.size();
    l.alphaPosition = static_cast<uint32_t>(l.alphaStart - l.dataStart);
    append(b, f.alpha.bytes);
    word12 = alphaWord(h, l.alphaPosition, f.alphaMode);
  } else if (h.version >= 12) {
    word12 = alphaWord(h, 0, f.alphaMode);
  }
  if (h.nk) word12 = static_cast<uint32_t>(b.size());
  if (f.word12Override) word12 = *f.word12Override;
  // A 12-byte header leaves bytes 12-15 to the data (the reader still reads
  // them as the alpha word).
  if (l.headerSize >= 16 || f.word12Override) putU32LE(b, 12, word12);
  l.size = b.size();
  if (layout) *layout = l;
  return b;
}

Bytes writeKwFrame(const KwHeader& h, const Bytes& plane) {
  Bytes b = writeKwHeader(h);
  append(b, plane);
  return b;
}

Bytes storedRgb565(const std::vector<uint16_t>& pixels) {
  Bytes b;
  b.reserve(pixels.size() * 2);
  for (uint16_t v : pixels) appendU16LE(b, v);
  return b;
}

Bytes storedAlpha(int width, int height, const std::vector<uint8_t>& alpha, uint8_t padByte) {
  Bytes b;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) b.push_back(alpha[static_cast<size_t>(y) * width + x]);
    if (width % 2 != 0) b.push_back(padByte);
  }
  return b;
}

}  // namespace kelvo::test
