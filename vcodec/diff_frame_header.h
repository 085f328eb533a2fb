// The difference-frame header of a V colour plane, in its four forms, and
// the delta tables each form selects.
//
// At H = header_len (little-endian, 32-bit values signed):
//   form 1 (diffHeaderForm set)     H+0 frame size, H+4 size_stream; bits at H+8; long codes
//   form 2 (vdecVersion 3 or 5)     H+0 frame size, H+4 u16 size_stream / 4; bits at H+8; long
//   form 3 (vdecVersion 6)          H+0 frame size, H+4 size_stream; bits at H+12; short codes
//   form 4 (vdecVersion 7)          H+0 size_stream; bits at H+8; frame size at bytes 12-15;
//                                   short codes
// size_stream is the offset of the raw samples from the frame start; the bit
// stream runs from its start up to size_stream.
#ifndef KELVO_VCODEC_DIFF_FRAME_HEADER_H
#define KELVO_VCODEC_DIFF_FRAME_HEADER_H

#include <cstdint>

#include "kelvo_records.h"
#include "vcodec/active_tables.h"

namespace kelvo {

struct DiffHeader {
  int64_t frameSize;   // the decoder's result, as the frame gives it
  int64_t sizeStream;  // start of the raw samples, within the input
  int64_t bitStart;    // start of the bit stream, within the input
  bool longForm;       // long delta codes (forms 1 and 2)
};

// The header form of a frame (1 to 4), or 0 when it has none.
int diffHeaderForm(const VDec_info& vdec);

// Bytes up to the end of the longest difference header of a frame: the
// frame header, 12 bytes of difference header, and at least the 20 bytes
// the form 4 checks read.
int64_t diffHeadBytes(const VDec_info& vdec);

// The delta tables of the form (every form starts from the long-form
// tables; forms 3 and 4 move them to entry 2 of the short-form ones),
// published to the process-wide pointers.
ActiveTables setDiffTables(const VDec_info& vdec, int form);

// Reads the header of `form` from a frame of encSize bytes (a 32-bit byte
// count, negative meaning none) and checks it against encSize, logging the
// frame checks under the decoder's name. False refuses the frame.
bool readDiffHeader(const uint8_t* frame, int64_t encSize, const VDec_info& vdec, int form,
                    const char* name, DiffHeader* out);

}  // namespace kelvo

#endif  // KELVO_VCODEC_DIFF_FRAME_HEADER_H
