/*
 * Helpers that make a call which can raise pass through raised() straight after it and turn failed
 * characters or elements into null, which the release helpers test, so releasing after a failure,
 * or twice, does nothing.
 */
#include "jni/jni_calls.h"

namespace kelvo::jni {

bool raised(JNIEnv* env) {
  if (!env->ExceptionCheck()) return false;
  env->ExceptionClear();
  return true;
}

StringChars::StringChars(JNIEnv* env, jstring str) : env_(env), str_(str) {
  if (!str) return;
  chars_ = env->GetStringUTFChars(str, nullptr);
  if (raised(env)) chars_ = nullptr;
}

void StringChars::release() {
  if (chars_) env_->ReleaseStringUTFChars(str_, chars_);
  chars_ = nullptr;
}

bool holdsOne(JNIEnv* env, jintArray array) {
  return array && env->GetArrayLength(array) >= 1;
}

void pinInts(JNIEnv* env, jintArray array, jint** elems) {
  *elems = env->GetIntArrayElements(array, nullptr);
  if (raised(env)) *elems = nullptr;
}

void unpinInts(JNIEnv* env, jintArray array, jint** elems) {
  if (*elems) env->ReleaseIntArrayElements(array, *elems, 0);
  *elems = nullptr;
}

void clearLimit(JNIEnv* env, jobject buffer, jmethodID limit) {
  jobject self = env->CallObjectMethod(buffer, limit, jint{0});
  if (raised(env)) return;
  // Dropped at once, since a local reference otherwise keeps its slot until the native method
  // returns.
  if (self) env->DeleteLocalRef(self);
}

}  // namespace kelvo::jni
