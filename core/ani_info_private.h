// The animation record as the library allocates it, its buffer sizes, and
// the two calls through which the frame drivers use it.
#ifndef KELVO_CORE_ANI_INFO_PRIVATE_H
#define KELVO_CORE_ANI_INFO_PRIVATE_H

#include <cstdint>
#include <type_traits>

#include "kelvo_records.h"

namespace kelvo {

// Every buffer size is held in a 32-bit field and passed to the 32-bit
// allocation shims, so nothing larger is ever allocated.
constexpr int64_t kMaxAniBuffer = INT32_MAX;

// The largest frame header of any kind (a KL/NK animation frame).
constexpr int64_t kMaxFrameHeader = 24;

// The byte sizes of one animation's buffers, in 64 bits. A size above
// kMaxAniBuffer cannot be allocated and fails creation like a failed
// allocation.
struct AniBufferSizes {
  int64_t window;  // file window: the largest frame the header allows
  int64_t colour;  // each colour work buffer
  int64_t alpha;   // each alpha buffer
  int64_t output;  // each output buffer
};

// Sizes for a stream whose first header has this geometry and stored type,
// with padding pixels (0 or more) at the end of each row.
AniBufferSizes aniBufferSizes(int32_t width, int32_t height, int32_t rawType, int32_t alphaFlag,
                              int32_t padding);

// The record as allocated: the public fields first, then what only the
// library needs. Callers and the worker threads see (and copy) only the
// public part, so nothing that reads a copy may look past it.
struct AniRecord {
  KelvoDecoderAniInfo pub;
  // The geometry of the first header, which every buffer was sized from.
  int32_t width;
  int32_t height;
  int32_t rawType;
  int32_t alphaFlag;
};
static_assert(std::is_standard_layout_v<AniRecord>, "the public record must start the wrapper");

// Where creation takes its memory; the exported creation uses the shims.
struct AniAllocator {
  void* (*malloc)(unsigned int size);
  void* (*calloc)(unsigned int count, unsigned int size);
};
const AniAllocator& shimAllocator();

// KelvoDecCommon_CreateAniInfo with the allocator given.
KelvoDecoderAniInfo* createAniInfo(const void* input, int ioType, int size, int padding,
                                   const AniAllocator& alloc);

// True when a peeked frame has the width, height and stored type (and so
// the alpha) that the record's buffers were sized for. ani must be a record
// made by KelvoDecCommon_CreateAniInfo, not a copy of its public fields.
bool frameMatchesRecord(const KelvoDecoderAniInfo* ani, const KelvoDecoderInfo* frame);

// Commits the size of the frame at pCurrentFrame after it was decoded: used
// must be above 0 and within the bytesInBuffer bytes buffered at the frame.
// Then lastFrameSize = used (the next window check advances by it) and
// bytesInBuffer drops by used. A refused size changes nothing and returns
// false. Call it after KelvoDecCommon_CheckBuffer has positioned the frame.
bool consumeFrame(KelvoDecoderAniInfo* ani, int64_t used);

}  // namespace kelvo

#endif  // KELVO_CORE_ANI_INFO_PRIVATE_H
