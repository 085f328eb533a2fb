// Alpha plane of a V still image or key frame
// (__KL_DecodeOneFrame_A9LL_alpha): the key-frame block grammar, plain loop,
// over 16-bit samples that each hold the alphas of two neighbouring pixels
// (low byte the even pixel). Deltas come from the alpha table, or the
// coarse table when a block's table-select bit (3-bit modes only) is 1.
//
// Stream head: 0 s32 class offset, 4 s32 aux offset, bit stream from 8. The
// offsets count from byte 0 with vdecVersion 7, from byte 8 otherwise.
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
namespace {

constexpr const char* kName = "__KL_DecodeOneFrame_A9LL_alpha";

}  // namespace

constexpr int64_t kHeadBytes = 8;

uint32_t decodeKeyFrameAlpha(const uint8_t* stream, uint16_t* plane, const KelvoDecoderInfo* info,
                             const VDec_info* vdec, int64_t streamSize, int64_t planeSamples,
                             KeyRead read, bool clearPlane) {
  if (!keyArgumentsPresent(plane, vdec, info, stream, kName)) return 0;
  const int64_t alphaWidth = (static_cast<int64_t>(info->width) + 1) / 2;
  const int64_t alphaStride = (static_cast<int64_t>(info->width) + 1 + vdec->padding) / 2;
  const int64_t height = info->height;
  if (!keyModeBitsValid(vdec->modeBits) || info->width < 0 || vdec->padding < 0 ||
      !keyPlaneFits(alphaWidth, height, alphaStride, planeSamples))
    return 0;
  streamSize = keyStreamSize(streamSize);
  if (streamSize < kHeadBytes) return 0;
  const int64_t base = vdec->vdecVersion == 7 ? 0 : kHeadBytes;
  const int64_t classOffset = base + loadS32LE(stream);
  const int64_t auxOffset = base + loadS32LE(stream + 4);
  if (!fitsIn(classOffset, 0, streamSize) || !fitsIn(auxOffset, 0, streamSize)) return 0;

  ActiveTables tables;
  tables.alpha = Kelvo_ori_deltaRGB_8bit + 2;
  tables.coarse = Kelvo_deltaRGB_RGB121 + 2;
  publishActiveTables(tables);
  KeyStreams st = openKeyStreams(stream, streamSize, kHeadBytes, classOffset, auxOffset, read);

  KeyCoding cd;
  cd.modeBits = static_cast<unsigned>(vdec->modeBits);
  cd.selectBit = vdec->modeBits == 3;
  cd.table = tables.alpha;
  cd.coarse = tables.coarse;
  // Full blocks check their top-left corner: in the first block row a
  // predicted sample of a full block fails unless its offset stays inside
  // the row to the left of the block.
  cd.fastBlocks = read == KeyRead::kRealLength;
  cd.clearRows = clearPlane;
  cd.fullBlockCheck = PositionCheck::kBlockCorner;
  const KeyBlockStatus status = decodeKeyBlocks<false>(
      KeyPlane{plane, alphaStride}, st, cd, alphaWidth, height, UniformOffsets{alphaStride});
  if (status != KeyBlockStatus::kOk) {
    logKeyBlockFailure(status, kName);
    return 0;
  }
  // The end of the aux bytes used, from the stream start, rounded up to a
  // multiple of 4 (aux items are whole 2-byte units).
  const int64_t end = static_cast<int64_t>(st.aux.pos());
  return static_cast<uint32_t>(end % 4 != 0 ? end + 2 : end);
}

}  // namespace kelvo

extern "C" uint32_t __KL_DecodeOneFrame_A9LL_alpha(const uint8_t* pInputStream, uint16_t* pDecBuf,
                                                   const KelvoDecoderInfo* pImageInfo,
                                                   const VDec_info* pVDec_info) {
  // No sizes are passed in: the caller vouches for a plane of height rows
  // at the alpha stride, and the stream is read no further than a valid
  // alpha frame of this geometry can reach.
  int64_t planeSamples = 0, streamBound = 0;
  if (pImageInfo && pVDec_info) {
    const int64_t stride = (static_cast<int64_t>(pImageInfo->width) + 1 + pVDec_info->padding) / 2;
    planeSamples = static_cast<int64_t>(pImageInfo->height) * stride;
    streamBound = kelvo::keyFrameByteBound((static_cast<int64_t>(pImageInfo->width) + 1) / 2,
                                           pImageInfo->height, kelvo::kHeadBytes);
  }
  return kelvo::decodeKeyFrameAlpha(pInputStream, pDecBuf, pImageInfo, pVDec_info, streamBound,
                                    planeSamples, kelvo::KeyRead::kBoundOnly);
}
