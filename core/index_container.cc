// The "KLS" / "NKS" index container.
//
// Layout (little-endian): 0-2 magic, 3-5 version bytes, 6-9 a header word,
// then the table. Fixed form: 24 entry offsets from the file start. Named
// form: a base added to every offset, a signed count, count offsets, count
// name lengths, and the names, each followed by one terminating byte. An
// entry runs to the next one's offset; the last runs to the end of the file.
//
// Every count, offset and name length is checked against the real size of
// the file before it is used, so a table never reaches outside the file and
// no allocation is sized by more than the file could hold.
#include "core/index_container.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/byte_cursor.h"
#include "core/clamp.h"
#include "kelvo_index.h"

extern "C" {
int32_t nVersionCode = -1;
}

namespace kelvo {
namespace {

constexpr int kFixedEntries = 24;
constexpr int64_t kHeaderBytes = 10;

// Sequential reads of the container from its first byte on.
class TableSource {
 public:
  virtual ~TableSource() = default;
  // Reads exactly n bytes into dst; false on a short read.
  virtual bool read(void* dst, int64_t n) = 0;
};

class FileSource : public TableSource {
 public:
  explicit FileSource(FILE* f) : f_(f) {}
  bool read(void* dst, int64_t n) override {
    return n == 0 || std::fread(dst, 1, static_cast<size_t>(n), f_) == static_cast<size_t>(n);
  }

 private:
  FILE* f_;
};

class MemorySource : public TableSource {
 public:
  MemorySource(const uint8_t* data, int64_t size) : cursor_(data, static_cast<size_t>(size)) {}
  bool read(void* dst, int64_t n) override {
    const uint8_t* p = cursor_.take(static_cast<uint64_t>(n));
    if (!p) return false;
    if (n) std::memcpy(dst, p, static_cast<size_t>(n));
    return true;
  }

