// The bitmap calls of platform/android_bitmap.h over the test stand-in
// class android.graphics.Bitmap, by JNI field access. Every lookup that
// fails clears its exception, so the caller's next JNI call is allowed.
#include "platform/android_bitmap.h"

#include <cstdint>

namespace {

constexpr const char* kBitmapClass = "android/graphics/Bitmap";

// The stand-in's fields, looked up on each call: the class is the one the
// caller's class loader sees.
struct BitmapFields {
  jfieldID width, height, stride, format, pixels, lockResult, lockCount;
};

bool fieldId(JNIEnv* env, jclass cls, const char* name, const char* sig, jfieldID* out) {
  *out = env->GetFieldID(cls, name, sig);
  if (env->ExceptionCheck()) {
    env->ExceptionClear();
    return false;
  }
  return *out != nullptr;
}

// ANDROID_BITMAP_RESULT_SUCCESS with the fields of a stand-in bitmap.
int lookUp(JNIEnv* env, jobject bitmap, BitmapFields* f) {
  if (!env || !bitmap) return ANDROID_BITMAP_RESULT_BAD_PARAMETER;
  jclass cls = env->FindClass(kBitmapClass);
  if (env->ExceptionCheck()) {
    env->ExceptionClear();
    return ANDROID_BITMAP_RESULT_JNI_EXCEPTION;
  }
  if (!cls) return ANDROID_BITMAP_RESULT_JNI_EXCEPTION;
  // An object of another class keeps this result; a class that lacks one of the fields gives
  // JNI_EXCEPTION instead.
  int result = ANDROID_BITMAP_RESULT_BAD_PARAMETER;
  if (env->IsInstanceOf(bitmap, cls)) {
    // Stops at the first missing field and leaves the later ids unset, so f may be used only after
    // SUCCESS.
    const bool found = fieldId(env, cls, "width", "I", &f->width) &&
                       fieldId(env, cls, "height", "I", &f->height) &&
                       fieldId(env, cls, "stride", "I", &f->stride) &&
                       fieldId(env, cls, "format", "I", &f->format) &&
                       fieldId(env, cls, "pixels", "Ljava/nio/ByteBuffer;", &f->pixels) &&
                       fieldId(env, cls, "lockResult", "I", &f->lockResult) &&
                       fieldId(env, cls, "lockCount", "I", &f->lockCount);
    result = found ? ANDROID_BITMAP_RESULT_SUCCESS : ANDROID_BITMAP_RESULT_JNI_EXCEPTION;
  }
  // The field ids outlive this reference: they stay valid while the class is loaded, and the
  // bitmap, being an instance, keeps it loaded.
  env->DeleteLocalRef(cls);
  return result;
}

void addToLockCount(JNIEnv* env, jobject bitmap, const BitmapFields& f, jint delta) {
  // Nothing bounds the count, so an unlock without a lock shows up as -1.
  env->SetIntField(bitmap, f.lockCount, env->GetIntField(bitmap, f.lockCount) + delta);
}

}  // namespace

extern "C" int AndroidBitmap_getInfo(JNIEnv* env, jobject bitmap, AndroidBitmapInfo* info) {
  BitmapFields f;
  const int found = lookUp(env, bitmap, &f);
  if (found != ANDROID_BITMAP_RESULT_SUCCESS) return found;
  if (!info) return ANDROID_BITMAP_RESULT_BAD_PARAMETER;
  const jint width = env->GetIntField(bitmap, f.width);
  const jint height = env->GetIntField(bitmap, f.height);
  const jint stride = env->GetIntField(bitmap, f.stride);
  // Java ints are signed; without this test a width of -1 would reach the caller as 4294967295. On
  // refusal info is left unwritten.
  if (width < 0 || height < 0 || stride < 0) return ANDROID_BITMAP_RESULT_BAD_PARAMETER;
  info->width = static_cast<uint32_t>(width);
  info->height = static_cast<uint32_t>(height);
  info->stride = static_cast<uint32_t>(stride);
  info->format = env->GetIntField(bitmap, f.format);
  info->flags = 0;
  return ANDROID_BITMAP_RESULT_SUCCESS;
}

extern "C" int AndroidBitmap_lockPixels(JNIEnv* env, jobject bitmap, void** addr) {
  BitmapFields f;
  const int found = lookUp(env, bitmap, &f);
  if (found != ANDROID_BITMAP_RESULT_SUCCESS) return found;
  const jint refused = env->GetIntField(bitmap, f.lockResult);
  // Returns before the count changes, so a refused lock needs no unlock. Zero and positive values
  // let the lock go on.
  if (refused < 0) return refused;
  void* pixels = nullptr;
  jobject buffer = env->GetObjectField(bitmap, f.pixels);
  if (buffer) {
    // The address handed out must cover every row that getInfo promises.
    pixels = env->GetDirectBufferAddress(buffer);
    // This is -1 for a buffer that is not direct, but then the address is null as well and already
    // refuses the lock.
    const jlong capacity = env->GetDirectBufferCapacity(buffer);
    env->DeleteLocalRef(buffer);
    // The product is taken in 64 bits, since 65536 x 65536 would not fit in 32. With stride 40 and
    // height 10 a buffer of 399 bytes is refused and one of 400 passes.
    const int64_t rows = int64_t{env->GetIntField(bitmap, f.stride)} *
                         env->GetIntField(bitmap, f.height);
    if (!pixels || rows < 0 || capacity < rows) return ANDROID_BITMAP_RESULT_BAD_PARAMETER;
  }
  // Reached with a null address when the bitmap has no pixels: that counts as a lock too and must
  // be matched by an unlock.
  addToLockCount(env, bitmap, f, 1);
  if (addr) *addr = pixels;
  return ANDROID_BITMAP_RESULT_SUCCESS;
}

extern "C" int AndroidBitmap_unlockPixels(JNIEnv* env, jobject bitmap) {
  BitmapFields f;
  const int found = lookUp(env, bitmap, &f);
  if (found != ANDROID_BITMAP_RESULT_SUCCESS) return found;
  addToLockCount(env, bitmap, f, -1);
  return ANDROID_BITMAP_RESULT_SUCCESS;
}
