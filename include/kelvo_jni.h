/* The Java bridge: the native methods of com.dravo.kelvoanilib.KelvoAniLib
 * and the timing of its last frame decode. */
#ifndef KELVO_JNI_H
#define KELVO_JNI_H

#include <stdint.h>

#include "kelvo_export.h"

KELVO_EXTERN_C_BEGIN

/* Wall-clock microseconds (seconds x 1000000 + microseconds), wrapping at
 * 32 bits. t1: the start of the last DecodeImageJNI decode. t2: the duration
 * of the last successful one. sum: the same duration, set to 0 by the parse
 * methods and by LoopAnimationJNI. */
KELVO_API extern int32_t t1;
KELVO_API extern int32_t t2;
KELVO_API extern int32_t sum;

KELVO_EXTERN_C_END

/* The native methods take JNI types, so they are declared only where
 * <jni.h> has been included first. Java calls them by these names. */
#if defined(JNIEXPORT) && defined(JNICALL)
KELVO_EXTERN_C_BEGIN

/* "Hello from KelvoAniTest2 !" */
JNIEXPORT jstring JNICALL Java_com_dravo_kelvoanilib_KelvoAniLib_stringFromJNI(JNIEnv* env,
                                                                                jclass cls);

/* Reads the file whole and parses its header; width[0] and height[0]
 * receive the size (0 and 0 when the header does not parse). 1 or -1. */
JNIEXPORT jint JNICALL Java_com_dravo_kelvoanilib_KelvoAniLib_ParseImageJNI(JNIEnv* env, jclass cls,
                                                                            jintArray width,
                                                                            jintArray height,
                                                                            jstring path);

/* The same over a copy of a direct buffer's contents; the buffer's limit
 * is 0 afterwards unless the buffer is not direct. 1 or -1. */
JNIEXPORT jint JNICALL Java_com_dravo_kelvoanilib_KelvoAniLib_ParseRawBufferJNI(
    JNIEnv* env, jclass cls, jintArray width, jintArray height, jobject buffer);

/* Creates the animation record over the parsed input. 0 or -1. */
JNIEXPORT jint JNICALL Java_com_dravo_kelvoanilib_KelvoAniLib_CreateAniInfoJNI(JNIEnv* env,
                                                                               jclass cls,
                                                                               jstring unused);

/* Decodes the next frame into the bitmap's pixels: the frame result, above
 * 0 when more frames follow, 0 for the last frame of the animation (or of
 * an NK pass), both delivered. -1 when no frame was delivered (no record,
 * no next frame, a bitmap without pixels or too small for the frame, a
 * failed decode); the bitmap is then as it was. */
JNIEXPORT jint JNICALL Java_com_dravo_kelvoanilib_KelvoAniLib_DecodeImageJNI(JNIEnv* env,
                                                                             jclass cls,
                                                                             jobject bitmap);

/* Releases the record, the file and the input. Always 0. */
JNIEXPORT jint JNICALL Java_com_dravo_kelvoanilib_KelvoAniLib_DestroyAniInfoJNI(JNIEnv* env,
                                                                                jclass cls);

/* True when the parsed image is stored as RGB565. */
JNIEXPORT jboolean JNICALL Java_com_dravo_kelvoanilib_KelvoAniLib_isRGB565Type(JNIEnv* env,
                                                                               jclass cls);

/* Plays the first animation once, then the loop animation over and over;
 * returns -1 only when decoding fails. */
JNIEXPORT jint JNICALL Java_com_dravo_kelvoanilib_KelvoAniLib_LoopAnimationJNI(JNIEnv* env,
                                                                               jclass cls,
                                                                               jstring first,
                                                                               jstring loop);

KELVO_EXTERN_C_END
#endif /* JNIEXPORT && JNICALL */

#endif /* KELVO_JNI_H */
