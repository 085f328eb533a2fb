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

// The first n bytes of b (all of b when n is larger), as a buffer of exactly
// that size, so a read past its end is caught by the address sanitizer.
Bytes prefix(const Bytes& b, size_t n);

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

// An "IM" header in one of its four layouts. 'Z' and '[' take 8 bytes, 12
// with the animation bit; '\\' and ']' take 17, 21 with the animation bit.
struct ImHeader {
  char layout = 'Z';              // byte 7: 'Z', '[', '\\' or ']'
  uint16_t width = 16;            // bytes 2-3
  uint16_t height = 16;           // bytes 4-5
  bool animation = false;         // byte 6 bit 7
  bool alpha = false;             // byte 6 bit 6: 32 bits with alpha
  bool rawEscape = false;         // byte 6 bit 5
  uint8_t tableSelect = 0;        // byte 6 bits 0-4 (also the quality of '\\' and ']')
  bool alphaAfterColour = false;  // '\\' and ']': byte 8 bit 6
  bool planarAlpha = false;       // '\\' and ']': byte 8 bit 5
  bool alphaVariant = false;      // '\\' and ']': byte 8 bit 4
  uint16_t totalFrames = 1;       // animation: 'Z'/'[' bytes 8-9, '\\'/']' bytes 10-11
  uint16_t frameNumber = 1;       // animation: 'Z'/'[' bytes 10-11, '\\'/']' bytes 12-13
  uint16_t aniInfoWord = 0;       // '\\'/']' animation: bytes 14-15
  uint8_t aniInfoByte = 0;        // '\\'/']' animation: byte 16
  uint32_t alphaPosition = 0;     // '\\'/']': bytes 9-12, or 17-20 in an animation
};
Bytes writeImHeader(const ImHeader& h);

// An "IT" header (16 bytes).
struct ItHeader {
  uint8_t width = 16;          // byte 2
  uint8_t height = 16;         // byte 3
  uint8_t typeBits = 0;        // byte 4 bits 0-1: both set for 32 bits with alpha
  uint8_t tableSelect = 0;     // byte 4 bits 4-7
  uint8_t versionByte = 0x15;  // byte 5
  uint8_t totalFrames = 1;     // byte 6
  uint8_t frameNumber = 1;     // byte 7
  uint32_t alphaPosition = 0;  // bytes 12-15
};
Bytes writeItHeader(const ItHeader& h);

// An "IFEG" header (21 bytes).
struct IfegHeader {
  uint16_t width = 16;         // bytes 4-5
  uint16_t height = 16;        // bytes 6-7
  uint8_t format = 0;          // byte 8: pixel format
  uint8_t byte9 = 0;           // byte 9: 16 or more marks a multi-frame stream
  uint8_t tableSelect = 0;     // byte 10
  uint8_t versionByte = 0x15;  // byte 11
  uint16_t totalFrames = 1;    // bytes 12-13
  uint16_t frameNumber = 1;    // bytes 14-15
  uint8_t alphaByte = 0;       // byte 16: non-zero when the image carries alpha
  uint32_t alphaPosition = 0;  // bytes 17-20
};
Bytes writeIfegHeader(const IfegHeader& h);

// A "KW" header (12 bytes).
struct KwHeader {
  uint8_t version = 13;     // byte 2
  bool animation = false;   // byte 3 bit 7
  uint8_t rawType = 0;      // byte 4
  uint16_t width = 16;      // bytes 6-7
  uint16_t height = 16;     // bytes 8-9
  uint8_t byte10 = 0;       // byte 10
};
Bytes writeKwHeader(const KwHeader& h);

// An F header (20 bytes): "mRFP", a zero word, width at 8, height at 12.
struct FHeader {
  uint32_t word4 = 0;   // bytes 4-7, zero in a valid header
  uint16_t width = 16;  // bytes 8-9
  uint16_t height = 16; // bytes 12-13
};
Bytes writeFHeader(const FHeader& h);

}  // namespace kelvo::test

#endif  // KELVO_TESTS_SUPPORT_HEADER_WRITER_H
