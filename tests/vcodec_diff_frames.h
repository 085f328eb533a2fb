// Helpers for hand-made V difference frames: the difference header in its
// four forms around a bit stream and raw samples packed by hand, the frame
// records, a patterned previous plane, and calls of the three cores over
// exact copies of the input (so a read past it is caught).
#ifndef KELVO_TESTS_VCODEC_DIFF_FRAMES_H
#define KELVO_TESTS_VCODEC_DIFF_FRAMES_H

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "kelvo_vcodec.h"
#include "vcodec_hand_bytes.h"
#include "vcodec/block_decoders.h"

namespace kelvo::test {

constexpr const char* kPositionMessage = "error pixel position out of image range.";

using Plane = std::vector<uint16_t>;

// Frame header length used by the hand frames: form 4 finds the frame size
// at bytes 12-15 of it.
constexpr int kHeaderLen = 16;
constexpr int32_t kFrameSize = 0x1234;

// The VDec_info choices that select header form 1..4.
inline void setForm(KelvoDecoderInfo& info, int form) {
  info.vdec.diffHeaderForm = form == 1 ? 2 : 0;
  info.vdec.vdecVersion = form == 1 ? 0 : form == 2 ? 3 : form == 3 ? 6 : 7;
}

inline KelvoDecoderInfo diffInfo(int width, int height, int form = 4, int padding = 0) {
  KelvoDecoderInfo info = makeInfo(width, height);
  info.vdec.header_len = kHeaderLen;
  info.vdec.padding = padding;
  setForm(info, form);
  return info;
}

// Bytes from the header's start to its bit stream.
inline int diffHeadBytes(int form) { return form == 3 ? 12 : 8; }

// A colour difference frame of `form`: header_len bytes of frame header
// (form 4: the frame size at 12), the difference header, the bit stream,
// then the raw samples. bitBytes, when given, sets the bit budget (the
// stream is cut or zero-padded to it); the raw samples start right after
// the bit stream (form 2: at the next multiple of 4).
inline Bytes diffFrame(int form, const Bits& bits, const Bytes& raw = {}, int bitBytes = -1,
                       int32_t frameSize = kFrameSize) {
  Bytes f(kHeaderLen, 0);
  if (form == 4) {
    f[12] = static_cast<uint8_t>(frameSize);
    f[13] = static_cast<uint8_t>(frameSize >> 8);
    f[14] = static_cast<uint8_t>(frameSize >> 16);
    f[15] = static_cast<uint8_t>(static_cast<uint32_t>(frameSize) >> 24);
  }
  f.resize(kHeaderLen + diffHeadBytes(form), 0);
  Bytes b = bits.bytes();
  if (bitBytes >= 0) b.resize(static_cast<size_t>(bitBytes), 0);
  append(f, b);
  if (form == 2)
    while (f.size() % 4 != 0) f.push_back(0);
  const uint32_t sizeStream = static_cast<uint32_t>(f.size());
  append(f, raw);
  uint8_t* h = f.data() + kHeaderLen;
  Bytes head;
  if (form == 4) {
    putU32(head, sizeStream);
  } else {
    putU32(head, static_cast<uint32_t>(frameSize));
    if (form == 2)
      putU16(head, sizeStream / 4);
    else
      putU32(head, sizeStream);
  }
  std::memcpy(h, head.data(), head.size());
  return f;
}

// The alpha size word of the hand-made alpha streams.
constexpr int32_t kAlphaSize = 0x0777;

// The alpha stream: head (alpha size, size_stream; counted from byte 0 with
// vdecVersion 7, from byte 8 otherwise), the bit stream from 8 (cut or
// zero-padded to bitBytes when given), the raw samples at rawAt (or right
// after the bit stream).
inline Bytes alphaStream(const Bits& bits, const Bytes& raw, int vdecVersion, int bitBytes = -1,
                         int64_t rawAt = -1, int32_t alphaSize = kAlphaSize) {
  Bytes f(8, 0);
  Bytes b = bits.bytes();
  if (bitBytes >= 0) b.resize(static_cast<size_t>(bitBytes), 0);
  append(f, b);
  if (rawAt >= 0) f.resize(static_cast<size_t>(rawAt), 0);
  const int64_t base = vdecVersion == 7 ? 0 : 8;
  const uint32_t sizeStream = static_cast<uint32_t>(static_cast<int64_t>(f.size()) - base);
  append(f, raw);
  Bytes head;
  putU32(head, static_cast<uint32_t>(alphaSize));
  putU32(head, sizeStream);
  std::copy(head.begin(), head.end(), f.begin());
  return f;
}

inline KelvoDecoderInfo alphaInfo(int width, int height, int padding = 0, int vdecVersion = 7) {
  KelvoDecoderInfo info = makeInfo(width, height);
  info.vdec.padding = padding;
  info.vdec.vdecVersion = vdecVersion;
  return info;
}

// The result of an alpha stream of kAlphaSize: the size word, plus the head
// when offsets count from byte 8.
inline int32_t resultFor(int vdecVersion) {
  return vdecVersion == 7 ? kAlphaSize : kAlphaSize + 8;
}

// A sample coded raw: copy bit 0, length class 7.
inline Bits& rawSample(Bits& b) { return b.put(0, 1).cls(7); }

inline std::vector<uint16_t> sequence(int n, uint16_t first = 0x0100) {
  std::vector<uint16_t> v;
  for (int i = 0; i < n; ++i) v.push_back(static_cast<uint16_t>(first + i));
  return v;
}

// Raw samples, 16-bit little-endian.
inline Bytes rawSamples(const std::vector<uint16_t>& v) {
  Bytes b;
  for (uint16_t s : v) putU16(b, s);
  return b;
}

// A previous plane whose every sample differs from its neighbours.
inline Plane patternPlane(int64_t samples, uint16_t seed = 0x1000) {
  Plane p(static_cast<size_t>(samples));
  for (size_t i = 0; i < p.size(); ++i) p[i] = static_cast<uint16_t>(seed + i * 37);
  return p;
}

inline int64_t colorStride(const KelvoDecoderInfo& info) {
  return static_cast<int64_t>(info.width) + info.vdec.padding;
}
inline int64_t alphaStride(const KelvoDecoderInfo& info) {
  return (static_cast<int64_t>(info.width) + info.vdec.padding + 1) / 2;
}

struct DiffResult {
  int32_t result;
  Plane plane;
};

enum class Decoder { kColor, kLineSkip, kAlpha };

constexpr int64_t kWholeFrame = INT64_MIN;

// Decodes `frame` against `prev` with one of the cores, passing `size` as
// the byte count (the whole frame by default) over a copy of that many
// bytes; the plane starts filled with 0xDEAD so the initial copy shows.
inline DiffResult runDiff(Decoder which, const Bytes& frame, const KelvoDecoderInfo& info,
                          const Plane& prev, int64_t size = kWholeFrame) {
  const int64_t n = size == kWholeFrame ? static_cast<int64_t>(frame.size()) : size;
  const int64_t copied = n < 0 ? 0 : n;
  // An empty input still has an address (a one-byte block): the decoders
  // refuse a null one before they look at the byte count.
  const std::unique_ptr<uint8_t[]> exact(new uint8_t[static_cast<size_t>(copied > 0 ? copied : 1)]);
  std::copy(frame.begin(), frame.begin() + copied, exact.get());
  DiffResult d;
  d.plane.assign(prev.size(), 0xDEAD);
  const uint8_t* s = exact.get();
  const int64_t samples = static_cast<int64_t>(prev.size());
  switch (which) {
    case Decoder::kColor:
      d.result = decodeDiffFrameColor(s, d.plane.data(), &info, &info.vdec, prev.data(), n, samples,
                                      samples);
      break;
    case Decoder::kLineSkip:
      d.result = decodeDiffFrameLineSkip(s, d.plane.data(), &info, &info.vdec, prev.data(), n,
                                         samples, samples);
      break;
    case Decoder::kAlpha:
      d.result = decodeDiffFrameAlpha(s, d.plane.data(), &info, &info.vdec, prev.data(), n, samples,
                                      samples);
      break;
  }
  return d;
}

// Sample (x, y) of a plane with the given stride.
inline uint16_t& at(Plane& p, int64_t stride, int64_t x, int64_t y) {
  return p[static_cast<size_t>(y * stride + x)];
}
inline uint16_t at(const Plane& p, int64_t stride, int64_t x, int64_t y) {
  return p[static_cast<size_t>(y * stride + x)];
}

}  // namespace kelvo::test

#endif  // KELVO_TESTS_VCODEC_DIFF_FRAMES_H
