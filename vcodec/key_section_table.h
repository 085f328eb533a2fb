// The section table of a key frame's colour data: where the bit stream, the
// length-class stream and the aux stream start, and (animated frames) where
// the colour data ends.
#ifndef KELVO_VCODEC_KEY_SECTION_TABLE_H
#define KELVO_VCODEC_KEY_SECTION_TABLE_H

#include <cstdint>

#include "kelvo_records.h"

namespace kelvo {

struct KeySections {
  int64_t bitStart;     // from the frame start
  int64_t classOffset;  // from the frame start
  int64_t auxOffset;    // from the frame start
  int64_t aniPosition;  // end of the colour data; animated frames only
};

// Reads and checks the section table at header_len, in the form chosen by
// offsetShift, multiFrame and vdecVersion. Every offset is computed in 64
// bits and checked against encSize; a failure is logged under `name` and
// gives false.
bool readKeySections(const uint8_t* frame, int64_t encSize, const VDec_info& vdec, const char* name,
                     KeySections* out);

}  // namespace kelvo

#endif  // KELVO_VCODEC_KEY_SECTION_TABLE_H
