// Names of parameterised test cases: a case's readable name with every
// character that a test name cannot hold turned into '_'.
#ifndef KELVO_TESTS_SUPPORT_TEST_NAMES_H
#define KELVO_TESTS_SUPPORT_TEST_NAMES_H

#include <cctype>
#include <string>

namespace kelvo::test {

inline std::string testName(std::string n) {
  for (char& ch : n) ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
  return n;
}

// For INSTANTIATE_TEST_SUITE_P: names each case by its `name` field.
struct ByCaseName {
  template <typename Info>
  std::string operator()(const Info& info) const {
    return testName(info.param.name);
  }
};

}  // namespace kelvo::test

#endif  // KELVO_TESTS_SUPPORT_TEST_NAMES_H
