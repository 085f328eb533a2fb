import android.graphics.Bitmap;
import com.dravo.kelvoanilib.KelvoAniLib;
import java.io.IOException;
import java.nio.ByteBuffer;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import java.util.function.Function;

/**
 * The bridge's native methods driven from a JVM, case by case, over the fixtures that
 * jni_fixtures wrote (argument: their directory). Prints one line per case and exits 1 when a
 * case fails. A case passes only if every call returns normally: an exception left pending by
 * native code would surface as a throw here.
 */
public final class BridgeHarness {
    /** t1, t2 and sum as the library holds them (from the probe library). */
    static native int[] timers();

    /** Sends what the library logs to a capture, until endLogCapture returns it. */
    static native void startLogCapture();

    static native String endLogCapture();

    /**
     * pastEnd: what a call after the last frame does ("nothing": -1 with nothing written,
     * "replay" or "-").
     */
    record Anim(String name, String path, int width, int height, int rawType, int frameBytes,
                byte[] frames, int[] results, String pastEnd) {
        byte[] frame(int i) {
            return Arrays.copyOfRange(frames, i * frameBytes, (i + 1) * frameBytes);
        }
    }

    interface Check {
        void run() throws Exception;
    }

    record Case(String name, Check check) {}

    static final byte UNTOUCHED = (byte) 0x5A;
    static final int SENTINEL = -7;
    static final Map<String, Anim> anims = new LinkedHashMap<>();
    static final Map<String, String> files = new LinkedHashMap<>();
    static Path dir;

    // ---- small assertions ----

    static void check(boolean ok, String what) {
        if (!ok) throw new AssertionError(what);
    }

    static void same(long want, long got, String what) {
        if (want != got) throw new AssertionError(what + ": want " + want + ", got " + got);
    }

    /** What the library logged while check ran. */
    static String logOf(Check check) throws Exception {
        startLogCapture();
        String log;
        try {
            check.run();
        } finally {
            log = endLogCapture();
        }
        return log;
    }

    static void logged(String log, String line, String what) {
        check(log.contains(line), what + ": \"" + line + "\" not logged, the log was: " + log);
    }

    // ---- fixtures and helpers ----

    static void loadFixtures() throws IOException {
        for (String line : Files.readAllLines(dir.resolve("fixtures.txt"))) {
            String[] f = line.split(" ");
            if (f[0].equals("anim")) {
                int[] results = Arrays.stream(f[8].split(",")).mapToInt(Integer::parseInt).toArray();
                anims.put(f[1], new Anim(f[1], f[2], Integer.parseInt(f[3]), Integer.parseInt(f[4]),
                        Integer.parseInt(f[5]), Integer.parseInt(f[6]),
                        Files.readAllBytes(Paths.get(f[7])), results, f[9]));
            } else {
                files.put(f[1], f[2]);
            }
        }
    }

    static Anim anim(String name) {
        return anims.get(name);
    }

    static ByteBuffer direct(String path) throws IOException {
        byte[] bytes = Files.readAllBytes(Paths.get(path));
        ByteBuffer b = ByteBuffer.allocateDirect(bytes.length);
        b.put(bytes).clear();
        return b;
    }

    /** The two ways in: a file path and a direct buffer. */
    enum Source {
        FILE, BUFFER;

        int parse(String path, int[] w, int[] h) throws IOException {
            if (this == FILE) return KelvoAniLib.ParseImageJNI(w, h, path);
            ByteBuffer b = direct(path);
            int r = KelvoAniLib.ParseRawBufferJNI(w, h, b);
            same(0, b.limit(), "limit after a direct-buffer parse");
            return r;
        }
    }

    /** A bitmap that holds the frame: RGB_565 for 2-byte pixels, RGBA_8888 otherwise. */
    static Bitmap bitmapFor(Anim a) {
        int format = a.frameBytes == a.width * a.height * 2 ? 4 : 1;
        return filled(new Bitmap(a.width, a.height, format));
    }

