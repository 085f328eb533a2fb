/* Test-only JNI calls that let the harness read what the library logged
 * during a call: on a host the log goes to stderr, which is sent to a
 * temporary file between the two calls. */
#include <jni.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

static FILE* capture = NULL;
static int savedStderr = -1;

JNIEXPORT void JNICALL Java_BridgeHarness_startLogCapture(JNIEnv* env, jclass cls) {
  (void)env;
  (void)cls;
  if (capture) return;
  fflush(stderr);
  capture = tmpfile();
  if (!capture) return;
  savedStderr = dup(2);
  if (savedStderr < 0 || dup2(fileno(capture), 2) < 0) {
    if (savedStderr >= 0) close(savedStderr);
    savedStderr = -1;
    fclose(capture);
    capture = NULL;
  }
}

/* What was logged since startLogCapture; empty without a capture. */
JNIEXPORT jstring JNICALL Java_BridgeHarness_endLogCapture(JNIEnv* env, jclass cls) {
  (void)cls;
  char* text = NULL;
  if (capture) {
    fflush(stderr);
    dup2(savedStderr, 2);
    close(savedStderr);
    savedStderr = -1;
    long n = fseek(capture, 0, SEEK_END) == 0 ? ftell(capture) : -1;
    if (n >= 0 && fseek(capture, 0, SEEK_SET) == 0 && (text = malloc((size_t)n + 1)) != NULL)
      text[fread(text, 1, (size_t)n, capture)] = '\0';
    fclose(capture);
    capture = NULL;
  }
  jstring s = (*env)->NewStringUTF(env, text ? text : "");
  free(text);
  return s;
}
