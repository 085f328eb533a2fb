// Side block parts, flag sections and descriptor blocks.
#include "wcodec/side_block.h"

#include "core/byte_cursor.h"

namespace kelvo {

// Turns the raw bytes of a side block into table values, part offsets and tree descriptions. The
// layout step comes first, since its descriptor offset is where a descriptor reader starts; both
// readers end by handing the position behind their trees to the flag-section reader. Offsets are
// computed in 64 bits and checked before bytes are read or narrowed to 32 bits. The layout and the
// readers reset their result first and fill it only on success, so a failure leaves the defaults.
uint32_t entrySize(EntryForm form) {
  switch (form) {
    case EntryForm::kU32LE:
      return 4;
    case EntryForm::kRGB:
      return 3;
    case EntryForm::kU16LE:
    case EntryForm::kU16BE:
      return 2;
  }
  return 4;
}

void convertLocalTable(const uint8_t* src, uint32_t count, EntryForm form, uint32_t* dst) {
  const uint32_t step = entrySize(form);
  for (uint32_t i = 0; i < count; ++i)
    dst[i] = loadEntry(form, src + static_cast<size_t>(i) * step);
}

void convertLocalTable(const uint8_t* src, uint32_t count, EntryForm form, uint16_t* dst) {
  const uint32_t step = entrySize(form);
  // Only the low 16 bits of an entry survive, so the 3- and 4-byte forms lose their upper bits
  // here.
  for (uint32_t i = 0; i < count; ++i)
    dst[i] = static_cast<uint16_t>(loadEntry(form, src + static_cast<size_t>(i) * step));
}

bool layoutSideBlock(uint32_t size, uint32_t tableCount, EntryForm form, uint32_t escapeBytes,
                     uint64_t motionBytes, SideBlockLayout* out) {
  *out = SideBlockLayout();
  const int64_t n = size;
  // The product is formed in 64 bits because a large tableCount times 4 would wrap in 32.
  const int64_t table = static_cast<int64_t>(tableCount) * entrySize(form);
  if (!fitsIn(0, table, n)) return false;
  if (!fitsIn(table, escapeBytes, n)) return false;
  const int64_t motion = table + escapeBytes;
  // The unsigned comparison comes first: a motionBytes of 2^63 or more would turn negative in the
  // cast. With 256 kRGB entries, 100 escape bytes and no motion table, the table takes 768 bytes
  // and the descriptor starts at 868.
  if (motionBytes > static_cast<uint64_t>(n) ||
      !fitsIn(motion, static_cast<int64_t>(motionBytes), n))
    return false;
  out->tableBytes = static_cast<uint32_t>(table);
  out->escapeOffset = static_cast<uint32_t>(table);
  out->escapeBytes = escapeBytes;
  out->motionOffset = static_cast<uint32_t>(motion);
  out->motionBytes = static_cast<uint32_t>(motionBytes);
  out->descriptorOffset = static_cast<uint32_t>(motion + static_cast<int64_t>(motionBytes));
  return true;
}

bool readFlagSections(const uint8_t* side, uint32_t size, uint64_t offset, FlagSections* out) {
  *out = FlagSections();
  const int64_t n = size;
  if (offset > static_cast<uint64_t>(n) || !fitsIn(static_cast<int64_t>(offset), 1, n))
    return false;
  const int64_t f = static_cast<int64_t>(offset);
  FlagSections s;
  s.flags = side[f];
  int64_t next = f + 1;
  if (s.flags & 1) {
    // [default mode][n, 32-bit big-endian][n flag bytes]
    if (!fitsIn(next, 5, n)) return false;
    s.mode.present = true;
    s.mode.defaultValue = side[next];
    s.mode.flagBytes = loadU32BE(side + next + 1);
    s.mode.bitsOffset = static_cast<uint32_t>(next + 5);
    if (!fitsIn(next + 5, s.mode.flagBytes, n)) return false;
    // Steps over the 5-byte head and the flag bytes to the class section. With the flags byte 3 at
    // offset 40 and n = 10, the mode bits start at 46, the class default is at 56 and the class
    // bits start at 61.
    next += 5 + static_cast<int64_t>(s.mode.flagBytes);
  }
  if (s.flags & 2) {
    // [default class][4 bytes not read][flag bits to the end]
    if (!fitsIn(next, 5, n)) return false;
    s.classes.present = true;
    s.classes.defaultValue = side[next];
    // Only the head is checked, so this offset can equal the size of the side block, and flagBytes
    // stays 0. Code that reads the bits has to bound itself by the block's end.
    s.classes.bitsOffset = static_cast<uint32_t>(next + 5);
  }
  *out = s;
  return true;
}

void descriptionLengths(const uint8_t* description, int lengths[16]) {
  for (int i = 0; i < 8; ++i) {
    // A byte 0x52 at index 0 gives symbol 0 length 5 and symbol 1 length 2.
    lengths[2 * i] = description[i] >> 4;
    lengths[2 * i + 1] = description[i] & 15;
  }
}

bool readCurrentDescriptor(const uint8_t* side, uint32_t size, uint32_t offset, int quality,
                           CurrentDescriptor* out) {
  *out = CurrentDescriptor();
  const int64_t n = size;
  const int64_t d = offset;
  CurrentDescriptor c;
  int64_t flags;
  if (quality == 11) {
    // class tree at 0, mode tree at 8, flags byte at 16
    if (!fitsIn(d, 16, n)) return false;
    c.classTreeOffset[0] = static_cast<uint32_t>(d);
    c.modeTreeOffset = static_cast<uint32_t>(d + 8);
    flags = d + 16;
  } else {
    c.quantised = true;
    if (!fitsIn(d, 1, n)) return false;
    c.selector = side[d];
    // Selector 1 puts the mode tree at d + 65, Lq at d + 73 and the levels at d + 77; any other
    // selector gives d + 9, d + 17 and d + 21.
    c.classTreeCount = c.selector == 1 ? 8 : 1;
    const int64_t trees = 1 + 8 * static_cast<int64_t>(c.classTreeCount);  // behind the selector
    // the class trees, the mode tree and Lq
    if (!fitsIn(d, trees + 8 + 4, n)) return false;
    for (uint32_t j = 0; j < c.classTreeCount; ++j)
      c.classTreeOffset[j] = static_cast<uint32_t>(d + 1 + 8 * j);
    c.modeTreeOffset = static_cast<uint32_t>(d + trees);
    c.quantBytes = loadU32LE(side + d + trees + 8);
    const int64_t quant = d + trees + 12;
    if (!fitsIn(quant, c.quantBytes, n)) return false;
    c.quantOffset = static_cast<uint32_t>(quant);
    flags = quant + c.quantBytes;
  }
  if (!readFlagSections(side, size, static_cast<uint64_t>(flags), &c.flags)) return false;
  *out = c;
  return true;
}

// Writes entries 0 to 8 only, so the caller's arrays must already be zero above them, as those of
// a fresh OlderDescriptor are.
void olderClassTree(const uint8_t* description, int lengths[16], int codes[16]) {
  for (int s = 0; s < 9; ++s) codes[s] = description[s];
  for (int i = 0; i < 4; ++i) {
    lengths[2 * i] = description[9 + i] >> 4;
    lengths[2 * i + 1] = description[9 + i] & 15;
  }
  lengths[8] = description[13];
}

bool readOlderDescriptor(const uint8_t* side, uint32_t size, uint32_t offset,
                         OlderDescriptorForm form, OlderDescriptor* out) {
  *out = OlderDescriptor();
  const int64_t n = size;
  const int64_t d = offset;
  const bool interFrame = form == OlderDescriptorForm::kInterFrame;
  // 14 class-tree bytes plus 8 codes and 4 length bytes make 26; with 32 code bytes and 8 length
  // bytes it is 54.
  const int64_t flags = interFrame ? 26 : 54;
  if (!fitsIn(d, flags, n)) return false;
  const uint8_t* p = side + d;
  OlderDescriptor o;
  olderClassTree(p, o.classLengths, o.classCodes);
  if (interFrame) {
    // 8 one-byte codes at 14, their 4-bit lengths at 22
    o.modeBits = 3;
    for (int s = 0; s < 8; ++s) o.modeCodes[s] = p[14 + s];
    for (int i = 0; i < 4; ++i) {
      o.modeLengths[2 * i] = p[22 + i] >> 4;
      o.modeLengths[2 * i + 1] = p[22 + i] & 15;
    }
  } else {
    // 16 codes of 16 bits (little-endian) at 14, their 4-bit lengths at 46
    for (int s = 0; s < 16; ++s) o.modeCodes[s] = loadU16LE(p + 14 + 2 * s);
    descriptionLengths(p + 46, o.modeLengths);
  }
  if (!readFlagSections(side, size, static_cast<uint64_t>(d + flags), &o.flags)) return false;
  *out = o;
  return true;
}

}  // namespace kelvo
