// The container of a W plane up to its zlib stream: the plane header
// (PVcodecPlaneHeader), the section table (PVcodecSectionTable, older or
// current form) and the entropy block (PVcodecEntropyBlock) with its
// big-endian stream lengths. Every offset is checked against the plane.
#ifndef KELVO_WCODEC_PLANE_HEADER_H
#define KELVO_WCODEC_PLANE_HEADER_H

#include <cstddef>
#include <cstdint>

namespace kelvo {

// The older section table (quantOffset, entropyOffset, tablesOffset) and the
// current one (entropyOffset, escapeBytes).
enum class SectionForm : uint8_t { kOlder, kCurrent };

struct PlaneContainer {
  const uint8_t* plane = nullptr;
  // Plane header.
  uint8_t classParam = 0;
  uint16_t tableCount = 0;
  uint16_t sectionOffset = 0;  // S
  // Section table.
  uint32_t quantOffset = 0;    // older form only
  uint32_t entropyOffset = 0;  // E
  uint32_t tablesOffset = 0;   // older form only
  uint32_t escapeBytes = 0;    // current: the field; older: tablesOffset - entropyOffset
  // Entropy block.
  uint32_t classBytes = 0;  // L1
  uint32_t modeBytes = 0;   // L2
  uint32_t zlibBytes = 0;   // Z
  // Where the streams start, and where the plane ends (E + 12 + L1 + L2 + Z).
  size_t indexStart = 0;  // S + 8 (current) or S + 12 (older)
  size_t classStart = 0;  // E + 8
  size_t modeStart = 0;   // E + 8 + L1
  size_t zlibStart = 0;   // E + 12 + L1 + L2
  size_t end = 0;

  const uint8_t* zlibData() const { return plane + zlibStart; }
  // E + L1 + L2 + Z + 12, the result of several older decoders.
  uint32_t planeLength() const { return static_cast<uint32_t>(end); }
  // S + E + L1 + L2 + Z + 6, the result of PVcodecDecoder_1channel_16bits_NEW.
  uint32_t sectionSum() const { return static_cast<uint32_t>(sectionOffset + end - 6); }
};

// Reads the header, section table and entropy block of the plane of `size`
// bytes at `plane`. False when any of them, a stream start or the zlib stream
// lies outside the plane, when the section table ends past the entropy block
// (the index-bit stream would have no extent), or (older form) tablesOffset
// is below entropyOffset, which leaves the escape area no length. On success
// indexStart <= entropyOffset < classStart <= modeStart < zlibStart <= end.
bool readPlaneContainer(const uint8_t* plane, size_t size, SectionForm form, PlaneContainer* out);

// The bytes that a plane handed over without a length must hold, from its
// own fields: the larger of the section table's end (S + 8, older form
// S + 12) and E + 12 + L1 + L2 + Z. Each field is read only where that bound
// is already known to reach: S in the plane header, E in the section table,
// and L1, L2 and Z only once the section table is known to end by E, so a
// plane is never read past its bound. Returns E + 12 + L1 + L2 + Z, or 0 (no
// plane is that short) for a null plane, a section table that ends past E,
// and an extent above the library's largest buffer or past the end of the
// address space.
size_t declaredPlaneExtent(const uint8_t* plane, SectionForm form);

}  // namespace kelvo

#endif  // KELVO_WCODEC_PLANE_HEADER_H
