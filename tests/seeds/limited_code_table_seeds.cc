// Seeds for limited_code_table_fuzzer: frequency sets of several shapes and
// widths under limits that bind and limits that do not.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "support/seeds.h"

namespace kelvo::test {
namespace {

Bytes withFrequencies(int8_t limit, uint8_t form, const std::vector<uint32_t>& freq) {
  const size_t width = (form & 3) == 0 ? 1 : (form & 3) == 1 ? 2 : 4;
  Bytes b = {static_cast<uint8_t>(limit), form};
  for (uint32_t f : freq)
    for (size_t i = 0; i < width; ++i) b.push_back(static_cast<uint8_t>(f >> (8 * i)));
  return b;
}

std::vector<Bytes> limitedCodeSeeds() {
  std::vector<Bytes> out;
  std::vector<uint32_t> fibonacci = {1, 1};
  while (fibonacci.size() < 30) fibonacci.push_back(fibonacci.end()[-1] + fibonacci.end()[-2]);
  for (int8_t limit : {5, 8, 15, 32}) out.push_back(withFrequencies(limit, 2, fibonacci));
  out.push_back(withFrequencies(4, 0, {5, 3, 2, 1, 0, 0, 7, 1, 1, 1}));
  out.push_back(withFrequencies(3, 4, {1, 1, 1, 1, 1, 1, 1, 1}));
  out.push_back(withFrequencies(2, 8, {0, 9, 0, 0}));
  out.push_back(withFrequencies(6, 1, {1000, 1, 40000, 3, 3, 0, 65535, 12, 7}));
  std::vector<uint32_t> wide(256);
  for (size_t i = 0; i < wide.size(); ++i) wide[i] = static_cast<uint32_t>(i * 37 % 11);
  out.push_back(withFrequencies(9, 0, wide));
  out.push_back(withFrequencies(2, 0, {1, 1, 1, 1, 1}));  // more symbols than the limit allows
  return out;
}

}  // namespace
KELVO_REGISTER_SEEDS("limited_code_table_fuzzer", limitedCodeSeeds);
}  // namespace kelvo::test
