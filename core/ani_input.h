// The input side of an animation record: where the next frame starts, how
// many of its bytes are at hand, and what the record's buffers hold. The
// position lives in the public record's own fields; what the buffers were
// sized for is kept in a table the library owns (see core/ani_registry.h),
// where a byte copy of the record (as the worker threads hold) finds the
// record's entry. So a copy works exactly like the record itself.
#ifndef KELVO_CORE_ANI_INPUT_H
#define KELVO_CORE_ANI_INPUT_H

#include <cstdint>

#include "core/ani_info_private.h"
#include "kelvo_records.h"

namespace kelvo {

// The read position of one record (or of a copy of one). The position is
// the record's bufferpoint, lastFrameSize and bytesInBuffer, as the
// exported window check and peek define them.
class AniInput {
 public:
  explicit AniInput(KelvoDecoderAniInfo* ani) : ani_(ani) {}

  // The byte sizes of the record's buffers for a frame with this header,
  // into *caps: those creation allocated for a record that
  // KelvoDecCommon_CreateAniInfo made (also after the caller replaced its
  // buffers) or for a byte copy of one; for any other record, those
  // creation would give its stream's first frame with the padding and
  // out_type the record had when first asked. False for a frame of another
  // width, height, stored type or alpha flag than that first frame, when
  // the record's padding is no longer the one the buffers were sized with,
  // or when the first frame cannot be read.
  bool buffersFor(const KelvoDecoderInfo& frame, AniBufferSizes* caps) const;

  // True when buffersFor accepts the frame.
  bool fits(const KelvoDecoderInfo& frame) const;

  // Moves to the next frame: advances by the size last committed and, for
  // file input, refills the window with up to want bytes
  // (KelvoDecCommon_CheckBuffer). False when there is no such frame.
  bool next(int want);

  // Positions the next frame without consuming it: frame() is its first
  // byte and buffered() its bytes at hand, and the read position stays.
  bool peek();

  const uint8_t* frame() const { return ani_->pCurrentFrame; }
  int64_t buffered() const { return ani_->bytesInBuffer < 0 ? 0 : ani_->bytesInBuffer; }

  // Commits the size of the frame at frame() after it was decoded: used must
  // be above 0 and within buffered(). The next move advances by it. A
  // refused size changes nothing and returns false.
  bool commit(int64_t used);

 private:
  KelvoDecoderAniInfo* ani_;
};

}  // namespace kelvo

#endif  // KELVO_CORE_ANI_INPUT_H
