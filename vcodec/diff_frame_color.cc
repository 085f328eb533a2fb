// Colour plane of a V difference frame: __KL_DecodeOneFrame_A9LL_ani and
// its strip-skipping twin __KL_DecodeOneFrame_A9LL_ani_LineSkip, which
// differ only in the skip bit at the head of every strip. Both check the
// frame against its byte count and read the bit stream up to size_stream.
#include <climits>

#include "core/byte_cursor.h"
#include "core/clamp.h"
#include "kelvo_delta_tables.h"
#include "kelvo_vcodec.h"
#include "vcodec/block_decoders.h"
#include "vcodec/diff_frame_header.h"
#include "vcodec/diff_plane_setup.h"
#include "vcodec/diff_walk.h"
#include "vcodec/frame_bounds.h"

namespace kelvo {
namespace {

constexpr const char* kPlainName = "__KL_DecodeOneFrame_A9LL_ani";
constexpr const char* kLineSkipName = "__KL_DecodeOneFrame_A9LL_ani_LineSkip";

int32_t decodeDiffColor(const uint8_t* stream, uint16_t* plane, const KelvoDecoderInfo* info,
                        const VDec_info* vdec, const uint16_t* prev, int64_t streamSize,
                        int64_t planeSamples, int64_t prevSamples, bool stripSkip,
                        const char* name) {
  if (!stream || !info || !vdec) return 0;
  const int form = diffHeaderForm(*vdec);
  const ActiveTables tables = setDiffTables(*vdec, form);
  // The byte count as the frame checks see it: a 32-bit signed value.
  const int64_t encSize = clampToInt32(streamSize);
  DiffHeader hd;
  if (!readDiffHeader(stream, encSize, *vdec, form, name, &hd)) return 0;

  const int64_t width = info->width;
  DiffPlanes pl;
  if (!startDiffPlane(DiffPlaneArgs{plane, prev, width, info->height, width + vdec->padding,
                                    vdec->padding, planeSamples, prevSamples},
                      name, &pl))
    return 0;

  DiffCoding cd;
  cd.longForm = hd.longForm;
  // Every block carries a table-select bit except with 2-bit modes, where
  // tableSelect asks for it.
  cd.selectBit = vdec->modeBits != 2 || vdec->tableSelect != 0;
  cd.stripSkip = stripSkip;
  cd.table = tables.rgb;
  cd.coarse = tables.coarse;
  // The header check keeps both offsets inside the frame; the bit stream
  // ends where the raw samples begin.
  const int64_t budget = hd.sizeStream > hd.bitStart ? hd.sizeStream - hd.bitStart : 0;
  DiffStreams st{BitReader(stream + hd.bitStart, static_cast<size_t>(budget)),
                 ByteCursor(stream, static_cast<size_t>(encSize))};
  st.raw.seek(static_cast<uint64_t>(hd.sizeStream));
  const DiffStatus status = decodeDiffPlane(pl, st, cd);
  if (status != DiffStatus::kOk) {
    logDiffFailure(status);
    return 0;
  }
  return static_cast<int32_t>(hd.frameSize);
}

// Samples of a plane the caller vouches for: height rows at the stride.
int64_t vouchedSamples(const KelvoDecoderInfo* info, const VDec_info* vdec) {
  if (!info || !vdec) return 0;
  return static_cast<int64_t>(info->height) * (static_cast<int64_t>(info->width) + vdec->padding);
}

const uint16_t* previousImage(const KelvoDecoderAniInfo* ani) {
  return ani ? reinterpret_cast<const uint16_t*>(ani->PreImage) : nullptr;
}

}  // namespace

int32_t decodeDiffFrameColor(const uint8_t* stream, uint16_t* plane, const KelvoDecoderInfo* info,
                             const VDec_info* vdec, const uint16_t* prevPlane, int64_t streamSize,
                             int64_t planeSamples, int64_t prevSamples) {
  return decodeDiffColor(stream, plane, info, vdec, prevPlane, streamSize, planeSamples,
                         prevSamples, false, kPlainName);
}

int32_t decodeDiffFrameLineSkip(const uint8_t* stream, uint16_t* plane,
                                const KelvoDecoderInfo* info, const VDec_info* vdec,
                                const uint16_t* prevPlane, int64_t streamSize, int64_t planeSamples,
                                int64_t prevSamples) {
  return decodeDiffColor(stream, plane, info, vdec, prevPlane, streamSize, planeSamples,
                         prevSamples, true, kLineSkipName);
}

}  // namespace kelvo

extern "C" int32_t __KL_DecodeOneFrame_A9LL_ani(const uint8_t* pInputStream, uint16_t* pDecBuf,
                                                const KelvoDecoderInfo* pImageInfo,
                                                const VDec_info* pVDec_info,
                                                const KelvoDecoderAniInfo* pAniDecInfo,
                                                int32_t EncSize) {
  const int64_t samples = kelvo::vouchedSamples(pImageInfo, pVDec_info);
  return kelvo::decodeDiffFrameColor(pInputStream, pDecBuf, pImageInfo, pVDec_info,
                                     kelvo::previousImage(pAniDecInfo), EncSize, samples, samples);
}

extern "C" int32_t __KL_DecodeOneFrame_A9LL_ani_LineSkip(const uint8_t* pInputStream,
                                                         uint16_t* pDecBuf,
                                                         const KelvoDecoderInfo* pImageInfo,
                                                         const VDec_info* pVDec_info,
                                                         const KelvoDecoderAniInfo* pAniDecInfo) {
  // No byte count is passed in: the frame is read no further than a valid
  // difference frame of this geometry can reach.
  const int64_t samples = kelvo::vouchedSamples(pImageInfo, pVDec_info);
  int64_t streamBound = 0;
  if (pImageInfo && pVDec_info)
    streamBound = kelvo::diffFrameByteBound(pImageInfo->width, pImageInfo->height,
                                            kelvo::diffHeadBytes(*pVDec_info));
  return kelvo::decodeDiffFrameLineSkip(pInputStream, pDecBuf, pImageInfo, pVDec_info,
                                        kelvo::previousImage(pAniDecInfo), streamBound, samples,
                                        samples);
}
