// The input side of an animation record: where the next frame starts, how
// many of its bytes are at hand, and what the record's buffers were sized
// for. Everything lives in the public record's own fields or in memory its
// pointers reach, so a byte copy of the record (as the worker threads hold)
// works exactly like the record itself.
#ifndef KELVO_CORE_ANI_INPUT_H
#define KELVO_CORE_ANI_INPUT_H

#include <cstdint>

#include "core/ani_info_private.h"
#include "kelvo_records.h"

namespace kelvo {

// The geometry of an animation's first header and the buffer sizes computed
// from it once, at creation. Kept in front of the record's first output
// buffer, so that every copy of the record carries it along.
struct AniLayout {
  int32_t width;
  int32_t height;
  int32_t rawType;
  int32_t alphaFlag;
  int32_t padding;
  AniBufferSizes caps;
};

// Bytes reserved in front of pOutputBuffer1 for the layout.
constexpr int64_t kAniLayoutBytes = 64;
static_assert(sizeof(AniLayout) <= kAniLayoutBytes, "the layout must fit its reserved bytes");

// The read position of one record (or of a copy of one). The position is
// the record's bufferpoint, lastFrameSize and bytesInBuffer, as the
// exported window check and peek define them.
class AniInput {
 public:
  explicit AniInput(KelvoDecoderAniInfo* ani) : ani_(ani) {}

  // What the record's buffers were sized for; null for a record that was
  // not made by KelvoDecCommon_CreateAniInfo (or copied from one).
  const AniLayout* layout() const;

  // True when a frame has the width, height, stored type and alpha that the
  // buffers were sized for, and the record still has the padding they were
  // sized with.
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
