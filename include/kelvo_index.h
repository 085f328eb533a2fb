/* The index container: one "KLS" or "NKS" file holding several animation
 * streams one after the other, with a table that locates them by position
 * and, in the named form, by stored file name. These functions log nothing;
 * their results are the plain numbers below. */
#ifndef KELVO_INDEX_H
#define KELVO_INDEX_H

#include <stdint.h>
#include <stdio.h>

#include "kelvo_export.h"

KELVO_EXTERN_C_BEGIN

/* Results of the index container functions. */
enum {
  KELVO_INDEX_OPEN_FAILED = -1, /* the file does not open or cannot be measured */
  KELVO_INDEX_NULL_PATH = -2,
  KELVO_INDEX_OUT_OF_MEMORY = -3,
  KELVO_INDEX_NO_ENTRY = -5,   /* index beyond the last entry */
  KELVO_INDEX_BAD_SOURCE = -7, /* not a container (magic, short or inconsistent table),
                                * or no source to deliver an entry from */
  KELVO_INDEX_NO_NAME = -9     /* no stored name ends with the query */
};

/* An open container. Every pointer is a plain block of the C library's
 * allocator, freed by KelvoIndexDecoder_destroyKelvoIndexHeader; a parse
 * with loadAll makes fileBuffer the file's bytes followed by 10 spare bytes.
 *
 * A record the caller filled, or whose fileBuffer it replaced, is trusted
 * as it stands: offsets holds 24 entries in the fixed form (nVersionCode 0)
 * and count entries in the named form, nameLengths and names count entries,
 * names[i] at least nameLengths[i] bytes, and fileBuffer at least the
 * fileSize bytes passed to each lookup. */
typedef struct KelvoIndexHeader {
  uint8_t magic[3];
  uint8_t version[3];
  uint32_t headerWord;   /* the word at file offset 6, not interpreted */
  uint32_t* offsets;     /* entry offsets: 24 (fixed form) or count (named form) */
  uint32_t* nameLengths; /* named form: stored name lengths */
  uint8_t** names;       /* named form: each name followed by its terminating byte */
  uint32_t base;         /* named form: added to every entry offset */
  int32_t count;         /* named form: number of entries; 0 in the fixed form */
  FILE* file;            /* the container, or null once it is held in memory */
  uint8_t* fileBuffer;   /* the whole file when loaded, else null */
} KelvoIndexHeader;

/* Form of the container parsed last: 1 named, 0 fixed, -1 none yet. Every
 * lookup reads the form from here, so one container is served at a time. */
KELVO_API extern int32_t nVersionCode;

/* 1 for the named form, 0 for the fixed form, from the three version bytes. */
KELVO_API int KelvoIndex_GetVersionCode(int v1, int v2, int v3);

/* Opens path, reads its table into a new record stored in *out and returns
 * the file size. With loadAll the whole file is read into memory and closed.
 * Failure leaves *out as it was. */
KELVO_API int KelvoIndexDecoder_parseHeader(KelvoIndexHeader** out, const char* path, int loadAll);

/* Releases the record and sets *h to null; returns 0. */
KELVO_API int KelvoIndexDecoder_destroyKelvoIndexHeader(KelvoIndexHeader** h);

/* The size of entry index; fileSize is the value parseHeader returned. */
KELVO_API int KelvoIndexDecoder_getAniSizeAtIndex(KelvoIndexHeader* h, int index, int fileSize);

/* Delivers entry index: with inMemory, *out receives its address inside the
 * record's memory copy; otherwise it is read from the file into the buffer
 * *out points to, which holds at least the entry's size. Returns the size.
 * In memory, an entry must lie within fileSize and, for the copy the last
 * loadAll parse made (while the record's fileBuffer holds that copy's
 * address), also within the file's real size: the smaller of the two bounds
 * it. Otherwise the result is -7. */
KELVO_API int KelvoIndexDecoder_getAnimationBuffer(uint8_t** out, KelvoIndexHeader* h, int index,
                                                   int fileSize, int inMemory);

/* The size of the first entry whose stored name ends with name; its index
 * goes to *outIndex. */
KELVO_API int KelvoIndexDecoder_getAniSizeByFileName(KelvoIndexHeader* h, const char* name,
                                                     int* outIndex, int fileSize);

/* The entry found by name, delivered as by getAnimationBuffer. */
KELVO_API int KelvoIndexDecoder_getAnimationBufferByFileName(uint8_t** out, KelvoIndexHeader* h,
                                                             const char* name, int fileSize,
                                                             int inMemory);

KELVO_EXTERN_C_END

#endif /* KELVO_INDEX_H */
