// Colour tables of palette-index frames.
//
// The palette block sits at headerSize, or after a patch block (a 32-bit
// size and that many bytes). It starts with the 32-bit ColorCount. A palette
// of at most 32 bytes (ColorCount x channels) follows raw, colour by colour;
// a larger one has one 16-bit size word per channel and then one zlib stream
// that inflates to the channel planes, plane 0 first. Each table entry is 4
// bytes: gray expands to gray, gray, gray, and a missing alpha is 0xFF.
#include "core/color_table.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "core/byte_cursor.h"
#include "core/clamp.h"
#include "core/log.h"
#include "core/shim_buffer.h"
#include "kelvo_ani.h"
#include "kelvo_color_table.h"
#include "kelvo_header.h"
#include "kelvo_shims.h"
#include "kelvo_types.h"

namespace kelvo {
namespace {

// Entry from one raw colour b (channels bytes, stored order).
void entryFromRaw(const uint8_t* b, int channels, uint8_t* e) {
  switch (channels) {
    case 1:
      e[0] = e[1] = e[2] = b[0];
      e[3] = 0xFF;
      break;
    case 2:
      e[0] = e[1] = e[2] = b[0];
      e[3] = b[1];
      break;
    case 3:
      e[0] = b[0];
      e[1] = b[1];
      e[2] = b[2];
      e[3] = 0xFF;
      break;
    default:
      std::memcpy(e, b, 4);
      break;
  }
}

// The inflated channel planes (plane j holds count bytes at j x count), of
// which only the first `held` bytes are kept: a zlib stream cannot inflate
// to more, so every byte past them is zero.
struct PalettePlanes {
  const uint8_t* bytes;
  int64_t held;
  int64_t count;
  uint8_t at(int64_t plane, int64_t i) const {
    const int64_t off = plane * count + i;
    return off < held ? bytes[off] : 0;
  }
};

// Entry i from the planes; they are stored last channel first, alpha
// leading.
void entryFromPlanes(const PalettePlanes& p, int channels, int64_t i, uint8_t* e) {
  switch (channels) {
    case 1:
      e[0] = e[1] = e[2] = p.at(0, i);
      e[3] = 0xFF;
      break;
    case 2:
      e[0] = e[1] = e[2] = p.at(1, i);
      e[3] = p.at(0, i);
      break;
    case 3:
      e[0] = p.at(2, i);
      e[1] = p.at(1, i);
      e[2] = p.at(0, i);
      e[3] = 0xFF;
      break;
    default:
      e[0] = p.at(3, i);
      e[1] = p.at(2, i);
      e[2] = p.at(1, i);
      e[3] = p.at(0, i);
      break;
  }
}

// Deflate expands a byte to at most 1032 (a 258-byte match in two bits),
// so this many inflated bytes are all a zlib stream of n bytes can give.
int64_t inflateLimit(int64_t n) { return n * 1032 + 64; }

void logOutOfBound(int64_t end, int64_t size) {
  KELVO_LOGE_AS(KELVO_TAG_COMMON, "KelvoDecCommon_MakeColorTable",
                "[%s:%d]palette out of bound. palette end %lld size %lld.",
                static_cast<long long>(end), static_cast<long long>(size));
}

}  // namespace

bool buildColorTable(const uint8_t* stream, int64_t size, uint8_t* table, int64_t tableCapacity,
                     int32_t* countOut, int64_t maxEntries) {
  constexpr const char* kName = "KelvoDecCommon_MakeColorTable";
  if (!table) return false;
  const int readable = clampLength(size);
  KelvoDecoderInfo info;
  if (!KelvoDecCommon_KGetDecoderInfo_ANI(stream, readable, &info)) {
    KELVO_LOGE_AS(KELVO_TAG_COMMON, kName,
                  "[%s:%d]return false(KelvoDecCommon_KGetDecoderInfo_ANI).");
    return false;
  }
  // The header reader has applied the palette-channel rule.
  const int channels = info.colorChannels;
  const int64_t count = info.ColorCount;
  if (count == 0) {
    KELVO_LOGE_AS(KELVO_TAG_COMMON, kName, "[%s:%d]ColorCount zero.");
    return false;
  }
  // Only the first `built` entries are made (all of them unless the caller
  // can look up fewer).
  const int64_t built = count < maxEntries ? count : maxEntries;
  const int64_t entryBytes = built * 4;
  const int64_t paletteBytes = count * channels;
  if (entryBytes > tableCapacity) return false;
  if (entryBytes > kMaxBufferBytes || paletteBytes > kMaxBufferBytes) {
    KELVO_LOGE_AS(KELVO_TAG_COMMON, kName, "[%s:%d] calloc fails.");
    return false;
  }
  const ShimBuffer entries = allocShimBuffer(entryBytes, true);
  if (!entries) {
    KELVO_LOGE_AS(KELVO_TAG_COMMON, kName, "[%s:%d] calloc fails.");
    return false;
  }

  // The header reader has checked that a patch size and the count after it
  // lie inside the stream.
  int64_t block = info.headerSize;
  if (info.vdec.patch) block += 4 + static_cast<int64_t>(loadS32LE(stream + info.headerSize));

  if (paletteBytes <= 32) {
    if (!fitsIn(block + 4, paletteBytes, readable)) {
      logOutOfBound(block + 4 + paletteBytes, readable);
      return false;
    }
    const uint8_t* raw = stream + block + 4;
    for (int64_t i = 0; i < built; ++i)
      entryFromRaw(raw + i * channels, channels, entries.get() + 4 * i);
  } else {
    // One size word per channel; the zlib stream's length is the first word,
    // the second for gray with alpha (whose alpha word leads). With a patch
    // block the header reader reads no size words, so they are read here
    // from the same place in the block.
    const int64_t head = 4 + 2 * static_cast<int64_t>(channels);
    if (!fitsIn(block, head, readable)) {
      logOutOfBound(block + head, readable);
      return false;
    }
    const int64_t zlibSize = info.vdec.patch ? loadU16LE(stream + block + (channels == 2 ? 6 : 4))
                                             : static_cast<int64_t>(info.paletteSize0);
    const int64_t dataAt = block + head;
    if (!fitsIn(dataAt, zlibSize, readable)) {
      logOutOfBound(dataAt + zlibSize, readable);
      return false;
    }
    // A stream that fails or ends early leaves the rest of the planes zero.
    const int64_t held = zlibSize > 0 ? std::min(paletteBytes, inflateLimit(zlibSize)) : 0;
    const ShimBuffer planes = allocShimBuffer(held > 0 ? held : 1, true);
    if (!planes) {
      KELVO_LOGE_AS(KELVO_TAG_COMMON, kName, "[%s:%d] calloc fails.");
      return false;
    }
    if (held > 0) {
      uLongf produced = static_cast<uLongf>(held);
      (void)uncompress(planes.get(), &produced, stream + dataAt, static_cast<uLong>(zlibSize));
    }
    const PalettePlanes view{planes.get(), held, count};
    for (int64_t i = 0; i < built; ++i) entryFromPlanes(view, channels, i, entries.get() + 4 * i);
  }
  std::memcpy(table, entries.get(), static_cast<size_t>(entryBytes));
  if (countOut) *countOut = static_cast<int32_t>(built);
  return true;
}

void expandIndexFrame(const KelvoDecoderInfo& info, const uint8_t* stream, int64_t streamLen,
                      int32_t inputSize, uint8_t* out, int64_t outCapacity) {
  if (!info.vdec.indexColor || !out) return;
  const int64_t pixels = static_cast<int64_t>(info.width) * info.height;
  const int64_t outBytes = pixels * 4;
  if (pixels <= 0 || outBytes > outCapacity || outBytes > kMaxBufferBytes) return;
  if (!stream) {
    KELVO_LOGE_AS(KELVO_TAG_DECODER, "KelvoMakeColorTable", "[%s:%d]pInputStream is null.");
    return;
  }
  if (inputSize < 1) {
    KELVO_LOGE_AS(KELVO_TAG_DECODER, "KelvoMakeColorTable", "[%s:%d]Fuzzing error, input_size %d.",
                  inputSize);
    return;
  }
  // Indices are single bytes, so at most 256 entries are ever looked up.
  constexpr int64_t kIndexEntries = 256;
  const int64_t count = info.ColorCount > 0 ? std::min<int64_t>(info.ColorCount, kIndexEntries) : 1;
  const int64_t paletteBytes = count * 4;
  const ShimBuffer palette = allocShimBuffer(paletteBytes, false);
  const ShimBuffer expanded = allocShimBuffer(outBytes, true);
  if (!palette || !expanded) return;

  // The palette is bounded by the frame's own bytes: the size the caller
  // reports is a success size, not the frame's length.
  int32_t entries = 0;
  if (!buildColorTable(stream, streamLen, palette.get(), paletteBytes, &entries, kIndexEntries))
    return;

  const uint8_t* pal = palette.get();
  uint8_t* dst = expanded.get();
  for (int64_t i = 0; i < pixels; ++i) {
    const uint8_t v = out[i];
    // An index without an entry stays 0, transparent black.
    if (v < entries) std::memcpy(dst + 4 * i, pal + 4 * v, 4);
  }
  std::memcpy(out, dst, static_cast<size_t>(outBytes));
}

}  // namespace kelvo

