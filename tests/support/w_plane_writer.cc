/*
 * Builds W planes byte by byte for tests and can rearrange a finished one. Small append helpers
 * feed the block writers, whose results a caller joins with writeSideBlock; writeWPlane then
 * compresses that side block and lays it out behind the header, section table, index bits and
 * entropy streams. Sizes and offsets are computed from the parts, but an override replaces only
 * the number written, not the bytes. The second half reads the offsets back from a finished plane,
 * so it relies on the layout writeWPlane produces.
 */
#include "support/w_plane_writer.h"

#include <zlib.h>

#include <algorithm>
#include <stdexcept>

namespace kelvo::test {

void appendLE16(Bytes& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
void appendLE32(Bytes& b, uint32_t v) {
  appendLE16(b, v & 0xFFFF);
  appendLE16(b, v >> 16);
}
// The shift counter is signed because the loop ends when it drops to -8.
void appendBE32(Bytes& b, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) b.push_back(static_cast<uint8_t>(v >> shift));
}
// The two vectors must be distinct, since inserting a vector's own range into itself is not
// allowed.
void append(Bytes& b, const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); }

// Bits that do not fit the form are dropped: 0xFF112233 becomes 11 22 33 as kRGB, 33 22 as kU16LE
// and 22 33 as kU16BE.
Bytes writeLocalTable(const std::vector<uint32_t>& entries, TableEntry form) {
  Bytes b;
  for (uint32_t v : entries) {
    switch (form) {
      case TableEntry::kU32LE:
        appendLE32(b, v);
        break;
      case TableEntry::kRGB:
        b.push_back(static_cast<uint8_t>(v >> 16));
        b.push_back(static_cast<uint8_t>(v >> 8));
        b.push_back(static_cast<uint8_t>(v));
        break;
      case TableEntry::kU16LE:
        appendLE16(b, v);
        break;
      case TableEntry::kU16BE:
        b.push_back(static_cast<uint8_t>(v >> 8));
        b.push_back(static_cast<uint8_t>(v));
        break;
    }
  }
  return b;
}

Bytes writeFlagSections(const FlagFields& f) {
  Bytes b;
  // Bit 0 announces the mode section, bit 1 the class section. With both set and otherBits 1 the
  // byte is 1 | 2 | 4 = 7.
  b.push_back(static_cast<uint8_t>((f.mode ? 1 : 0) | (f.classes ? 2 : 0) | (f.otherBits << 2)));
  if (f.mode) {
    b.push_back(f.defaultMode);
    // This count is big-endian, unlike the quant length in writeCurrentDescriptor. An override
    // changes the count alone; all of modeFlags still follows.
    appendBE32(b, f.modeCountOverride.value_or(static_cast<uint32_t>(f.modeFlags.size())));
    append(b, f.modeFlags);
  }
  if (f.classes) {
    b.push_back(f.defaultClass);
    b.insert(b.end(), f.unread.begin(), f.unread.end());
    append(b, f.classFlags);
  }
  return b;
}

// Lengths 3 and 10 share the byte 0x3A. Only four bits survive, so a length of 16 would be stored
// as 0.
Bytes writeTreeDescription(const Lengths16& lengths) {
  Bytes b;
  for (int i = 0; i < 8; ++i)
    b.push_back(static_cast<uint8_t>(((lengths[2 * i] & 15) << 4) | (lengths[2 * i + 1] & 15)));
  return b;
}

Bytes writeCurrentDescriptor(const CurrentDescriptorFields& d) {
  Bytes b;
  if (!d.lossless) b.push_back(d.selector);
  // The number of trees written comes from classTrees, not from selector, so a caller must set the
  // two to agree.
  for (const Lengths16& t : d.classTrees) append(b, writeTreeDescription(t));
  append(b, writeTreeDescription(d.modeTree));
  if (!d.lossless) {
    appendLE32(b, d.quantLengthOverride.value_or(static_cast<uint32_t>(d.quantLevels.size())));
    append(b, d.quantLevels);
  }
  append(b, writeFlagSections(d.flags));
  return b;
}

