// The arithmetic of W plane reconstruction, shared by every plane decoder of
// both generations: the block-mode predictors, the fold, the quantiser step
// and the reconstruction of a sample from its prediction and residual.
//
// A sample is held in a 32-bit word whose bytes are its channels (one byte
// for palette-index and gray planes, two for 16-bit planes, three or four
// for colour planes); unused high bytes are zero and stay zero under every
// predictor. Predictions work on each byte by itself. Where the per-byte
// result can be had exactly with packed arithmetic on the whole word
// (averages, byte-wise sums), it is computed that way; the rest loops over
// the first `Bytes` channels.
#ifndef KELVO_WCODEC_PREDICTORS_H
#define KELVO_WCODEC_PREDICTORS_H

#include <cstdint>

namespace kelvo::wpredict {

// The number of block modes that have a predictor; a mode at or above this
// fails the plane.
constexpr uint32_t kModeCount = 16;
// Copy modes: no class, no residual.
constexpr uint32_t kCopyLeft = 5;
constexpr uint32_t kCopyUp = 6;

inline bool isCopyMode(uint32_t mode) { return mode == kCopyLeft || mode == kCopyUp; }
// Modes that predict from one neighbour and follow the edge rules of their
// decoder (W, N, NW, NE).
inline bool isSingleNeighbour(uint32_t mode) { return mode <= 2 || mode == 4; }
// Modes that read NE and take N in its place at the end of a group.
inline bool readsNE(uint32_t mode) { return mode == 4 || mode == 8 || mode == 11 || mode == 12; }

// fold(v): v as an unsigned 32-bit number, replaced by its complement when
// above 255; the low 8 bits. 256 -> 255, 300 -> 211, -1 -> 0, -5 -> 4.
inline uint32_t fold(uint32_t v) { return (v > 255u ? ~v : v) & 0xFFu; }

// Median edge detector on one channel (a = W, b = N, c = NW).
inline uint32_t median(uint32_t a, uint32_t b, uint32_t c) {
  const uint32_t lo = a < b ? a : b;
  const uint32_t hi = a < b ? b : a;
  if (c >= hi) return lo;
  if (c <= lo) return hi;
  return a + b - c;
}

inline uint32_t absDiff(uint32_t a, uint32_t b) { return a > b ? a - b : b - a; }

// Mode 13 on one channel: W when |W - NW| equals |N - NW|, else N.
inline uint32_t mode13(uint32_t w, uint32_t n, uint32_t nw) {
  return absDiff(w, nw) == absDiff(n, nw) ? w : n;
}
// Mode 14 on one channel: fold(N + W - NW).
inline uint32_t mode14(uint32_t w, uint32_t n, uint32_t nw) { return fold(w + n - nw); }
// Mode 15 on one channel: fold(W + ((W - N) mod 2^32) / 2), a logical shift.
inline uint32_t mode15(uint32_t w, uint32_t n) { return fold(w + ((w - n) >> 1)); }

// Packed byte-wise operations on four channels at once; exact per byte.
inline uint32_t avg2(uint32_t a, uint32_t b) {
  return (a & b) + (((a ^ b) & 0xFEFEFEFEu) >> 1);
}
inline uint32_t avg4(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  constexpr uint32_t m = 0x00FF00FFu;
  const uint32_t lo = (a & m) + (b & m) + (c & m) + (d & m);
  const uint32_t hi = ((a >> 8) & m) + ((b >> 8) & m) + ((c >> 8) & m) + ((d >> 8) & m);
  return ((lo >> 2) & m) | (((hi >> 2) & m) << 8);
}
// Byte-wise sum mod 256, no carry between channels.
inline uint32_t addBytes(uint32_t a, uint32_t b) {
  return ((a & 0x7F7F7F7Fu) + (b & 0x7F7F7F7Fu)) ^ ((a ^ b) & 0x80808080u);
}
// Byte-wise product mod 256 with a factor of 0 to 255.
inline uint32_t mulBytes(uint32_t r, uint32_t factor) {
  constexpr uint32_t m = 0x00FF00FFu;
  return (((r & m) * factor) & m) | (((((r >> 8) & m) * factor) & m) << 8);
}

template <int Bytes, class Op>
inline uint32_t perByte(uint32_t w, uint32_t n, uint32_t nw, Op op) {
  uint32_t out = 0;
  for (int i = 0; i < Bytes; ++i) {
    const int s = 8 * i;
    out |= op((w >> s) & 0xFFu, (n >> s) & 0xFFu, (nw >> s) & 0xFFu) << s;
  }
  return out;
}

// The prediction of block mode `mode` (0-4, 7-15) from the four neighbours.
// Single-neighbour modes give their neighbour as it stands; the caller has
// applied its edge rules by choosing which pixel it passes. Copy modes and
// modes above 15 are not predicted here.
template <int Bytes>
inline uint32_t predict(uint32_t mode, uint32_t w, uint32_t n, uint32_t nw, uint32_t ne) {
  switch (mode) {
    case 0:
      return w;
    case 1:
      return n;
    case 2:
      return nw;
    case 3:
      return perByte<Bytes>(w, n, nw, median);
    case 4:
      return ne;
    case 7:
      return avg2(n, w);
    case 8:
      return avg2(n, avg2(ne, w));
    case 9:
      return avg2(nw, w);
    case 10:
      return avg2(nw, n);
    case 11:
      return avg2(ne, n);
    case 12:
      return avg4(n, w, nw, ne);
    case 13:
      return perByte<Bytes>(w, n, nw, mode13);
    case 14:
      return perByte<Bytes>(w, n, nw, mode14);
    case 15:
      return perByte<Bytes>(w, n, nw, [](uint32_t a, uint32_t b, uint32_t) { return mode15(a, b); });
    default:
      return 0;
  }
}

// The activity of a sample over the channels in `mask` (one bit set per
// byte that counts, e.g. 0x7 for bytes 0-2): the sum of |N - NW| + |W - N| +
// |NW - W| over those channels.
template <uint32_t Mask>
inline uint32_t activity(uint32_t w, uint32_t n, uint32_t nw) {
  uint32_t a = 0;
  for (int i = 0; i < 4; ++i) {
    if (!((Mask >> i) & 1u)) continue;
    const int s = 8 * i;
    const uint32_t cw = (w >> s) & 0xFFu, cn = (n >> s) & 0xFFu, cnw = (nw >> s) & 0xFFu;
    a += absDiff(cn, cnw) + absDiff(cw, cn) + absDiff(cnw, cw);
  }
  return a;
}

// The quantiser limit of a quality (88 - 8q, signed: negative above 11).
inline int32_t quantLimit(int quality) { return 88 - 8 * quality; }

// The step of a sample off the zero-step edges, from its threshold T, the
// limit L, its activity and the divisor d: L / d (signed, toward zero) when
// T >= L, else min(L, max(activity, T)) / d.
inline int32_t quantStep(int32_t threshold, int32_t limit, uint32_t act, int32_t divisor) {
  if (threshold >= limit) return limit / divisor;
  const uint32_t lo = act < static_cast<uint32_t>(threshold) ? static_cast<uint32_t>(threshold) : act;
  const uint32_t v = lo < static_cast<uint32_t>(limit) ? lo : static_cast<uint32_t>(limit);
  return static_cast<int32_t>(v / static_cast<uint32_t>(divisor));
}

// A sample from its prediction p and residual r, byte by byte: the bytes in
// `quantMask` (0xFF per scaled byte) take r x (step + 1), the others r
// itself, each mod 256.
inline uint32_t reconstructBytes(uint32_t p, uint32_t r, int32_t step, uint32_t quantMask) {
  const uint32_t factor = static_cast<uint32_t>(step + 1) & 0xFFu;
  const uint32_t scaled = (mulBytes(r, factor) & quantMask) | (r & ~quantMask);
  return addBytes(p, scaled);
}

}  // namespace kelvo::wpredict

#endif  // KELVO_WCODEC_PREDICTORS_H