 private:
  ByteCursor cursor_;
};

// The one memory copy served at a time: the record and buffer the library
// made it for, and the container's real size. While the record holds that
// buffer, a lookup is bounded by the smaller of that size and the caller's
// fileSize: a block the caller put there at the same address may be
// shorter than the copy was. The buffer itself is a plain block, so a
// record whose fileBuffer the caller set is freed and read like any other.
struct CopyState {
  const KelvoIndexHeader* record = nullptr;
  const uint8_t* buffer = nullptr;
  int64_t size = 0;
};
CopyState gCopy;

// A buffer for a copy of size bytes and the 10 spare bytes behind them;
// null when memory is short.
uint8_t* allocCopy(int64_t size) {
  return static_cast<uint8_t*>(std::malloc(static_cast<size_t>(size + kHeaderBytes)));
}

// Names h's copy of size bytes as the one the lookups know the size of.
void keepCopy(const KelvoIndexHeader* h, int64_t size) { gCopy = {h, h->fileBuffer, size}; }

// The bytes of h->fileBuffer a lookup may reach: the caller's fileSize,
// and no more than the real size when the library made that buffer for h.
int64_t copyBound(const KelvoIndexHeader* h, int fileSize) {
  if (gCopy.record == h && gCopy.buffer == h->fileBuffer && gCopy.size < fileSize)
    return gCopy.size;
  return fileSize;
}

void releaseRecord(KelvoIndexHeader* h) {
  if (!h) return;
  if (gCopy.record == h) gCopy = CopyState{};
  if (h->file) std::fclose(h->file);
  std::free(h->fileBuffer);
  std::free(h->offsets);
  std::free(h->nameLengths);
  if (h->names) {
    for (int32_t i = 0; i < h->count; ++i) std::free(h->names[i]);
  }
  std::free(h->names);
  std::free(h);
}

// Reads count 32-bit words into words, each at most limit (after adding add).
int readWords(TableSource& src, uint32_t* words, int64_t count, int64_t add, int64_t limit) {
  if (!src.read(words, count * 4)) return KELVO_INDEX_BAD_SOURCE;
  const uint8_t* raw = reinterpret_cast<const uint8_t*>(words);
  for (int64_t i = 0; i < count; ++i) {
    const uint32_t w = loadU32LE(raw + 4 * i);  // read before its slot is overwritten
    words[i] = w;
    if (limit >= 0 && add + w > limit) return KELVO_INDEX_BAD_SOURCE;
  }
  return 0;
}

int readFixedTable(TableSource& src, int64_t fileSize, KelvoIndexHeader* h) {
  h->offsets = static_cast<uint32_t*>(std::calloc(kFixedEntries, sizeof(uint32_t)));
  if (!h->offsets) return KELVO_INDEX_OUT_OF_MEMORY;
  if (kHeaderBytes + 4 * kFixedEntries > fileSize) return KELVO_INDEX_BAD_SOURCE;
  return readWords(src, h->offsets, kFixedEntries, 0, fileSize);
}

int readNamedTable(TableSource& src, int64_t fileSize, KelvoIndexHeader* h) {
  uint8_t word[8];
  if (!src.read(word, 8)) return KELVO_INDEX_BAD_SOURCE;
  h->base = loadU32LE(word);
  const int32_t count = loadS32LE(word + 4);
  // The offsets and name lengths alone take 8 bytes an entry.
  const int64_t tablesEnd = kHeaderBytes + 8 + 8 * static_cast<int64_t>(count);
  if (count < 0 || tablesEnd > fileSize) return KELVO_INDEX_BAD_SOURCE;

  // At least 24 offsets, so that a lookup in the fixed form (which the
  // process-wide form may select) stays inside the table.
  const size_t slots = static_cast<size_t>(count > kFixedEntries ? count : kFixedEntries);
  h->offsets = static_cast<uint32_t*>(std::calloc(slots, sizeof(uint32_t)));
  h->nameLengths = static_cast<uint32_t*>(std::calloc(slots, sizeof(uint32_t)));
  h->names = static_cast<uint8_t**>(std::calloc(slots, sizeof(uint8_t*)));
  if (!h->offsets || !h->nameLengths || !h->names) return KELVO_INDEX_OUT_OF_MEMORY;
  h->count = count;

  int rc = readWords(src, h->offsets, count, h->base, fileSize);
  if (rc < 0) return rc;
  rc = readWords(src, h->nameLengths, count, 0, -1);
  if (rc < 0) return rc;
  int64_t left = fileSize - tablesEnd;
  for (int32_t i = 0; i < count; ++i) {
    const int64_t bytes = static_cast<int64_t>(h->nameLengths[i]) + 1;
    if (bytes > left) return KELVO_INDEX_BAD_SOURCE;
    left -= bytes;
    h->names[i] = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(bytes)));
    if (!h->names[i]) return KELVO_INDEX_OUT_OF_MEMORY;
    if (!src.read(h->names[i], bytes)) return KELVO_INDEX_BAD_SOURCE;
  }
  return 0;
}

// Reads the header and the table of a container of fileSize bytes.
int parseTables(TableSource& src, int64_t fileSize, KelvoIndexHeader* h) {
  uint8_t head[kHeaderBytes];
  if (fileSize < kHeaderBytes || !src.read(head, kHeaderBytes)) return KELVO_INDEX_BAD_SOURCE;
  std::memcpy(h->magic, head, 3);
  std::memcpy(h->version, head + 3, 3);
  h->headerWord = loadU32LE(head + 6);
  const bool magicOk =
      ((head[0] == 'K' && head[1] == 'L') || (head[0] == 'N' && head[1] == 'K')) && head[2] == 'S';
  if (!magicOk) return KELVO_INDEX_BAD_SOURCE;
  nVersionCode = KelvoIndex_GetVersionCode(head[3], head[4], head[5]);
  return nVersionCode == 1 ? readNamedTable(src, fileSize, h) : readFixedTable(src, fileSize, h);
}