// The fixed part is 9 codes and 5 length bytes, then 8 + 4 mode bytes in the inter-frame form
// (flags at 26) or 32 + 8 otherwise (flags at 54).
Bytes writeOlderDescriptor(const OlderDescriptorFields& d) {
  Bytes b(d.classCodes.begin(), d.classCodes.end());
  for (int i = 0; i < 4; ++i)
    b.push_back(
        static_cast<uint8_t>((d.classLengths[2 * i] << 4) | (d.classLengths[2 * i + 1] & 15)));
  b.push_back(d.classLengths[8]);
  if (d.interFrame) {
    for (int s = 0; s < 8; ++s) b.push_back(static_cast<uint8_t>(d.modeCodes[s]));
    for (int i = 0; i < 4; ++i)
      b.push_back(
          static_cast<uint8_t>((d.modeLengths[2 * i] << 4) | (d.modeLengths[2 * i + 1] & 15)));
  } else {
    for (int s = 0; s < 16; ++s) appendLE16(b, d.modeCodes[s]);
    for (int i = 0; i < 8; ++i)
      b.push_back(
          static_cast<uint8_t>((d.modeLengths[2 * i] << 4) | (d.modeLengths[2 * i + 1] & 15)));
  }
  append(b, writeFlagSections(d.flags));
  return b;
}

Bytes writeSideBlock(const SideBlockFields& s) {
  Bytes b = s.table;
  append(b, s.escapes);
  append(b, s.motion);
  append(b, s.descriptor);
  append(b, s.tail);
  return b;
}

// compressBound gives the worst-case size, compress2 replaces it with the real one, and the buffer
// is cut to that.
Bytes zlibCompress(const Bytes& raw, int level) {
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  Bytes out(size);
  if (compress2(out.data(), &size, raw.data(), static_cast<uLong>(raw.size()), level) != Z_OK)
    throw std::runtime_error("compress2 failed");
  out.resize(size);
  return out;
}

Bytes writeWPlane(const WPlaneFields& p, WPlaneLayout* layout) {
  // An engaged zlibRaw wins even when it is empty; side and zlibLevel are then ignored.
  Bytes zlib = p.zlibRaw ? *p.zlibRaw : zlibCompress(p.side, p.zlibLevel);
  Bytes b;
  b.push_back(p.reserved);
  b.push_back(p.classParam);
  appendLE16(b, p.tableCount);
  appendLE16(b, 0);  // section offset, patched below
  const uint32_t quantOffset = static_cast<uint32_t>(b.size() + p.gap.size());
  append(b, p.gap);
  if (p.older) append(b, p.quantStream);
  // The section table starts here, after the 6 header bytes, the gap and, in the older form, the
  // quant stream.
  const uint32_t s = static_cast<uint32_t>(b.size());
  const uint32_t tableBytes = p.older ? 12 : 8;
  const uint32_t e = s + tableBytes + static_cast<uint32_t>(p.indexStream.size());
  // An overridden entropyOffset also shifts the default tablesOffset below, while the entropy
  // block itself stays at e.
  const uint32_t entropyOffset = p.entropyOffset.value_or(e);
  if (p.older) {
    appendLE32(b, p.quantOffset.value_or(quantOffset));
    appendLE32(b, entropyOffset);
    appendLE32(b, p.tablesOffset.value_or(entropyOffset + p.escapeBytes));
  } else {
    appendLE32(b, entropyOffset);
    appendLE32(b, p.escapeField.value_or(p.escapeBytes));
  }
  append(b, p.indexStream);
  const uint32_t l1 = p.classBytes.value_or(static_cast<uint32_t>(p.classStream.size()));
  const uint32_t l2 = p.modeBytes.value_or(static_cast<uint32_t>(p.modeStream.size()));
  const uint32_t z = p.zlibBytes.value_or(static_cast<uint32_t>(zlib.size()));
  appendBE32(b, l1);
  appendBE32(b, l2);
  append(b, p.classStream);
  append(b, p.modeStream);
  appendLE32(b, z);
  append(b, zlib);
  // Measured before the trailer is appended, so planeLength covers the plane alone.
  const uint32_t length = static_cast<uint32_t>(b.size());
  append(b, p.trailer);
  const uint16_t so = p.sectionOffset.value_or(static_cast<uint16_t>(s));
  b[4] = static_cast<uint8_t>(so);
  b[5] = static_cast<uint8_t>(so >> 8);
  // The layout reports offsets and lengths as written, overrides included, except quantOffset,
  // which is the computed position.
  if (layout) {
    layout->sectionOffset = so;
    layout->entropyOffset = entropyOffset;
    layout->quantOffset = quantOffset;
    layout->classBytes = l1;
    layout->modeBytes = l2;
    layout->zlibBytes = z;
    layout->planeLength = length;
  }
  return b;
}

