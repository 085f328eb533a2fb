// Building the frame table: the chain of NK frame chunks is followed from
// offset 0 through the length word at bytes 12-15 of each chunk, every word
// checked to lie inside the input, and each frame gets a private copy of
// the caller's record and its offset.
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/byte_cursor.h"
#include "core/pixel_types.h"
#include "kelvo_shims.h"
#include "kelvo_threads.h"
#include "kelvo_types.h"
#include "threads/frame_table.h"

namespace kelvo {
namespace {

// Every size is handed to the 32-bit shims and mFrameBytes is 32 bits.
constexpr int64_t kMaxBlock = INT32_MAX;
// The length word of a chunk ends at byte 16.
constexpr int64_t kLengthWordEnd = 16;
constexpr int kSlotCount = 4;

void* allocBlock(int64_t bytes, bool zeroed) {
  if (bytes < 1 || bytes > kMaxBlock) return nullptr;
  const auto n = static_cast<unsigned>(bytes);
  return zeroed ? DravoKelvo_Calloc(1, n) : DravoKelvo_Malloc(n);
}

// Reads the whole file of a file-input record into a new buffer, leaving
// the file where the record's window had it. Null when the file cannot be
// measured or read whole.
uint8_t* readWholeFile(const KelvoDecoderAniInfo* ani, int32_t* size) {
  FILE* file = ani->filehandler;
  if (!file) return nullptr;
  const long resume = DravoKelvo_Ftell(file);
  if (resume < 0 || DravoKelvo_Fseek(file, 0, SEEK_END) != 0) return nullptr;
  const long length = DravoKelvo_Ftell(file);
  uint8_t* whole = nullptr;
  if (length > 0 && length <= kMaxBlock && DravoKelvo_Fseek(file, 0, SEEK_SET) == 0) {
    whole = static_cast<uint8_t*>(allocBlock(length, false));
    if (whole && DravoKelvo_Fread(whole, 1, static_cast<unsigned>(length), file) !=
                     static_cast<unsigned>(length)) {
      DravoKelvo_Free(whole);
      whole = nullptr;
    }
  }
  DravoKelvo_Fseek(file, resume, SEEK_SET);
  if (whole) *size = static_cast<int32_t>(length);
  return whole;
}

// The offsets of count chained frames in size bytes of input, or false when
// a length word would lie beyond the input.
bool chainFrames(const uint8_t* input, int64_t size, int32_t count, uint32_t* offsets) {
  int64_t at = 0;
  for (int32_t k = 0; k < count; ++k) {
    if (at + kLengthWordEnd > size) return false;
    offsets[k] = static_cast<uint32_t>(at);
    at += loadU32LE(input + at + 12);
  }
  return true;
}

// The table for the given input; false leaves whatever was allocated in
// the manager for releaseFrameTable.
bool buildTable(OrvixThreadManager* m, KelvoDecoderAniInfo* ani, const KelvoDecoderHeader* header,
                uint8_t* input, int32_t inputSize) {
  const int32_t count = header->totalFrameNumber;
  const int64_t width = header->width;
  const int64_t height = header->height;
  const int64_t padding = header->padding > 0 ? header->padding : 0;
  if (count < 1 || width < 1 || height < 1 || !input || inputSize < 1) return false;

  const int64_t frameBytes = width * height * 4;
  const int64_t decodedBytes = aniBytesPerPixel(header->raw_type) * height * (width + padding);
  const int64_t slotBytes = frameBytes > decodedBytes ? frameBytes : decodedBytes;
  if (frameBytes > kMaxBlock || slotBytes > kMaxBlock) return false;

  m->mFrameOffsets = static_cast<uint32_t*>(allocBlock(int64_t{count} * sizeof(uint32_t), false));
  if (!m->mFrameOffsets || !chainFrames(input, inputSize, count, m->mFrameOffsets)) return false;
  m->mThreadData =
      static_cast<threadData*>(allocBlock((int64_t{count} + 1) * sizeof(threadData), true));
  if (!m->mThreadData) return false;
  m->mFrameCount = count;  // from here on releaseFrameTable walks the copies

  for (int32_t k = 0; k < count; ++k) {
    auto* copy = static_cast<KelvoDecoderAniInfo*>(allocBlock(sizeof(KelvoDecoderAniInfo), false));
    if (!copy) return false;
    DravoKelvo_Memcpy(copy, ani, sizeof *copy);
    // The copy reads the whole stream from memory, from its own frame on.
    copy->pReadbuffer = input;
    copy->input_type = KL_INPUT_MEMORY;
    copy->input_size = inputSize;
    copy->filehandler = nullptr;
    copy->lastFrameSize = 0;
    copy->bufferpoint = static_cast<int32_t>(m->mFrameOffsets[k]);
    copy->bytesInBuffer = inputSize - copy->bufferpoint;
    threadData& entry = m->mThreadData[k];
    entry.pAniInfo = copy;
    entry.frameOffset = m->mFrameOffsets[k];
    entry.state = 0;
    entry.slotIndex = -1;
    entry.pSlot = nullptr;
    entry.result = 0;
  }
  m->mFrameBytes = static_cast<uint32_t>(frameBytes);
  m->mFrameWidth = static_cast<int32_t>(width);
  m->mFrameHeight = static_cast<int32_t>(height);
  m->mSlotBytes = static_cast<uint32_t>(slotBytes);
  for (int i = 0; i < kSlotCount; ++i) {
    m->mSlots[i] = static_cast<uint8_t*>(allocBlock(slotBytes, true));
    if (!m->mSlots[i]) return false;
  }
  return true;
}

}  // namespace

void releaseFrameTable(OrvixThreadManager* m) {
  if (m->mThreadData) {
    for (int32_t k = 0; k < m->mFrameCount; ++k) DravoKelvo_Free(m->mThreadData[k].pAniInfo);
  }
  DravoKelvo_Free(m->mThreadData);
  DravoKelvo_Free(m->mFrameOffsets);
  for (uint8_t*& slot : m->mSlots) {
    DravoKelvo_Free(slot);
    slot = nullptr;
  }
  DravoKelvo_Free(m->mWholeInput);
  m->mThreadData = nullptr;
  m->mFrameOffsets = nullptr;
  m->mWholeInput = nullptr;
  m->mFrameCount = -1;
  m->mFrameBytes = 0;
  m->mFrameWidth = 0;
  m->mFrameHeight = 0;
  m->mSlotBytes = 0;
}

}  // namespace kelvo

void OrvixThreadManager::setThreadData(KelvoDecoderAniInfo* ani, KelvoDecoderHeader* header) {
  using namespace kelvo;
  // A table built before is replaced once its jobs are over.
  waitUntilIdle(this);
  releaseFrameTable(this);
  mAniInfo = ani;
  mInputBase = ani ? ani->pReadbuffer : nullptr;
  mInputSize = ani ? ani->input_size : 0;
  mCurrnetFrame = 0;
  mNextFrame = 0;
  if (!ani || !header) {
    mFrameCount = 0;
    return;
  }
  uint8_t* input = ani->pReadbuffer;
  int32_t inputSize = ani->input_size;
  if (ani->input_type == KL_INPUT_FILE) {
    // The workers read any frame at any time, so a file is read whole
    // rather than through the record's window.
    mWholeInput = readWholeFile(ani, &inputSize);
    input = mWholeInput;
  } else if (ani->input_type != KL_INPUT_MEMORY) {
    input = nullptr;
  }
  if (!buildTable(this, ani, header, input, inputSize)) {
    // A table that cannot be built schedules no frame.
    releaseFrameTable(this);
    mFrameCount = 0;
  }
}
