// Test-only assembler of W plane streams, written from the format: plane
// header, section table (older or current form), index-bit stream, entropy
// block with big-endian stream lengths, and the zlib stream of a side block
// (local table, escape area, motion table, descriptor block with its flags
// byte and flag sections), compressed at test time with compress2.
#ifndef KELVO_TESTS_SUPPORT_W_PLANE_WRITER_H
#define KELVO_TESTS_SUPPORT_W_PLANE_WRITER_H

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace kelvo::test {

using Bytes = std::vector<uint8_t>;
using Lengths16 = std::array<int, 16>;

// Appending fixed-width fields and byte runs.
void appendLE16(Bytes& b, uint32_t v);
void appendLE32(Bytes& b, uint32_t v);
void appendBE32(Bytes& b, uint32_t v);
void append(Bytes& b, const Bytes& more);

// Local-table entry forms as stored.
enum class TableEntry { kU32LE, kRGB, kU16LE, kU16BE };

// The stored bytes of a local table.
Bytes writeLocalTable(const std::vector<uint32_t>& entries, TableEntry form);

// The flags byte and the flag sections.
struct FlagFields {
  bool mode = false;
  uint8_t defaultMode = 0;
  Bytes modeFlags;                            // the n flag bytes
  std::optional<uint32_t> modeCountOverride;  // n as written, when not modeFlags.size()
  bool classes = false;
  uint8_t defaultClass = 0;
  std::array<uint8_t, 4> unread = {0xDE, 0xAD, 0xBE, 0xEF};
  Bytes classFlags;       // runs to the end of the side block
  uint8_t otherBits = 0;  // bits 2-7 of the flags byte
};
Bytes writeFlagSections(const FlagFields& f);

// An 8-byte tree description: 16 lengths, two per byte, high nibble first.
Bytes writeTreeDescription(const Lengths16& lengths);

// Current-generation descriptor block.
struct CurrentDescriptorFields {
  bool lossless = true;  // quality 11: no selector, no quant levels
  uint8_t selector = 0;  // 1: eight class trees
  std::vector<Lengths16> classTrees = {Lengths16{}};
  Lengths16 modeTree = {};
  Bytes quantLevels;  // the Lq bytes of nibbles
  std::optional<uint32_t> quantLengthOverride;
  FlagFields flags;
};
Bytes writeCurrentDescriptor(const CurrentDescriptorFields& d);

// Older-generation descriptor block with explicit codes.
struct OlderDescriptorFields {
  bool interFrame = false;  // 8-symbol mode tree, flags at 26
  std::array<uint8_t, 9> classCodes = {};
  std::array<uint8_t, 9> classLengths = {};  // symbols 0-7 as nibbles, symbol 8 a byte
  std::array<uint16_t, 16> modeCodes = {};   // one byte each in the inter-frame form
  std::array<uint8_t, 16> modeLengths = {};
  FlagFields flags;
};
Bytes writeOlderDescriptor(const OlderDescriptorFields& d);

struct SideBlockFields {
  Bytes table;  // writeLocalTable
  Bytes escapes;
  Bytes motion;
  Bytes descriptor;  // writeCurrentDescriptor / writeOlderDescriptor
  Bytes tail;        // anything after the descriptor block
};
Bytes writeSideBlock(const SideBlockFields& s);

// The zlib stream of some bytes (compress2).
Bytes zlibCompress(const Bytes& raw, int level = 6);

struct WPlaneFields {
  bool older = false;
  uint8_t reserved = 0;
  uint8_t classParam = 0;
  uint16_t tableCount = 0;
  Bytes gap;          // between the plane header and the section table
  Bytes quantStream;  // older form: placed in the gap, quantOffset points at it
  uint32_t escapeBytes = 0;
  Bytes indexStream;
  Bytes classStream;
  Bytes modeStream;
  Bytes side;  // compressed with zlibLevel
  int zlibLevel = 6;
  std::optional<Bytes> zlibRaw;  // used as the zlib stream instead
  Bytes trailer;                 // bytes after the plane
  // Field overrides for malformed planes.
  std::optional<uint16_t> sectionOffset;
  std::optional<uint32_t> quantOffset, entropyOffset, escapeField, tablesOffset;
  std::optional<uint32_t> classBytes, modeBytes, zlibBytes;
};

struct WPlaneLayout {
  uint32_t sectionOffset = 0, entropyOffset = 0, quantOffset = 0;
  uint32_t classBytes = 0, modeBytes = 0, zlibBytes = 0;
  uint32_t planeLength = 0;  // without the trailer
};

Bytes writeWPlane(const WPlaneFields& p, WPlaneLayout* layout = nullptr);

// A malformed plane made from a well-formed one: the section table of the
// plane at `at` in `bytes` (older or current form) moves behind the zlib
// data, followed by the last `movedIndexBytes` bytes of the index-bit
// stream (at most all of them); the rest of the index stream stays in front
// of the entropy block, which moves up. The plane's bytes keep their total
// length, so a plane inside a frame is changed in place. The section offset,
// entropyOffset and (older form) tablesOffset are rewritten to match, so
// only the order of the parts is wrong: the section table ends past E.
void moveSectionTableBehind(Bytes& bytes, size_t at, bool older, size_t movedIndexBytes);
// The length of the index-bit stream of the plane at `at`: from the end of
// its section table up to its entropy block.
size_t indexStreamBytes(const Bytes& bytes, size_t at, bool older);
// The bytes with the plane at `at` reordered so (half of its index bytes
// behind the moved table), then `spare` zero bytes, so that a reader given
// the whole buffer finds the moved table inside it (fuzz seeds).
Bytes withSectionTableBehind(Bytes bytes, size_t at, bool older, size_t spare = 16);

}  // namespace kelvo::test

#endif  // KELVO_TESTS_SUPPORT_W_PLANE_WRITER_H
