/* The public decode interface. */
#ifndef KELVO_API_H
#define KELVO_API_H

#include <stdint.h>

#include "kelvo_export.h"
#include "kelvo_records.h"

KELVO_EXTERN_C_BEGIN

/* Decodes a still image of size bytes into out, which must hold
 * width x height pixels of the delivered type (KelvoTypeBytesPerPixel of
 * the stored type; RGB565 for small-header "IT" images). Returns the stream
 * bytes the frame used, 0 or a negative code on failure. */
KELVO_API int KelvoDecodeFrame(const uint8_t* input, int size, uint8_t* out);

/* Creates the record that plays an animation from memory (ioType 1: the
 * whole stream of size bytes, kept alive by the caller until destruction)
 * or from a file (ioType 0: input is a path). Null on failure. */
KELVO_API KelvoDecoderAniInfo* KelvoDecCreateAniInfo(const void* input, int ioType, int size);

/* The same, with padding pixels at the end of each row of the record's
 * frame buffers. */
KELVO_API KelvoDecoderAniInfo* KelvoDecCreateAniInfoDecPadding(const void* input, int ioType,
                                                               int size, int padding);

/* Decodes the next frame into out, which holds width x height pixels of the
 * stored type (copied contiguously from the record's frame buffer), or
 * width x height x 4 bytes for an NK animation (kelvo_nk.h).
 *   Above 0: a frame was delivered and more follow (the stream bytes it
 *     used).
 *   0: the last frame was delivered. A call after it gives -1 for a V
 *     animation; an NK animation begins its next pass at its first frame.
 *   Below 0: no frame was delivered and out is as it was: a negative code of
 *     the V driver, or -1 for a null ani or out, a next frame that cannot be
 *     peeked, a codec type that does not play, or a failed NK frame (which
 *     fails again on every call until the next pass).
 * A null out is refused before anything moves: the next call with a buffer
 * gets the same frame. */
KELVO_API int KelvoDecodeAniFrame(KelvoDecoderAniInfo* ani, uint8_t* out);

/* Decodes the next frame and scales it into dst (dstWidth x dstHeight
 * pixels of the stored type). Results as KelvoDecodeAniFrame, a null dst
 * included; also -1, with dst as it was, when scaling fails or when the
 * private buffer of an NK frame cannot be allocated (which stores
 * KL_DEC_OUT_OF_MEMORY_ANI). */
KELVO_API int KelvoDecodeAniScaledFrame(KelvoDecoderAniInfo* ani, uint8_t* dst, int dstWidth,
                                        int dstHeight);

/* The size of the next frame; 1, or 0 when it cannot be peeked. */
KELVO_API int KelvoDecodeAniGetWidthHeight(KelvoDecoderAniInfo* ani, int* width, int* height);

/* Releases the record and everything it owns. First the frame-ahead manager
 * of NK animations ends (its workers stopped) when it serves this record,
 * serves none, or ani is null, which releases nothing else; a manager that
 * serves another record plays on. May run while another thread plays a
 * different record. */
KELVO_API void KelvoDecDestroyAniInfo(KelvoDecoderAniInfo* ani);

/* Parses the header of a memory buffer or a file into out; 1 or 0. */
KELVO_API int KelvoDecParseHeader(const void* input, int ioType, int size, KelvoDecoderHeader* out);

/* 1 when the header's magic and version byte are accepted. Reads the first
 * 12 bytes of header, which must exist. */
KELVO_API int KelvoDecVersionCheck(const uint8_t* header);

/* 1 when input begins "NK" (the container decoded on worker threads). Reads
 * the first 2 bytes of input. */
KELVO_API int KelvoDecOffsetVersionCheck(const uint8_t* input);

/* The opaque flag of a KL or NK header. Reads the first 12 bytes of header,
 * which must exist. */
KELVO_API int KelvoDecOrgOpaqueInfo(const uint8_t* header);

/* Stores the library version code 0x01200610 in *version. */
KELVO_API void KelvoDecGetVersion(uint32_t* version);

/* The code of the last failure (debug_KelvoDecError). */
KELVO_API int KelvoDecGetLastErr(void);

/* The lowest W quantisation value: 0. */
KELVO_API int getDecQUANT_MIN(void);

/* The W codec's lossy step limit for a quality: 88 - 8 * quality. */
KELVO_API int getDecQUANT_MAX(int quality);

KELVO_EXTERN_C_END

#endif /* KELVO_API_H */
