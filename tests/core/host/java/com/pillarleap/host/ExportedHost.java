package com.pillarleap.host;

/**
 * Reaches the engine through an exported native entry, found by the JVM in
 * the library named by the system property pillarleap.host.entryLibrary.
 */
public class ExportedHost {
    static {
        System.load(System.getProperty("pillarleap.host.entryLibrary"));
    }

    public static native void nativeSendMessage(String object, String method, String argument);
}
