/* The pre-parsed-header path of the older W generation: a header stream
 * describing up to four one-byte planes is parsed once into a caller-owned
 * context, and each plane is then decoded from the context, its per-plane
 * data and the plane sizes the parse returned.
 *
 * The parse calls return 0 on success and -1 on any failure (a null
 * argument, a plane count outside 1 to 4, a size hint below 1, a stream
 * shorter than its fields say, sizes that do not fit the side data, an
 * inflate failure). The size hint is the header stream's length: no read
 * goes past it. The context is cleared first, so the caller releases the
 * buffers of an earlier parse before reusing a context; after a failure
 * every pointer it holds is null. After a success its buffers (modeStream,
 * modeFlags, table, sideData) are the caller's, to release with
 * DravoKelvo_Free; sideData is a plain block with nothing in front of it.
 * The slots of the sizes record past the plane count are set to 0, as are
 * those of indexBitBytes. `planeData` in the sizes record must hold the sum
 * of the index-bit and class-stream lengths of all planes.
 *
 * The records hold only what the stream gives, so the plane decoder trusts
 * a context and sizes record as a successful parse filled them, with
 * `planeIndex` below the plane count of that parse: it takes the side data
 * to hold the escape areas and class-flag bits of all four slots, the
 * mode-flag bits and the table (the length the parse checked against the
 * inflated data), and the mode stream, mode-flag bits and table to be as
 * long as their counts say. */
#ifndef KELVO_WPREPARSED_H
#define KELVO_WPREPARSED_H

#include <stdint.h>

#include "kelvo_export.h"
#include "kelvo_records.h"

KELVO_EXTERN_C_BEGIN

#define KELVO_DECODED_MAX_PLANES 4

typedef struct DecodedHeader {
  uint8_t* modeStream; /* copy of the mode stream shared by the planes */
  uint32_t modeBytes;
  uint8_t* modeFlags; /* copy of the mode-flag bits (flags bit 0) */
  uint32_t modeFlagBytes;
  uint8_t modeTreeBytes[12]; /* 8 mode codes, 4 bytes of 4-bit lengths */
  uint8_t flags;             /* bit 0: mode-flag bits, bit 1: class-flag bits */
  uint8_t defaultMode;
  uint32_t tableCount;
  uint16_t* table;   /* tableCount local-table entries */
  uint8_t* sideData; /* copy of the side data */
  uint16_t classBase;
  uint8_t defaultClass;
  uint8_t classTreeBytes[14]; /* the 14-byte class-tree description */
  /* per plane; the slots past the plane count are 0 */
  uint32_t indexBitBytes[KELVO_DECODED_MAX_PLANES];
} DecodedHeader;

/* The same with 32-bit local-table entries. */
typedef struct DecodedHeader32 {
  uint8_t* modeStream;
  uint32_t modeBytes;
  uint8_t* modeFlags;
  uint32_t modeFlagBytes;
  uint8_t modeTreeBytes[12];
  uint8_t flags;
  uint8_t defaultMode;
  uint32_t tableCount;
  uint32_t* table;
  uint8_t* sideData;
  uint16_t classBase;
  uint8_t defaultClass;
  uint8_t classTreeBytes[14];
  uint32_t indexBitBytes[KELVO_DECODED_MAX_PLANES];
} DecodedHeader32;

typedef struct DecodedPlaneSizes {
  uint32_t escapeBytes[KELVO_DECODED_MAX_PLANES];
  uint32_t classBytes[KELVO_DECODED_MAX_PLANES];
  uint32_t classFlagBytes[KELVO_DECODED_MAX_PLANES];
  uint8_t* planeData; /* receives each plane's index bits then class stream */
} DecodedPlaneSizes;

KELVO_API int MakeDecodedHeader(const uint8_t* stream, DecodedHeader* context,
                                DecodedPlaneSizes* sizes, int planes, int sizeHint);
KELVO_API int MakeDecodedHeader32(const uint8_t* stream, DecodedHeader32* context,
                                  DecodedPlaneSizes* sizes, int planes, int sizeHint);

/* Decodes plane `planeIndex` (its per-plane data at planeData) into w x h
 * bytes: lossless only, so a quality other than 11 gives -1 with the output
 * untouched. A `planeIndex` outside the four slots, or a context without
 * side data whose plane has escapes or class-flag bits, gives -1. Returns 0
 * on success, -1 on failure; the fifth argument is not read. */
KELVO_API int PVcodecDecoder_1channel_16bits_E(const uint8_t* planeData, uint8_t* out, int w, int h,
                                               int unused5, const KelvoDecoderInfo* info,
                                               const DecodedHeader* context,
                                               const DecodedPlaneSizes* sizes, int planeIndex);

/* Returns 0 and touches nothing. */
KELVO_API int PVcodecDecoder_1channel_32bits_E(const uint8_t* planeData, uint8_t* out, int w, int h,
                                               int unused5, int unused6,
                                               const DecodedHeader32* context);

KELVO_EXTERN_C_END

#endif /* KELVO_WPREPARSED_H */