    static Bitmap filled(Bitmap b) {
        if (b.pixels != null) {
            for (int i = 0; i < b.pixels.capacity(); i++) b.pixels.put(i, UNTOUCHED);
        }
        return b;
    }

    static byte[] contents(Bitmap b) {
        byte[] out = new byte[b.pixels.capacity()];
        for (int i = 0; i < out.length; i++) out[i] = b.pixels.get(i);
        return out;
    }

    static void untouched(Bitmap b, String what) {
        if (b.pixels == null) return;
        byte[] got = contents(b);
        for (int i = 0; i < got.length; i++) {
            if (got[i] != UNTOUCHED) throw new AssertionError(what + ": byte " + i + " written");
        }
    }

    /** The frame in the first bytes of the bitmap, the rest as it was. */
    static void holdsFrame(Bitmap b, byte[] frame, String what) {
        byte[] got = contents(b);
        check(Arrays.equals(Arrays.copyOf(got, frame.length), frame), what + ": pixels differ");
        for (int i = frame.length; i < got.length; i++) {
            if (got[i] != UNTOUCHED) throw new AssertionError(what + ": byte " + i + " written");
        }
    }

    /** Decodes frame i of a into a fresh bitmap and checks result, pixels, lock and timers. */
    static void decodeFrame(Anim a, int i) {
        Bitmap b = bitmapFor(a);
        long before = wallMicros();
        int r = KelvoAniLib.DecodeImageJNI(b);
        long after = wallMicros();
        String what = a.name + " frame " + (i + 1);
        same(0, b.lockCount, what + " lock count");
        if (a.results[i] < 0) {
            same(-1, r, what + " result");
            untouched(b, what);
            return;
        }
        same(a.results[i], r, what + " result");
        holdsFrame(b, a.frame(i), what);
        int[] t = timers();
        same(t[1], t[2], what + ": sum equals t2");
        // t1 is the wall clock in microseconds, kept to 32 bits: it lies between the two
        // readings around the call, in wrapping arithmetic.
        int sinceBefore = t[0] - (int) before;
        check(sinceBefore >= 0 && sinceBefore <= (int) (after - before),
                what + ": t1 " + t[0] + " outside the call");
        check(t[1] >= 0 && t[1] <= (int) (after - before), what + ": t2 " + t[1] + " is the decode's duration");
    }

    static long wallMicros() {
        java.time.Instant now = java.time.Instant.now();
        return now.getEpochSecond() * 1_000_000L + now.getNano() / 1000;
    }

    static void parseAndCreate(Anim a, Source s) throws IOException {
        int[] w = {SENTINEL}, h = {SENTINEL};
        same(1, s.parse(a.path, w, h), "parse " + a.name);
        same(a.width, w[0], "width");
        same(a.height, h[0], "height");
        same(0, KelvoAniLib.CreateAniInfoJNI("unused"), "create " + a.name);
    }

    /** Descriptors this process holds on fixture files. */
    static List<String> openFixtures() throws IOException {
        List<String> open = new ArrayList<>();
        try (var fds = Files.list(Paths.get("/proc/self/fd"))) {
            for (Path fd : (Iterable<Path>) fds::iterator) {
                try {
                    Path target = Files.readSymbolicLink(fd);
                    if (target.startsWith(dir)) open.add(target.getFileName().toString());
                } catch (IOException gone) {
                    // the listing's own descriptor
                }
            }
        }
        return open;
    }

    static void noFixtureOpen(String what) throws IOException {
        List<String> open = openFixtures();
        check(open.isEmpty(), what + ": still open " + open);
    }

    // ---- the cases ----

