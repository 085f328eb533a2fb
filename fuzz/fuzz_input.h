// Helpers shared by the fuzz targets.
#ifndef KELVO_FUZZ_FUZZ_INPUT_H
#define KELVO_FUZZ_FUZZ_INPUT_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/android_log.h"

namespace kelvo::fuzz {

// Inputs above this are not interesting and only slow the run down.
constexpr size_t kMaxInput = 1 << 20;

// Keeps the library's failure messages off stderr: fuzz inputs fail often.
inline void silenceLog() {
  platform::setLogHook([](int, const char*, const std::string&, void*) { return true; }, nullptr);
}

// A heap copy of exactly the input, so any read past it is caught.
inline std::vector<uint8_t> exactCopy(const uint8_t* data, size_t size) {
  std::vector<uint8_t> v(data, data + size);
  v.shrink_to_fit();
  return v;
}

// Reads every byte of a buffer so the sanitizers see uninitialised output.
inline void touch(const uint8_t* p, size_t n) {
  volatile uint8_t sink = 0;
  for (size_t i = 0; i < n; ++i) sink = sink ^ p[i];
  (void)sink;
}

}  // namespace kelvo::fuzz

#endif  // KELVO_FUZZ_FUZZ_INPUT_H
