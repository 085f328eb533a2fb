// The NK side of the animation calls: which route a call takes, and the
// threaded frame that NK animations play through the frame-ahead manager.
#ifndef KELVO_API_NK_ROUTE_H
#define KELVO_API_NK_ROUTE_H

#include <cstdint>

#include "kelvo_records.h"

namespace kelvo {

// Decides the process-wide NK flag (and fills the process-wide header copy)
// when a frame numbered 1 comes up, as every frame call does.
void decideNkFlag(KelvoDecoderAniInfo* ani, const KelvoDecoderInfo& peeked);

// True when ani's own input is an NK stream whose header parses into
// *header. Every call takes its route from this, never from the
// process-wide flag, so one NK stream cannot send another animation down
// the NK road.
bool routeIsNk(KelvoDecoderAniInfo* ani, KelvoDecoderHeader* header);

// The index (from 0) of the frame the next call on the NK record ani plays.
// Memory input: the peeked frame's number minus 1. A file's window always
// shows the stream's start, so file input takes the manager's current frame
// (0 when the manager plays no frame of ani).
int32_t nkFrameIndex(const KelvoDecoderAniInfo* ani, const KelvoDecoderInfo& peeked);

// The threaded frame of the NK record ani into out (header's width x height
// x 4 bytes; outCapacity bounds the copy): above 0 the frame's stream bytes,
// 0 after the last frame of a pass or for a failed frame, -1 on failure.
int playNkFrame(KelvoDecoderAniInfo* ani, uint8_t* out, int64_t outCapacity,
                KelvoDecoderHeader* header, int frameIndex);

// KelvoDecodeAniScaledFrame for the NK record ani whose next frame was
// peeked into peeked: the threaded frame goes into a zeroed private buffer
// of header's width x height x 4 bytes and is scaled into dst.
int playScaledNkFrame(KelvoDecoderAniInfo* ani, const KelvoDecoderInfo& peeked,
                      KelvoDecoderHeader* header, uint8_t* dst, int dstWidth, int dstHeight);

}  // namespace kelvo

#endif  // KELVO_API_NK_ROUTE_H
