// Reader of the "KL" / "NK" frame header.
//
// Layout (little-endian): 0-1 magic, 2 version, 3 stored type, 4 animation
// bit / raw colour / quality, 5 raw escape / local table / codec type, 6-9
// width and height, 10 a version-masked byte, 11 flag bits, 12-15 alpha
// position (and alpha mode), 16-22 animation fields, then an optional
// palette block at headerSize.
#include <cstdint>
#include <cstring>

#include "core/byte_cursor.h"
#include "core/image_info.h"
#include "core/last_error.h"
#include "core/log.h"
#include "kelvo_header.h"
#include "kelvo_types.h"

namespace kelvo {
namespace {

constexpr const char* kOutOfBound = "[%s:%d]KL KGetDecoderInfo_ANI out of bound address ani";

int refuseShort() {
  storeError(KL_DEC_INVALID_ADDRESS_ANI);
  return 0;
}

bool isKlMagic(const uint8_t* h) {
  return (h[0] == 'N' && h[1] == 'K') || (h[0] == 'K' && h[1] == 'L');
}

int32_t headerSizeFor(const KelvoDecoderInfo& info, uint32_t codecType) {
  const bool noAlphaType = info.raw_type < 3;
  if (codecType == KELVO_CODEC_F) return noAlphaType ? 12 : 16;
  if (info.aniFlag) return 24;
  return noAlphaType ? 12 : 16;
}

uint8_t paletteChannels(const VDec_info& v) {
  if (v.opaque) return v.gray ? 1 : 3;
  return v.gray ? 2 : 4;
}

// Reads the palette block's leading words at hs. size bounds every read.
int readPaletteBlock(const uint8_t* h, int64_t size, KelvoDecoderInfo* out) {
  const int64_t hs = out->headerSize;
  if (hs + 3 >= size) {
    KELVO_LOGE(KELVO_TAG_COMMON, kOutOfBound);
    return refuseShort();
  }
  int64_t countAt = hs;
  if (out->vdec.patch) {
    const int32_t patchSize = loadS32LE(h + hs);
    if (patchSize < 0) {
      KELVO_LOGE(KELVO_TAG_COMMON, "[%s:%d]error patchSize < 0. patchSize %d ", patchSize);
      return 0;
    }
    if (hs + patchSize + 7 >= size) {
      KELVO_LOGE(KELVO_TAG_COMMON, kOutOfBound);
      return refuseShort();
    }
    countAt = hs + 4 + patchSize;
  }
  const int32_t count = loadS32LE(h + countAt);
  // A count whose palette bytes cannot even be counted in 32 bits is as
  // meaningless as a negative one.
  const int64_t paletteBytes = static_cast<int64_t>(count) * out->colorChannels;
  if (count < 0 || paletteBytes > INT32_MAX) {
    KELVO_LOGE(KELVO_TAG_COMMON, "[%s:%d]error ColorCount < 0. ColorCount %d ", count);
    return 0;
  }
  out->ColorCount = count;
  if (out->vdec.patch || paletteBytes <= 32) return 1;

  // A palette above 32 bytes is stored compressed: its plane sizes follow.
  const int64_t lastByte = hs + 3 + 2 * static_cast<int64_t>(out->colorChannels);
  if (lastByte >= size) {
    KELVO_LOGE(KELVO_TAG_COMMON, kOutOfBound);
    return refuseShort();
  }
  const uint8_t* s = h + hs + 4;
  switch (out->colorChannels) {
    case 1:
      out->paletteSize0 = loadU16LE(s);
      break;
    case 2:
      out->paletteAlphaSize = loadU16LE(s);
      out->paletteSize0 = loadU16LE(s + 2);
      break;
    case 3:
      out->paletteSize0 = loadU16LE(s);
      out->paletteSize1 = loadU16LE(s + 2);
      out->paletteSize2 = loadU16LE(s + 4);
      break;
    default:
      out->paletteSize0 = loadU16LE(s);
      out->paletteSize1 = loadU16LE(s + 2);
      out->paletteSize2 = loadU16LE(s + 4);
      out->paletteAlphaSize = loadU16LE(s + 6);
      break;
  }
  return 1;
}

}  // namespace
}  // namespace kelvo

