// Test-only canonical prefix codes from code lengths, in the counting form
// of RFC 1951 section 3.2.2 (bl_count, next_code). Only for length sets
// whose Kraft sum is at most 1.
#ifndef KELVO_TESTS_SUPPORT_CANONICAL_CODE_H
#define KELVO_TESTS_SUPPORT_CANONICAL_CODE_H

#include <cstdint>
#include <vector>

#include "support/msb_bit_writer.h"

namespace kelvo::test {

struct CanonicalCode {
  std::vector<int> lengths;
  std::vector<uint32_t> codes;  // meaningful where lengths[i] > 0

  // Writes the code of a symbol.
  void put(MsbBitWriter& w, int symbol) const {
    w.put(codes[symbol], static_cast<unsigned>(lengths[symbol]));
  }
};

// False when the lengths over-subscribe the code space.
bool kraftOk(const std::vector<int>& lengths);
CanonicalCode canonicalCode(const std::vector<int>& lengths);

}  // namespace kelvo::test

#endif  // KELVO_TESTS_SUPPORT_CANONICAL_CODE_H
