import com.dravo.kelvoanilib.KelvoAniLib;

/**
 * Run from the installed jar alone, with java.library.path naming the installed library's
 * folder: the class loads that library and its native methods answer.
 */
public final class InstallProbe {
    public static void main(String[] args) {
        String greeting = KelvoAniLib.stringFromJNI();
        if (!greeting.equals("Hello from KelvoAniTest2 !")) {
            System.err.println("unexpected greeting: " + greeting);
            System.exit(1);
        }
        int[] width = {-1}, height = {-1};
        if (KelvoAniLib.ParseImageJNI(width, height, "/nonexistent/kelvo") != -1) {
            System.err.println("a missing file parsed");
            System.exit(1);
        }
        KelvoAniLib.DestroyAniInfoJNI();
    }
}