// Start and size of entry index in the form nVersionCode names. The index is
// taken as unsigned, so a negative one lies beyond the last entry.
int32_t locate(const KelvoIndexHeader* h, int index, int fileSize, int64_t* start) {
  const uint32_t i = static_cast<uint32_t>(index);
  *start = 0;
  if (nVersionCode == 1) {
    if (h->count < 1 || i > static_cast<uint32_t>(h->count - 1)) return KELVO_INDEX_NO_ENTRY;
    *start = static_cast<int64_t>(h->base) + h->offsets[i];
    if (i == static_cast<uint32_t>(h->count - 1)) return clampToInt32(fileSize - *start);
    return clampToInt32(static_cast<int64_t>(h->offsets[i + 1]) - h->offsets[i]);
  }
  if (nVersionCode == 0) {
    if (i > kFixedEntries - 1) return KELVO_INDEX_NO_ENTRY;
    *start = h->offsets[i];
    if (i == kFixedEntries - 1) return clampToInt32(fileSize - *start);
    return clampToInt32(static_cast<int64_t>(h->offsets[i + 1]) - h->offsets[i]);
  }
  return 0;
}

// Index of the first entry whose stored name ends with name, or -9.
int findByName(const KelvoIndexHeader* h, const char* name) {
  if (!h || !name || h->count < 1) return KELVO_INDEX_NO_NAME;
  const size_t n = std::strlen(name);
  for (int32_t i = 0; i < h->count; ++i) {
    const size_t len = h->nameLengths[i];
    if (len >= n && std::memcmp(h->names[i] + (len - n), name, n) == 0) return i;
  }
  return KELVO_INDEX_NO_NAME;
}

}  // namespace

int parseIndexMemory(const uint8_t* data, int64_t size, KelvoIndexHeader** out) {
  if (!out) return KELVO_INDEX_NULL_PATH;
  if (!data || size < 0 || size > INT32_MAX - kHeaderBytes) return KELVO_INDEX_OPEN_FAILED;
  auto* h = static_cast<KelvoIndexHeader*>(std::calloc(1, sizeof(KelvoIndexHeader)));
  if (!h) return KELVO_INDEX_OUT_OF_MEMORY;
  MemorySource src(data, size);
  int rc = parseTables(src, size, h);
  if (rc == 0) {
    h->fileBuffer = allocCopy(size);
    if (!h->fileBuffer) rc = KELVO_INDEX_OUT_OF_MEMORY;
  }
  if (rc < 0) {
    releaseRecord(h);
    return rc;
  }
  std::memcpy(h->fileBuffer, data, static_cast<size_t>(size));
  keepCopy(h, size);
  *out = h;
  return static_cast<int>(size);
}

}  // namespace kelvo

