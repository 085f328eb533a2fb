/* Memory and file wrappers through which the decoders allocate and read.
 * Each forwards to the C library function of the same role, unchanged. */
#ifndef KELVO_SHIMS_H
#define KELVO_SHIMS_H

#include <stdio.h>

#include "kelvo_export.h"

KELVO_EXTERN_C_BEGIN

KELVO_API void* DravoKelvo_Malloc(unsigned int size);
KELVO_API void* DravoKelvo_Calloc(unsigned int count, unsigned int size);
KELVO_API void* DravoKelvo_ReAlloc(void* ptr, unsigned int size);
KELVO_API void DravoKelvo_Free(void* ptr);
KELVO_API void* DravoKelvo_Memcpy(void* dst, const void* src, unsigned int n);
KELVO_API void* DravoKelvo_Memmove(void* dst, const void* src, unsigned int n);
KELVO_API void* DravoKelvo_Memset(void* dst, int value, unsigned int n);
KELVO_API FILE* DravoKelvo_Fopen(const char* path, const char* mode);
KELVO_API int DravoKelvo_Fclose(FILE* stream);
KELVO_API int DravoKelvo_Fseek(FILE* stream, long offset, int origin);
KELVO_API long DravoKelvo_Ftell(FILE* stream);
KELVO_API unsigned int DravoKelvo_Fread(void* buffer, unsigned int size, unsigned int count,
                                        FILE* stream);
KELVO_API unsigned int DravoKelvo_Fwrite(const void* buffer, unsigned int size,
                                         unsigned int count, FILE* stream);

KELVO_EXTERN_C_END

#endif /* KELVO_SHIMS_H */
