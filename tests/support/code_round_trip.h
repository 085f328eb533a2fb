// Test-only round trip of a prefix code: a message written with the code's
// bits decodes back through the library's decoding tables.
#ifndef KELVO_TESTS_SUPPORT_CODE_ROUND_TRIP_H
#define KELVO_TESTS_SUPPORT_CODE_ROUND_TRIP_H

#include <gtest/gtest.h>

#include <vector>

namespace kelvo::test {

// lengths and codes are indexed by symbol (missing entries count as unused)
// for a table of 1 << bits symbols; every symbol of message must have a
// length. Success when each symbol decodes back and the decoder ends on the
// last bit written.
testing::AssertionResult decodesBack(std::vector<int> lengths, std::vector<int> codes, int bits,
                                     const std::vector<int>& message);

}  // namespace kelvo::test

#endif  // KELVO_TESTS_SUPPORT_CODE_ROUND_TRIP_H
