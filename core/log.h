// Error logging with the library's module tags. Every message text starts
// "[%s:%d]"; these macros supply the function name and source line for it.
#ifndef KELVO_CORE_LOG_H
#define KELVO_CORE_LOG_H

#include "platform/android_log.h"

#define KELVO_TAG_DECODER "KelvoDecoder"
#define KELVO_TAG_COMMON "KelvoDecCommon"
#define KELVO_TAG_VCODEC "KelvoVDecoderLow"
#define KELVO_TAG_WCODEC "Kelvo_WDecoder_Low"
#define KELVO_TAG_JNI "KelvoAniLibJNI"

// Logs fmt (which begins "[%s:%d]") at error priority, naming the calling
// function and line.
#define KELVO_LOGE(tag, fmt, ...) \
  __android_log_print(ANDROID_LOG_ERROR, tag, fmt, __func__, __LINE__, ##__VA_ARGS__)

// The same, naming another function: a few messages carry the name of the
// function whose check they repeat.
#define KELVO_LOGE_AS(tag, name, fmt, ...) \
  __android_log_print(ANDROID_LOG_ERROR, tag, fmt, name, __LINE__, ##__VA_ARGS__)

// A message with neither prefix nor arguments.
#define KELVO_LOGE_PLAIN(tag, text) __android_log_print(ANDROID_LOG_ERROR, tag, "%s", text)

#endif  // KELVO_CORE_LOG_H
