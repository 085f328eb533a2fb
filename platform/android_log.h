// Stand-in for the Android log on hosts that have none. The library calls
// __android_log_print exactly as it would on the device; here each message
// becomes one line on stderr ("TAG: text"), and tests can capture messages.
#ifndef KELVO_PLATFORM_ANDROID_LOG_H
#define KELVO_PLATFORM_ANDROID_LOG_H

#include <string>

enum {
  ANDROID_LOG_UNKNOWN = 0,
  ANDROID_LOG_DEFAULT,
  ANDROID_LOG_VERBOSE,
  ANDROID_LOG_DEBUG,
  ANDROID_LOG_INFO,
  ANDROID_LOG_WARN,
  ANDROID_LOG_ERROR,
  ANDROID_LOG_FATAL,
  ANDROID_LOG_SILENT
};

extern "C" int __android_log_print(int prio, const char* tag, const char* fmt, ...)
    __attribute__((format(printf, 3, 4)));

namespace kelvo::platform {

// Receives every message after formatting. Return true to keep it off stderr.
using LogHook = bool (*)(int prio, const char* tag, const std::string& text, void* user);

// Installs a hook (null removes it). Not thread-safe against concurrent logging;
// tests install it before the code under test runs.
void setLogHook(LogHook hook, void* user);

}  // namespace kelvo::platform

#endif  // KELVO_PLATFORM_ANDROID_LOG_H
