// The buffer sizes of an animation record and its creation with a given
// allocator.
#ifndef KELVO_CORE_ANI_INFO_PRIVATE_H
#define KELVO_CORE_ANI_INFO_PRIVATE_H

#include <cstdint>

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

// Where creation takes its memory; the exported creation uses the shims.
struct AniAllocator {
  void* (*malloc)(unsigned int size);
  void* (*calloc)(unsigned int count, unsigned int size);
};
const AniAllocator& shimAllocator();

// KelvoDecCommon_CreateAniInfo with the allocator given.
KelvoDecoderAniInfo* createAniInfo(const void* input, int ioType, int size, int padding,
                                   const AniAllocator& alloc);

}  // namespace kelvo

#endif  // KELVO_CORE_ANI_INFO_PRIVATE_H
