/*
 * Works out which header layout a difference frame uses, publishes the delta tables for it, and
 * reads the frame's sizes and bit stream start. The form from diffHeaderForm must go to both
 * setDiffTables and readDiffHeader, because the table base and the long or short code form have to
 * agree.
 */
#include "vcodec/diff_frame_header.h"

#include "core/byte_cursor.h"
#include "core/log.h"
#include "kelvo_delta_tables.h"
#include "vcodec/active_tables.h"

namespace kelvo {
namespace {

// The frame size field of form 4 lies in the frame header; the check that
// it is there also covers the 8 bytes of the difference header behind a
// 12-byte frame header.
constexpr int64_t kForm4FrameSizeAt = 12;
constexpr int64_t kForm4MinBytes = 20;

void logSizeStream(const char* name, int64_t sizeStream, int64_t encSize) {
  KELVO_LOGE_AS(KELVO_TAG_VCODEC, name, "[%s:%d]Fuzzing error size_stream = %d, EncSize = %d",
                static_cast<int>(sizeStream), static_cast<int>(encSize));
}

}  // namespace

// A nonzero diffHeaderForm field overrides the version. Result 0 means no known layout, which
// readDiffHeader rejects.
int diffHeaderForm(const VDec_info& vdec) {
  if (vdec.diffHeaderForm != 0) return 1;
  switch (vdec.vdecVersion) {
    case 3:
    case 5:
      return 2;
    case 6:
      return 3;
    case 7:
      return 4;
    default:
      return 0;
  }
}

// Room for the longest difference header (12 bytes), but at least form 4's minimum: header_len 4
// gives 20, 16 gives 28.
int64_t diffHeadBytes(const VDec_info& vdec) {
  const int64_t h = vdec.header_len < 0 ? 0 : int64_t{vdec.header_len};
  return h + 12 < kForm4MinBytes ? kForm4MinBytes : h + 12;
}

ActiveTables setDiffTables(const VDec_info& vdec, int form) {
  ActiveTables t;
  t.coarse = Kelvo_deltaRGB_RGB121;
  t.alpha = Kelvo_ori_deltaRGB_8bit;
  t.rgb = rgbTableForHeaderVersion(vdec.headerVersion);
  // These forms use short codes, whose smallest index is 2; from entry 2 that reaches entry 4, the
  // first nonzero one. Long codes start at index 4 and need the unshifted base.
  if (form == 3 || form == 4) {
    // Form 3 always codes against the older table.
    t.rgb = (form == 3 ? Kelvo_ori_deltaRGB : t.rgb) + 2;
    t.coarse = Kelvo_deltaRGB_RGB121 + 2;
    t.alpha = Kelvo_ori_deltaRGB_8bit + 2;
  }
  publishActiveTables(t);
  return t;
}

bool readDiffHeader(const uint8_t* frame, int64_t encSize, const VDec_info& vdec, int form,
                    const char* name, DiffHeader* out) {
  const int64_t h = vdec.header_len;
  // header_len comes from the header reader; a negative one has no header.
  if (form == 0 || h < 0) return false;
  const int64_t headBytes = form == 3 ? 12 : 8;
  if (form == 4 && encSize < kForm4MinBytes) {
    KELVO_LOGE_AS(KELVO_TAG_VCODEC, name,
                  "[%s:%d]Fuzzing error kelvo dec header len12 + 8  = %d, EncSize = %d",
                  static_cast<int>(kForm4MinBytes), static_cast<int>(encSize));
    return false;
  }
  if (h + headBytes > encSize) {
    if (form == 2)
      KELVO_LOGE_AS(KELVO_TAG_VCODEC, name,
                    "[%s:%d]Fuzzing error header_len + 8  = %d, EncSize = %d",
                    static_cast<int>(h + 8), static_cast<int>(encSize));
    return false;
  }
  const uint8_t* head = frame + h;
  int64_t sizeStream;
  if (form == 4) {
    sizeStream = loadS32LE(head);
    out->frameSize = loadS32LE(frame + kForm4FrameSizeAt);
  } else {
    out->frameSize = loadS32LE(head);
    // Form 2 stores a 16-bit count of 4-byte units, so 100 means byte 400.
    sizeStream = form == 2 ? int64_t{loadU16LE(head + 4)} * 4 : int64_t{loadS32LE(head + 4)};
  }
  // Equality passes, leaving no raw samples. frameSize is already written here, so `out` is
  // meaningful only after a true result.
  if (sizeStream < 0 || sizeStream > encSize) {
    logSizeStream(name, sizeStream, encSize);
    return false;
  }
  out->sizeStream = sizeStream;
  out->bitStart = h + headBytes;
  out->longForm = form == 1 || form == 2;
  return true;
}

}  // namespace kelvo