    static List<Case> cases() {
        List<Case> c = new ArrayList<>();
        // Runs first: nothing has been parsed, the held header is all zero.
        c.add(new Case("isRGB565Type before any parse", () ->
                check(KelvoAniLib.isRGB565Type(), "answers true")));
        c.add(new Case("stringFromJNI", () -> check(
                "Hello from KelvoAniTest2 !".equals(KelvoAniLib.stringFromJNI()), "greeting")));

        // Every frame of every fixture, from a file and from a direct buffer, against the
        // public API's decode of the same input.
        for (Anim a : anims.values()) {
            for (Source s : Source.values()) {
                c.add(new Case("plays " + a.name + " from a " + s, () -> {
                    parseAndCreate(a, s);
                    same(0, timers()[2], "sum after the parse");
                    check(KelvoAniLib.isRGB565Type() == (a.rawType == 0), "isRGB565Type");
                    for (int i = 0; i < a.results.length; i++) decodeFrame(a, i);
                    if (a.pastEnd.equals("nothing")) {
                        Bitmap past = bitmapFor(a);
                        same(-1, KelvoAniLib.DecodeImageJNI(past), "a call past the last frame");
                        untouched(past, "past the last frame");
                        same(0, past.lockCount, "lock count past the end");
                    } else if (a.pastEnd.equals("replay")) {
                        decodeFrame(a, 0);
                    }
                }));
            }
        }
        bitmapCases(c);
        lifecycleCases(c);
        parseFailureCases(c);
        loopCases(c);
        return c;
    }

    static Function<Anim, Bitmap> lockRefused(int result) {
        return a -> {
            Bitmap b = bitmapFor(a);
            b.lockResult = result;
            return b;
        };
    }

    static Function<Anim, Bitmap> withoutPixels() {
        return a -> {
            Bitmap b = bitmapFor(a);
            b.pixels = null;
            return b;
        };
    }

    /** log: a line the call logs, or null. */
    record BitmapCase(String name, String anim, Function<Anim, Bitmap> make, int result, String log) {}

    /**
     * Bitmaps that cannot take the frame: nothing is written, the lock is undone, and the
     * frame stays the next one to decode.
     */
    static void bitmapCases(List<Case> c) {
        BitmapCase[] table = {
            new BitmapCase("one row short", "v_rgb565", a -> filled(new Bitmap(a.width, a.height - 1, 4)), -1, null),
            new BitmapCase("RGB_565 rows for a 4-byte frame", "v_rgba", a -> filled(new Bitmap(a.width, a.height, 4)), -1, null),
            new BitmapCase("RGB_565 rows for a 3-byte frame", "v_rgb888", a -> filled(new Bitmap(a.width, a.height, 4)), -1, null),
            new BitmapCase("RGB_565 rows for an NK frame", "nk_bgra", a -> filled(new Bitmap(a.width, a.height, 4)), -1, null),
            new BitmapCase("NK frame, one row short", "nk_bgra", a -> filled(new Bitmap(a.width, a.height - 1, 1)), -1, null),
            new BitmapCase("NK frame, lock refused", "nk_bgra", lockRefused(-2), -1,
                    "AndroidBitmap_lockPixels() failed ! error=-2"),
            new BitmapCase("NK frame, no pixels", "nk_bgra", withoutPixels(), -1, "pixels is null"),
            new BitmapCase("empty bitmap", "v_rgb565", a -> filled(new Bitmap(0, 0, 4)), -1, null),
            new BitmapCase("lock refused", "v_rgb565", lockRefused(-1), -1,
                    "AndroidBitmap_lockPixels() failed ! error=-1"),
            new BitmapCase("lock refused for memory", "v_rgba", lockRefused(-3), -1,
                    "AndroidBitmap_lockPixels() failed ! error=-3"),
            new BitmapCase("no pixels", "v_rgb565", withoutPixels(), -1, "pixels is null"),
            new BitmapCase("pixels of a heap buffer", "v_rgb565", a -> {
                Bitmap b = bitmapFor(a);
                b.pixels = ByteBuffer.allocate(b.stride * b.height);
                return filled(b);
            }, -1, null),
            new BitmapCase("no bitmap", "v_rgb565", a -> null, -1, null),
        };
        for (BitmapCase t : table) {
            c.add(new Case("bitmap: " + t.name, () -> {
                Anim a = anim(t.anim);
                parseAndCreate(a, Source.BUFFER);
                Bitmap b = t.make.apply(a);
                String log = logOf(() -> same(t.result, KelvoAniLib.DecodeImageJNI(b), "result"));
                if (t.log != null) logged(log, t.log, t.name);
                if (b != null) {
                    same(0, b.lockCount, "lock count");
                    untouched(b, t.name);
                }
                decodeFrame(a, 0);
            }));
        }
        c.add(new Case("bitmap: a larger bitmap takes the frame in its first bytes", () -> {
            Anim a = anim("v_rgb888");
            parseAndCreate(a, Source.FILE);
            Bitmap b = filled(new Bitmap(a.width + 3, a.height + 1, 1));
            same(a.results[0], KelvoAniLib.DecodeImageJNI(b), "result");
            same(0, b.lockCount, "lock count");
            holdsFrame(b, a.frame(0), "frame 1");
        }));
    }

