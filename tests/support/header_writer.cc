/*
 * Turns header field structs into the raw bytes a decoder reads. Each header writer starts from a
 * zeroed buffer of the header's full size and fills it at fixed offsets, so bytes without a field
 * stay zero. Multi-byte fields go through putU16LE and putU32LE, low byte first. Values are not
 * validated: a field packed into part of a byte is cut to its bits, and the others are stored as
 * given.
 */
#include "support/header_writer.h"

namespace kelvo::test {

// Grows b with zero bytes when the two bytes do not fit, so writing at b.size() appends, and
// writing further on leaves a zero gap. Bits of v above 15 are dropped: 0x1234 is stored as 34 12.
void putU16LE(Bytes& b, size_t at, uint32_t v) {
  if (b.size() < at + 2) b.resize(at + 2);
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}

void putU32LE(Bytes& b, size_t at, uint32_t v) {
  putU16LE(b, at, v & 0xFFFF);
  putU16LE(b, at + 2, v >> 16);
}

// The size is read before the call grows b, so the value lands right behind the old last byte.
void appendU16LE(Bytes& b, uint32_t v) { putU16LE(b, b.size(), v); }
void appendU32LE(Bytes& b, uint32_t v) { putU32LE(b, b.size(), v); }

Bytes prefix(const Bytes& b, size_t n) {
  Bytes out(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(n < b.size() ? n : b.size()));
  out.shrink_to_fit();
  return out;
}

Bytes writeKlHeader(const KlHeader& h) {
  Bytes b(h.animation ? 24 : 16, 0);
  b[0] = h.nk ? 'N' : 'K';
  b[1] = h.nk ? 'K' : 'L';
  b[2] = h.version;
  b[3] = h.rawType;
  // The quality is cut to five bits so it cannot reach the flags: 33 is stored as 1. Bit 6 stays
  // zero.
  b[4] = static_cast<uint8_t>((h.animation ? 0x80 : 0) | (h.rawColor ? 0x20 : 0) | (h.quality & 0x1F));
  // Without the mask, a codecType of 16 would set the local table bit.
  b[5] = static_cast<uint8_t>((h.rawEscape ? 0x80 : 0) | (h.localTable ? 0x10 : 0) | (h.codecType & 0x0F));
  putU16LE(b, 6, h.width);
  putU16LE(b, 8, h.height);
  b[10] = h.byte10;
  b[11] = static_cast<uint8_t>((h.patch ? 0x80 : 0) | (h.rawAlpha ? 0x40 : 0) | (h.opaque ? 0x20 : 0) |
                               (h.premultiplied ? 0x10 : 0) | (h.indexColor ? 0x08 : 0) |
                               (h.gray ? 0x04 : 0) | (h.lineSkip ? 0x01 : 0));
  // Stored as alpha1213 or alpha14 prepared it. Position 0x1234 with mode 2 gives bytes 34 12 02
  // 00 in the first form and 34 12 00 20 in the second.
  putU32LE(b, 12, h.alphaWord);
  if (h.animation) {
    putU16LE(b, 16, h.totalFrames);
    putU16LE(b, 18, h.frameNumber);
    putU16LE(b, 20, h.aniInfoWord);
    b[22] = h.aniInfoByte;
  }
  return b;
}

Bytes writeImHeader(const ImHeader& h) {
  const bool longForm = h.layout == '\\' || h.layout == ']';
  const size_t size = longForm ? (h.animation ? 21 : 17) : (h.animation ? 12 : 8);
  Bytes b(size, 0);
  b[0] = 'I';
  b[1] = 'M';
  putU16LE(b, 2, h.width);
  putU16LE(b, 4, h.height);
  b[6] = static_cast<uint8_t>((h.animation ? 0x80 : 0) | (h.alpha ? 0x40 : 0) |
                              (h.rawEscape ? 0x20 : 0) | (h.tableSelect & 0x1F));
  b[7] = static_cast<uint8_t>(h.layout);
  if (!longForm) {
    if (h.animation) {
      putU16LE(b, 8, h.totalFrames);
      putU16LE(b, 10, h.frameNumber);
    }
    return b;
  }
  b[8] = static_cast<uint8_t>((h.alphaAfterColour ? 0x40 : 0) | (h.planarAlpha ? 0x20 : 0) |
                              (h.alphaVariant ? 0x10 : 0));
  // The animation fields take bytes 10 to 16, which pushes the alpha position from byte 9 to byte
  // 17. Neither position is a multiple of four.
  if (h.animation) {
    putU16LE(b, 10, h.totalFrames);
    putU16LE(b, 12, h.frameNumber);
    putU16LE(b, 14, h.aniInfoWord);
    b[16] = h.aniInfoByte;
    putU32LE(b, 17, h.alphaPosition);
  } else {
    putU32LE(b, 9, h.alphaPosition);
  }
  return b;
}

Bytes writeItHeader(const ItHeader& h) {
  Bytes b(16, 0);
  b[0] = 'I';
  b[1] = 'T';
  b[2] = h.width;
  b[3] = h.height;
  // The cast drops what the shift moves past bit 7, so a tableSelect of 0x12 is stored as 2. Bits
  // 2 and 3 stay zero.
  b[4] = static_cast<uint8_t>((h.typeBits & 0x03) | (h.tableSelect << 4));
  b[5] = h.versionByte;
  b[6] = h.totalFrames;
  b[7] = h.frameNumber;
  putU32LE(b, 12, h.alphaPosition);
  return b;
}

Bytes writeIfegHeader(const IfegHeader& h) {
  Bytes b(21, 0);
  b[0] = 'I';
  b[1] = 'F';
  b[2] = 'E';
  b[3] = 'G';
  putU16LE(b, 4, h.width);
  putU16LE(b, 6, h.height);
  b[8] = h.format;
  b[9] = h.byte9;
  b[10] = h.tableSelect;
  b[11] = h.versionByte;
  putU16LE(b, 12, h.totalFrames);
  putU16LE(b, 14, h.frameNumber);
  b[16] = h.alphaByte;
  putU32LE(b, 17, h.alphaPosition);
  return b;
}

Bytes writeKwHeader(const KwHeader& h) {
  Bytes b(12, 0);
  b[0] = 'K';
  b[1] = 'W';
  b[2] = h.version;
  b[3] = h.animation ? 0x80 : 0;
  b[4] = h.rawType;
  putU16LE(b, 6, h.width);
  putU16LE(b, 8, h.height);
  b[10] = h.byte10;
  return b;
}

// Width and height each have four bytes of room but fill the low two, so bytes 10-11 and 14-15
// stay zero.
Bytes writeFHeader(const FHeader& h) {
  Bytes b(20, 0);
  b[0] = 'm';
  b[1] = 'R';
  b[2] = 'F';
  b[3] = 'P';
  putU32LE(b, 4, h.word4);
  putU16LE(b, 8, h.width);
  putU16LE(b, 12, h.height);
  return b;
}

}  // namespace kelvo::test
