// Section-table forms, by (offsetShift, multiFrame, vdecVersion):
//   A  shift, still     T+0 u16 class, T+2 u16 aux           bits at T+4
//   B  shift, animated  T+0 s32 ani_position, T+4 u16 class,
//                       T+6 u16 aux                          bits at T+8
//   C  no shift, still  T+0 s32 class, T+4 s32 aux           bits at T+8
//   D  no shift, animated, version 7: as C; ani_position is the s32 at
//                       bytes 12-15 of the frame, x4 above header version 11
//   E  no shift, animated, other versions: T+0 s32 ani_position,
//                       T+4 s32 class, T+8 s32 aux           bits at T+12
// 16-bit offsets are scaled by 2^offsetShift. T is header_len.
#include "vcodec/key_section_table.h"

#include <climits>

#include "core/byte_cursor.h"
#include "core/log.h"

namespace kelvo {
namespace {

enum class Form { kA, kB, kC, kD, kE };

Form chooseForm(const VDec_info& v) {
  if (v.offsetShift != 0) return v.multiFrame ? Form::kB : Form::kA;
  if (!v.multiFrame) return Form::kC;
  return v.vdecVersion == 7 ? Form::kD : Form::kE;
}

int64_t tableBytes(Form f) {
  switch (f) {
    case Form::kA:
      return 4;
    case Form::kE:
      return 12;
    default:
      return 8;
  }
}

// Values are logged with %d; a 64-bit value outside int range is shown at
// the nearest bound.
int shown(int64_t v) { return v < INT_MIN ? INT_MIN : v > INT_MAX ? INT_MAX : static_cast<int>(v); }

// A 16-bit offset times 2^shift.
int64_t scaled(uint16_t v, int32_t shift) { return static_cast<int64_t>(v) << shift; }

}  // namespace

bool readKeySections(const uint8_t* frame, int64_t encSize, const VDec_info& vdec, const char* name,
                     KeySections* out) {
  const Form form = chooseForm(vdec);
  const int64_t t = vdec.header_len;
  const int64_t bitStart = t + tableBytes(form);
  // The table must lie inside the frame: it ends where the bit stream
  // starts, and it cannot start before the frame either.
  if (t < 0 || bitStart < 0 || bitStart >= encSize) {
    KELVO_LOGE_AS(KELVO_TAG_VCODEC, name, "[%s:%d] Fuzzing error pos < 0. pos %d ",
                  shown(t < 0 ? t : bitStart));
    return false;
  }
  // 16-bit offsets scale by 2^offsetShift. The header readers set 0 or 2;
  // a negative shift or one above 31 gives no offset at all.
  if (vdec.offsetShift < 0 || vdec.offsetShift > 31) return false;

  const uint8_t* p = frame + t;
  int64_t classOffset = 0, auxOffset = 0, aniPosition = 0;
  switch (form) {
    case Form::kA:
      classOffset = scaled(loadU16LE(p), vdec.offsetShift);
      auxOffset = scaled(loadU16LE(p + 2), vdec.offsetShift);
      break;
    case Form::kB:
      aniPosition = loadS32LE(p);
      classOffset = scaled(loadU16LE(p + 4), vdec.offsetShift);
      auxOffset = scaled(loadU16LE(p + 6), vdec.offsetShift);
      break;
    case Form::kC:
    case Form::kD:
      classOffset = loadS32LE(p);
      auxOffset = loadS32LE(p + 4);
      break;
    case Form::kE:
      aniPosition = loadS32LE(p);
      classOffset = loadS32LE(p + 4);
      auxOffset = loadS32LE(p + 8);
      break;
  }
  if (form == Form::kD) {
    // The alpha-position word of the frame header; bytes 12-15 must exist.
    if (!fitsIn(12, 4, encSize)) {
      KELVO_LOGE_AS(KELVO_TAG_VCODEC, name, "[%s:%d] Fuzzing error pos < 0. pos %d ", 12);
      return false;
    }
    aniPosition = loadS32LE(frame + 12);
    if (vdec.headerVersion > 11) aniPosition *= 4;
  }

  if (form == Form::kA || form == Form::kC) {
    if (auxOffset < 0) {
      KELVO_LOGE_AS(KELVO_TAG_VCODEC, name,
                    "[%s:%d] Fuzzing error size_stream12 < 0. size_stream12 %d ", shown(auxOffset));
      return false;
    }
    if (auxOffset > encSize) {
      KELVO_LOGE_AS(KELVO_TAG_VCODEC, name,
                    "[%s:%d] Fuzzing error size_stream12 > EncSize. size_stream12 %d EncSize %d ",
                    shown(auxOffset), shown(encSize));
      return false;
    }
  } else {
    if (aniPosition < 0) {
      KELVO_LOGE_AS(KELVO_TAG_VCODEC, name,
                    "[%s:%d] Fuzzing error ani_position < 0. ani_position %d ", shown(aniPosition));
      return false;
    }
    if (aniPosition > encSize) {
      KELVO_LOGE_AS(KELVO_TAG_VCODEC, name,
                    "[%s:%d] Fuzzing error ani_position > EncSize. ani_position %d EncSize %d ",
                    shown(aniPosition), shown(encSize));
      return false;
    }
    if (auxOffset < 0 || auxOffset >= encSize) {
      KELVO_LOGE_AS(KELVO_TAG_VCODEC, name, "[%s:%d] Fuzzing error pos < 0. pos %d ",
                    shown(auxOffset));
      return false;
    }
  }
  if (classOffset < 0 || classOffset >= encSize) {
    KELVO_LOGE_AS(KELVO_TAG_VCODEC, name, "[%s:%d] Fuzzing error pos < 0. pos %d ",
                  shown(classOffset));
    return false;
  }
  out->bitStart = bitStart;
  out->classOffset = classOffset;
  out->auxOffset = auxOffset;
  out->aniPosition = aniPosition;
  return true;
}

}  // namespace kelvo
