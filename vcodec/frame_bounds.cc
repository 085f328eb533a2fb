#include "vcodec/frame_bounds.h"

#include <climits>

namespace kelvo {
namespace {

constexpr int64_t kKeyBitsPerBlock = 3 + 1 + 16 * 7;
constexpr int64_t kKeyClassBitsPerBlock = 16 * 3;
constexpr int64_t kKeyAuxBytesPerBlock = 2 + 16 * 2;
// Inter block: mode, select bit, 16 x (copy bit, class, long mantissa);
// a macroblock's 19 header bits and a strip's 2 skip bits, counted again
// for every block, cover what the walk adds around the blocks.
constexpr int64_t kDiffBitsPerBlock = 3 + 1 + 16 * (1 + 3 + 8) + 19 + 2;
// Alignment padding after each stream.
constexpr int64_t kStreamPad = 4;
// Geometry fields are 32-bit, so this many blocks is out of any reach; it
// keeps every product below in 64 bits.
constexpr int64_t kMaxSide = INT32_MAX;

constexpr int64_t kManyBlocks = INT32_MAX;

int64_t side(int64_t v) { return v < 0 ? 0 : v > kMaxSide ? kMaxSide : v; }
int64_t blocksOf(int64_t width, int64_t height) {
  return ((side(width) + 3) / 4) * ((side(height) + 3) / 4);
}
int64_t bytesOfBits(int64_t bits) { return (bits + 7) / 8; }
int64_t clampToInt32(int64_t v) { return v > INT32_MAX ? INT32_MAX : v; }

}  // namespace

int64_t keyFrameByteBound(int64_t width, int64_t height, int64_t headBytes) {
  const int64_t blocks = blocksOf(width, height);
  // A plane of more blocks needs more than INT32_MAX bytes anyway; below
  // it no term or sum can wrap.
  if (blocks > kManyBlocks) return INT32_MAX;
  const int64_t bytes = side(headBytes) + bytesOfBits(blocks * kKeyBitsPerBlock) +
                        bytesOfBits(blocks * kKeyClassBitsPerBlock) +
                        blocks * kKeyAuxBytesPerBlock + 3 * kStreamPad;
  return clampToInt32(bytes);
}

int64_t diffFrameByteBound(int64_t width, int64_t height, int64_t headBytes) {
  const int64_t blocks = blocksOf(width, height);
  if (blocks > kManyBlocks) return INT32_MAX;
  const int64_t rawBytes = blocks * 16 * 2;
  const int64_t bytes =
      side(headBytes) + bytesOfBits(blocks * kDiffBitsPerBlock) + rawBytes + 2 * kStreamPad;
  return clampToInt32(bytes);
}

}  // namespace kelvo
