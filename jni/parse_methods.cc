// The parse methods of the bridge: an input from a file or from a direct
// buffer, held whole in memory for the record that CreateAniInfoJNI makes
// over it. Each parse first drops everything an earlier one left.
#include <jni.h>

#include <climits>

#include "jni/bridge_log.h"
#include "jni/bridge_state.h"
#include "jni/input_file.h"
#include "jni/jni_calls.h"
#include "kelvo_api.h"
#include "kelvo_jni.h"
#include "kelvo_shims.h"
#include "kelvo_types.h"

namespace kelvo::jni {
namespace {

// Parses the held input's header and writes its size into width[0] and
// height[0] (0 and 0 when it does not parse, the parse having zeroed the
// header). The input stays held either way. 1 or -1.
jint parseHeldInput(JNIEnv* env, jintArray width, jintArray height) {
  AniLibState& s = gAniLibState;
  const int parsed = KelvoDecParseHeader(s.inputBuffer, KL_INPUT_MEMORY, s.inputLength, &s.header);
  if (!parsed) logError(kParseFailed);
  pinInts(env, width, &s.widthElems);
  pinInts(env, height, &s.heightElems);
  const bool pinned = s.widthElems && s.heightElems;
  if (pinned) {
    s.widthElems[0] = s.header.width;
    s.heightElems[0] = s.header.height;
  }
  unpinInts(env, width, &s.widthElems);
  unpinInts(env, height, &s.heightElems);
  return parsed && pinned ? 1 : -1;
}

bool sizeArraysUsable(JNIEnv* env, jintArray width, jintArray height) {
  return holdsOne(env, width) && holdsOne(env, height);
}

}  // namespace
}  // namespace kelvo::jni

extern "C" {

JNIEXPORT jint JNICALL Java_com_dravo_kelvoanilib_KelvoAniLib_ParseImageJNI(JNIEnv* env, jclass,
                                                                            jintArray width,
                                                                            jintArray height,
                                                                            jstring path) {
  using namespace kelvo::jni;
  if (!startNewInput(path && sizeArraysUsable(env, width, height))) return -1;
  AniLibState& s = gAniLibState;
  {
    StringChars chars(env, path);
    s.fileDesc = openInput(chars.get());
  }
  if (s.fileDesc < 0) {
    logError(kOpenFailed);
    return -1;
  }
  if (!readWholeFile(s.fileDesc, &s.inputBuffer, &s.inputLength)) {
    releaseInput();
    return -1;
  }
  return parseHeldInput(env, width, height);
}

JNIEXPORT jint JNICALL Java_com_dravo_kelvoanilib_KelvoAniLib_ParseRawBufferJNI(
    JNIEnv* env, jclass, jintArray width, jintArray height, jobject buffer) {
  using namespace kelvo::jni;
  if (!startNewInput(buffer && sizeArraysUsable(env, width, height))) return -1;
  jclass cls = env->GetObjectClass(buffer);
  jmethodID limit = env->GetMethodID(cls, "limit", "(I)Ljava/nio/Buffer;");
  const bool noLimit = raised(env) || !limit;
  env->DeleteLocalRef(cls);
  const void* address = noLimit ? nullptr : env->GetDirectBufferAddress(buffer);
  if (!address) {
    logError("read buffer failed");
    return -1;
  }
  const jlong capacity = env->GetDirectBufferCapacity(buffer);
  if (capacity < 1 || capacity > INT32_MAX) {
    logError("read buffer failed");
    clearLimit(env, buffer, limit);
    return -1;
  }
  AniLibState& s = gAniLibState;
  s.inputBuffer = static_cast<uint8_t*>(DravoKelvo_Malloc(static_cast<unsigned>(capacity)));
  if (!s.inputBuffer) {
    logError(kMallocFailed);
    clearLimit(env, buffer, limit);
    return -1;
  }
  s.inputLength = static_cast<int32_t>(capacity);
  DravoKelvo_Memcpy(s.inputBuffer, address, static_cast<unsigned>(capacity));
  clearLimit(env, buffer, limit);
  return parseHeldInput(env, width, height);
}

}  // extern "C"
