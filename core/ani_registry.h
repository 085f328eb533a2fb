// What the buffers of each animation record were sized for, kept in memory
// the library owns: a locked process-wide table.
//
// A record that creation made has its entry under the record's own address,
// so it keeps what creation sized it for whatever buffers the caller puts
// into it; a byte copy of it (a record holding every buffer creation
// allocated) finds the same entry. A record the library did not make gets
// an entry learned from its stream's first frame, found by the buffers it
// holds, so its byte copies share it. No entry is found by one address
// alone, and the table never reads a record it was not handed: an address
// left behind by a record or buffer since freed judges no other record.
#ifndef KELVO_CORE_ANI_REGISTRY_H
#define KELVO_CORE_ANI_REGISTRY_H

#include <cstddef>
#include <cstdint>

#include "kelvo_records.h"

namespace kelvo {

// The first header's geometry, stored type and alpha flag, and the row
// padding and delivered type, from which every buffer of a record was sized.
struct AniLayout {
  int32_t width = 0;
  int32_t height = 0;
  int32_t rawType = 0;
  int32_t alphaFlag = 0;
  int32_t padding = 0;
  int32_t outType = 0;
};

// Adds the entry of the record ani, which creation has just completed. An
// entry left under ani's address names a record since freed and is
// replaced. The entry's memory comes from allocate; false when it cannot be
// had.
bool rememberAniLayout(const KelvoDecoderAniInfo* ani, const AniLayout& layout,
                       void* (*allocate)(unsigned int));

// Keeps the layout learned for ani, a record the library did not make, in
// place of one learned before under ani's address; a layout already kept
// for ani's buffers stays. Nothing is kept when memory is short.
void learnAniLayout(const KelvoDecoderAniInfo* ani, const AniLayout& layout);

// The layout of ani: the one creation kept for ani itself, else the one
// kept for the buffers ani holds (all seven alike). False when there is
// none.
bool findAniLayout(const KelvoDecoderAniInfo* ani, AniLayout* out);

// Drops, before ani's buffers are freed, the entry kept under ani's address
// and every learned entry that names one of ani's buffers.
void forgetAniLayout(const KelvoDecoderAniInfo* ani);

// The number of entries kept.
size_t aniLayoutCount();

}  // namespace kelvo

#endif  // KELVO_CORE_ANI_REGISTRY_H
