#include "support/header_writer.h"

namespace kelvo::test {

void putU16LE(Bytes& b, size_t at, uint32_t v) {
  if (b.size() < at + 2) b.resize(at + 2);
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}

void putU32LE(Bytes& b, size_t at, uint32_t v) {
  putU16LE(b, at, v & 0xFFFF);
  putU16LE(b, at + 2, v >> 16);
}

void appendU16LE(Bytes& b, uint32_t v) { putU16LE(b, b.size(), v); }
void appendU32LE(Bytes& b, uint32_t v) { putU32LE(b, b.size(), v); }

Bytes writeKlHeader(const KlHeader& h) {
  Bytes b(h.animation ? 24 : 16, 0);
  b[0] = h.nk ? 'N' : 'K';
  b[1] = h.nk ? 'K' : 'L';
  b[2] = h.version;
  b[3] = h.rawType;
  b[4] = static_cast<uint8_t>((h.animation ? 0x80 : 0) | (h.rawColor ? 0x20 : 0) | (h.quality & 0x1F));
  b[5] = static_cast<uint8_t>((h.rawEscape ? 0x80 : 0) | (h.localTable ? 0x10 : 0) | (h.codecType & 0x0F));
  putU16LE(b, 6, h.width);
  putU16LE(b, 8, h.height);
  b[10] = h.byte10;
  b[11] = static_cast<uint8_t>((h.patch ? 0x80 : 0) | (h.rawAlpha ? 0x40 : 0) | (h.opaque ? 0x20 : 0) |
                               (h.premultiplied ? 0x10 : 0) | (h.indexColor ? 0x08 : 0) |
                               (h.gray ? 0x04 : 0) | (h.lineSkip ? 0x01 : 0));
  putU32LE(b, 12, h.alphaWord);
  if (h.animation) {
    putU16LE(b, 16, h.totalFrames);
    putU16LE(b, 18, h.frameNumber);
    putU16LE(b, 20, h.aniInfoWord);
    b[22] = h.aniInfoByte;
  }
  return b;
}

}  // namespace kelvo::test
