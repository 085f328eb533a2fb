/* The animation record: creation over memory or file input, the input
 * window, and the peek at the next frame's header. */
#ifndef KELVO_ANI_H
#define KELVO_ANI_H

#include "kelvo_export.h"
#include "kelvo_records.h"

KELVO_EXTERN_C_BEGIN

/* Creates the record of an animation. ioType KL_INPUT_MEMORY: input is the
 * whole stream of size bytes, kept alive and unchanged by the caller until
 * the record is destroyed. KL_INPUT_FILE: input is a path, read through a
 * refilled window; size is not used. padding is the row padding in pixels
 * of the frame buffers (0 or more). Null on failure, with the code in
 * debug_KelvoDecError where one is defined. */
KELVO_API KelvoDecoderAniInfo* KelvoDecCommon_CreateAniInfo(const void* input, int ioType, int size,
                                                            int padding);

/* Closes the file, frees every buffer the record holds (memory input: not
 * the caller's stream) and the record itself, each with DravoKelvo_Free;
 * null is ignored. Also for a record the caller filled, whose record and
 * buffers must then come from the C library's allocator. */
KELVO_API void KelvoDecCommon_DestroyAniInfo(KelvoDecoderAniInfo* ani);

/* Moves pCurrentFrame to the next frame (advancing by lastFrameSize) and,
 * for file input, keeps at least want bytes in the window when the file has
 * them. 1, or 0 when there is no such frame position. */
KELVO_API int KelvoDecCommon_CheckBuffer(KelvoDecoderAniInfo* ani, int want);

/* Reads the next frame's header into out without consuming the frame and
 * sets out's pAniDecInfo to ani; 1 or 0. Works on a copy of the record's
 * fields as well as on the record itself. */
KELVO_API int KelvoDecCommon_GetAniDecoderInfo(KelvoDecoderAniInfo* ani, KelvoDecoderInfo* out);

/* The same peek without the twelve-byte minimum: the header reader alone
 * decides whether the bytes at the frame are enough. */
KELVO_API int KelvoDecCommon_GetAniDecoderInfoForThread(KelvoDecoderAniInfo* ani,
                                                        KelvoDecoderInfo* out);

KELVO_EXTERN_C_END

#endif /* KELVO_ANI_H */
