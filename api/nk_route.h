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

// The threaded frame of the NK record ani, whose next frame was peeked into
// peeked, into out (header's width x height x 4 bytes; outCapacity bounds
// the copy): above 0 the frame's stream bytes and more frames follow, 0 for
// the last frame of a pass (both delivered), -1 when no frame was
// delivered. Holds the manager lock for the whole frame.
int playPeekedNkFrame(KelvoDecoderAniInfo* ani, const KelvoDecoderInfo& peeked, uint8_t* out,
                      int64_t outCapacity, KelvoDecoderHeader* header);

// KelvoDecodeAniScaledFrame for the NK record ani whose next frame was
// peeked into peeked: the threaded frame goes into a zeroed private buffer
// of header's width x height x 4 bytes and is scaled into dst. -1, with dst
// as it was, when nothing was delivered: no frame, no private buffer, or a
// scaling failure.
int playScaledNkFrame(KelvoDecoderAniInfo* ani, const KelvoDecoderInfo& peeked,
                      KelvoDecoderHeader* header, uint8_t* dst, int dstWidth, int dstHeight);

}  // namespace kelvo

#endif  // KELVO_API_NK_ROUTE_H
