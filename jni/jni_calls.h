// Checked JNI access for the bridge. Every call that can raise is followed
// by an exception check, and a failed check clears the exception, so the
// bridge never makes a JNI call with an exception pending and returns to
// Java with nothing pending.
#ifndef KELVO_JNI_JNI_CALLS_H
#define KELVO_JNI_JNI_CALLS_H

#include <jni.h>

namespace kelvo::jni {

// True when the last JNI call raised; the exception is cleared.
bool raised(JNIEnv* env);

// The characters of a Java string, held until release() or the end of the
// scope. get() is null for a null string or when they cannot be had.
class StringChars {
 public:
  StringChars(JNIEnv* env, jstring str);
  ~StringChars() { release(); }
  StringChars(const StringChars&) = delete;
  StringChars& operator=(const StringChars&) = delete;

  const char* get() const { return chars_; }
  void release();

 private:
  JNIEnv* env_;
  jstring str_;
  const char* chars_ = nullptr;
};

// True when array is not null and has at least one element.
bool holdsOne(JNIEnv* env, jintArray array);

// Pins the array's elements into *elems (null on failure).
void pinInts(JNIEnv* env, jintArray array, jint** elems);

// Copies the pinned elements back (mode 0), unpins them and clears *elems.
void unpinInts(JNIEnv* env, jintArray array, jint** elems);

// Calls buffer.limit(0) through the given method; the result is dropped.
void clearLimit(JNIEnv* env, jobject buffer, jmethodID limit);

}  // namespace kelvo::jni

#endif  // KELVO_JNI_JNI_CALLS_H
