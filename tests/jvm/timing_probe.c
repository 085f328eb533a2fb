/* Test-only JNI library: hands the harness the library's exported decode
 * timing counters, reached by the dynamic linker like any caller's. */
#include <jni.h>

#include "kelvo_jni.h"

JNIEXPORT jintArray JNICALL Java_BridgeHarness_timers(JNIEnv* env, jclass cls) {
  const jint values[3] = {t1, t2, sum};
  jintArray out = (*env)->NewIntArray(env, 3);
  (void)cls;
  if (!out || (*env)->ExceptionCheck(env)) return NULL;
  (*env)->SetIntArrayRegion(env, out, 0, 3, values);
  return out;
}
