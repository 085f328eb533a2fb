// Zip sections: a kind byte, then either a zlib stream of csize bytes (kind
// 1, csize a 32-bit little-endian field) or n stored bytes (any other kind,
// n one byte). They carry packed palette-index planes and opaque gray
// planes.
#ifndef KELVO_WCODEC_ZIP_SECTION_H
#define KELVO_WCODEC_ZIP_SECTION_H

#include <cstddef>
#include <cstdint>

namespace kelvo {

// The section's content into dst, which holds dstCapacity bytes: the number
// of bytes written, 0 on failure. Fails when the section reaches past
// sectionSize or its content is longer than dst. Inflates with the rule of
// PVcodecDecoder_zip (factor 20, cap 100 MiB), keeping no more than dst
// can take.
uint32_t decodeZipSection(const uint8_t* section, size_t sectionSize, uint8_t* dst,
                          size_t dstCapacity);

// The bytes a section declares it occupies (5 + csize, or 2 + n); reads
// the section's head, which the caller must hold.
uint64_t declaredZipSectionExtent(const uint8_t* section);

}  // namespace kelvo

// Under its own name and parameter list (internal): the section bounded
// by its own head, dst trusted to hold its content.
int PVcodecDecoder_zip(const uint8_t* section, uint8_t* dst);

#endif  // KELVO_WCODEC_ZIP_SECTION_H
