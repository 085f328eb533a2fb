// Narrowing of 64-bit counts and offsets into the 32-bit fields and
// arguments that the exported interface fixes.
#ifndef KELVO_CORE_CLAMP_H
#define KELVO_CORE_CLAMP_H

#include <cstdint>

namespace kelvo {

// v limited to [lo, hi].
constexpr int64_t clampTo(int64_t v, int64_t lo, int64_t hi) { return v < lo ? lo : v > hi ? hi : v; }

// v as a signed 32-bit value, saturated at both ends.
constexpr int32_t clampToInt32(int64_t v) {
  return static_cast<int32_t>(clampTo(v, INT32_MIN, INT32_MAX));
}

// A byte count as a 32-bit length: negative counts become 0.
constexpr int32_t clampLength(int64_t v) { return static_cast<int32_t>(clampTo(v, 0, INT32_MAX)); }

}  // namespace kelvo

#endif  // KELVO_CORE_CLAMP_H
