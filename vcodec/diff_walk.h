// The difference-frame grammar shared by the colour, strip-skipping and
// alpha difference decoders: one walk over a plane of 16-bit samples,
// parametrised by the code form, the table-select bit and the strip skip bit.
//
// A difference frame carries two forward-only streams:
//   bits  MSB first: macroblock flags, motion vectors, skip bits, block modes,
//         table-select bits, copy bits, length classes, mantissas; bits past
//         the stream's budget read as 0 and never fail
//   raw   16-bit little-endian raw samples, in decoding order; running past
//         the end of the input refuses the frame (checked once per block)
//
// The plane being decoded starts as a copy of the previous frame's plane.
// Strips of 16 rows hold 16 x 16 macroblocks (intra, unchanged, displaced
// copy, or sixteen 4 x 4 inter blocks), then a right-edge piece of 4 x 4
// intra blocks and raw columns; the rows below the last strip form the
// bottom piece of column groups, each with its own skip bit.
#ifndef KELVO_VCODEC_DIFF_WALK_H
#define KELVO_VCODEC_DIFF_WALK_H

#include <cstdint>

#include "core/bit_reader.h"
#include "core/byte_cursor.h"

namespace kelvo {

// What a difference plane is coded with.
struct DiffCoding {
  bool longForm;          // long code form (table from entry 0), else short (entry 2)
  bool selectBit;         // every block carries a table-select bit after its mode
  bool stripSkip;         // every strip opens with a bit that leaves it unchanged
  const int32_t* table;   // deltas of a block whose select bit is 0 or absent
  const int32_t* coarse;  // deltas of a block whose select bit is 1
};

// The current and previous planes: `height` rows, `stride` samples apart,
// `width` samples written per row. Both hold height * stride samples; the
// current plane already holds a copy of the previous one.
struct DiffPlanes {
  uint16_t* cur;
  const uint16_t* prev;
  int64_t width, height, stride;
};

struct DiffStreams {
  BitReader bits;
  ByteCursor raw;  // over the whole input, positioned at the raw samples
};

enum class DiffStatus {
  kOk,
  kBadPosition,  // a predictor or displaced sample outside its plane
  kRawOverrun    // a raw sample past the end of the input
};

// Decodes the whole plane; stops at the first failure.
DiffStatus decodeDiffPlane(const DiffPlanes& pl, DiffStreams& st, const DiffCoding& cd);

}  // namespace kelvo

#endif  // KELVO_VCODEC_DIFF_WALK_H
