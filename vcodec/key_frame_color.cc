// Colour plane of a V still image or key frame (__KL_DecodeOneFrame_A9LL).
#include <climits>

#include "core/log.h"
#include "kelvo_delta_tables.h"
#include "kelvo_vcodec.h"
#include "vcodec/active_tables.h"
#include "vcodec/block_decoders.h"
#include "vcodec/key_block_walk.h"
#include "vcodec/key_frame_checks.h"
#include "vcodec/key_section_table.h"

namespace kelvo {
namespace {

constexpr const char* kName = "__KL_DecodeOneFrame_A9LL";

}  // namespace

uint32_t decodeKeyFrameColor(const uint8_t* stream, uint16_t* plane, const KelvoDecoderInfo* info,
                             const VDec_info* vdec, int64_t streamSize, int64_t planeSamples,
                             KeyRead read, bool clearPlane) {
  if (!keyArgumentsPresent(plane, vdec, info, stream, kName)) return 0;
  const int64_t width = info->width;
  const int64_t height = info->height;
  const int64_t stride = width + vdec->padding;
  if (!keyModeBitsValid(vdec->modeBits) || vdec->padding < 0 ||
      !keyPlaneFits(width, height, stride, planeSamples))
    return 0;
  streamSize = keyStreamSize(streamSize);

  KeySections sec;
  if (!readKeySections(stream, streamSize, *vdec, kName, &sec)) return 0;

  // Per-call tables; the exported pointers follow once the call is done.
  ActiveTables tables;
  tables.coarse = Kelvo_deltaRGB_RGB121 + 2;
  KeyStreams st = openKeyStreams(stream, streamSize, sec.bitStart, sec.classOffset, sec.auxOffset, read);
  int32_t frameTable[kFrameDeltaTableEntries];
  const int32_t* rgb;
  if (vdec->localTable) {
    // The frame's own delta table opens the aux stream.
    const uint8_t* table = st.aux.take(kFrameDeltaTableBytes);
    if (!table) {
      publishActiveTables(tables);
      return 0;
    }
    buildFrameDeltaTable(table, frameTable);
    rgb = frameTable + 2;
    tables.rgb = publishFrameDeltaTable(frameTable);
  } else {
    rgb = rgbTableForHeaderVersion(vdec->headerVersion) + 2;
    tables.rgb = rgb;
  }
  publishActiveTables(tables);

  const bool escape = vdec->rawEscape != 0;
  KeyCoding cd;
  cd.modeBits = static_cast<unsigned>(vdec->modeBits);
  // The plain loop always carries the table-select bit except with 2-bit
  // modes, where tableSelect asks for it; the escape loop only on request.
  cd.selectBit = escape ? vdec->tableSelect != 0 : (vdec->modeBits != 2 || vdec->tableSelect != 0);
  cd.table = rgb;
  cd.coarse = tables.coarse;
  cd.fastBlocks = read == KeyRead::kRealLength;
  cd.clearRows = clearPlane;
  cd.fullBlockCheck = PositionCheck::kOwnSample;

  const KeyPlane pl{plane, stride};
  const UniformOffsets offsets{stride};
  const KeyBlockStatus status = escape ? decodeKeyBlocks<true>(pl, st, cd, width, height, offsets)
                                       : decodeKeyBlocks<false>(pl, st, cd, width, height, offsets);
  if (status != KeyBlockStatus::kOk) {
    logKeyBlockFailure(status, kName);
    return 0;
  }

  if (vdec->multiFrame) return static_cast<uint32_t>(sec.aniPosition);
  // Still frame: the end of the aux bytes used, rounded up to a multiple of
  // 4 from the aux offset (every aux item is a whole number of 2-byte units).
  const int64_t used = static_cast<int64_t>(st.aux.pos()) - sec.auxOffset;
  return static_cast<uint32_t>(sec.auxOffset + used + (used % 4 != 0 ? 2 : 0));
}

}  // namespace kelvo

extern "C" uint32_t __KL_DecodeOneFrame_A9LL(const uint8_t* pInputStream, uint16_t* pDecBuf,
                                             const KelvoDecoderInfo* pImageInfo,
                                             const VDec_info* pVDec_info, int32_t EncSize) {
  // The caller vouches for a plane of height rows at the padded stride.
  int64_t planeSamples = INT64_MAX;
  if (pImageInfo && pVDec_info) {
    const int64_t stride = static_cast<int64_t>(pImageInfo->width) + pVDec_info->padding;
    planeSamples = static_cast<int64_t>(pImageInfo->height) * stride;
  }
  return kelvo::decodeKeyFrameColor(pInputStream, pDecBuf, pImageInfo, pVDec_info, EncSize,
                                    planeSamples);
}