extern "C" KELVO_API int KelvoDecCommon_KGetDecoderInfo_ANI(const uint8_t* header, int size,
                                                            KelvoDecoderInfo* out) {
  using namespace kelvo;
  if (!header || !out) {
    storeError(KL_DEC_INVALID_ADDRESS_ANI);
    KELVO_LOGE(KELVO_TAG_COMMON, "[%s:%d]KL KGetDecoderInfo_ANI invalid address ani");
    return 0;
  }
  if (size < 1) {
    storeError(KL_DEC_INVALID_SIZE_ANI);
    KELVO_LOGE(KELVO_TAG_COMMON, "[%s:%d]KL KGetDecoderInfo_ANI invalid size ani");
    return 0;
  }
  std::memset(out, 0, sizeof *out);
  const uint8_t* h = header;
  if (size <= 2) {
    KELVO_LOGE(KELVO_TAG_COMMON, kOutOfBound);
    return refuseShort();
  }
  if (!isKlMagic(h)) {
    KELVO_LOGE(KELVO_TAG_COMMON, "[%s:%d]return false");
    return 0;
  }
  if (size <= 11) {
    KELVO_LOGE(KELVO_TAG_COMMON, kOutOfBound);
    return refuseShort();
  }
  if (!applyStoredType(out, h[3])) {
    KELVO_LOGE(KELVO_TAG_COMMON, "[%s:%d]return false(KelvoDecCommon_SetImageInfo)");
    return 0;
  }

  const uint32_t version = h[2];
  VDec_info& v = out->vdec;
  v.headerVersion = static_cast<int32_t>(version);
  v.rawEscape = (h[5] >> 7) & 1;
  v.rawColor = (h[4] >> 5) & 1;
  v.rawAlpha = (h[11] >> 6) & 1;
  v.opaque = (h[11] >> 5) & 1;
  v.lineSkip = h[11] & 1;
  if (version >= 12) v.localTable = (h[5] >> 4) & 1;

  out->aniFlag = (h[4] >> 7) & 1;
  if (out->aniFlag) {
    if (size <= 22) {
      KELVO_LOGE(KELVO_TAG_COMMON, kOutOfBound);
      return refuseShort();
    }
    out->aniHeader = 1;
    out->totalFrameNumber = loadU16LE(h + 16);
    out->frameNumber = loadU16LE(h + 18);
    out->aniInfoWord = loadU16LE(h + 20);
    out->aniInfoByte = h[22];
  } else {
    out->totalFrameNumber = 1;
    out->frameNumber = 1;
  }

  out->quality = h[4] & 0x1F;
  v.patch = (h[11] >> 7) & 1;
  out->width = loadU16LE(h + 6);
  out->height = loadU16LE(h + 8);
  if (out->width == 0 || out->height == 0) {
    KELVO_LOGE(KELVO_TAG_COMMON, "[%s:%d]Image size error. width %d height %d.", out->width,
               out->height);
    return 0;
  }

  // The codec type decides the data offset, so read it before headerSize.
  uint32_t codecType = 0;
  if (version == 11) {
    codecType = h[5] & 0x07;
  } else if (version >= 12) {
    codecType = h[5] & 0x0F;
  }
  out->headerSize = headerSizeFor(*out, codecType);

  // An alpha position is multiplied by 4 except in animation frames after the
  // first, which keep it as stored.
  const bool scaleAlpha = !(out->aniHeader && out->frameNumber >= 2);
  if (version == 11) {
    if (size <= 15) {
      KELVO_LOGE(KELVO_TAG_COMMON, kOutOfBound);
      return refuseShort();
    }
    out->hdrByte10 = h[10] & 0x7F;
    const int32_t pos = loadS32LE(h + 12);
    if (pos < 0) {
      KELVO_LOGE(KELVO_TAG_COMMON, "[%s:%d] Fuzzing error alpha_position < 0. alpha_position %d ",
                 pos);
      return 0;
    }
    out->alpha_position = pos;
  } else if (version == 12 || version == 13) {
    if (size <= 14) {
      KELVO_LOGE(KELVO_TAG_COMMON, kOutOfBound);
      return refuseShort();
    }
    out->hdrByte10 = h[10] & 0x0F;
    const int32_t pos = loadU16LE(h + 12);
    out->alpha_position = scaleAlpha ? pos * 4 : pos;
    v.alphaMode = h[14] & 0x0F;
  } else if (version >= 14) {
    if (size <= 15) {
      KELVO_LOGE(KELVO_TAG_COMMON, kOutOfBound);
      return refuseShort();
    }
    out->hdrByte10 = h[10] & (version == 14 ? 0x0F : 0x1F);
    // Bits 28-31 carry the alpha mode, not the position: taking them out
    // first keeps a mode of 8 or more from reading as a negative position.
    const uint32_t word = loadU32LE(h + 12);
    const uint32_t pos = word & 0x0FFFFFFFu;
    out->alpha_position =
        static_cast<int32_t>(scaleAlpha ? (static_cast<uint64_t>(pos) * 4u) & 0x3FFFFFFCu : pos);
    v.alphaMode = (h[15] >> 4) & 0x0F;
  }
  if (version >= 11) {
    out->codecType = static_cast<int32_t>(codecType);
    v.colorMode = static_cast<int32_t>(codecType);
  }

  if (codecType == 0 || codecType == 2 || codecType == 11) {
    v.multiFrame = out->totalFrameNumber >= 2 ? 1 : 0;
    v.vdecVersion = 7;
    v.tiny = 0;
    v.diffHeaderForm = 0;
    v.modeBits = 2;
    v.header_len = v.multiFrame ? 24 : (out->raw_type < 3 ? 12 : 16);
    v.rawEscape = (h[5] >> 7) & 1;
    v.offsetShift = 0;
    v.tableSelect = h[4] & 0x1F;
  }

  out->premultiplied = (h[11] >> 4) & 1;
  v.indexColor = (h[11] >> 3) & 1;
  v.gray = (h[11] >> 2) & 1;
  out->ColorCount = 0;
  out->colorChannels = paletteChannels(v);
  if (!v.indexColor) return 1;
  return readPaletteBlock(h, size, out);
}
