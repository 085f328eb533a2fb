// The walk over the blocks of a key-frame plane: each block's mode, then
// its body through the reference code of key_block.h or, for predicted full
// blocks that qualify, the fast path of key_block_fast.h.
#ifndef KELVO_VCODEC_KEY_BLOCK_WALK_H
#define KELVO_VCODEC_KEY_BLOCK_WALK_H

#include <cstdint>
#include <cstring>

#include "vcodec/key_block.h"
#include "vcodec/key_block_fast.h"

namespace kelvo {

// What a key frame's blocks are coded with.
struct KeyCoding {
  unsigned modeBits;             // 2 or 3
  bool selectBit;                // predicted blocks carry a table-select bit
  const int32_t* table;          // active table (entry 2), select bit 0 or absent
  const int32_t* coarse;         // coarse table (entry 2), select bit 1
  PositionCheck fullBlockCheck;  // edge blocks always check each sample
  // Full blocks of the plain loop may take the fast path (key_block_fast.h);
  // it needs readers with read-ahead, and gives the same result.
  bool fastBlocks = false;
  // Each block row is cleared (over the whole stride) before its blocks.
  bool clearRows = false;
};

enum class KeyBlockStatus {
  kOk,
  kModeThreeAtOrigin,  // fill-left at the plane origin, which has no left sample
  kBadPosition,        // a predictor before the plane start
  kOverrun             // a stream ran past the end of the frame
};

// Decodes every block of a width x height plane. A block's mode is its next
// modeBits bits:
//   3         fill-left
//   4         plain loop: raw block; escape loop: as 5..7
//   5..7      full block: nothing written or read; edge block: predicted
//   0..2      predicted, with the mode's predictor offset
// An edge block of modes 4..7 predicts from each sample's present value.
// offsetsFor(place, mode, offsets) gives the 16 predictor offsets of a
// predicted block (most decoders: the mode's offset for every sample), and
// offsetsFor.uniform(place) is true when they are all the mode's offset.
// The streams are checked once per block.
template <bool kEscape, class OffsetsFn>
KeyBlockStatus decodeKeyBlocks(KeyPlane pl, KeyStreams& st, const KeyCoding& cd, int64_t width,
                               int64_t height, OffsetsFn&& offsetsFor) {
  KeyBlockStatus status = KeyBlockStatus::kOk;
  walkKeyBlocks(width, height, [&](const KeyBlockPlace& b) {
    const int64_t base = b.y * pl.stride + b.x;
    const bool full = b.kind == KeyBlockKind::kFull;
    if (cd.clearRows && b.x == 0)
      std::memset(pl.s + base, 0, static_cast<size_t>(b.rows * pl.stride) * sizeof(uint16_t));
    const uint32_t mode = st.bits.read(cd.modeBits);
    if (mode == 3) {
      if (b.x == 0 && b.y == 0) {
        status = KeyBlockStatus::kModeThreeAtOrigin;
        return false;
      }
      fillLeftBlock(pl, base, b.rows, b.cols);
    } else if (mode == 4 && !kEscape) {
      rawBlock(pl, st, base, b.rows, b.cols);
    } else if (mode >= 4 && full) {
      // Skipped: the block keeps what the plane held.
    } else {
      const int32_t* table = cd.table;
      if (cd.selectBit && st.bits.bit()) table = cd.coarse;
      if (!kEscape && full && cd.fastBlocks && offsetsFor.uniform(b) &&
          tryFastBlock(pl.s, base, pl.stride, mode, st, table))
        return true;  // the fast path checked its streams' room up front
      // A table of per-sample offsets only for blocks whose offsets vary.
      int64_t offsets[16];
      const int64_t* perSample = nullptr;
      if (!offsetsFor.uniform(b)) {
        offsetsFor(b, mode, offsets);
        perSample = offsets;
      }
      const PositionCheck check = full ? cd.fullBlockCheck : PositionCheck::kOwnSample;
      if (!predictedBlock<kEscape>(pl, st, table, base, b.rows, b.cols, perSample,
                                   modeOffset(mode, pl.stride), check)) {
        status = KeyBlockStatus::kBadPosition;
        return false;
      }
    }
    if (!st.ok()) {
      status = KeyBlockStatus::kOverrun;
      return false;
    }
    return true;
  });
  return status;
}

}  // namespace kelvo

#endif  // KELVO_VCODEC_KEY_BLOCK_WALK_H
