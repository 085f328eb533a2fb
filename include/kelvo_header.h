/* The header layer: recognising header kinds and reading them into a
 * KelvoDecoderInfo. Functions return 1 for success and 0 for failure, and
 * store the failure code in debug_KelvoDecError where one is defined. */
#ifndef KELVO_HEADER_H
#define KELVO_HEADER_H

#include <stdint.h>

#include "kelvo_export.h"
#include "kelvo_records.h"

KELVO_EXTERN_C_BEGIN

/* Reads a "KL" or "NK" frame header of size readable bytes into out. */
KELVO_API int KelvoDecCommon_KGetDecoderInfo_ANI(const uint8_t* header, int size,
                                                 KelvoDecoderInfo* out);

/* Reads an "IM", "IT" or "IFEG" header of size readable bytes into out, with
 * codec type 0 and the V-codec parameters of its layout. magic is the value
 * the caller matched; the reader tests the magic itself and ignores it. */
KELVO_API int KelvoDecCommon_VGetDecoderInfo(const uint8_t* header, int size, KelvoDecoderInfo* out,
                                             int magic);

/* Sets the V-codec parameters of a stream layout (0 "IFEG", 1 "IT", 2/3/5/6
 * the "IM" letters 'Z', '[', '\\', ']', 4 unused, 7 KL/NK; above 7 as 6) from
 * a header of size readable bytes and the stream's frame count. Writes only
 * the parameter fields of out. */
KELVO_API int KelvoDecCommon_GetVDecoder_CommonVersionInfo(const uint8_t* header, int size,
                                                           int layout, int frameCount,
                                                           VDec_info* out);

/* Reads a "KW" header of size readable bytes into out (codec type 1). */
KELVO_API int KelvoDecCommon_WGetDecoderInfo(const uint8_t* header, int size,
                                             KelvoDecoderInfo* out);

/* Reads an F header ("mRFP", 20 bytes) of size readable bytes into out
 * (codec type 4). */
KELVO_API int KelvoDecCommon_FGetDecoderInfo(const uint8_t* header, int size,
                                             KelvoDecoderInfo* out);

/* The still-image dispatch: picks the reader by the magic among the first
 * size bytes of input and returns its result. */
KELVO_API int KelvoDecCommon_GetDecoderInfo_ANI(const uint8_t* input, int size,
                                                KelvoDecoderInfo* out);

/* Parses the header of a memory buffer (ioType KL_INPUT_MEMORY, size bytes)
 * or of a file (KL_INPUT_FILE, input is the path; a size below 1 has the file
 * measured) into out. */
KELVO_API int KelvoDecCommon_ParseHeader_ANI(const void* input, int ioType, int size,
                                             KelvoDecoderHeader* out);

/* 1 when the magic is known and its version byte is accepted. Reads the
 * first 12 bytes of header, which must exist. */
KELVO_API int KelvoDecCommon_VersionCheck_ANI(const uint8_t* header);

/* 1 when input begins "NK". Reads the first 2 bytes of input. */
KELVO_API int KelvoDecCommon_OffsetVersionCheck(const uint8_t* input);

/* Checks the arguments of a still decode. */
KELVO_API int KelvoDecCommon_StillErrorCheck_ANI(const void* input, int size, const void* output);

/* The library version code, 0x01200610. */
KELVO_API uint32_t KelvoDecCommon_GetVersion_ANI(void);

/* The opaque flag (byte 11 bit 5) of a KL or NK header. Reads the first 12
 * bytes of header, which must exist; a null header gives 0. */
KELVO_API int KelvoDecCommon_GetOpaqueInfo_ANI(const uint8_t* header);

/* Carries the library version in its name; does nothing. */
KELVO_API void KelvoDecCommon_KelvoVersion_1_32_06(void);

KELVO_EXTERN_C_END

#endif /* KELVO_HEADER_H */
