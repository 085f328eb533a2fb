// The side block of a W plane (PVcodecSideBlock, the inflated zlib stream):
// local table, escape area, the motion table of the inter-frame decoders,
// then the descriptor block (PVcodecDescriptorBlock) with the tree
// descriptions, the quant levels, the flags byte and the flag sections.
// Every part is checked to lie inside the inflated bytes.
#ifndef KELVO_WCODEC_SIDE_BLOCK_H
#define KELVO_WCODEC_SIDE_BLOCK_H

#include <cstddef>
#include <cstdint>

namespace kelvo {

// Local-table entry forms.
enum class EntryForm : uint8_t {
  kU32LE,  // 32-bit little-endian, used as stored
  kRGB,    // 3 bytes R, G, B: 0xRRGGBB
  kU16LE,  // first byte low
  kU16BE,  // first byte high
};

uint32_t entrySize(EntryForm form);

// One entry at p, as a value.
inline uint32_t loadEntry(EntryForm form, const uint8_t* p) {
  switch (form) {
    case EntryForm::kU32LE:
      return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
             (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
    case EntryForm::kRGB:
      return (static_cast<uint32_t>(p[0]) << 16) | (static_cast<uint32_t>(p[1]) << 8) | p[2];
    case EntryForm::kU16LE:
      return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8);
    case EntryForm::kU16BE:
      return (static_cast<uint32_t>(p[0]) << 8) | p[1];
  }
  return 0;
}

// Converts `count` stored entries into values; the caller sized dst.
void convertLocalTable(const uint8_t* src, uint32_t count, EntryForm form, uint32_t* dst);
void convertLocalTable(const uint8_t* src, uint32_t count, EntryForm form, uint16_t* dst);

// Where the parts of a side block start.
struct SideBlockLayout {
  uint32_t tableBytes = 0;    // tableCount * entry size, from offset 0
  uint32_t escapeOffset = 0;  // the escape-literal cursor starts here
  uint32_t escapeBytes = 0;
  uint32_t motionOffset = 0;  // inter-frame decoders only
  uint32_t motionBytes = 0;
  uint32_t descriptorOffset = 0;
};

// Lays out local table, escape area and motion table. False when they do not
// fit in the `size` inflated bytes.
bool layoutSideBlock(uint32_t size, uint32_t tableCount, EntryForm form, uint32_t escapeBytes,
                     uint64_t motionBytes, SideBlockLayout* out);

// A flag section: present or not, its default byte, where its flag bits
// start. The bits run to the end of the side block.
struct FlagSection {
  bool present = false;
  uint8_t defaultValue = 0;
  uint32_t bitsOffset = 0;
  uint32_t flagBytes = 0;  // n of a mode-flag section; 0 for a class-flag section
};

struct FlagSections {
  uint8_t flags = 0;  // bit 0: mode-flag section, bit 1: class-flag section
  FlagSection mode;
  FlagSection classes;
};

// Reads the flags byte at `offset` and locates the sections behind it. False
// when the byte, a section head or the n mode-flag bytes lie outside the
// side block.
bool readFlagSections(const uint8_t* side, uint32_t size, uint64_t offset, FlagSections* out);

// Current-generation descriptor block.
struct CurrentDescriptor {
  bool quantised = false;       // quality other than 11
  uint8_t selector = 0;         // class selector m (quantised planes)
  uint32_t classTreeCount = 1;  // 8 when quantised and m is 1
  uint32_t classTreeOffset[8] = {};
  uint32_t modeTreeOffset = 0;
  uint32_t quantOffset = 0;  // first quant-level nibble byte
  uint32_t quantBytes = 0;   // Lq
  FlagSections flags;
};

// Reads the descriptor block at `offset` for a plane of the given quality.
// Offsets in the result are from the start of the side block. False when a
// tree description, Lq, the quant levels, the flags byte or a flag section
// lies outside the side block.
bool readCurrentDescriptor(const uint8_t* side, uint32_t size, uint32_t offset, int quality,
                           CurrentDescriptor* out);

// The 16 code lengths of an 8-byte tree description, high nibble first.
void descriptionLengths(const uint8_t* description, int lengths[16]);

// Older-generation descriptor block with explicit codes.
enum class OlderDescriptorForm : uint8_t {
  kStandard,    // 16-symbol mode tree, flags byte at 54
  kInterFrame,  // 8-symbol mode tree, flags byte at 26
};

struct OlderDescriptor {
  // Code arrays of 16 entries, zero beyond the symbols the form carries.
  int classLengths[16] = {};
  int classCodes[16] = {};
  int modeLengths[16] = {};
  int modeCodes[16] = {};
  int modeBits = 4;  // 3 for the 8-symbol mode tree
  FlagSections flags;
};

// The 9-symbol class tree of a 14-byte older description: codes in bytes
// 0-8, 4-bit lengths of symbols 0-7 in bytes 9-12, length of symbol 8 in
// byte 13. The caller has checked the 14 bytes.
void olderClassTree(const uint8_t* description, int lengths[16], int codes[16]);

bool readOlderDescriptor(const uint8_t* side, uint32_t size, uint32_t offset,
                         OlderDescriptorForm form, OlderDescriptor* out);

}  // namespace kelvo

#endif  // KELVO_WCODEC_SIDE_BLOCK_H
