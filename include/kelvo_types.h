/* Pixel types, codec types, input kinds, result codes and their tables. */
#ifndef KELVO_TYPES_H
#define KELVO_TYPES_H

#include <stdint.h>

#include "kelvo_export.h"

KELVO_EXTERN_C_BEGIN

/* PixelType: stored (raw_type) and delivered (out_type) pixel layouts. */
enum {
  RGB565 = 0,   /* 16-bit little-endian word, red in 15-11, green 10-5, blue 4-0 */
  RGB888 = 1,   /* R, G, B */
  BGR888 = 2,   /* B, G, R */
  RGB565_A = 3, /* RGB565 low, high, alpha (or planar: colour plane then alpha rows) */
  A_RGB565 = 4, /* alpha, RGB565 low, high (planar form as for RGB565_A) */
  ARGB = 5,     /* A, R, G, B */
  RGBA = 6,     /* R, G, B, A */
  BGRA = 7      /* B, G, R, A */
};
#define KELVO_PIXEL_TYPE_COUNT 8

/* KelvoCodecType values are the codecType field of KelvoDecoderInfo (0..15). */
#define KELVO_CODEC_W_GROUP_MASK 0x7AA /* 1, 3, 5, 7, 8, 9, 10 */
#define KELVO_CODEC_V_GROUP_MASK 0x45  /* 0, 2, 6 */
#define KELVO_CODEC_F 4
#define KELVO_CODEC_W_THREAD 8
#define KELVO_CODEC_MAX_DECODABLE 10

/* KelvoInputType */
enum {
  KL_INPUT_FILE = 0,  /* the input is a NUL-terminated path */
  KL_INPUT_MEMORY = 1 /* the input is the whole stream in memory */
};

/* Result codes. -2..-8 are stored in debug_KelvoDecError; -9 and -10 are
 * returned by the V animation driver. */
enum {
  KL_DEC_CORRUPTED_FILE_ANI = -2,
  KL_DEC_UNSUPPORTED_FILE_ANI = -3,
  KL_DEC_UNSUPPORTED_TYPE_ANI = -4,
  KL_DEC_UNSUPPORTED_VERSION_ANI = -5,
  KL_DEC_OUT_OF_MEMORY_ANI = -6,
  KL_DEC_INVALID_ADDRESS_ANI = -7,
  KL_DEC_INVALID_SIZE_ANI = -8,
  KL_DEC_ANI_FAIL_ANI = -9,
  KL_DEC_NOT_ENOUGH_DATA_ANI = -10
};

/* Per-type tables, indexed by PixelType 0..7. */
KELVO_API extern const int32_t KelvoTypeBytesPerPixel[8];
KELVO_API extern const int32_t KelvoTypeBitsPerPixel[8];
KELVO_API extern const int32_t KelvoTypeHasAlpha[8];
/* Bytes per pixel of the animation output buffers, indexed by type minus 1
 * (types 1..7); type 0 and types above 7 count 2. */
KELVO_API extern const int32_t KelvoAniBytesPerPixel[8];

/* IFEG pixel formats 0..3 (a format byte of 4 or more means 16 bits, type 0,
 * no alpha). */
KELVO_API extern const int32_t KelvoIfegBitsPerPixel[4];
KELVO_API extern const int32_t KelvoIfegImageType[4];
KELVO_API extern const int32_t KelvoIfegHasAlpha[4];

/* The process-wide last-error code: written by the failing function, never
 * reset. Worker threads write it too, so the library only touches it through
 * atomic operations; callers should read it with KelvoDecGetLastErr. */
KELVO_API extern int32_t debug_KelvoDecError;

KELVO_EXTERN_C_END

#endif /* KELVO_TYPES_H */
