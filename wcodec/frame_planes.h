// The plane steps of the W frame entry: the RGB565-with-alpha pair of types
// 3 and 4, the 16-bit coded planes, and the entry's own failure messages.
#ifndef KELVO_WCODEC_FRAME_PLANES_H
#define KELVO_WCODEC_FRAME_PLANES_H

#include <cstdint>

#include "kelvo_records.h"

namespace kelvo {

// The entry's name in its log messages.
constexpr const char* kWFrameEntryName = "Kelvo_WDecodeFrame_Low_ANI";

// A plane (or its size word) that would end at `end` past a frame of
// `size` bytes.
void logPlaneOutOfBound(int64_t end, int64_t size);
// True when an output of `capacity` bytes takes the `need` bytes a frame's
// kind writes, and need is a size the library counts; else logs why not.
bool outputHolds(int64_t need, int64_t capacity);

// The frame's result from a 64-bit byte count: success sizes that do not
// fit in an int are reported as the largest int.
int wFrameResult(int64_t used);

// A coded 16-bit plane (RGB565, or packed alpha samples) at frame + at:
// 0 unless the plane's coding mode (alphaMode while alphaPass is set, else
// colorMode) is 8; else the 16-bit decoder's result over the frame's bytes
// from `at` on, into w x h 16-bit units at out (capacity bytes).
int decode16BitPlane(const uint8_t* frame, int64_t frameSize, int64_t at, uint8_t* out,
                     int64_t capacity, int w, int h, KelvoDecoderInfo* info);

// Types 3 and 4: the colour plane at pos and the alpha plane at pos +
// alpha_position into two work buffers, interleaved into out at 3 bytes per
// pixel. Returns pos + the colour size + the alpha size, or 0.
int decodeAlphaPair(const uint8_t* frame, int64_t frameSize, int64_t pos, uint8_t* out,
                    int64_t outCapacity, KelvoDecoderInfo* info);

}  // namespace kelvo

#endif  // KELVO_WCODEC_FRAME_PLANES_H
