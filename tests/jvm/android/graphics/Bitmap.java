package android.graphics;

/** Test stand-in for the platform bitmap, read by the bitmap layer through JNI fields. */
public final class Bitmap {
    public final int width, height, stride, format; // format: 1 = RGBA_8888, 4 = RGB_565
    public java.nio.ByteBuffer pixels;   // direct, little-endian; null makes lockPixels give a null address
    public int lockResult;               // 0, or the negative result lockPixels returns instead of locking
    public int lockCount;                // +1 per successful lock, -1 per unlock

    public Bitmap(int width, int height, int format) {
        this.width = width;
        this.height = height;
        this.format = format;
        this.stride = width * (format == 4 ? 2 : 4);
        this.pixels = java.nio.ByteBuffer.allocateDirect(stride * height)
                .order(java.nio.ByteOrder.LITTLE_ENDIAN);
    }
}
