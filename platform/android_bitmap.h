// Android bitmap access for the Java bridge. On a device the system's
// <android/bitmap.h> and libjnigraphics serve. Elsewhere
// platform/android_bitmap.cc gives the same three calls, with Android's
// result codes and formats, over the test stand-in class
// android.graphics.Bitmap:
//   final int width, height, stride, format;  // 1 = RGBA_8888, 4 = RGB_565
//   java.nio.ByteBuffer pixels;  // direct; null: locking gives a null address
//   int lockResult;              // 0, or the negative result a lock returns
//   int lockCount;               // +1 per successful lock, -1 per unlock
#ifndef KELVO_PLATFORM_ANDROID_BITMAP_H
#define KELVO_PLATFORM_ANDROID_BITMAP_H

#if defined(__ANDROID__)
#include <android/bitmap.h>
#else
#include <jni.h>
#include <stdint.h>

enum {
  ANDROID_BITMAP_RESULT_SUCCESS = 0,
  ANDROID_BITMAP_RESULT_BAD_PARAMETER = -1,
  ANDROID_BITMAP_RESULT_JNI_EXCEPTION = -2,
  ANDROID_BITMAP_RESULT_ALLOCATION_FAILED = -3,
};

enum AndroidBitmapFormat {
  ANDROID_BITMAP_FORMAT_NONE = 0,
  ANDROID_BITMAP_FORMAT_RGBA_8888 = 1,
  ANDROID_BITMAP_FORMAT_RGB_565 = 4,
};

typedef struct {
  uint32_t width;
  uint32_t height;
  uint32_t stride;  // bytes per row
  int32_t format;   // an AndroidBitmapFormat
  uint32_t flags;
} AndroidBitmapInfo;

extern "C" {
// Fills info from the bitmap; a result code.
int AndroidBitmap_getInfo(JNIEnv* env, jobject bitmap, AndroidBitmapInfo* info);
// Locks the pixels and stores their address (null for a bitmap without
// pixels); on a negative result nothing is locked.
int AndroidBitmap_lockPixels(JNIEnv* env, jobject bitmap, void** addr);
// Releases one successful lock.
int AndroidBitmap_unlockPixels(JNIEnv* env, jobject bitmap);
}
#endif

#endif  // KELVO_PLATFORM_ANDROID_BITMAP_H