extern "C" {

KELVO_API int KelvoDecCommon_MakeColorTable(const uint8_t* stream, int size, uint8_t* table) {
  return kelvo::buildColorTable(stream, size, table, INT64_MAX, nullptr) ? 1 : 0;
}

KELVO_API int KelvoMakeColorTable(const uint8_t* stream, int size, uint8_t* table) {
  if (stream && table) {
    if (size > 0) return KelvoDecCommon_MakeColorTable(stream, size, table);
    KELVO_LOGE(KELVO_TAG_DECODER, "[%s:%d]Fuzzing error, input_size %d.", size);
    return 0;
  }
  if (!table) KELVO_LOGE(KELVO_TAG_DECODER, "[%s:%d]pColorTable is null.");
  if (!stream) KELVO_LOGE(KELVO_TAG_DECODER, "[%s:%d]pInputStream is null.");
  return 0;
}

// The frame's header is peeked through its record; its palette is read from
// the input at the frame's offset, bounded by the bytes the memory input
// holds from there on. The threaded path that calls this keeps the whole
// stream in memory; other input is left alone.
KELVO_API void indexColorProcess(KelvoDecoderAniInfo* frame, uint8_t* out, int inputSize,
                                 uint8_t* inputBase) {
  if (!frame || !out || frame->input_type != KL_INPUT_MEMORY || !frame->pReadbuffer) return;
  const int64_t at = frame->bufferpoint;
  const int64_t avail = static_cast<int64_t>(frame->input_size) - at;
  if (at < 0 || avail < 1) return;
  KelvoDecoderInfo info;
  if (!KelvoDecCommon_GetAniDecoderInfo(frame, &info)) return;
  if (!info.vdec.indexColor) return;
  const int64_t outBytes = static_cast<int64_t>(info.width) * info.height * 4;
  kelvo::expandIndexFrame(info, inputBase ? inputBase + at : nullptr, avail, inputSize, out,
                          outBytes);
}

}  // extern "C"
