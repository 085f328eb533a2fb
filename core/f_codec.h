// Internal entry of the F codec: the bounded sample-stream decoder.
#ifndef KELVO_CORE_F_CODEC_H
#define KELVO_CORE_F_CODEC_H

#include <cstdint>

namespace kelvo {

// Decodes the F stream that starts headerSize bytes into frame (frameLen
// bytes readable) into out, little-endian 16-bit samples, at most
// outCapacity bytes. Returns the stream's result word S, or -1 when the
// stream does not lie inside frameLen or its samples do not fit outCapacity
// (out may then hold the samples decoded so far).
int64_t decodeFStream(const uint8_t* frame, int64_t frameLen, int64_t headerSize, uint8_t* out,
                      int64_t outCapacity);

}  // namespace kelvo

#endif  // KELVO_CORE_F_CODEC_H
