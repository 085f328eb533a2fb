package com.dravo.kelvoanilib;

import android.graphics.Bitmap;
import java.nio.ByteBuffer;

/**
 * Kelvo images and animations for Java code, decoded by libKelvoDecoder.
 *
 * <p>Use: parse an input ({@link #ParseImageJNI} or {@link #ParseRawBufferJNI}), create the
 * animation ({@link #CreateAniInfoJNI}), decode frame after frame into a bitmap
 * ({@link #DecodeImageJNI}), then {@link #DestroyAniInfoJNI}. The native side keeps one input
 * at a time for the whole process; call it from one thread at a time.
 */
public final class KelvoAniLib {
    static {
        System.loadLibrary("KelvoDecoder");
    }

    private KelvoAniLib() {}

    /** "Hello from KelvoAniTest2 !" */
    public static native String stringFromJNI();

    /** Reads and parses a file; width[0], height[0] get its size. 1, or -1 on failure. */
    public static native int ParseImageJNI(int[] width, int[] height, String path);

    /**
     * Parses a copy of a direct buffer's contents; width[0], height[0] get its size. The
     * buffer's limit is 0 afterwards unless it is not direct. 1, or -1 on failure.
     */
    public static native int ParseRawBufferJNI(int[] width, int[] height, ByteBuffer buffer);

    /** Creates the animation over the parsed input. 0, or -1 on failure. */
    public static native int CreateAniInfoJNI(String unused);

    /**
     * Decodes the next frame into the bitmap's pixels, in the decoder's byte layout. Above 0: a
     * frame was delivered and more follow; 0: the last frame (of an NK animation: of its pass)
     * was delivered; -1: no frame was delivered (no animation, no next frame, a bitmap without
     * pixels or too small, a failed decode) and the bitmap is as it was.
     */
    public static native int DecodeImageJNI(Bitmap bitmap);

    /** Releases the animation, the file and the input. Always 0. */
    public static native int DestroyAniInfoJNI();

    /** Whether the parsed image is stored as RGB565. */
    public static native boolean isRGB565Type();

    /**
     * Plays the first animation once, then the loop animation over and over, off screen.
     * Returns -1, and only when decoding fails.
     */
    public static native int LoopAnimationJNI(String firstPath, String loopPath);
}
