// Reader of the V codec's own headers: "IT", "IFEG" and "IM".
//
// "IT" (16 bytes): 2 width, 3 height (8-bit), 4 type bits and table select,
// 5 version 0x15, 6-7 frame counts (8-bit), 12-15 alpha position.
// "IFEG" (21 bytes): 4-7 width and height, 8 pixel format, 9 multi-frame
// flag, 10 table select, 11 version 0x15, 12-15 frame counts, 16 alpha flag,
// 17-20 alpha position.
// "IM": 2-5 width and height, 6 flags, 7 layout letter, then by layout the
// frame counts, alpha flags and alpha position.
//
// An alpha position is kept as stored, even negative: in a frame without
// alpha those bytes belong to the stream, and the V driver bounds the
// position against the stream before it uses it.
#include <cstdint>
#include <cstring>

#include "core/byte_cursor.h"
#include "core/header_kind.h"
#include "core/last_error.h"
#include "core/image_info.h"
#include "core/log.h"
#include "kelvo_header.h"
#include "kelvo_types.h"

namespace kelvo {
namespace {

constexpr const char* kName = "KelvoDecCommon_VGetDecoderInfo";
constexpr uint8_t kVersionByte = 0x15;

int refuseShort() {
  storeError(KL_DEC_INVALID_ADDRESS_ANI);
  KELVO_LOGE_AS(KELVO_TAG_COMMON, kName, "[%s:%d]KL GetDecoderInfo out of bound address ani");
  return 0;
}

int refuseUnknown() {
  KELVO_LOGE_AS(KELVO_TAG_COMMON, kName, "[%s:%d]return is false.");
  return 0;
}

bool sizeOk(const KelvoDecoderInfo* out) {
  if (out->width != 0 && out->height != 0) return true;
  KELVO_LOGE_AS(KELVO_TAG_COMMON, kName, "[%s:%d]Image size error. width %d height %d.", out->width,
                out->height);
  return false;
}

// Type 6 (32 bits with alpha) or type 0 (16 bits).
void setColourType(KelvoDecoderInfo* out, bool alpha) {
  out->raw_type = alpha ? RGBA : RGB565;
  out->bitsPerPixel = alpha ? 32 : 16;
  out->alphaFlag = alpha ? 1 : 0;
}

int readIt(const uint8_t* h, int size, KelvoDecoderInfo* out) {
  if (size < 16) return refuseShort();
  out->width = h[2];
  out->height = h[3];
  if (!sizeOk(out)) return 0;
  setColourType(out, (h[4] & 0x03) == 0x03);
  out->totalFrameNumber = h[6];
  out->frameNumber = h[7];
  out->alpha_position = loadS32LE(h + 12);
  VDec_info& v = out->vdec;
  v.vdecVersion = 1;
  v.tiny = 1;
  v.diffHeaderForm = 0;
  v.offsetShift = 0;
  v.modeBits = 3;
  v.header_len = 8;
  v.tableSelect = h[4] >> 4;
  return 1;
}

int readIfeg(const uint8_t* h, int size, KelvoDecoderInfo* out) {
  if (size < 21) return refuseShort();
  if ((h[11] & 0x7F) != kVersionByte) return refuseUnknown();
  out->width = loadU16LE(h + 4);
  out->height = loadU16LE(h + 6);
  if (!sizeOk(out)) return 0;
  const uint8_t format = h[8];
  if (format < 4) {
    out->raw_type = KelvoIfegImageType[format];
    out->bitsPerPixel = KelvoIfegBitsPerPixel[format];
    out->alphaFlag = KelvoIfegHasAlpha[format];
  } else {
    setColourType(out, false);
  }
  out->totalFrameNumber = loadU16LE(h + 12);
  out->frameNumber = loadU16LE(h + 14);
  if (h[16] != 0) {
    out->alphaFlag = 1;
    out->raw_type = RGB565_A;
  }
  out->alpha_position = loadS32LE(h + 17);
  VDec_info& v = out->vdec;
  if (out->totalFrameNumber >= 2) {
    out->aniFlag = 1;
    v.multiFrame = 1;
  }
  if (h[9] >= 16) v.multiFrame = 1;
  v.vdecVersion = 0;
  v.tiny = 0;
  v.tableSelect = h[10];
  v.modeBits = 3;
  v.header_len = 21;
  v.diffHeaderForm = 2;
  v.offsetShift = 0;
  return 1;
}

// Layouts '\\' (5) and ']' (6): alpha flags in byte 8, animation fields at
// 10-16 and the alpha position at 9, or at 17 in an animation.
int readImLong(const uint8_t* h, int size, KelvoDecoderInfo* out, int layout) {
  if (size < 17) return refuseShort();
  out->width = loadU16LE(h + 2);
  out->height = loadU16LE(h + 4);
  if (!sizeOk(out)) return 0;
  out->aniFlag = (h[6] >> 7) & 1;
  if (out->aniFlag) {
    out->aniHeader = 1;
    out->totalFrameNumber = loadU16LE(h + 10);
    out->frameNumber = loadU16LE(h + 12);
    out->aniInfoWord = loadU16LE(h + 14);
    out->aniInfoByte = h[16];
    if (out->totalFrameNumber == 0) return 0;
  } else {
    out->totalFrameNumber = 1;
    out->frameNumber = 1;
  }
  setColourType(out, (h[6] & 0x40) != 0);
  if (h[8] & 0x40) {  // the alpha plane follows the colour plane
    out->raw_type = RGB565_A;
    out->bitsPerPixel = 24;
    out->alphaFlag = 1;
  }
  out->quality = h[6] & 0x1F;
  out->planarAlpha = (h[8] >> 5) & 1;
  out->alphaVariant = (h[8] >> 4) & 1;
  out->codecType = 0;
  if (out->aniFlag) {
    if (size < 21) return refuseShort();
    out->alpha_position = loadS32LE(h + 17);
  } else {
    out->alpha_position = loadS32LE(h + 9);
  }
  return KelvoDecCommon_GetVDecoder_CommonVersionInfo(h, size, layout, out->totalFrameNumber,
                                                      &out->vdec);
}

// Layouts 'Z' (2) and '[' (3): frame counts at 8-11 in an animation.
int readImShort(const uint8_t* h, int size, KelvoDecoderInfo* out, int layout) {
  out->width = loadU16LE(h + 2);
  out->height = loadU16LE(h + 4);
  if (!sizeOk(out)) return 0;
  setColourType(out, (h[6] & 0x40) != 0);
  out->aniFlag = (h[6] >> 7) & 1;
  if (out->aniFlag) {
    if (size < 12) return refuseShort();
    out->aniHeader = 1;
    out->totalFrameNumber = loadU16LE(h + 8);
    out->frameNumber = loadU16LE(h + 10);
    if (out->totalFrameNumber == 0) {
      KELVO_LOGE_AS(KELVO_TAG_COMMON, kName, "[%s:%d]total framenumber error. total framenumber %d",
                    out->totalFrameNumber);
      return 0;
    }
  } else {
    out->totalFrameNumber = 1;
    out->frameNumber = 1;
  }
  return KelvoDecCommon_GetVDecoder_CommonVersionInfo(h, size, layout, out->totalFrameNumber,
                                                      &out->vdec);
}

int readIm(const uint8_t* h, int size, KelvoDecoderInfo* out) {
  if (size < 8) return refuseShort();
  switch (h[7]) {
    case 'Z':
      return readImShort(h, size, out, 2);
    case '[':
      return readImShort(h, size, out, 3);
    case '\\':
      return readImLong(h, size, out, 5);
    case ']':
      return readImLong(h, size, out, 6);
    default:
      return refuseUnknown();
  }
}

}  // namespace
}  // namespace kelvo

extern "C" KELVO_API int KelvoDecCommon_VGetDecoderInfo(const uint8_t* header, int size,
                                                        KelvoDecoderInfo* out, int /*magic*/) {
  using namespace kelvo;
  if (!beginHeaderRead(header, size, out, __func__)) return 0;
  if (size < 6) return refuseShort();
  const uint8_t* h = header;
  if (hasMagic(h, size, "IT") && (h[5] & 0x7F) == kVersionByte) return readIt(h, size, out);
  if (hasMagic(h, size, "IFEG")) return readIfeg(h, size, out);
  if (hasMagic(h, size, "IM")) return readIm(h, size, out);
  return refuseUnknown();
}
