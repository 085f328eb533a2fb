// Where the planes of a W frame lie: the data start after the header and
// the patch block, the index plane after the palette block, and the bytes
// the entry writes for each image kind. Every position is checked against
// the frame's length in 64 bits.
#ifndef KELVO_WCODEC_FRAME_LAYOUT_H
#define KELVO_WCODEC_FRAME_LAYOUT_H

#include <cstdint>

#include "kelvo_records.h"

namespace kelvo {

// The image kinds of a W frame, in the order the entry tests them.
enum class WFrameKind { kAlphaPair, kRgb565, kIndex, kSingle };

WFrameKind wFrameKind(const KelvoDecoderInfo& info);

// Channels per palette entry from the opaque and gray flags: 1 to 4.
uint8_t paletteChannels(const VDec_info& vdec);

// The data start pos: headerSize, or headerSize + 4 + the patch size when
// the patch flag is set. False when the header or the patch size word does
// not fit in the frame, or pos lies past its end; *pos then holds the end
// that did not fit.
bool wDataStart(const uint8_t* frame, int64_t frameSize, const KelvoDecoderInfo& info,
                int64_t* pos);

// The index plane's start behind the palette block at pos: pos + 4 + n for
// a raw palette of n = ColorCount x colorChannels bytes (n at most 32),
// else pos + the size head + the compressed sizes present for the channel
// count. Without a patch block the sizes are the header reader's; with one
// they are read from the head in the stream. False when the head or the
// start lies past the frame's end; *start then holds the end that did not
// fit.
bool wIndexPlaneStart(const uint8_t* frame, int64_t frameSize, const KelvoDecoderInfo& info,
                      int64_t pos, int64_t* start);

// The bytes the entry writes to the caller's buffer for this frame, or -1
// when the geometry is out of reach.
int64_t wFrameOutputBytes(const KelvoDecoderInfo& info);

}  // namespace kelvo

#endif  // KELVO_WCODEC_FRAME_LAYOUT_H
