/*
 * Formats a log message into a string, offers it to the one hook held in globals and, unless the
 * hook returns true, prints it to stderr.
 */
#include "platform/android_log.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace kelvo::platform {
namespace {
LogHook gHook = nullptr;
void* gHookUser = nullptr;
}  // namespace

void setLogHook(LogHook hook, void* user) {
  gHook = hook;
  gHookUser = user;
}

}  // namespace kelvo::platform

extern "C" int __android_log_print(int prio, const char* tag, const char* fmt, ...) {
  char stackBuf[512];
  va_list args;
  va_start(args, fmt);
  // The first vsnprintf uses up args, so a message of 512 characters or more needs this copy for
  // its second pass into a buffer of n + 1.
  va_list copy;
  va_copy(copy, args);
  int n = std::vsnprintf(stackBuf, sizeof stackBuf, fmt, args);
  va_end(args);
  std::string text;
  if (n < 0) {
    text = fmt;
  } else if (static_cast<size_t>(n) < sizeof stackBuf) {
    text.assign(stackBuf, static_cast<size_t>(n));
  } else {
    std::vector<char> big(static_cast<size_t>(n) + 1);
    std::vsnprintf(big.data(), big.size(), fmt, copy);
    text.assign(big.data(), static_cast<size_t>(n));
  }
  va_end(copy);
  using namespace kelvo::platform;
  if (gHook && gHook(prio, tag ? tag : "", text, gHookUser)) return 1;
  std::fprintf(stderr, "%s: %s\n", tag ? tag : "", text.c_str());
  return 1;
}
