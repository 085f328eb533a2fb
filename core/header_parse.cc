// The header parse: a header from memory or from the start of a file, read
// by the reader its magic names, turned into the caller's KelvoDecoderHeader.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

#include "core/file_head.h"
#include "core/header_kind.h"
#include "core/last_error.h"
#include "core/log.h"
#include "kelvo_header.h"
#include "kelvo_shims.h"
#include "kelvo_types.h"

namespace kelvo {
namespace {

// Takes the caller's buffer, or at most the first 40 bytes of a file, lets the matching reader
// fill a local KelvoDecoderInfo and copies selected fields to the caller's record only if that
// reader succeeded. The record is zeroed as soon as both pointers pass, so every later failure
// returns 0 and leaves it zeroed. The file helpers report failure as -1 and log under this entry
// name instead of their own.
constexpr const char* kName = "KelvoDecCommon_ParseHeader_ANI";

// unique_ptr skips its deleter for a null pointer, so a failed open never reaches the close call.
struct FileCloser {
  void operator()(FILE* f) const { DravoKelvo_Fclose(f); }
};
using FileHandle = std::unique_ptr<FILE, FileCloser>;

// Returns -1 so that readFileHeader can pass it straight on; it cannot be mistaken for a byte
// count.
int corruptedFile() {
  storeError(KL_DEC_CORRUPTED_FILE_ANI);
  KELVO_LOGE_AS(KELVO_TAG_COMMON, kName, "[%s:%d]KL ParseHeader_ANI corrupted file ani");
  return -1;
}

// Reads the first bytes of the file at path into buf; the number read, or -1
// after storing the failure. A size below 1 has the file measured first.
int64_t readFileHeader(const char* path, int size, uint8_t (&buf)[kFileHeadBytes]) {
  FileHandle file(DravoKelvo_Fopen(path, "rb"));
  if (!file) {
    storeError(KL_DEC_INVALID_ADDRESS_ANI);
    KELVO_LOGE_AS(KELVO_TAG_COMMON, kName, "[%s:%d]KL ParseHeader_ANI invalid address ani");
    return -1;
  }
  // A positive size only skips this measurement. It does not limit the read, and the byte count is
  // held to the same 12-byte minimum afterwards.
  if (size < 1) {
    DravoKelvo_Fseek(file.get(), 0, SEEK_END);
    const long length = DravoKelvo_Ftell(file.get());
    DravoKelvo_Fseek(file.get(), 0, SEEK_SET);
    // The signed cast makes a negative length count as too short as well.
    if (length < static_cast<long>(kMinFileHeadBytes)) return corruptedFile();
  }
  const unsigned got = readFileHead(file.get(), buf);
  file.reset();
  if (got < kMinFileHeadBytes) return corruptedFile();
  return got;
}

// Same routing as the still-image dispatch but without its log lines, so a new HeaderKind needs a
// case in both switches.
int readInfo(HeaderKind kind, const uint8_t* h, int size, KelvoDecoderInfo* info) {
  switch (kind) {
    case HeaderKind::kIm:
    case HeaderKind::kIfeg:
    case HeaderKind::kIt:
      return KelvoDecCommon_VGetDecoderInfo(h, size, info, static_cast<int>(kind));
    case HeaderKind::kKl:
    case HeaderKind::kNk:
      return KelvoDecCommon_KGetDecoderInfo_ANI(h, size, info);
    case HeaderKind::kKw:
      return KelvoDecCommon_WGetDecoderInfo(h, size, info);
    case HeaderKind::kF:
      return KelvoDecCommon_FGetDecoderInfo(h, size, info);
    case HeaderKind::kNone:
      break;
  }
  return 0;
}

// Patch, opaque, indexColor and gray come from the nested vdec part. Fields such as headerSize,
// codecType and bitsPerPixel are not passed on.
void copyHeader(const KelvoDecoderInfo& i, KelvoDecoderHeader* out) {
  out->aniFlag = i.aniFlag;
  out->width = i.width;
  out->height = i.height;
  out->hdrByte10 = i.hdrByte10;
  out->raw_type = i.raw_type;
  out->alphaFlag = i.alphaFlag;
  out->patch = i.vdec.patch;
  out->opaque = i.vdec.opaque;
  out->premultiplied = i.premultiplied;
  out->ColorCount = i.ColorCount;
  out->indexColor = i.vdec.indexColor;
  out->gray = i.vdec.gray;
  out->planarAlpha = i.planarAlpha;
  out->totalFrameNumber = i.totalFrameNumber;
  out->frameNumber = i.frameNumber;
  out->aniInfoWord = i.aniInfoWord;
  out->aniInfoByte = i.aniInfoByte;
}

}  // namespace
}  // namespace kelvo

extern "C" KELVO_API int KelvoDecCommon_ParseHeader_ANI(const void* input, int ioType, int size,
                                                        KelvoDecoderHeader* out) {
  using namespace kelvo;
  if (!input || !out) {
    storeError(KL_DEC_INVALID_ADDRESS_ANI);
    KELVO_LOGE(KELVO_TAG_COMMON, "[%s:%d]KL ParseHeader_ANI invalid address ani");
    return 0;
  }
  std::memset(out, 0, sizeof *out);

  uint8_t fileBytes[kFileHeadBytes] = {};
  const uint8_t* header = nullptr;
  int64_t bound = 0;
  if (ioType == KL_INPUT_MEMORY) {
    // This refusal is logged but stores no error code.
    if (size < 1) {
      KELVO_LOGE(KELVO_TAG_COMMON, "[%s:%d]Fuzzing error. input size is %d ", size);
      return 0;
    }
    header = static_cast<const uint8_t*>(input);
    bound = size;
  } else if (ioType == KL_INPUT_FILE) {
    bound = readFileHeader(static_cast<const char*>(input), size, fileBytes);
    if (bound < 0) return 0;
    header = fileBytes;
  } else {
    storeError(KL_DEC_UNSUPPORTED_TYPE_ANI);
    return 0;
  }
  // Only a memory buffer can fail here, since a file has delivered 12 to 40 bytes by now. Five
  // bytes are enough to compare even the four-byte magics in full.
  if (bound <= 4) {
    storeError(KL_DEC_INVALID_ADDRESS_ANI);
    KELVO_LOGE(KELVO_TAG_COMMON, "[%s:%d]KL ParseHeader_ANI out of bound address ani");
    return 0;
  }

  const HeaderKind kind = headerKind(header, bound);
  if (kind == HeaderKind::kNone) return 0;
  // Left uninitialised, so it may be read only after a reader has returned nonzero.
  KelvoDecoderInfo info;
  // The cast loses nothing: bound is either the caller's int or at most 40. This code is stored
  // after any the reader stored itself; a 16-byte "mRFP" buffer, for example, first gets the F
  // reader's address code.
  if (!readInfo(kind, header, static_cast<int>(bound), &info)) {
    storeError(KL_DEC_UNSUPPORTED_FILE_ANI);
    KELVO_LOGE(KELVO_TAG_COMMON, "[%s:%d]KL ParseHeader_ANI unsupported file ani");
    return 0;
  }
  copyHeader(info, out);
  return 1;
}
