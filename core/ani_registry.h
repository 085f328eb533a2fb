// What the buffers of each animation record that creation made were sized
// for, kept in memory the library owns: a locked process-wide table keyed
// by the first output buffer that creation allocated for the record. A byte
// copy of a record holds the same pointer and so finds the same entry; a
// record the library did not make (or whose first output buffer was
// replaced) finds none.
#ifndef KELVO_CORE_ANI_REGISTRY_H
#define KELVO_CORE_ANI_REGISTRY_H

#include <cstdint>

#include "kelvo_records.h"

namespace kelvo {

// The first header's geometry, stored type and alpha flag, and the row
// padding, from which creation sized every buffer of the record.
struct AniLayout {
  int32_t width = 0;
  int32_t height = 0;
  int32_t rawType = 0;
  int32_t alphaFlag = 0;
  int32_t padding = 0;
};

// Adds the entry of the record ani, which creation has just completed,
// keyed by its pOutputBuffer1; an entry left for the same address (a buffer
// since freed by a caller that replaced it) is replaced. The entry's memory
// comes from allocate; false when it cannot be had.
bool rememberAniLayout(const KelvoDecoderAniInfo* ani, const AniLayout& layout,
                       void* (*allocate)(unsigned int));

// The layout kept for a record whose pOutputBuffer1 is outputBuffer1; false
// when there is none.
bool findAniLayout(const uint8_t* outputBuffer1, AniLayout* out);

// Drops the entry of ani before its buffers are freed: the one keyed by its
// pOutputBuffer1, or the one creation added for ani itself when the caller
// has replaced that buffer since.
void forgetAniLayout(const KelvoDecoderAniInfo* ani);

}  // namespace kelvo

#endif  // KELVO_CORE_ANI_REGISTRY_H