extern "C" {

KELVO_API int KelvoIndex_GetVersionCode(int v1, int v2, int v3) {
  return (v1 != 0 || v2 == 0 || v3 > 1) ? 1 : 0;
}

KELVO_API int KelvoIndexDecoder_parseHeader(KelvoIndexHeader** out, const char* path, int loadAll) {
  using namespace kelvo;
  if (!path || !out) return KELVO_INDEX_NULL_PATH;
  auto* h = static_cast<KelvoIndexHeader*>(std::calloc(1, sizeof(KelvoIndexHeader)));
  if (!h) return KELVO_INDEX_OUT_OF_MEMORY;
  // Read-only: the container is never written.
  h->file = std::fopen(path, "rb");
  if (!h->file) {
    std::free(h);
    return KELVO_INDEX_OPEN_FAILED;
  }
  long measured = -1;
  if (std::fseek(h->file, 0, SEEK_END) == 0) measured = std::ftell(h->file);
  if (measured < 0 || measured > INT32_MAX - kHeaderBytes ||
      std::fseek(h->file, 0, SEEK_SET) != 0) {
    releaseRecord(h);
    return KELVO_INDEX_OPEN_FAILED;
  }
  const int64_t fileSize = measured;
  FileSource src(h->file);
  int rc = parseTables(src, fileSize, h);
  if (rc == 0 && std::fseek(h->file, 0, SEEK_SET) != 0) rc = KELVO_INDEX_BAD_SOURCE;
  if (rc == 0 && loadAll) {
    h->fileBuffer = allocCopy(fileSize);
    if (!h->fileBuffer) {
      rc = KELVO_INDEX_OUT_OF_MEMORY;
    } else {
      std::memset(h->fileBuffer, 0, static_cast<size_t>(fileSize));
      if (!src.read(h->fileBuffer, fileSize)) rc = KELVO_INDEX_BAD_SOURCE;
    }
    if (rc == 0) {
      std::fclose(h->file);
      h->file = nullptr;
      keepCopy(h, fileSize);
    }
  }
  if (rc < 0) {
    releaseRecord(h);
    return rc;
  }
  *out = h;
  return static_cast<int>(fileSize);
}

KELVO_API int KelvoIndexDecoder_destroyKelvoIndexHeader(KelvoIndexHeader** h) {
  if (!h || !*h) return 0;
  kelvo::releaseRecord(*h);
  *h = nullptr;
  return 0;
}

KELVO_API int KelvoIndexDecoder_getAniSizeAtIndex(KelvoIndexHeader* h, int index, int fileSize) {
  if (!h) return 0;
  int64_t start;
  return kelvo::locate(h, index, fileSize, &start);
}

KELVO_API int KelvoIndexDecoder_getAnimationBuffer(uint8_t** out, KelvoIndexHeader* h, int index,
                                                   int fileSize, int inMemory) {
  if (!out || !h) return KELVO_INDEX_BAD_SOURCE;
  int64_t start;
  const int32_t size = kelvo::locate(h, index, fileSize, &start);
  if (size < 0) return size;
  if (inMemory) {
    // The entry must lie within the fileSize the caller vouches for, and
    // within the real size of a copy the library made.
    if (!h->fileBuffer || !kelvo::fitsIn(start, size, kelvo::copyBound(h, fileSize)))
      return KELVO_INDEX_BAD_SOURCE;
    *out = h->fileBuffer + start;
    return size;
  }
  if (!h->file || !*out) return KELVO_INDEX_BAD_SOURCE;
  std::memset(*out, 0, static_cast<size_t>(size));
  if (std::fseek(h->file, 0, SEEK_SET) != 0 ||
      std::fseek(h->file, static_cast<long>(start), SEEK_SET) != 0)
    return KELVO_INDEX_BAD_SOURCE;
  // A short read is a failure: the entry's bytes are not all there.
  if (std::fread(*out, 1, static_cast<size_t>(size), h->file) != static_cast<size_t>(size))
    return KELVO_INDEX_BAD_SOURCE;
  return size;
}

KELVO_API int KelvoIndexDecoder_getAniSizeByFileName(KelvoIndexHeader* h, const char* name,
                                                     int* outIndex, int fileSize) {
  const int index = kelvo::findByName(h, name);
  if (index < 0) return index;
  if (outIndex) *outIndex = index;
  return KelvoIndexDecoder_getAniSizeAtIndex(h, index, fileSize);
}

KELVO_API int KelvoIndexDecoder_getAnimationBufferByFileName(uint8_t** out, KelvoIndexHeader* h,
                                                             const char* name, int fileSize,
                                                             int inMemory) {
  const int index = kelvo::findByName(h, name);
  if (index < 0) return index;
  int64_t start;
  const int32_t size = kelvo::locate(h, index, fileSize, &start);
  if (size < 0) return size;
  return KelvoIndexDecoder_getAnimationBuffer(out, h, index, fileSize, inMemory);
}

}  // extern "C"
