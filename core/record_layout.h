// Helpers of the compile-time layout checks of the exported records, which
// state each offset and size for 32-bit and for 64-bit pointers.
#ifndef KELVO_CORE_RECORD_LAYOUT_H
#define KELVO_CORE_RECORD_LAYOUT_H

#include <cstddef>

namespace kelvo::layout {

constexpr size_t P = sizeof(void*);
static_assert(P == 4 || P == 8, "pointers of 32 or 64 bits");

constexpr size_t alignUp(size_t v, size_t a) { return (v + a - 1) / a * a; }

// The size a record has with 32-bit and with 64-bit pointers.
constexpr size_t perWord(size_t size32, size_t size64) { return P == 4 ? size32 : size64; }

}  // namespace kelvo::layout

#endif  // KELVO_CORE_RECORD_LAYOUT_H
