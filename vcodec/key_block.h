// The 4x4 block grammar shared by the key-frame decoders (colour, small
// header, alpha): the three streams, the block walk, and the block bodies
// (predicted, fill-left, raw).
//
// A key frame carries three forward-only streams:
//   bits     MSB first: block modes, table-select bits, escape bits, mantissas
//   classes  MSB first: one 3-bit length class per coded sample
//   aux      bytes: 2-byte repeat masks, raw samples (16-bit LE), raw blocks
// Each reader yields zeros past the end of the frame and remembers the
// overrun; the decoders test ok() once per block and refuse the frame then.
#ifndef KELVO_VCODEC_KEY_BLOCK_H
#define KELVO_VCODEC_KEY_BLOCK_H

#include <cstdint>
#include <cstring>

#include "core/bit_reader.h"
#include "core/byte_cursor.h"
#include "vcodec/delta_code.h"

namespace kelvo {

struct KeyStreams {
  BitReader bits;
  BitReader classes;
  ByteCursor aux;  // over the whole frame, positioned at the aux stream

  bool ok() const { return bits.ok() && classes.ok() && aux.ok(); }
};

// A plane of 16-bit samples; index = row * stride + column.
struct KeyPlane {
  uint16_t* s;
  int64_t stride;
};

enum class KeyBlockKind { kFull, kRightEdge, kBottomBand, kCorner };

struct KeyBlockPlace {
  int64_t x, y;    // top-left sample
  int rows, cols;  // 4 x 4 for a full block
  KeyBlockKind kind;
};

// Visits the blocks of a width x height plane in stream order: each block
// row of full blocks and its right-edge block, then the bottom band and its
// corner block. Stops at the first block for which fn returns false and
// returns false then.
template <class Fn>
bool walkKeyBlocks(int64_t width, int64_t height, Fn&& fn) {
  const int64_t w4 = width & ~int64_t{3};
  const int64_t h4 = height & ~int64_t{3};
  const int wr = static_cast<int>(width - w4);
  const int hr = static_cast<int>(height - h4);
  for (int64_t y = 0; y < h4; y += 4) {
    for (int64_t x = 0; x < w4; x += 4)
      if (!fn(KeyBlockPlace{x, y, 4, 4, KeyBlockKind::kFull})) return false;
    if (wr > 0 && !fn(KeyBlockPlace{w4, y, 4, wr, KeyBlockKind::kRightEdge})) return false;
  }
  if (hr > 0) {
    for (int64_t x = 0; x < w4; x += 4)
      if (!fn(KeyBlockPlace{x, h4, hr, 4, KeyBlockKind::kBottomBand})) return false;
    if (wr > 0 && !fn(KeyBlockPlace{w4, h4, hr, wr, KeyBlockKind::kCorner})) return false;
  }
  return true;
}

// Predictor offset of a block mode: 0 left, 1 up, 2 up-left; every other
// mode predicts a sample from its own present value.
inline int64_t modeOffset(uint32_t mode, int64_t stride) {
  switch (mode) {
    case 0:
      return -1;
    case 1:
      return -stride;
    case 2:
      return -stride - 1;
    default:
      return 0;
  }
}

// Fill-left block: each row takes, over its columns, the sample just left
// of its first one (for column 0 the last sample of the row above). The
// caller has refused the block at the plane origin, which has none.
inline void fillLeftBlock(KeyPlane pl, int64_t base, int rows, int cols) {
  if (rows == 4 && cols == 4) {
    // A full block: each row is one 8-byte store of its fill value. Row r's
    // value is read after row r - 1 is written (column 0 reads the row above).
    for (int r = 0; r < 4; ++r) {
      uint16_t* row = pl.s + base + r * pl.stride;
      const uint64_t v = row[-1];
      const uint64_t four = v * 0x0001000100010001u;
      std::memcpy(row, &four, sizeof four);
    }
    return;
  }
  for (int r = 0; r < rows; ++r) {
    uint16_t* row = pl.s + base + r * pl.stride;
    const uint16_t v = row[-1];
    for (int c = 0; c < cols; ++c) row[c] = v;
  }
}

// Raw block: rows x cols raw samples from the aux stream, row by row.
inline void rawBlock(KeyPlane pl, KeyStreams& st, int64_t base, int rows, int cols) {
  for (int r = 0; r < rows; ++r) {
    uint16_t* row = pl.s + base + r * pl.stride;
    for (int c = 0; c < cols; ++c) row[c] = st.aux.u16le();
  }
}

// How a predicted block checks that a predictor lies in the plane.
enum class PositionCheck {
  kOwnSample,   // each sample's own index + its offset
  kBlockCorner  // the block's top-left index + the sample's offset
};

// Predicted block: a 2-byte repeat mask (bit r * cols + c for row r, column
// c), then each sample in raster order is a copy of its predictor (mask bit
// set) or coded:
//   plain loop   class k; 7: raw sample; 0..6: predictor + delta
//   escape loop  escape bit; 1: raw sample; 0: class k (0..7), pred + delta
// with a short-form delta of k + 1 mantissa bits from `table` (entry 2).
// offsets[i] is the predictor offset of sample i, or, with no offsets, every
// sample's offset is `uniform`. A sample taken from its predictor first has
// its position checked (raw samples are not); the check is skipped for the
// whole block when no sample of it can fail. Returns false on a predictor
// before the plane start.
template <bool kEscape>
bool predictedBlock(KeyPlane pl, KeyStreams& st, const int32_t* table, int64_t base, int rows,
                    int cols, const int64_t* offsets, int64_t uniform, PositionCheck check) {
  const uint32_t mask = st.aux.u16le();
  int64_t minOffset = offsets ? 0 : uniform;
  if (offsets)
    for (int i = 0; i < rows * cols; ++i)
      if (offsets[i] < minOffset) minOffset = offsets[i];
  // Every sample's index is at least the corner's, so this covers both kinds.
  const bool checked = base + minOffset < 0;

  int i = 0;
  for (int r = 0; r < rows; ++r) {
    const int64_t rowBase = base + r * pl.stride;
    for (int c = 0; c < cols; ++c, ++i) {
      const int64_t p = rowBase + c;
      const int64_t d = offsets ? offsets[i] : uniform;
      const int64_t at = (check == PositionCheck::kOwnSample ? p : base) + d;
      if (mask & (1u << i)) {
        if (checked && at < 0) return false;
        pl.s[p] = pl.s[p + d];
        continue;
      }
      uint32_t k;
      if (kEscape) {
        if (st.bits.bit()) {
          pl.s[p] = st.aux.u16le();
          continue;
        }
        k = st.classes.read(3);
      } else {
        k = st.classes.read(3);
        if (k == 7) {
          pl.s[p] = st.aux.u16le();
          continue;
        }
      }
      if (checked && at < 0) return false;
      const uint32_t v = st.bits.read(shortMantissaBits(k));
      pl.s[p] = addDelta(pl.s[p + d], table[shortCodeIndex(k, v)]);
    }
  }
  return true;
}

}  // namespace kelvo

#endif  // KELVO_VCODEC_KEY_BLOCK_H
