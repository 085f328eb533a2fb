// Frames of the small "IT" header (__KL_DecodeOneFrame_A9LL_TINY): the key
// frame block grammar, plain loop, with a fixed 12-byte head, no padding,
// the older RGB565 table, a table-select bit in every predicted block, and
// fixed predictors along the top and left borders of the plane.
//
// Frame head: bytes 0-7 header, 8 u16 class offset, 10 u16 aux offset, both
// from the frame start; the bit stream starts at 12.
#include <climits>

#include "core/byte_cursor.h"
#include "core/log.h"
#include "kelvo_delta_tables.h"
#include "kelvo_vcodec.h"
#include "vcodec/active_tables.h"
#include "vcodec/block_decoders.h"
#include "vcodec/frame_bounds.h"
#include "vcodec/key_block_walk.h"
#include "vcodec/key_frame_checks.h"

namespace kelvo {
constexpr int64_t kTinyHeadBytes = 12;

namespace {

// Predictor offsets of a predicted block of the small-header frame.
//
// The first full block predicts its top row from the left and its left
// column from above; only its inner 3 x 3 samples use the mode's offset.
// Edge blocks start with the mode's offset and switch, sample by sample in
// raster order, at the plane borders:
//   right edge, first block row:  at column 0, to "up", for the rest
//   bottom band:                  on row 0, to "left", for the rest
//   corner:                       on row 0, "up" at column 0 and "left"
//                                 elsewhere (the last one carries on);
//                                 on later rows, at column 0, to "up"
// Columns and rows here are those of the plane.
struct TinyOffsets {
  int64_t width;

  void operator()(const KeyBlockPlace& b, uint32_t mode, int64_t* offsets) const {
    const int64_t left = -1, up = -width;
    int64_t cur = modeOffset(mode, width);
    int i = 0;
    for (int r = 0; r < b.rows; ++r) {
      for (int c = 0; c < b.cols; ++c, ++i) {
        const bool col0 = b.x + c == 0, row0 = b.y + r == 0;
        switch (b.kind) {
          case KeyBlockKind::kFull:
            if (b.x == 0 && b.y == 0) {
              offsets[i] = r == 0 ? left : c == 0 ? up : cur;
              continue;
            }
            break;
          case KeyBlockKind::kRightEdge:
            if (b.y == 0 && col0) cur = up;
            break;
          case KeyBlockKind::kBottomBand:
            if (row0) cur = left;
            break;
          case KeyBlockKind::kCorner:
            if (row0)
              cur = col0 ? up : left;
            else if (col0)
              cur = up;
            break;
        }
        offsets[i] = cur;
      }
    }
  }
  // Only the full blocks away from the plane origin use the mode's offset
  // throughout.
  bool uniform(const KeyBlockPlace& b) const {
    return b.kind == KeyBlockKind::kFull && (b.x != 0 || b.y != 0);
  }
};

}  // namespace

uint32_t decodeTinyKeyFrame(const uint8_t* stream, uint16_t* plane, const KelvoDecoderInfo* info,
                            const VDec_info* vdec, int64_t streamSize, int64_t planeSamples,
                             KeyRead read, bool clearPlane) {
  if (!stream || !plane || !info || !vdec) return 0;
  const int64_t width = info->width;
  const int64_t height = info->height;
  if (!keyModeBitsValid(vdec->modeBits) || !keyPlaneFits(width, height, width, planeSamples))
    return 0;
  streamSize = keyStreamSize(streamSize);
  if (streamSize < kTinyHeadBytes) return 0;
  const int64_t classOffset = loadU16LE(stream + 8);
  const int64_t auxOffset = loadU16LE(stream + 10);
  if (classOffset > streamSize || auxOffset > streamSize) return 0;

  ActiveTables tables;
  tables.rgb = Kelvo_ori_deltaRGB + 2;
  tables.coarse = Kelvo_deltaRGB_RGB121 + 2;
  publishActiveTables(tables);
  KeyStreams st = openKeyStreams(stream, streamSize, kTinyHeadBytes, classOffset, auxOffset, read);

  KeyCoding cd;
  cd.modeBits = static_cast<unsigned>(vdec->modeBits);
  cd.selectBit = true;
  cd.table = tables.rgb;
  cd.coarse = tables.coarse;
  cd.fastBlocks = read == KeyRead::kRealLength;
  cd.clearRows = clearPlane;
  cd.fullBlockCheck = PositionCheck::kOwnSample;
  const KeyBlockStatus status =
      decodeKeyBlocks<false>(KeyPlane{plane, width}, st, cd, width, height, TinyOffsets{width});
  if (status != KeyBlockStatus::kOk) {
    logKeyBlockFailure(status, "__KL_DecodeOneFrame_A9LL_TINY");
    return 0;
  }
  const int64_t end = static_cast<int64_t>(st.aux.pos());
  return static_cast<uint32_t>(end + ((end - auxOffset) % 4 != 0 ? 2 : 0));
}

}  // namespace kelvo

extern "C" uint32_t __KL_DecodeOneFrame_A9LL_TINY(const uint8_t* pInputStream, uint16_t* pDecBuf,
                                                  const KelvoDecoderInfo* pImageInfo,
                                                  const VDec_info* pVDec_info) {
  // No sizes are passed in: the caller vouches for a width x height
  // destination, and the frame is read no further than a valid frame of
  // this geometry can reach.
  int64_t planeSamples = 0, streamBound = 0;
  if (pImageInfo) {
    planeSamples = static_cast<int64_t>(pImageInfo->width) * pImageInfo->height;
    streamBound = kelvo::keyFrameByteBound(pImageInfo->width, pImageInfo->height, kelvo::kTinyHeadBytes);
  }
  return kelvo::decodeTinyKeyFrame(pInputStream, pDecBuf, pImageInfo, pVDec_info, streamBound,
                                   planeSamples, kelvo::KeyRead::kBoundOnly);
}
