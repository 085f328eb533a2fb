// The fast path of the key-frame block grammar: a predicted full 4 x 4
// block of the plain loop whose predictors all lie inside the plane (modes
// 0 to 2, no position check needed), decoded without a branch per sample.
//
// A block is decoded in two passes. The first walks only the coded samples
// (mask bit 0), without a branch per sample: the class and the mantissa are
// peeked and only the bits the sample uses are consumed, the raw sample is
// loaded and only kept (and stepped over) when the class asks for it, and
// what the sample adds to its predictor (or its raw value) is placed at the
// sample's position. The second pass gives every sample its predictor plus
// that, with no choice left to make. The caller proves once per block that
// the three streams hold enough bytes for the worst case, so no sample tests
// a bound. The result is that of predictedBlock().
#ifndef KELVO_VCODEC_KEY_BLOCK_FAST_H
#define KELVO_VCODEC_KEY_BLOCK_FAST_H

#include <cstdint>
#include <cstring>

#include "core/bit_reader.h"
#include "core/byte_cursor.h"
#include "vcodec/key_block.h"

namespace kelvo {

// Worst case of one full block in the plain loop: the bit stream needs 4
// refills of at most 8 bytes' advance after the mode bits (16 mantissas of
// at most 7 bits), the class stream one refill, the aux stream a mask and
// 16 raw samples.
constexpr uint64_t kFastBitRoom = 32;
constexpr uint64_t kFastClassRoom = 8;
constexpr uint64_t kFastAuxRoom = 2 + 16 * 2;

inline bool fastBlockFits(const KeyStreams& st) {
  return st.bits.hasRoom(kFastBitRoom) && st.classes.hasRoom(kFastClassRoom) &&
         st.aux.has(kFastAuxRoom);
}

// The sample a mode predicts for column c of `row`, given the sample just
// decoded to its left.
template <int kMode>
inline uint32_t predictor(const uint16_t* row, int c, int64_t stride, uint32_t left) {
  if (kMode == 0) return left;
  if (kMode == 1) return row[c - stride];
  return row[c - stride - 1];
}

// Mode 0 predicts from the left, 1 from above, 2 from above-left. `s` is
// the block's top-left sample, `table` the active table at entry 2.
template <int kMode>
void fastPredictedBlock(uint16_t* s, int64_t stride, KeyStreams& st, const int32_t* table) {
  const uint8_t* aux = st.aux.data() + st.aux.pos();
  const uint8_t* const auxStart = aux;
  const uint32_t mask = loadU16LE(aux);
  aux += 2;
  if (mask == 0xFFFFu) {
    // Every sample copies its predictor: nothing more is read.
#pragma GCC unroll 4
    for (int r = 0; r < 4; ++r) {
      uint16_t* row = s + r * stride;
      uint32_t left = row[-1];
#pragma GCC unroll 4
      for (int c = 0; c < 4; ++c) {
        left = predictor<kMode>(row, c, stride, left);
        row[c] = static_cast<uint16_t>(left);
      }
    }
    st.aux.skip(2);
    return;
  }
  {
    BitReader::Unchecked bits(st.bits);
    BitReader::Unchecked classes(st.classes);
    classes.refill();  // 16 classes of 3 bits fit in one refill
    if (mask == 0 && (classes.window() >> 16) == 0xFFFFFFFFFFFFu) {
      // Sixteen raw samples (class 7 each): no mantissa bits.
      classes.skip(48);
#pragma GCC unroll 4
      for (int r = 0; r < 4; ++r)
#pragma GCC unroll 4
        for (int c = 0; c < 4; ++c) s[r * stride + c] = loadU16LE(aux + 8 * r + 2 * c);
      aux += 32;
    } else {
      // Pass one, the coded samples in order: at its position each leaves
      // what it adds to its predictor and whether it keeps the predictor
      // (a raw sample drops it and adds its raw value). A copied sample
      // keeps its predictor and adds 0, so it costs no stream decoding.
      uint16_t add[16] = {}, keepPred[16];
      std::memset(keepPred, 0xFF, sizeof keepPred);
      uint32_t coded = ~mask & 0xFFFFu;
      for (unsigned j = 0; coded != 0; ++j) {
        if ((j & 3) == 0) bits.refill();  // four mantissas take at most 28 bits
        const unsigned i = static_cast<unsigned>(__builtin_ctz(coded));
        coded &= coded - 1;
        const uint32_t k = static_cast<uint32_t>(classes.peek(3));
        classes.skip(3);
        const uint32_t delta = 0u - static_cast<uint32_t>(k != 7);  // class 7: raw
        const unsigned n = (k + 1u) & delta;
        const uint32_t v = static_cast<uint32_t>(bits.peek(n));
        bits.skip(n);
        const uint32_t rawValue = loadU16LE(aux);
        aux += 2 & ~delta;
        // A raw sample looks up index 0 (entry 2), which is 0 in every table.
        const uint32_t entry = static_cast<uint32_t>(table[((2u << k) + v) & delta]);
        add[i] = static_cast<uint16_t>((entry & delta) | (rawValue & ~delta));
        keepPred[i] = static_cast<uint16_t>(delta);
      }
      // Pass two, every sample.
#pragma GCC unroll 4
      for (int r = 0; r < 4; ++r) {
        uint16_t* row = s + r * stride;
        uint32_t left = row[-1];
#pragma GCC unroll 4
        for (int c = 0; c < 4; ++c) {
          const int i = 4 * r + c;
          // Only the low 16 bits matter, so the sum needs no mask.
          left = (predictor<kMode>(row, c, stride, left) & keepPred[i]) + add[i];
          row[c] = static_cast<uint16_t>(left);
        }
      }
    }
  }
  st.aux.skip(static_cast<uint64_t>(aux - auxStart));
}

// Decodes the block through the fast path when it qualifies: the caller has
// read the mode and the table-select bit of a full block in the plain loop.
// False leaves everything untouched for the reference path.
inline bool tryFastBlock(uint16_t* plane, int64_t base, int64_t stride, uint32_t mode,
                         KeyStreams& st, const int32_t* table) {
  if (mode > 2 || base + modeOffset(mode, stride) < 0 || !fastBlockFits(st)) return false;
  uint16_t* s = plane + base;
  if (mode == 0)
    fastPredictedBlock<0>(s, stride, st, table);
  else if (mode == 1)
    fastPredictedBlock<1>(s, stride, st, table);
  else
    fastPredictedBlock<2>(s, stride, st, table);
  return true;
}

}  // namespace kelvo

#endif  // KELVO_VCODEC_KEY_BLOCK_FAST_H