    /** Animations whose record lifecycle is checked, one of each kind. */
    static final String[] LIFECYCLE_ANIMS = {"v_rgb565", "nk_bgra"};

    /** Pairs (first, second) parsed one after the other. */
    static final String[][] REPARSE_PAIRS = {
        {"v_rgb565", "v_rgba"}, {"nk_bgra", "v_rgb565"}, {"v_rgba", "nk_bgra"},
        {"nk_bgra", "nk_rgba_one_frame"},
    };

    static void lifecycleCases(List<Case> c) {
        for (String name : LIFECYCLE_ANIMS) {
            Anim a = anim(name);
            c.add(new Case(name + ": decode before create answers -1", () -> {
                int[] w = {0}, h = {0};
                same(1, KelvoAniLib.ParseImageJNI(w, h, a.path), "parse");
                Bitmap b = bitmapFor(a);
                String log = logOf(() -> same(-1, KelvoAniLib.DecodeImageJNI(b), "result"));
                logged(log, "DecodeImage fail", "no record");
                untouched(b, "no record");
                same(0, b.lockCount, "lock count");
            }));
            c.add(new Case(name + ": decode after destroy answers -1; destroy twice", () -> {
                parseAndCreate(a, Source.FILE);
                decodeFrame(a, 0);
                check(openFixtures().size() == 1, "the parsed file is held open");
                same(0, KelvoAniLib.DestroyAniInfoJNI(), "destroy");
                noFixtureOpen("after destroy");
                Bitmap b = bitmapFor(a);
                same(-1, KelvoAniLib.DecodeImageJNI(b), "decode after destroy");
                untouched(b, "after destroy");
                same(0, b.lockCount, "lock count");
                same(0, KelvoAniLib.DestroyAniInfoJNI(), "second destroy");
            }));
            c.add(new Case(name + ": a direct-buffer parse holds no file", () -> {
                parseAndCreate(a, Source.BUFFER);
                noFixtureOpen("after the parse");
            }));
            c.add(new Case(name + ": a second create starts the animation again", () -> {
                parseAndCreate(a, Source.FILE);
                for (int i = 0; i < Math.min(3, a.results.length); i++) decodeFrame(a, i);
                same(0, KelvoAniLib.CreateAniInfoJNI(null), "second create");
                decodeFrame(a, 0);
            }));
        }
        for (String[] pair : REPARSE_PAIRS) {
            Anim first = anim(pair[0]);
            Anim second = anim(pair[1]);
            c.add(new Case("a parse of " + second.name + " drops " + first.name, () -> {
                parseAndCreate(first, Source.FILE);
                decodeFrame(first, 0);
                decodeFrame(first, 1);
                int[] w = {0}, h = {0};
                same(1, KelvoAniLib.ParseImageJNI(w, h, second.path), "second parse");
                List<String> open = openFixtures();
                check(open.equals(List.of(Paths.get(second.path).getFileName().toString())),
                        "only the second file is open: " + open);
                Bitmap b = bitmapFor(second);
                same(-1, KelvoAniLib.DecodeImageJNI(b), "no record until create");
                untouched(b, "no record");
                same(0, KelvoAniLib.CreateAniInfoJNI(null), "create");
                for (int i = 0; i < second.results.length; i++) decodeFrame(second, i);
            }));
        }
        c.add(new Case("a failed parse keeps its file until destroy; create fails", () -> {
            int[] w = {SENTINEL}, h = {SENTINEL};
            same(-1, KelvoAniLib.ParseImageJNI(w, h, files.get("bad_magic")), "parse");
            same(1, openFixtures().size(), "open files");
            same(-1, KelvoAniLib.CreateAniInfoJNI("unused"), "create");
            same(0, KelvoAniLib.DestroyAniInfoJNI(), "destroy");
            noFixtureOpen("after destroy");
        }));
        c.add(new Case("create without an input fails", () ->
                same(-1, KelvoAniLib.CreateAniInfoJNI("unused"), "create")));
    }

