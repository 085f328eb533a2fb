// The largest number of bytes a valid V frame of a given geometry can
// occupy. The exported decoders that take no input length read no further
// than this from their stream start, so an offset a corrupt stream carries
// fails the frame instead of sending the reader far past its buffer.
#ifndef KELVO_VCODEC_FRAME_BOUNDS_H
#define KELVO_VCODEC_FRAME_BOUNDS_H

#include <cstdint>

namespace kelvo {

// A key-frame plane of width x height 16-bit samples in the plain loop
// (alpha and small-header frames), after headBytes of head: per 4x4 block
// at most 116 bits (3 mode bits, a table-select bit, 16 mantissas of 7
// bits), 48 class bits and 34 aux bytes (a mask and 16 raw samples), each
// stream padded to 4 bytes. Computed in 64 bits, at most INT32_MAX.
int64_t keyFrameByteBound(int64_t width, int64_t height, int64_t headBytes);

// A difference-frame plane of width x height 16-bit samples after
// headBytes of head: per 4x4 block at most 217 bits (a 3-bit mode, a
// table-select bit, 16 samples of a copy bit, a class and an 8-bit long
// mantissa, with the macroblock, strip and edge bits spread over the
// blocks), and 2 bytes of raw sample per sample, each stream padded to 4
// bytes. Computed in 64 bits, at most INT32_MAX.
int64_t diffFrameByteBound(int64_t width, int64_t height, int64_t headBytes);

}  // namespace kelvo

#endif  // KELVO_VCODEC_FRAME_BOUNDS_H
