// Test-only writer of NK animations: frames built elsewhere (W frames, or
// any byte vectors that begin with an NK frame header) chained back to
// back, each frame's bytes 12-15 holding its own length in bytes, which is
// how a reader steps from one frame to the next.
#ifndef KELVO_TESTS_SUPPORT_NK_CONTAINER_WRITER_H
#define KELVO_TESTS_SUPPORT_NK_CONTAINER_WRITER_H

#include <cstdint>
#include <vector>

#include "support/header_writer.h"

namespace kelvo::test {

// The header of frame frameNumber (from 1) of an NK animation of
// totalFrames frames: magic "NK", version 15, the animation bit, codec type
// 8 (the W frames that the worker threads decode).
KlHeader nkFrameHeader(uint16_t width, uint16_t height, uint8_t rawType, uint16_t frameNumber,
                       uint16_t totalFrames);

// The frames back to back. Each frame must be 16 bytes or longer; its bytes
// 12-15 are set to its size.
Bytes chainNkFrames(const std::vector<Bytes>& frames);

}  // namespace kelvo::test

#endif  // KELVO_TESTS_SUPPORT_NK_CONTAINER_WRITER_H
