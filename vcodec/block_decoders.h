// The bounded cores of the V block decoders, internal to the library (not
// exported): the exported decoders of kelvo_vcodec.h are thin wrappers over
// them, and the V drivers call them with the real byte counts. streamSize
// is the number of bytes readable from `stream`; planeSamples the number of
// 16-bit samples `plane` holds. Every read stays inside the stream and every
// write inside the plane; a stream that runs out, or a plane too small for
// the image, gives 0. The other arguments and the results are those of the
// exported decoders.
#ifndef KELVO_VCODEC_BLOCK_DECODERS_H
#define KELVO_VCODEC_BLOCK_DECODERS_H

#include <cstdint>

#include "kelvo_records.h"

namespace kelvo {

// How a key-frame core reads its streams. kRealLength: streamSize is the
// real length, so the readers load words ahead within it and predicted
// full blocks take the branch-free fast path. kBoundOnly: streamSize only
// bounds the reads (the exported decoders without a length), so the
// readers load no byte beyond the bits used. kReference: as kRealLength,
// with every block through the plain reference code (for tests).
enum class KeyRead { kRealLength, kBoundOnly, kReference };
// clearPlane: the plane's rows start at 0, as if the whole plane had been
// cleared before the call (each block row is cleared just before its
// blocks are decoded), so samples read before they are written are 0.

uint32_t decodeKeyFrameColor(const uint8_t* stream, uint16_t* plane, const KelvoDecoderInfo* info,
                             const VDec_info* vdec, int64_t streamSize, int64_t planeSamples,
                             KeyRead read = KeyRead::kRealLength, bool clearPlane = false);

uint32_t decodeTinyKeyFrame(const uint8_t* stream, uint16_t* plane, const KelvoDecoderInfo* info,
                            const VDec_info* vdec, int64_t streamSize, int64_t planeSamples,
                            KeyRead read = KeyRead::kRealLength, bool clearPlane = false);

uint32_t decodeKeyFrameAlpha(const uint8_t* stream, uint16_t* plane, const KelvoDecoderInfo* info,
                             const VDec_info* vdec, int64_t streamSize, int64_t planeSamples,
                             KeyRead read = KeyRead::kRealLength, bool clearPlane = false);

// Difference-frame cores. prevPlane is the previous frame's plane (PreImage
// for colour, PreAlpha for alpha) and prevSamples the number of 16-bit
// samples it holds; both planes must hold a whole plane of the frame's
// geometry, and every displaced read stays inside prevPlane. streamSize is
// the number of bytes readable from `stream` (for alpha: from the alpha
// stream's first byte). The line-skip and alpha cores apply the same stream
// checks and bit budget as the colour core.
int32_t decodeDiffFrameColor(const uint8_t* stream, uint16_t* plane, const KelvoDecoderInfo* info,
                             const VDec_info* vdec, const uint16_t* prevPlane, int64_t streamSize,
                             int64_t planeSamples, int64_t prevSamples);

int32_t decodeDiffFrameLineSkip(const uint8_t* stream, uint16_t* plane,
                                const KelvoDecoderInfo* info, const VDec_info* vdec,
                                const uint16_t* prevPlane, int64_t streamSize,
                                int64_t planeSamples, int64_t prevSamples);

int32_t decodeDiffFrameAlpha(const uint8_t* stream, uint16_t* plane, const KelvoDecoderInfo* info,
                             const VDec_info* vdec, const uint16_t* prevPlane, int64_t streamSize,
                             int64_t planeSamples, int64_t prevSamples);

}  // namespace kelvo

#endif  // KELVO_VCODEC_BLOCK_DECODERS_H
