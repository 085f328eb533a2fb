// Delta codes of the V streams: how a length class and a mantissa pick a
// table entry, and how an entry is added to a 16-bit sample.
#ifndef KELVO_VCODEC_DELTA_CODE_H
#define KELVO_VCODEC_DELTA_CODE_H

#include <cstdint>

namespace kelvo {

// Short form: a class k (0..7) with a k + 1 bit mantissa v, looked up from a
// pointer at entry 2 of its table; reaches code indices 2..511.
inline uint32_t shortCodeIndex(uint32_t k, uint32_t v) { return (2u << k) + v; }
inline unsigned shortMantissaBits(uint32_t k) { return k + 1; }

// Long form: a class k (0..6) with a k + 2 bit mantissa v, looked up from
// entry 0 of its table; reaches entries 4..511.
inline uint32_t longCodeIndex(uint32_t k, uint32_t v) { return (4u << k) + v; }
inline unsigned longMantissaBits(uint32_t k) { return k + 2; }

// The predictor plus a table entry, modulo 2^16: an entry is added as one
// integer, so a channel's carry or borrow passes into the next one.
inline uint16_t addDelta(uint16_t predictor, int32_t entry) {
  return static_cast<uint16_t>(static_cast<uint32_t>(predictor) + static_cast<uint32_t>(entry));
}

}  // namespace kelvo

#endif  // KELVO_VCODEC_DELTA_CODE_H
