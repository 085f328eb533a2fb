/*
 * Serialises planes that are already encoded into one stream: a plain part with sizes, trees and
 * bit streams, then a zlib block of side data. Shared parts are taken from the first plane, while
 * the per-plane parts come from loops over all planes. Sizes and counts stand ahead of the data
 * they measure and follow the same plane order, so a change to one loop has to be matched in the
 * others.
 */
#include "support/preparsed_stream_writer.h"

#include <stdexcept>

namespace kelvo::test {

Bytes writePreParsedStream(const std::vector<OlderPlaneParts>& planes, bool table32) {
  if (planes.empty()) throw std::logic_error("no planes");
  const OlderPlaneParts& first = planes[0];
  const bool modeFlags = first.flags.mode, classFlags = first.flags.classes;
  Bytes b;
  appendLE16(b, first.base);
  for (const OlderPlaneParts& p : planes)
    appendLE32(b, static_cast<uint32_t>(p.indexBits.bytes().size()));
  // Counts entries, not bytes, so the value is the same for 16-bit and 32-bit tables.
  appendLE32(b, static_cast<uint32_t>(first.table.size()));
  b.push_back(static_cast<uint8_t>((modeFlags ? 1 : 0) | (classFlags ? 2 : 0)));
  if (modeFlags) b.push_back(first.flags.defaultMode);
  if (classFlags) b.push_back(first.flags.defaultClass);
  // Mode tree: 8 code bytes, then 4 bytes of 4-bit lengths, high nibble first.
  for (int s = 0; s < 8; ++s)
    b.push_back(static_cast<uint8_t>(
        s < static_cast<int>(first.modeCode.codes.size()) ? first.modeCode.codes[s] : 0));
  // Lengths 3 and 5, for instance, share the byte 0x35.
  for (int i = 0; i < 4; ++i)
    b.push_back(static_cast<uint8_t>(((first.modeCode.lengths[2 * i] & 15) << 4) |
                                     (first.modeCode.lengths[2 * i + 1] & 15)));
  append(b, writeOlderClassTree(first.classCode));
  const Bytes modeStream = first.modeBits.bytes();
  appendLE32(b, static_cast<uint32_t>(modeStream.size()));
  if (modeFlags) appendLE32(b, static_cast<uint32_t>(first.flags.modeFlags.size()));
  for (const OlderPlaneParts& p : planes)
    appendLE32(b, static_cast<uint32_t>(p.classBits.bytes().size()));
  if (classFlags)
    for (const OlderPlaneParts& p : planes)
      appendLE32(b, static_cast<uint32_t>(p.flags.classFlags.size()));
  for (const OlderPlaneParts& p : planes) appendLE32(b, static_cast<uint32_t>(p.escapes.size()));
  append(b, modeStream);
  for (const OlderPlaneParts& p : planes) {
    append(b, p.indexBits.bytes());
    append(b, p.classBits.bytes());
  }
  // Gathered in a buffer of its own because the compressed size has to be written before the
  // compressed bytes.
  Bytes side;
  for (const OlderPlaneParts& p : planes) {
    append(side, p.escapes);
    if (classFlags) append(side, p.flags.classFlags);
  }
  if (modeFlags) append(side, first.flags.modeFlags);
  for (uint32_t v : first.table) table32 ? appendLE32(side, v) : appendLE16(side, v);
  const Bytes zlib = zlibCompress(side);
  appendLE32(b, static_cast<uint32_t>(zlib.size()));
  append(b, zlib);
  return b;
}

}  // namespace kelvo::test
