public class BridgeHarness { public static void main(String[] a) {} }
