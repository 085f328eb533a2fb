// The animation methods of the bridge: the record over the held input,
// frame-by-frame decoding into a bitmap, destruction, and the small
// queries.
#include <jni.h>

#include <cstdint>

#include "jni/bridge_log.h"
#include "jni/bridge_state.h"
#include "jni/decode_timer.h"
#include "jni/jni_calls.h"
#include "kelvo_ani.h"
#include "kelvo_api.h"
#include "kelvo_jni.h"
#include "kelvo_types.h"
#include "platform/android_bitmap.h"

namespace kelvo::jni {
namespace {

// Bytes per pixel of a frame as the decoder delivers it; 0 for a value that
// is no pixel type (the decoder then copies nothing).
int64_t deliveredBytesPerPixel(int32_t type) {
  return (type >= 0 && type < KELVO_PIXEL_TYPE_COUNT) ? KelvoTypeBytesPerPixel[type] : 0;
}

// The bytes the next frame takes: width x height x 4 for an NK container,
// whose frames arrive as 4-byte pixels, else width x height of the frame's
// own header at its type's bytes per pixel. False when no frame can be
// peeked.
bool nextFrameBytes(KelvoDecoderAniInfo* ani, int64_t* bytes) {
  if (heldInputIsNk()) {
    const KelvoDecoderHeader& h = gAniLibState.header;
    *bytes = int64_t{h.width} * h.height * 4;
    return true;
  }
  KelvoDecoderInfo info;
  if (!KelvoDecCommon_GetAniDecoderInfo(ani, &info)) return false;
  *bytes = int64_t{info.width} * info.height * deliveredBytesPerPixel(info.raw_type);
  return true;
}

// Decodes the next frame into the locked pixels of a bitmap whose rows hold
// capacity bytes: the decoder's result, -1 when no frame was delivered.
jint decodeInto(void* pixels, int64_t capacity) {
  if (!pixels) {
    logError("pixels is null");
    return -1;
  }
  KelvoDecoderAniInfo* ani = gAniLibState.aniInfo;
  int64_t need = 0;
  if (!ani || !nextFrameBytes(ani, &need)) {
    logError("DecodeImage fail");
    return -1;
  }
  if (need > capacity) {
    __android_log_print(ANDROID_LOG_ERROR, KELVO_TAG_JNI,
                        "bitmap too small: %lld bytes, the frame needs %lld",
                        static_cast<long long>(capacity), static_cast<long long>(need));
    return -1;
  }
  startDecodeTimer();
  const int r = KelvoDecodeAniFrame(ani, static_cast<uint8_t*>(pixels));
  if (r < 0) {
    logError("DecodeImage fail");
    return -1;
  }
  stopDecodeTimer();
  return r;
}

}  // namespace
}  // namespace kelvo::jni

extern "C" {

JNIEXPORT jstring JNICALL Java_com_dravo_kelvoanilib_KelvoAniLib_stringFromJNI(JNIEnv* env,
                                                                                jclass) {
  jstring s = env->NewStringUTF("Hello from KelvoAniTest2 !");
  if (kelvo::jni::raised(env)) return nullptr;
  return s;
}

JNIEXPORT jint JNICALL Java_com_dravo_kelvoanilib_KelvoAniLib_CreateAniInfoJNI(JNIEnv* env,
                                                                               jclass,
                                                                               jstring unused) {
  using namespace kelvo::jni;
  AniLibState& s = gAniLibState;
  // A second create replaces the record (and the manager with it); the
  // input stays.
  destroyRecord();
  s.aniInfo = KelvoDecCreateAniInfo(s.inputBuffer, KL_INPUT_MEMORY, s.inputLength);
  if (!s.aniInfo) return -1;
  StringChars chars(env, unused);
  return 0;
}

JNIEXPORT jint JNICALL Java_com_dravo_kelvoanilib_KelvoAniLib_DecodeImageJNI(JNIEnv* env,
                                                                             jclass,
                                                                             jobject bitmap) {
  using namespace kelvo::jni;
  AndroidBitmapInfo info;
  const int known = AndroidBitmap_getInfo(env, bitmap, &info);
  raised(env);
  if (known < 0) {
    __android_log_print(ANDROID_LOG_ERROR, KELVO_TAG_JNI, "AndroidBitmap_getInfo() failed ! error=%d",
                        known);
    return -1;
  }
  void* pixels = nullptr;
  const int locked = AndroidBitmap_lockPixels(env, bitmap, &pixels);
  raised(env);
  if (locked < 0) {
    __android_log_print(ANDROID_LOG_ERROR, KELVO_TAG_JNI,
                        "AndroidBitmap_lockPixels() failed ! error=%d", locked);
    return -1;
  }
  const jint result = decodeInto(pixels, int64_t{info.stride} * info.height);
  AndroidBitmap_unlockPixels(env, bitmap);
  raised(env);
  return result;
}

JNIEXPORT jint JNICALL Java_com_dravo_kelvoanilib_KelvoAniLib_DestroyAniInfoJNI(JNIEnv*, jclass) {
  using namespace kelvo::jni;
  destroyRecord();
  releaseInput();
  return 0;
}

JNIEXPORT jboolean JNICALL Java_com_dravo_kelvoanilib_KelvoAniLib_isRGB565Type(JNIEnv*, jclass) {
  return kelvo::jni::gAniLibState.header.raw_type == 0 ? JNI_TRUE : JNI_FALSE;
}

}  // extern "C"
