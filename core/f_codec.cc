// The F codec: a stream of 16-bit samples.
//
// The stream (big-endian) holds a result word S, a sample count N, then
// N / 8 groups of 8 samples and N % 8 trailing literal samples. A group has
// a repeat flag byte and a literal flag byte (bit 7 for its first sample);
// each sample repeats the current value, replaces it with a 2-byte literal,
// or steps it by DRAVO_FDEC_TABLE[code] through a 1-byte code, modulo 65536.
#include "core/f_codec.h"

#include <cstdint>

#include "core/byte_cursor.h"
#include "kelvo_fcodec.h"

namespace kelvo {
namespace {

// Bytes of sample data a group with these flags carries.
int64_t groupDataBytes(uint32_t repeat, uint32_t literal) {
  const uint32_t coded = ~repeat & 0xFF;
  return 2 * __builtin_popcount(coded & literal) + __builtin_popcount(coded & ~literal & 0xFF);
}

}  // namespace

int64_t decodeFStream(const uint8_t* frame, int64_t frameLen, int64_t headerSize, uint8_t* out,
                      int64_t outCapacity) {
  if (!frame || !out || !fitsIn(headerSize, 8, frameLen)) return -1;
  const uint8_t* head = frame + headerSize;
  const uint32_t result = loadU32BE(head);
  const int32_t n = static_cast<int32_t>(loadU32BE(head + 4));
  if (n <= 0) return result;
  if (2 * static_cast<int64_t>(n) > outCapacity) return -1;

  int64_t pos = headerSize + 8;
  uint32_t c = 0;
  uint8_t* o = out;
  for (int32_t g = n / 8; g > 0; --g) {
    if (!fitsIn(pos, 2, frameLen)) return -1;
    const uint32_t repeat = frame[pos];
    const uint32_t literal = frame[pos + 1];
    const int64_t data = groupDataBytes(repeat, literal);
    if (!fitsIn(pos + 2, data, frameLen)) return -1;
    // The whole group is inside the stream: read it without further checks.
    const uint8_t* q = frame + pos + 2;
    for (uint32_t bit = 0x80; bit; bit >>= 1) {
      if (repeat & bit) {
        // the sample repeats c
      } else if (literal & bit) {
        c = loadU16BE(q);
        q += 2;
      } else {
        c = static_cast<uint32_t>(static_cast<int32_t>(c) + DRAVO_FDEC_TABLE[*q++]) & 0xFFFF;
      }
      storeU16LE(o, static_cast<uint16_t>(c));
      o += 2;
    }
    pos += 2 + data;
  }
  const int64_t tail = n % 8;
  if (!fitsIn(pos, 2 * tail, frameLen)) return -1;
  for (int64_t i = 0; i < tail; ++i) {
    storeU16LE(o, loadU16BE(frame + pos + 2 * i));
    o += 2;
  }
  return result;
}

}  // namespace kelvo

extern "C" {

// No lengths come with this entry: the stream is taken to be as long as its
// sample count says, and the output to hold width x height samples.
KELVO_API uint32_t Kelvo_FDecodeFrame_Low(const uint8_t* frame, uint16_t* out,
                                          KelvoDecoderInfo* info) {
  if (!info) return 0;
  const int64_t capacity = static_cast<int64_t>(info->width) * info->height * 2;
  const int64_t r = kelvo::decodeFStream(frame, INT64_MAX, info->headerSize,
                                         reinterpret_cast<uint8_t*>(out), capacity);
  return r < 0 ? 0 : static_cast<uint32_t>(r);
}

KELVO_API int Kelvo_YDecodeFrame_Low(const uint8_t*, uint8_t**, KelvoDecoderInfo*, int) {
  return 0;
}

KELVO_API int Kelvo_YDecodeAniFrame_Low(KelvoDecoderAniInfo*, uint8_t**, KelvoDecoderInfo*) {
  return 0;
}

}  // extern "C"
