// Alpha plane of a V difference frame (__KL_DecodeOneFrame_A9LL_ani_alpha):
// the difference-frame walk over 16-bit samples that each hold the alphas of
// two neighbouring pixels (low byte the even pixel), with short-form deltas
// from the alpha table and no table-select bit. The alpha table is read
// directly; the process-wide table pointers are left as they are.
//
// Stream head: 0 s32 alpha size, 4 s32 size_stream (start of the raw
// samples); bit stream from 8 up to size_stream. With vdecVersion 7 both
// count from byte 0; otherwise both count from byte 8 (8 is added to each).
#include <climits>

#include "core/byte_cursor.h"
#include "core/clamp.h"
#include "kelvo_delta_tables.h"
#include "kelvo_vcodec.h"
#include "vcodec/block_decoders.h"
#include "vcodec/diff_plane_setup.h"
#include "vcodec/diff_walk.h"
#include "vcodec/frame_bounds.h"

namespace kelvo {
namespace {

constexpr const char* kName = "__KL_DecodeOneFrame_A9LL_ani_alpha";

int64_t alphaStrideOf(const KelvoDecoderInfo& info, const VDec_info& vdec) {
  return (static_cast<int64_t>(info.width) + vdec.padding + 1) / 2;
}

}  // namespace

constexpr int64_t kHeadBytes = 8;

int32_t decodeDiffFrameAlpha(const uint8_t* stream, uint16_t* plane, const KelvoDecoderInfo* info,
                             const VDec_info* vdec, const uint16_t* prevPlane, int64_t streamSize,
                             int64_t planeSamples, int64_t prevSamples) {
  if (!stream || !info || !vdec) return 0;
  const int64_t size = clampLength(streamSize);
  if (size < kHeadBytes) return 0;
  const int64_t base = vdec->vdecVersion == 7 ? 0 : kHeadBytes;
  const int64_t alphaSize = base + loadS32LE(stream);
  const int64_t sizeStream = base + loadS32LE(stream + 4);
  // The raw samples start inside the stream, and the result is a 32-bit
  // byte count.
  if (sizeStream < 0 || sizeStream > size || alphaSize > INT32_MAX) return 0;

  DiffPlanes pl;
  if (!startDiffPlane(
          DiffPlaneArgs{plane, prevPlane, (static_cast<int64_t>(info->width) + 1) / 2, info->height,
                        alphaStrideOf(*info, *vdec), vdec->padding, planeSamples, prevSamples},
          kName, &pl))
    return 0;

  DiffCoding cd;
  cd.longForm = false;
  cd.selectBit = false;
  cd.stripSkip = false;
  cd.table = Kelvo_ori_deltaRGB_8bit + 2;
  cd.coarse = cd.table;
  const int64_t budget = sizeStream > kHeadBytes ? sizeStream - kHeadBytes : 0;
  DiffStreams st{BitReader(stream + kHeadBytes, static_cast<size_t>(budget)),
                 ByteCursor(stream, static_cast<size_t>(size))};
  st.raw.seek(static_cast<uint64_t>(sizeStream));
  const DiffStatus status = decodeDiffPlane(pl, st, cd);
  if (status != DiffStatus::kOk) {
    logDiffFailure(status);
    return 0;
  }
  return static_cast<int32_t>(alphaSize);
}

}  // namespace kelvo

extern "C" int32_t __KL_DecodeOneFrame_A9LL_ani_alpha(const uint8_t* pInputStream,
                                                      uint16_t* pDecBuf,
                                                      const KelvoDecoderInfo* pImageInfo,
                                                      const VDec_info* pVDec_info,
                                                      const KelvoDecoderAniInfo* pAniDecInfo) {
  // No sizes are passed in: the caller vouches for planes of height rows at
  // the alpha stride, and the stream is read no further than a valid alpha
  // difference frame of this geometry can reach.
  int64_t samples = 0, streamBound = 0;
  if (pImageInfo && pVDec_info) {
    samples =
        static_cast<int64_t>(pImageInfo->height) * kelvo::alphaStrideOf(*pImageInfo, *pVDec_info);
    streamBound = kelvo::diffFrameByteBound((static_cast<int64_t>(pImageInfo->width) + 1) / 2,
                                            pImageInfo->height, kelvo::kHeadBytes);
  }
  const uint16_t* prev =
      pAniDecInfo ? reinterpret_cast<const uint16_t*>(pAniDecInfo->PreAlpha) : nullptr;
  return kelvo::decodeDiffFrameAlpha(pInputStream, pDecBuf, pImageInfo, pVDec_info, prev, streamBound,
                                     samples, samples);
}