namespace {

uint32_t readLE16(const uint8_t* p) { return p[0] | p[1] << 8; }
uint32_t readLE32(const uint8_t* p) { return readLE16(p) | readLE16(p + 2) << 16; }
uint32_t readBE32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
}
void putLE32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Where the section table holds entropyOffset, and its size.
size_t entropyField(bool older) { return older ? 4 : 0; }
// Three 32-bit words in the older form, two in the current one; this must match what writeWPlane
// emits.
size_t sectionTableBytes(bool older) { return older ? 12 : 8; }

}  // namespace

// Valid only while the table lies in front of the entropy block; after a move e is below s and the
// unsigned subtraction would wrap.
size_t indexStreamBytes(const Bytes& bytes, size_t at, bool older) {
  const uint8_t* p = bytes.data() + at;
  const size_t s = readLE16(p + 4);
  const size_t e = readLE32(p + s + entropyField(older));
  return e - s - sectionTableBytes(older);
}

Bytes withSectionTableBehind(Bytes bytes, size_t at, bool older, size_t spare) {
  // The length is taken before the move changes the offsets. An odd length rounds down: of 7 index
  // bytes, 3 move and 4 stay.
  moveSectionTableBehind(bytes, at, older, indexStreamBytes(bytes, at, older) / 2);
  bytes.resize(bytes.size() + spare, 0);
  return bytes;
}

void moveSectionTableBehind(Bytes& bytes, size_t at, bool older, size_t movedIndexBytes) {
  const uint8_t* p = bytes.data() + at;
  const size_t s = readLE16(p + 4);
  const size_t t = sectionTableBytes(older);
  const size_t e = readLE32(p + s + entropyField(older));
  const size_t n = e - s - t;
  const size_t moved = std::min(movedIndexBytes, n);
  const size_t l1 = readBE32(p + e), l2 = readBE32(p + e + 4);
  // The 12 covers the three 32-bit length words: class, mode and zlib.
  const size_t end = e + 12 + l1 + l2 + readLE32(p + e + 8 + l1 + l2);
  if (at + end > bytes.size()) throw std::runtime_error("plane runs past its buffer");

  Bytes table(p + s, p + s + t);
  const Bytes kept(p + s + t, p + e - moved), movedIndex(p + e - moved, p + e);
  const Bytes entropy(p + e, p + end);
  // Example, older form: s = 6, 10 index bytes, 5 moved, a 30-byte entropy block. e = 28 becomes
  // newE = 11, newS is 41, and table and moved bytes end at 58, the old end.
  const size_t newE = s + kept.size();
  const size_t newS = newE + entropy.size();
  // The header stores this offset in two bytes. Both throws come before the first write to bytes,
  // so a failed call leaves the buffer unchanged.
  if (newS > 0xFFFF) throw std::runtime_error("section offset beyond 16 bits");
  putLE32(table.data() + entropyField(older), static_cast<uint32_t>(newE));
  // The older form's quantOffset needs no change, because everything in front of s stays where it
  // was.
  if (older)  // keep tablesOffset - entropyOffset, the escape area's length
    putLE32(table.data() + 8, readLE32(table.data() + 8) - static_cast<uint32_t>(e - newE));

  // The new order is assembled in a separate buffer because p still points into bytes, and is
  // copied back over the same number of bytes.
  Bytes plane(p, p + s);
  plane[4] = static_cast<uint8_t>(newS);
  plane[5] = static_cast<uint8_t>(newS >> 8);
  append(plane, kept);
  append(plane, entropy);
  append(plane, table);
  append(plane, movedIndex);
  std::copy(plane.begin(), plane.end(), bytes.begin() + static_cast<ptrdiff_t>(at));
}

}  // namespace kelvo::test
