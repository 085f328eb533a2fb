// Test-only writer of Kelvo header bytes, built from the header byte tables.
#ifndef KELVO_TESTS_SUPPORT_HEADER_WRITER_H
#define KELVO_TESTS_SUPPORT_HEADER_WRITER_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kelvo::test {

using Bytes = std::vector<uint8_t>;

void putU16LE(Bytes& b, size_t at, uint32_t v);
void putU32LE(Bytes& b, size_t at, uint32_t v);
void appendU16LE(Bytes& b, uint32_t v);
void appendU32LE(Bytes& b, uint32_t v);

// A "KL" or "NK" frame header, field by field.
struct KlHeader {
  bool nk = false;           // magic "NK" instead of "KL"
  uint8_t version = 15;      // byte 2
  uint8_t rawType = 0;       // byte 3
  bool animation = false;    // byte 4 bit 7
  bool rawColor = false;     // byte 4 bit 5
  uint8_t quality = 0;       // byte 4 bits 0-4
  bool rawEscape = false;    // byte 5 bit 7
  bool localTable = false;   // byte 5 bit 4
  uint8_t codecType = 0;     // byte 5 low bits
  uint16_t width = 16;       // bytes 6-7
  uint16_t height = 16;      // bytes 8-9
  uint8_t byte10 = 0;        // byte 10
  bool patch = false;        // byte 11 bit 7
  bool rawAlpha = false;     // byte 11 bit 6
  bool opaque = false;       // byte 11 bit 5
  bool premultiplied = false;// byte 11 bit 4
  bool indexColor = false;   // byte 11 bit 3
  bool gray = false;         // byte 11 bit 2
  bool lineSkip = false;     // byte 11 bit 0
  uint32_t alphaWord = 0;    // bytes 12-15 as stored (see the setters below)
  uint16_t totalFrames = 1;  // bytes 16-17 (animation only)
  uint16_t frameNumber = 1;  // bytes 18-19
  uint16_t aniInfoWord = 0;  // bytes 20-21
  uint8_t aniInfoByte = 0;   // byte 22

  // Alpha position and mode in the form of versions 12 and 13: a 16-bit
  // position in bytes 12-13 and the mode in byte 14 bits 0-3.
  KlHeader& alpha1213(uint16_t position, uint8_t mode) {
    alphaWord = position | (static_cast<uint32_t>(mode & 0x0F) << 16);
    return *this;
  }
  // The form of version 14 and above: the mode in bits 28-31.
  KlHeader& alpha14(uint32_t position, uint8_t mode) {
    alphaWord = (position & 0x0FFFFFFFu) | (static_cast<uint32_t>(mode & 0x0F) << 28);
    return *this;
  }
};

// The header bytes: 24 with the animation bit, else 16.
Bytes writeKlHeader(const KlHeader& h);

}  // namespace kelvo::test

#endif  // KELVO_TESTS_SUPPORT_HEADER_WRITER_H
