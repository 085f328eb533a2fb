// What is shared by the seeds of the three V key-frame fuzz targets: the
// control block of fuzz/v_key_frame_input.h in front of a stream, the
// image sizes the writer-made seeds cover, and the hand-made streams (bit,
// length-class and aux streams) with the frame layouts of each decoder.
#ifndef KELVO_TESTS_SEEDS_V_KEY_FRAME_STREAMS_H
#define KELVO_TESTS_SEEDS_V_KEY_FRAME_STREAMS_H

#include <algorithm>
#include <cstdint>
#include <vector>

#include "fuzz/v_key_frame_input.h"
#include "support/seeds.h"
#include "support/v_stream_writer.h"
#include "vcodec_hand_bytes.h"

namespace kelvo::test::seeds {

using fuzz::VKeyControl;

// The seeds of one target: its writer-made frames, then its hand-made ones.
using SeedPart = void (*)(std::vector<Bytes>&);
template <SeedPart kWriter, SeedPart kHand>
std::vector<Bytes> joinSeeds() {
  std::vector<Bytes> out;
  kWriter(out);
  kHand(out);
  return out;
}

// The control block, then the stream.
inline Bytes withControl(const VKeyControl& c, const Bytes& stream) {
  Bytes out = c.encode();
  append(out, stream);
  return out;
}

struct Side {
  uint8_t w, h;
};
inline const Side kSides[] = {{1, 1}, {3, 5}, {17, 9}, {8, 8}, {13, 3}, {6, 6}, {2, 12}};

// A seed's image: its blocks use every kind of sample.
inline Rgb565Image imageFor(const KelvoDecoderInfo& info, uint32_t seed) {
  return makeMixedImage(info.width, info.height, seed);
}

struct Streams {
  Bits bits;
  Bits classes;
  Bytes aux;
};

// A colour frame with a 16-byte header and a 32-bit section table (form C,
// or D when animated: bytes 12-15 then hold ani_position).
inline Bytes colourFrame(const Streams& s, bool animated, int32_t ani) {
  Bytes f(16, 0);
  if (animated) {
    Bytes a;
    putU32(a, static_cast<uint32_t>(ani));
    std::copy(a.begin(), a.end(), f.begin() + 12);
  }
  f.resize(24, 0);
  append(f, s.bits.bytes());
  const uint32_t cls = static_cast<uint32_t>(f.size());
  append(f, s.classes.bytes());
  const uint32_t aux = static_cast<uint32_t>(f.size());
  append(f, s.aux);
  Bytes t;
  putU32(t, cls);
  putU32(t, aux);
  std::copy(t.begin(), t.end(), f.begin() + 16);
  return f;
}

// Mode 0 block: sample 0 raw, the rest class 1 deltas (plain loop).
inline Streams leftChain(int modeBits, bool selectBit) {
  Streams s;
  s.bits.put(0, modeBits);
  if (selectBit) s.bits.put(0, 1);
  putU16(s.aux, 0);
  s.classes.cls(7);
  putU16(s.aux, 0x1234);
  for (int i = 1; i < 16; ++i) {
    s.classes.cls(1);
    s.bits.put(i % 4, 2);
  }
  return s;
}

// A 9 x 4 plane (samples): a raw block, a fill-left block, and a right-edge
// block of mode 6 (predicted from its own samples) with two coded rows.
inline Streams rawThenFill() {
  Streams s;
  s.bits.put(4, 3);
  for (int i = 0; i < 16; ++i) putU16(s.aux, 0x100 + i);
  s.bits.put(3, 3);
  s.bits.put(6, 3);
  s.bits.put(1, 1);
  putU16(s.aux, 0x0005);
  s.classes.cls(7);
  putU16(s.aux, 0x7777);
  s.classes.cls(2);
  s.bits.put(5, 3);
  return s;
}

inline Bytes tinyFrame(const Streams& s) {
  Bytes f(12, 0);
  append(f, s.bits.bytes());
  const size_t cls = f.size();
  append(f, s.classes.bytes());
  const size_t aux = f.size();
  append(f, s.aux);
  f[8] = static_cast<uint8_t>(cls);
  f[10] = static_cast<uint8_t>(aux);
  return f;
}

inline Bytes alphaStream(const Streams& s) {
  Bytes f(8, 0);
  append(f, s.bits.bytes());
  const uint32_t cls = static_cast<uint32_t>(f.size());
  append(f, s.classes.bytes());
  const uint32_t aux = static_cast<uint32_t>(f.size());
  append(f, s.aux);
  Bytes h;
  putU32(h, cls);
  putU32(h, aux);
  std::copy(h.begin(), h.end(), f.begin());
  return f;
}

}  // namespace kelvo::test::seeds

#endif  // KELVO_TESTS_SEEDS_V_KEY_FRAME_STREAMS_H
