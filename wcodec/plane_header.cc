// Plane header, section table and entropy block.
#include "wcodec/plane_header.h"

#include <algorithm>

#include "core/byte_cursor.h"

namespace kelvo {

// Resets *out on entry and fills it only after the last check, so a refused plane leaves a default
// container and not a half-read one.
bool readPlaneContainer(const uint8_t* plane, size_t size, SectionForm form, PlaneContainer* out) {
  *out = PlaneContainer();
  const int64_t n = static_cast<int64_t>(size);
  if (!plane || !fitsIn(0, 6, n)) return false;
  PlaneContainer c;
  c.plane = plane;
  c.classParam = plane[1];
  c.tableCount = loadU16LE(plane + 2);
  c.sectionOffset = loadU16LE(plane + 4);

  const int64_t s = c.sectionOffset;
  const int64_t tableBytes = form == SectionForm::kOlder ? 12 : 8;
  if (!fitsIn(s, tableBytes, n)) return false;
  const uint8_t* table = plane + s;
  if (form == SectionForm::kOlder) {
    c.quantOffset = loadU32LE(table);
    c.entropyOffset = loadU32LE(table + 4);
    c.tablesOffset = loadU32LE(table + 8);
    // escapeBytes is unsigned, so without this test the subtraction below would wrap to a huge
    // length.
    if (c.tablesOffset < c.entropyOffset) return false;
    c.escapeBytes = c.tablesOffset - c.entropyOffset;
  } else {
    c.entropyOffset = loadU32LE(table);
    c.escapeBytes = loadU32LE(table + 4);
  }
  c.indexStart = static_cast<size_t>(s + tableBytes);

  // The index-bit stream runs from the end of the section table up to the
  // entropy block, so the table must end at or before E (an empty stream
  // that starts at E is fine).
  const int64_t e = c.entropyOffset;
  if (s + tableBytes > e) return false;
  if (!fitsIn(e, 8, n)) return false;
  c.classBytes = loadU32BE(plane + e);
  c.modeBytes = loadU32BE(plane + e + 4);
  // The sums are 64-bit, so three 32-bit fields cannot wrap them. With E = 20, L1 = 5, L2 = 3 and
  // Z = 10, the class stream starts at 28, the mode stream at 33, Z is stored at 36, the zlib
  // stream starts at 40 and the plane ends at 50.
  const int64_t classStart = e + 8;
  const int64_t modeStart = classStart + c.classBytes;
  const int64_t zlibField = modeStart + c.modeBytes;
  // The lengths are unsigned, so this one check also bounds the class and mode streams in front of
  // the field.
  if (!fitsIn(zlibField, 4, n)) return false;
  c.zlibBytes = loadU32LE(plane + zlibField);
  const int64_t zlibStart = zlibField + 4;
  if (!fitsIn(zlibStart, c.zlibBytes, n)) return false;

  c.classStart = static_cast<size_t>(classStart);
  c.modeStart = static_cast<size_t>(modeStart);
  c.zlibStart = static_cast<size_t>(zlibStart);
  c.end = static_cast<size_t>(zlibStart + c.zlibBytes);
  *out = c;
  return true;
}

size_t declaredPlaneExtent(const uint8_t* plane, SectionForm form) {
  if (!plane) return 0;
  const uint64_t room = UINTPTR_MAX - reinterpret_cast<uintptr_t>(plane);
  // With no size to check against, the limit only keeps the offsets within the address space and
  // the largest buffer.
  const uint64_t limit = std::min<uint64_t>(room, kMaxBufferBytes);
  const uint64_t tableBytes = form == SectionForm::kOlder ? 12 : 8;
  const uint64_t s = loadU16LE(plane + 4);
  if (s + tableBytes > limit) return 0;
  // E is the second word of the older table and the first of the current one.
  const uint64_t e = loadU32LE(plane + s + (form == SectionForm::kOlder ? 4 : 0));
  // Must precede the reads of L1 and L2: once the table ends by E, the declared extent is at least
  // E + 12, which covers both.
  if (s + tableBytes > e || e + 12 > limit) return 0;
  const uint64_t zlibField = e + 8 + loadU32BE(plane + e) + loadU32BE(plane + e + 4);
  if (zlibField + 4 > limit) return 0;
  const uint64_t end = zlibField + 4 + loadU32LE(plane + zlibField);
  return end <= limit ? static_cast<size_t>(end) : 0;
}

}  // namespace kelvo
