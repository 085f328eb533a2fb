// Creation and destruction of the animation record over memory or file input.
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/ani_destroy_hook.h"
#include "core/ani_info_private.h"
#include "core/ani_registry.h"
#include "core/clamp.h"
#include "core/file_head.h"
#include "core/last_error.h"
#include "core/log.h"
#include "kelvo_ani.h"
#include "kelvo_header.h"
#include "kelvo_shims.h"
#include "kelvo_types.h"

namespace kelvo {
namespace {

// Messages name the exported function, whichever helper prints them.
constexpr const char* kName = "KelvoDecCommon_CreateAniInfo";
constexpr const char* kParseFailed = "[%s:%d]return false(KelvoDecCommon_ParseHeader_ANI).";

// A buffer of n bytes, or null when n cannot be allocated (or the
// allocation fails).
void* allocBytes(const AniAllocator& alloc, int64_t n) {
  // The range is checked in 64 bits before narrowing. Without it a size of 4294967300 would become
  // 4 and yield a far too small buffer.
  if (n < 1 || n > kMaxAniBuffer) return nullptr;
  return alloc.malloc(static_cast<unsigned int>(n));
}

// Has the same limits as allocBytes, for buffers that must start as zeros.
void* allocZeroed(const AniAllocator& alloc, int64_t n) {
  if (n < 1 || n > kMaxAniBuffer) return nullptr;
  return alloc.calloc(1, static_cast<unsigned int>(n));
}

// Frees the record with everything it holds so far, and stores the code last so that it is the
// final word on the failure. It returns null so that callers can return its result directly.
KelvoDecoderAniInfo* failWith(KelvoDecoderAniInfo* ani, int32_t code) {
  KelvoDecCommon_DestroyAniInfo(ani);
  storeError(code);
  return nullptr;
}

// The file's length, as far as the 32-bit field can hold it.
int32_t fileLength(FILE* file) {
  // Measures by seeking to the end, then rewinds so that the header read that follows starts at
  // byte 0.
  DravoKelvo_Fseek(file, 0, SEEK_END);
  const long length = DravoKelvo_Ftell(file);
  DravoKelvo_Fseek(file, 0, SEEK_SET);
  return clampLength(length);
}

// Opens the file input and parses its first header; false after logging.
bool openFile(KelvoDecoderAniInfo* ani, const char* path, KelvoDecoderHeader* header) {
  // The path is kept by pointer, not copied, and destruction does not free it.
  ani->pInputPath = const_cast<char*>(path);
  // Set before the open, so that destruction after any later failure closes the handle.
  ani->input_type = KL_INPUT_FILE;
  ani->filehandler = DravoKelvo_Fopen(path, "rb");
  if (!ani->filehandler) {
    KELVO_LOGE_AS(KELVO_TAG_COMMON, kName, "[%s:%d]filehandler is null.");
    return false;
  }
  ani->input_size = fileLength(ani->filehandler);
  uint8_t first[kFileHeadBytes];
  // A short file may give fewer than kFileHeadBytes. That is accepted down to kMinFileHeadBytes,
  // and the parser is told the count actually read, so the unfilled rest of the array is not
  // presented as input.
  const unsigned got = readFileHead(ani->filehandler, first);
  if (got < kMinFileHeadBytes) {
    KELVO_LOGE_AS(KELVO_TAG_COMMON, kName, "[%s:%d]readSize error. readSize %d.",
                  static_cast<int>(got));
    return false;
  }
  if (!KelvoDecCommon_ParseHeader_ANI(first, KL_INPUT_MEMORY, static_cast<int>(got), header)) {
    KELVO_LOGE_AS(KELVO_TAG_COMMON, kName, kParseFailed);
    return false;
  }
  return true;
}

// Allocates one pair of work buffers filled with value; false after logging
// each one that is missing.
bool allocPair(const AniAllocator& alloc, int64_t size, int value, uint8_t** first,
               uint8_t** second, const char* firstMissing, const char* secondMissing) {
  *first = static_cast<uint8_t*>(allocBytes(alloc, size));
  *second = static_cast<uint8_t*>(allocBytes(alloc, size));
  // Both allocations are tried before either is judged, so one call can log both as missing. When
  // only one succeeds it stays in the record through the out pointer, and the caller's failWith
  // frees it.
  if (*first) DravoKelvo_Memset(*first, value, static_cast<unsigned int>(size));
  if (*second) DravoKelvo_Memset(*second, value, static_cast<unsigned int>(size));
  if (!*first) KELVO_LOGE_AS(KELVO_TAG_COMMON, kName, firstMissing);
  if (!*second) KELVO_LOGE_AS(KELVO_TAG_COMMON, kName, secondMissing);
  return *first && *second;
}

}  // namespace

// Whatever allocator is used instead, KelvoDecCommon_DestroyAniInfo releases the memory with
// DravoKelvo_Free, so its blocks must be ones that function can free.
const AniAllocator& shimAllocator() {
  static const AniAllocator shims{&DravoKelvo_Malloc, &DravoKelvo_Calloc};
  return shims;
}

KelvoDecoderAniInfo* createAniInfo(const void* input, int ioType, int size, int padding,
                                   const AniAllocator& alloc) {
  // A negative padding would shrink the rows below the image width; it is
  // refused like a size below 1.
  if ((ioType != KL_INPUT_FILE && size < 1) || padding < 0) {
    storeError(KL_DEC_INVALID_SIZE_ANI);
    KELVO_LOGE_AS(KELVO_TAG_COMMON, kName, "[%s:%d]KL CreateAniInfo invalid size ani");
    return nullptr;
  }
  if (!input) {
    storeError(KL_DEC_INVALID_ADDRESS_ANI);
    KELVO_LOGE_AS(KELVO_TAG_COMMON, kName, "[%s:%d]KL CreateAniInfo invalid address ani");
    return nullptr;
  }
  auto* ani = static_cast<KelvoDecoderAniInfo*>(alloc.malloc(sizeof(KelvoDecoderAniInfo)));
  if (!ani) {
    storeError(KL_DEC_OUT_OF_MEMORY_ANI);
    KELVO_LOGE_AS(KELVO_TAG_COMMON, kName, "[%s:%d]KL CreateAniInfo out of memory ani");
    return nullptr;
  }
  std::memset(ani, 0, sizeof *ani);
  KelvoDecoderHeader header;
  std::memset(&header, 0, sizeof header);

  if (ioType == KL_INPUT_MEMORY) {
    // The type comes first, so that destruction never frees the caller's buffer.
    ani->input_type = KL_INPUT_MEMORY;
    ani->pInputPath = nullptr;
    ani->input_size = size;
    ani->pReadbuffer = static_cast<uint8_t*>(const_cast<void*>(input));
    ani->bytesInBuffer = size;
    if (!KelvoDecCommon_ParseHeader_ANI(input, KL_INPUT_MEMORY, size, &header)) {
      KELVO_LOGE_AS(KELVO_TAG_COMMON, kName, kParseFailed);
      KelvoDecCommon_DestroyAniInfo(ani);
      return nullptr;
    }
  } else if (ioType == KL_INPUT_FILE) {
    if (!openFile(ani, static_cast<const char*>(input), &header)) {
      KelvoDecCommon_DestroyAniInfo(ani);
      return nullptr;
    }
  } else {
    KELVO_LOGE_AS(KELVO_TAG_COMMON, kName, "[%s:%d]input io type error. type %d", ioType);
    return failWith(ani, KL_DEC_UNSUPPORTED_TYPE_ANI);
  }

  const AniBufferSizes sizes =
      aniBufferSizes(header.width, header.height, header.raw_type, header.alphaFlag, padding);
  // Memory input has no window; the field only tells the peek how much to ask for.
  ani->readBufferSize = clampLength(sizes.window);
  if (ioType == KL_INPUT_FILE) {
    ani->pReadbuffer = static_cast<uint8_t*>(allocBytes(alloc, sizes.window));
    if (!ani->pReadbuffer) {
      KELVO_LOGE_AS(KELVO_TAG_COMMON, kName, "[%s:%d]pReadbuffer is null.");
      return failWith(ani, KL_DEC_OUT_OF_MEMORY_ANI);
    }
  }

  if (header.alphaFlag == 1) {
    if (!allocPair(alloc, sizes.colour, 0, &ani->pImageBuffer1, &ani->pImageBuffer2,
                   "[%s:%d]pImageBuffer1 is null.", "[%s:%d]pImageBuffer2 is null.")) {
      return failWith(ani, KL_DEC_OUT_OF_MEMORY_ANI);
    }
    if (!allocPair(alloc, sizes.alpha, 0xFF, &ani->pAlphaBuffer1, &ani->pAlphaBuffer2,
                   "[%s:%d]pAlphaBuffer1 is null.", "[%s:%d]pAlphaBuffer2 is null.")) {
      return failWith(ani, KL_DEC_OUT_OF_MEMORY_ANI);
    }
  }

  ani->pOutputBuffer1 = static_cast<uint8_t*>(allocZeroed(alloc, sizes.output));
  ani->pOutputBuffer2 = static_cast<uint8_t*>(allocZeroed(alloc, sizes.output));
  ani->pOutputBuffer3 = static_cast<uint8_t*>(allocZeroed(alloc, sizes.output));
  if (!ani->pOutputBuffer1 || !ani->pOutputBuffer2 || !ani->pOutputBuffer3) {
    if (!ani->pOutputBuffer1)
      KELVO_LOGE_AS(KELVO_TAG_COMMON, kName, "[%s:%d]pOutputBuffer1 is null.");
    if (!ani->pOutputBuffer2)
      KELVO_LOGE_AS(KELVO_TAG_COMMON, kName, "[%s:%d]pOutputBuffer2 is null.");
    if (!ani->pOutputBuffer3)
      KELVO_LOGE_AS(KELVO_TAG_COMMON, kName, "[%s:%d]pOutputBuffer3 is null.");
    return failWith(ani, KL_DEC_OUT_OF_MEMORY_ANI);
  }

  ani->padding = padding;
  ani->out_type = header.raw_type;
  // What the buffers were sized for, kept for this record and its byte
  // copies; the record is complete only with its entry.
  const AniLayout layout{header.width,     header.height, header.raw_type,
                         header.alphaFlag, padding,       header.raw_type};
  if (!rememberAniLayout(ani, layout, alloc.malloc)) {
    KELVO_LOGE_AS(KELVO_TAG_COMMON, kName, "[%s:%d]KL CreateAniInfo out of memory ani");
    return failWith(ani, KL_DEC_OUT_OF_MEMORY_ANI);
  }
  return ani;
}

}  // namespace kelvo

