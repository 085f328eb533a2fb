// Stored or zlib zip sections.
#include "wcodec/zip_section.h"

#include <zlib.h>

#include <cstring>

#include "core/byte_cursor.h"
#include "wcodec/inflate_retry.h"

namespace kelvo {

// Unpacks a section by its kind byte: kind 1 is inflated into a temporary block and then copied,
// any other kind is copied straight from the section. Each length is checked against sectionSize
// before the bytes it covers are read. PVcodecDecoder_zip gets that size from
// declaredZipSectionExtent.
uint32_t decodeZipSection(const uint8_t* section, size_t sectionSize, uint8_t* dst,
                          size_t dstCapacity) {
  const int64_t size = static_cast<int64_t>(sectionSize);
  if (!section || !fitsIn(0, 2, size)) return 0;
  if (section[0] != 1) {
    const uint32_t n = section[1];
    // An n of 0 needs no dst and returns 0, the same value as a failure.
    if (!fitsIn(2, n, size) || n > dstCapacity || (n > 0 && !dst)) return 0;
    if (n > 0) std::memcpy(dst, section + 2, n);
    return n;
  }
  if (!fitsIn(0, 5, size)) return 0;
  const uint32_t csize = loadU32LE(section + 1);
  if (!fitsIn(5, csize, size)) return 0;
  // Keep no more than dst takes; a longer content is inflated to the end
  // (for the rule's verdict) and then refused.
  InflateKeep keep;
  keep.head = dstCapacity;
  InflatedBlock block;
  if (inflateWithRetry(section + 5, csize, inflate_rules::kZip, &block, keep) != Z_OK) return 0;
  // Compares total, not size, because size stops at the keep limit and would hide an overlong
  // content.
  if (block.total > dstCapacity || (block.size > 0 && !dst)) return 0;
  if (block.size > 0) std::memcpy(dst, block.data.get(), block.size);
  return block.size;
}

uint64_t declaredZipSectionExtent(const uint8_t* section) {
  if (!section) return 0;
  if (section[0] != 1) return 2 + static_cast<uint64_t>(section[1]);
  // Widened before adding, so a csize of 0xFFFFFFFF gives 4294967300 instead of wrapping to 4.
  return 5 + static_cast<uint64_t>(loadU32LE(section + 1));
}

}  // namespace kelvo

int PVcodecDecoder_zip(const uint8_t* section, uint8_t* dst) {
  const uint64_t extent = kelvo::declaredZipSectionExtent(section);
  if (extent > static_cast<uint64_t>(kelvo::kMaxBufferBytes)) return 0;
  return static_cast<int>(kelvo::decodeZipSection(section, static_cast<size_t>(extent), dst,
                                                  kelvo::kCap100MiB));
}
