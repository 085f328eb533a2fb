// The fast path of the key-frame block grammar: a predicted full 4 x 4
// block of the plain loop whose predictors all lie inside the plane (modes
// 0 to 2, no position check needed), decoded without a branch per sample.
//
// Every sample is worked out from 0/1 flags and masks: the class and the
// mantissa are peeked and only the bits the sample uses are consumed, the
// raw sample is loaded and only kept (and stepped over) when the class asks
// for it, and the result is chosen by masks. The caller proves once per
// block that the three streams hold enough bytes for the worst case, so no
// sample tests a bound. The result is that of predictedBlock().
#ifndef KELVO_VCODEC_KEY_BLOCK_FAST_H
#define KELVO_VCODEC_KEY_BLOCK_FAST_H

#include <cstdint>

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

// Blocks with at least this many copied samples decode their coded
// samples in a pass of their own (see fastPredictedBlock).
constexpr int kTwoPassCopies = 9;

// Set bits of a 16-bit value.
inline int bitCount16(uint32_t v) {
  v = v - ((v >> 1) & 0x5555u);
  v = (v & 0x3333u) + ((v >> 2) & 0x3333u);
  v = (v + (v >> 4)) & 0x0F0Fu;
  return static_cast<int>((v + (v >> 8)) & 0x1Fu);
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
    } else if (bitCount16(mask) < kTwoPassCopies) {
#pragma GCC unroll 4
      for (int r = 0; r < 4; ++r) {
        bits.refill();  // a row takes at most 28 bits
        uint16_t* row = s + r * stride;
        uint32_t left = row[-1];
#pragma GCC unroll 4
        for (int c = 0; c < 4; ++c) {
          const unsigned i = static_cast<unsigned>(4 * r + c);
          const uint32_t copy = (mask >> i) & 1u;
          const uint32_t k = static_cast<uint32_t>(classes.peek(3));
          classes.skip(3u & (copy - 1u));  // a copied sample has no class
          const uint32_t raw = static_cast<uint32_t>(k == 7) & (copy ^ 1u);
          const uint32_t coded = (copy | raw) ^ 1u;
          const unsigned n = (k + 1u) & (0u - coded);
          const uint32_t v = static_cast<uint32_t>(bits.peek(n));
          bits.skip(n);
          const uint32_t rawValue = loadU16LE(aux);
          aux += 2 * raw;
          const uint32_t pred = predictor<kMode>(row, c, stride, left);
          // A copied or raw sample looks up index 0 (entry 2), which is 0 in
          // every table; a raw one starts from its raw value.
          const uint32_t index = ((2u << k) + v) & (0u - coded);
          const uint32_t base = pred ^ ((pred ^ rawValue) & (0u - raw));
          const uint32_t value = base + static_cast<uint32_t>(table[index]);
          row[c] = static_cast<uint16_t>(value);
          left = value & 0xFFFFu;
        }
      }
    } else {
      // Many copies: first the coded samples (mask bit 0), in order, each
      // to what it adds to its predictor or, for a raw one, its raw value;
      // then all 16 samples, a copy taking its predictor and a coded one the
      // next of those. So a copied sample costs no stream decoding.
      uint32_t add[17] = {}, rawSelect[17] = {};
      const int coded = 16 - bitCount16(mask);
      for (int j = 0; j < coded; ++j) {
        if ((j & 3) == 0) bits.refill();  // four mantissas take at most 28 bits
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
        add[j] = (entry & delta) | (rawValue & ~delta);
        rawSelect[j] = ~delta;
      }
      int j = 0;
#pragma GCC unroll 4
      for (int r = 0; r < 4; ++r) {
        uint16_t* row = s + r * stride;
        uint32_t left = row[-1];
#pragma GCC unroll 4
        for (int c = 0; c < 4; ++c) {
          const unsigned i = static_cast<unsigned>(4 * r + c);
          const uint32_t copy = (mask >> i) & 1u;
          const uint32_t pred = predictor<kMode>(row, c, stride, left);
          const uint32_t a = add[j], raw = rawSelect[j];
          const uint32_t codedValue = ((pred + a) & ~raw) | (a & raw);
          const uint32_t keep = 0u - copy;
          const uint32_t value = ((pred & keep) | (codedValue & ~keep)) & 0xFFFFu;
          row[c] = static_cast<uint16_t>(value);
          left = value;
          j += static_cast<int>(copy ^ 1u);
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