extern "C" KELVO_API KelvoDecoderAniInfo* KelvoDecCommon_CreateAniInfo(const void* input,
                                                                       int ioType, int size,
                                                                       int padding) {
  return kelvo::createAniInfo(input, ioType, size, padding, kelvo::shimAllocator());
}

extern "C" KELVO_API void KelvoDecCommon_DestroyAniInfo(KelvoDecoderAniInfo* ani) {
  if (!ani) return;
  // A frame-ahead manager serving this record ends first: its workers read
  // through the record's input and buffers.
  kelvo::runAniDestroyHook(ani);
  kelvo::forgetAniLayout(ani);
  if (ani->input_type == KL_INPUT_FILE) {
    if (ani->filehandler) DravoKelvo_Fclose(ani->filehandler);
    DravoKelvo_Free(ani->pReadbuffer);
  }
  // Memory input: the caller owns the stream.
  ani->filehandler = nullptr;
  ani->pReadbuffer = nullptr;
  DravoKelvo_Free(ani->pImageBuffer1);
  DravoKelvo_Free(ani->pImageBuffer2);
  DravoKelvo_Free(ani->pAlphaBuffer1);
  DravoKelvo_Free(ani->pAlphaBuffer2);
  DravoKelvo_Free(ani->pOutputBuffer1);
  DravoKelvo_Free(ani->pOutputBuffer2);
  DravoKelvo_Free(ani->pOutputBuffer3);
  DravoKelvo_Free(ani);
}