    record ParseCase(String name, Check call, int w, int h) {}

    static int[] w = new int[1], h = new int[1];

    /** A file parse that must fail. */
    static Check failsToParse(String path) {
        return () -> same(-1, KelvoAniLib.ParseImageJNI(w, h, path), "result");
    }

    /** Parses that fail: -1, the size arrays as given, nothing pending, nothing open. */
    static void parseFailureCases(List<Case> c) {
        String missing = "/nonexistent/kelvo/none.bin";
        ParseCase[] table = {
            new ParseCase("missing file", failsToParse(missing), SENTINEL, SENTINEL),
            new ParseCase("directory", failsToParse(dir.toString()), SENTINEL, SENTINEL),
            new ParseCase("character device", failsToParse("/dev/null"), SENTINEL, SENTINEL),
            new ParseCase("FIFO", failsToParse(files.get("fifo")), SENTINEL, SENTINEL),
            new ParseCase("file longer than INT32_MAX", failsToParse(files.get("huge")), SENTINEL, SENTINEL),
            new ParseCase("null path", failsToParse(null), SENTINEL, SENTINEL),
            new ParseCase("null width array", () ->
                    same(-1, KelvoAniLib.ParseImageJNI(null, h, anim("v_rgb565").path), "result"),
                    SENTINEL, SENTINEL),
            new ParseCase("empty height array", () ->
                    same(-1, KelvoAniLib.ParseImageJNI(w, new int[0], anim("v_rgb565").path), "result"),
                    SENTINEL, SENTINEL),
            new ParseCase("empty file", failsToParse(files.get("empty")), 0, 0),
            new ParseCase("bad magic", failsToParse(files.get("bad_magic")), 0, 0),
            new ParseCase("header cut short", failsToParse(files.get("header_only")), 0, 0),
            new ParseCase("heap buffer", () -> {
                ByteBuffer b = ByteBuffer.wrap(Files.readAllBytes(Paths.get(anim("v_rgb565").path)));
                same(-1, KelvoAniLib.ParseRawBufferJNI(w, h, b), "result");
                same(b.capacity(), b.limit(), "limit of a heap buffer");
            }, SENTINEL, SENTINEL),
            new ParseCase("empty direct buffer", () ->
                    same(-1, KelvoAniLib.ParseRawBufferJNI(w, h, ByteBuffer.allocateDirect(0)), "result"),
                    SENTINEL, SENTINEL),
            new ParseCase("null buffer", () ->
                    same(-1, KelvoAniLib.ParseRawBufferJNI(w, h, null), "result"), SENTINEL, SENTINEL),
            new ParseCase("buffer with a null height array", () -> {
                ByteBuffer b = direct(anim("v_rgb565").path);
                same(-1, KelvoAniLib.ParseRawBufferJNI(w, null, b), "result");
                same(b.capacity(), b.limit(), "limit");
            }, SENTINEL, SENTINEL),
            new ParseCase("direct buffer with bad magic", () -> {
                ByteBuffer b = direct(files.get("bad_magic"));
                same(-1, KelvoAniLib.ParseRawBufferJNI(w, h, b), "result");
                same(0, b.limit(), "limit");
            }, 0, 0),
        };
        for (ParseCase t : table) {
            c.add(new Case("parse fails: " + t.name, () -> {
                w[0] = SENTINEL;
                h[0] = SENTINEL;
                t.call.run();
                same(t.w, w[0], "width[0]");
                same(t.h, h[0], "height[0]");
                same(-1, KelvoAniLib.CreateAniInfoJNI(null), "create after the failed parse");
                same(0, KelvoAniLib.DestroyAniInfoJNI(), "destroy");
                noFixtureOpen("after destroy");
            }));
        }
    }

