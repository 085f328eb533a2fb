/*
 * Checks code lengths against the available code space and assigns canonical codes to them,
 * shorter codes first and equal lengths in symbol order.
 */
#include "support/canonical_code.h"

#include <algorithm>

namespace kelvo::test {

bool kraftOk(const std::vector<int>& lengths) {
  // Sum of 2^(32 - L) against 2^32.
  uint64_t sum = 0;
  for (int L : lengths)
    if (L > 0 && L <= 32) sum += uint64_t{1} << (32 - L);
  return sum <= (uint64_t{1} << 32);
}

CanonicalCode canonicalCode(const std::vector<int>& lengths) {
  CanonicalCode c;
  c.lengths = lengths;
  c.codes.assign(lengths.size(), 0);
  int maxLength = 0;
  for (int L : lengths) maxLength = std::max(maxLength, L);
  std::vector<uint64_t> blCount(maxLength + 1, 0), nextCode(maxLength + 2, 0);
  for (int L : lengths)
    if (L > 0) ++blCount[L];
  uint64_t code = 0;
  for (int bits = 1; bits <= maxLength; ++bits) {
    // Lengths {2, 1, 3, 3} give first codes 0, 2 and 6 for 1, 2 and 3 bits, hence the codes 10, 0,
    // 110, 111.
    code = (code + blCount[bits - 1]) << 1;
    nextCode[bits] = code;
  }
  for (size_t n = 0; n < lengths.size(); ++n)
    if (lengths[n] > 0) c.codes[n] = static_cast<uint32_t>(nextCode[lengths[n]]++);
  return c;
}

}  // namespace kelvo::test
