// Seeds for the V key-frame fuzz targets: hand-made frames of each decoder,
// behind the control bytes that set their records (fuzz/v_key_frame_input.h).
#include "fuzz/v_key_frame_input.h"
#include "support/seeds.h"
#include "vcodec_hand_bytes.h"

namespace kelvo::test {
namespace {

using fuzz::VKeyControl;

struct Streams {
  Bits bits;
  Bits classes;
  Bytes aux;
};

Bytes withControl(const VKeyControl& c, const Bytes& stream) {
  Bytes out = c.encode();
  append(out, stream);
  return out;
}

// A colour frame with a 16-byte header and a 32-bit section table (form C,
// or D when animated: bytes 12-15 then hold ani_position).
Bytes colourFrame(const Streams& s, bool animated, int32_t ani) {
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
Streams leftChain(int modeBits, bool selectBit) {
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
Streams rawThenFill() {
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

std::vector<Bytes> colourSeeds() {
  std::vector<Bytes> out;
  VKeyControl c;
  c.flags = fuzz::kHeaderV11;
  out.push_back(withControl(c, colourFrame(leftChain(2, false), false, 0)));
  c.flags = fuzz::kModeBits3 | fuzz::kVersion7 | fuzz::kMultiFrame;
  c.width = 9;
  c.height = 4;
  out.push_back(withControl(c, colourFrame(rawThenFill(), true, 6)));
  // Escape loop: an escaped raw sample and copies.
  Streams e;
  e.bits.put(0, 2);
  e.bits.put(1, 1);
  putU16(e.aux, 0xFFFE);
  putU16(e.aux, 0x4321);
  c = VKeyControl{};
  c.flags = fuzz::kRawEscape;
  out.push_back(withControl(c, colourFrame(e, false, 0)));
  // A frame delta table ahead of the block.
  Streams l = leftChain(3, true);
  Bytes table;
  for (int i = 0; i < 512; ++i) table.push_back(static_cast<uint8_t>(i & 1));
  for (int i = 0; i < 512; ++i) putU16(table, i * 3);
  l.aux.insert(l.aux.begin(), table.begin(), table.end());
  c.flags = fuzz::kLocalTable | fuzz::kModeBits3;
  out.push_back(withControl(c, colourFrame(l, false, 0)));
  return out;
}

Bytes tinyFrame(const Streams& s) {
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

std::vector<Bytes> tinySeeds() {
  std::vector<Bytes> out;
  VKeyControl c;
  c.flags = fuzz::kModeBits3;
  out.push_back(withControl(c, tinyFrame(leftChain(3, true))));
  c.width = 9;
  c.height = 4;
  out.push_back(withControl(c, tinyFrame(rawThenFill())));
  // A 3 x 3 corner block of copies.
  Streams s;
  s.bits.put(0, 3);
  s.bits.put(0, 1);
  putU16(s.aux, 0x01FE);
  s.classes.cls(7);
  putU16(s.aux, 0x1357);
  c.width = 3;
  c.height = 3;
  out.push_back(withControl(c, tinyFrame(s)));
  return out;
}

Bytes alphaStream(const Streams& s) {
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

std::vector<Bytes> alphaSeeds() {
  std::vector<Bytes> out;
  VKeyControl c;
  c.flags = fuzz::kModeBits3 | fuzz::kVersion7;
  c.width = 17;
  c.height = 4;
  out.push_back(withControl(c, alphaStream(rawThenFill())));
  // Width 6: right-edge blocks only, which check each sample's position.
  c.width = 6;
  c.height = 4;
  c.flags = fuzz::kVersion7;
  out.push_back(withControl(c, alphaStream(leftChain(2, false))));
  return out;
}

}  // namespace
KELVO_REGISTER_SEEDS("v_key_frame_color_fuzzer", colourSeeds);
KELVO_REGISTER_SEEDS("v_key_frame_tiny_fuzzer", tinySeeds);
KELVO_REGISTER_SEEDS("v_key_frame_alpha_fuzzer", alphaSeeds);
}  // namespace kelvo::test
