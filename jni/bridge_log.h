// The bridge's log messages: plain texts at error priority, tag
// "KelvoAniLibJNI".
#ifndef KELVO_JNI_BRIDGE_LOG_H
#define KELVO_JNI_BRIDGE_LOG_H

#include "core/log.h"

namespace kelvo::jni {

constexpr const char* kOpenFailed = "ParseImage : KelvoDecoder_ParseHeader file open fail";
constexpr const char* kReadFailed = "ParseImage : file read fail";
constexpr const char* kMallocFailed = "malloc failed";
constexpr const char* kParseFailed = "ParseImage : KelvoDecoder_ParseHeader failed";
constexpr const char* kBadArguments = "invalid arguments";

inline void logError(const char* text) { KELVO_LOGE_PLAIN(KELVO_TAG_JNI, text); }

}  // namespace kelvo::jni

#endif  // KELVO_JNI_BRIDGE_LOG_H