    /** played: the player got to decoding, and logs that it stopped. */
    record LoopCase(String name, String first, String loop, boolean played) {}

    static final String LOOP_FAILED = "!@BootAnimation : ####Boot animation decode is failed####";

    /**
     * The player returns -1 once decoding fails; it is never given a pair that plays (it would
     * not return).
     */
    static void loopCases(List<Case> c) {
        String good = anim("v_rgb565").path;
        String other = anim("v_rgba").path;
        LoopCase[] table = {
            new LoopCase("null first path", null, good, false),
            new LoopCase("null loop path", good, null, false),
            new LoopCase("missing first file", "/nonexistent/a.bin", good, false),
            new LoopCase("missing loop file", good, "/nonexistent/b.bin", false),
            new LoopCase("first file a directory", dir.toString(), good, false),
            new LoopCase("first file empty", files.get("empty"), good, false),
            new LoopCase("loop file a FIFO", good, files.get("fifo"), false),
            new LoopCase("loop file longer than INT32_MAX", good, files.get("huge"), false),
            new LoopCase("first file does not parse", files.get("bad_magic"), good, false),
            new LoopCase("first file a still", anim("kl_still_rgb565").path, good, true),
            new LoopCase("first file a W still", anim("w_still_bgra").path, good, true),
            new LoopCase("first animation fails in frame 2", anim("v_cut_in_frame2").path, good, true),
            // The loop file gets no record: the player stops rather than spin for ever.
            new LoopCase("loop file does not parse", good, files.get("bad_magic"), true),
            new LoopCase("loop file a still", other, anim("kl_still_bgra").path, true),
            // Loop files that no call can play: the player stops rather than make a new
            // record for ever.
            new LoopCase("loop file a W still", good, anim("w_still_bgra").path, true),
            new LoopCase("loop file an NK animation cut in its last frame", good,
                    anim("nk_cut_in_last_frame").path, true),
            new LoopCase("loop animation fails in frame 2", other, anim("v_cut_in_frame2").path, true),
            new LoopCase("NK first, loop file does not parse", anim("nk_bgra").path,
                    files.get("bad_magic"), true),
            new LoopCase("NK first, loop animation fails in frame 2", anim("nk_rgba_one_frame").path,
                    anim("v_cut_in_frame2").path, true),
        };
        for (LoopCase t : table) {
            c.add(new Case("loop: " + t.name, () -> {
                // An earlier input and record are dropped first.
                parseAndCreate(anim("v_rgb888"), Source.FILE);
                decodeFrame(anim("v_rgb888"), 0);
                String log = logOf(() ->
                        same(-1, KelvoAniLib.LoopAnimationJNI(t.first, t.loop), "result"));
                check(log.contains(LOOP_FAILED) == t.played,
                        "the player's last log line " + (t.played ? "missing" : "logged"));
                same(0, timers()[2], "sum");
                noFixtureOpen("after the player");
                Bitmap b = bitmapFor(anim("v_rgb888"));
                same(-1, KelvoAniLib.DecodeImageJNI(b), "no record is left");
                untouched(b, "after the player");
            }));
        }
    }

    public static void main(String[] args) throws Exception {
        dir = Paths.get(args[0]).toRealPath();
        loadFixtures();
        System.loadLibrary("kelvo_harness_probes");
        int failed = 0;
        List<Case> all = cases();
        for (Case t : all) {
            try {
                t.check.run();
                System.out.println("ok   " + t.name);
            } catch (Throwable e) {
                failed++;
                System.out.println("FAIL " + t.name + ": " + e);
            } finally {
                KelvoAniLib.DestroyAniInfoJNI();
            }
        }
        System.out.println((all.size() - failed) + " of " + all.size() + " cases passed");
        System.exit(failed == 0 ? 0 : 1);
    }
}
