// The layout creation would give a record the library did not make, read
// from the first header of the record's input.
#ifndef KELVO_CORE_ANI_STREAM_HEAD_H
#define KELVO_CORE_ANI_STREAM_HEAD_H

#include "core/ani_registry.h"
#include "kelvo_records.h"

namespace kelvo {

// The geometry, stored type and alpha flag of the first header of ani's
// input (the start of the memory stream, or the first bytes of the file,
// whose read position is kept), with ani's padding and out_type. False when
// that header does not parse, the file cannot be read there, or the
// padding is negative.
bool streamHeadLayout(const KelvoDecoderAniInfo& ani, AniLayout* out);

}  // namespace kelvo

#endif  // KELVO_CORE_ANI_STREAM_HEAD_H
