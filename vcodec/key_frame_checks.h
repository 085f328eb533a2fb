// Checks and failure messages shared by the key-frame decoders.
#ifndef KELVO_VCODEC_KEY_FRAME_CHECKS_H
#define KELVO_VCODEC_KEY_FRAME_CHECKS_H

#include <climits>
#include <cstdint>

#include "kelvo_records.h"
#include "vcodec/block_decoders.h"
#include "vcodec/key_block_walk.h"

namespace kelvo {

// Logs the first null argument, in the order pDecBuf, pVDec_info,
// pImageInfo, pInputStream, under the decoder's name; false when one is.
bool keyArgumentsPresent(const void* plane, const VDec_info* vdec, const KelvoDecoderInfo* info,
                         const uint8_t* stream, const char* name);

// True when a plane of `height` rows `stride` samples apart, `width` of
// them written per row, lies inside planeSamples samples. Negative sizes,
// or rows narrower than the image, do not fit.
bool keyPlaneFits(int64_t width, int64_t height, int64_t stride, int64_t planeSamples);

// The mode widths the header readers set.
inline bool keyModeBitsValid(int32_t modeBits) { return modeBits == 2 || modeBits == 3; }

// Logs why the block walk stopped (a stream overrun has no message).
void logKeyBlockFailure(KeyBlockStatus status, const char* name);

// Offsets of a predicted block that uses the mode's offset for every sample.
struct UniformOffsets {
  int64_t stride;
  void operator()(const KeyBlockPlace&, uint32_t mode, int64_t* offsets) const {
    const int64_t d = modeOffset(mode, stride);
    for (int i = 0; i < 16; ++i) offsets[i] = d;
  }
  bool uniform(const KeyBlockPlace&) const { return true; }
};

// Stream sizes are those of 32-bit byte counts: a negative one holds
// nothing, and no offset of a V frame reaches past INT32_MAX.
inline int64_t keyStreamSize(int64_t streamSize) {
  return streamSize < 0 ? 0 : streamSize > INT32_MAX ? INT32_MAX : streamSize;
}

// The stream bytes from `offset` to the end of the frame; none for an
// offset outside the frame.
inline BitReader bitsFrom(const uint8_t* stream, int64_t streamSize, int64_t offset,
                          BitReader::Refill refill) {
  if (offset < 0 || offset > streamSize) return BitReader();
  return BitReader(stream + offset, static_cast<size_t>(streamSize - offset), refill);
}

// The three streams of a key frame: bits from bitStart, length classes from
// classOffset, and the aux bytes positioned at auxOffset. The offsets must
// already lie within the frame.
inline KeyStreams openKeyStreams(const uint8_t* stream, int64_t streamSize, int64_t bitStart,
                                 int64_t classOffset, int64_t auxOffset, KeyRead read) {
  const BitReader::Refill refill =
      read == KeyRead::kBoundOnly ? BitReader::kExact : BitReader::kReadAhead;
  KeyStreams st{bitsFrom(stream, streamSize, bitStart, refill),
                bitsFrom(stream, streamSize, classOffset, refill),
                ByteCursor(stream, static_cast<size_t>(streamSize))};
  st.aux.seek(static_cast<uint64_t>(auxOffset));
  return st;
}

}  // namespace kelvo

#endif  // KELVO_VCODEC_KEY_FRAME_CHECKS_H
