package com.pillarleap.host;

import java.util.ArrayList;
import java.util.List;

/**
 * Stands in for the host activity in the native bridge's tests: it is its own
 * activity holder, records every call it receives, and answers the way a real
 * host answers ad requests. Like an app's classes on a device it is loaded by
 * a class loader of its own, which the system class loader cannot see into.
 */
public class TestActivity {
    public static TestActivity currentActivity;
    public static String platformName;
    public static int notAString = 3;

    private static final List<String> calls = new ArrayList<>();

    public static native void nativeSendMessage(String object, String method, String argument);

    /**
     * App code calling into the engine, as a device's activity does from
     * onCreate: the native code runs inside a native method of this class, so
     * its lookups by name search this class's loader.
     */
    public static void callIntoEngine() {
        nativeCallIntoEngine();
    }

    private static native void nativeCallIntoEngine();

    /** Puts a fresh activity in place and forgets earlier calls. */
    public static synchronized void install() {
        currentActivity = new TestActivity();
        platformName = "OPPO";
        calls.clear();
    }

    public static void uninstall() {
        currentActivity = null;
    }

    /** Calls received since the last read, one a line; arguments escaped to ASCII so the reader cannot mangle them. */
    public static synchronized String takeCalls() {
        String joined = String.join("\n", calls);
        calls.clear();
        return joined;
    }

    private static synchronized void record(String call) {
        calls.add(call);
    }

    private static String escape(String text) {
        StringBuilder out = new StringBuilder();
        for (char c : text.toCharArray()) {
            if (c >= 0x20 && c < 0x7f) {
                out.append(c);
            } else {
                out.append(String.format("\\u%04x", (int) c));
            }
        }
        return out.toString();
    }

    public void showBanner() {
        record("showBanner");
    }

    public void logEvent(String name) {
        record("logEvent:" + escape(name));
    }

    public void failHard() {
        record("failHard");
        throw new RuntimeException("host refused");
    }

    public int notVoid() {
        record("notVoid");
        return 1;
    }

    /** Sends the argument straight back, on the calling thread. */
    public void echo(String text) {
        record("echo:" + escape(text));
        nativeSendMessage("AdEmpty", "Echo", text);
    }

    /** Answers with text written here, so the way in is checked apart from the way out. */
    public void thank() {
        nativeSendMessage("\u5e7f\u544a", "ReceiveRewardFromAndroid", "\u8c22\u8c22\ud83c\udf81");
    }

    /** Answers later from a thread of its own, as a rewarded-ad host does. */
    public void requestReward() {
        record("requestReward");
        new Thread(() -> nativeSendMessage("AdEmpty", "ReceiveRewardFromAndroid", "Reward")).start();
    }
}
