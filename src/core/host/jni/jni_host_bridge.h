// JniHostBridge: the HostBridge to a host activity running in a Java VM.
//
// Built only into the native library that the Android host loads; game code
// sees it as a HostBridge and never includes <jni.h>.
#pragma once

#include <jni.h>

#include <optional>
#include <string>
#include <string_view>

#include "core/host/host_bridge.h"

namespace core {

class Log;

// The host class (the one whose static field holds the current activity) is
// resolved once, when the bridge is set up, and held by a global reference
// together with the id of that field. On Android a lookup by name sees the
// app's classes only from inside a native method the app's code called (or
// JNI_OnLoad): a thread the bridge attaches, like the VM's own main thread of
// an embedding program, searches the system class loader and would not find
// them. The activity itself is read from the field on every call, since the
// system replaces it whenever it recreates it; its methods and static fields
// are looked up on the activity's own class.
//
// Calls may come from any thread; a thread that is not attached to the VM is
// attached for the call and detached after. Failures (no activity yet, no such
// method, the host threw) are logged as warnings and reported as false; no
// Java exception is left pending. What cannot be resolved at set-up is logged
// once, as an error, and then every call fails without another line.
class JniHostBridge final : public HostBridge {
public:
    // `holderClass` is the class whose static field `activityField` (of type
    // `activityClass`) holds the current activity, in JNI form
    // ("com/example/host/HostActivity"; dots are accepted too). It is looked
    // up by name on the calling thread, so construct the bridge where the app's
    // classes are visible: inside a native method the host activity calls
    // (from its onCreate), or in JNI_OnLoad.
    // Registers this bridge's inbox for answers sent through `vm`. A thread
    // the bridge attaches to the VM for a call is named `attachedThreadName`
    // on the Java side while attached (the game gives its own name).
    JniHostBridge(JavaVM* vm, std::string holderClass, std::string activityField, Log& log,
                  std::string activityClass = "android/app/Activity", std::string attachedThreadName = "host-call");
    // The same with the holder class already resolved (the jclass a static
    // native method of the activity receives, or one its class loader loaded),
    // so nothing is looked up by name. The bridge takes its own reference;
    // `holderClass` may be a local one of the calling thread.
    JniHostBridge(JavaVM* vm, jclass holderClass, std::string activityField, Log& log,
                  std::string activityClass = "android/app/Activity", std::string attachedThreadName = "host-call");
    // Releases the class reference, attaching the calling thread for it if needed.
    ~JniHostBridge() override;

    bool callVoid(std::string_view method) override;
    bool callVoid(std::string_view method, std::string_view argument) override;
    std::optional<std::string> staticString(std::string_view field) override;

private:
    // Keeps `holder` and the id of its activity field, or logs why it cannot.
    void adopt(JNIEnv* env, jclass holder);
    // A local reference to the current activity; null, with a warning, when there is none.
    jobject currentActivity(JNIEnv* env, const std::string& what);
    bool invoke(std::string_view method, const std::string_view* argument);

    JavaVM* vm_;
    std::string threadName_;  // of the threads attached for a call
    std::string holderName_;  // for messages
    std::string activityField_;
    std::string activitySignature_;
    Log& log_;
    // Set once by the constructor, read-only afterwards; null when set-up failed.
    jclass holder_ = nullptr;
    jfieldID activityFieldId_ = nullptr;
};

// Answers from the host reach the engine through one native method,
// `static native void nativeSendMessage(String object, String method, String argument)`,
// declared by a class on the Java side. JNI entry points are global to the
// process, so the inbox each one posts to is found in a process-wide registry
// keyed by VM; the registry lock is held while posting, so an inbox is never
// used after it was unregistered. What a message may reach is decided where
// the engine delivers the inbox, by the operations the game allows
// (EngineConfig::hostOperations), for every bridge alike.

// Makes `inbox` the receiver of messages sent through `vm`, replacing any other.
void registerHostInbox(JavaVM* vm, HostInbox& inbox);
// Removes `inbox` for `vm` if it is still the registered one.
void unregisterHostInbox(JavaVM* vm, const HostInbox& inbox);
// Forgets every registration (for tests).
void resetHostInboxRegistry();

// The body of nativeSendMessage. Null strings arrive as empty ones. With no
// inbox registered for the caller's VM it throws IllegalStateException in the
// calling Java thread, so the host learns its answer went nowhere.
void JNICALL jniSendMessage(JNIEnv* env, jclass caller, jstring object, jstring method, jstring argument);

// Binds nativeSendMessage of `className` to jniSendMessage with RegisterNatives,
// for a host whose class name is only known at run time. The class is looked up
// by name, so call it where the app's classes are visible, as for the bridge's
// set-up. Logs and returns false when the class or its native declaration is missing.
bool registerHostNatives(JNIEnv* env, std::string_view className, Log& log);

}  // namespace core

// Defines the exported entry `Java_<mangledClass>_nativeSendMessage` for a
// class named at build time, e.g. HOST_MESSAGE_ENTRY(com_example_host_HostActivity).
// Use it in exactly one source of the library that the host loads with System.loadLibrary.
#define HOST_MESSAGE_ENTRY(mangledClass)                                                       \
    extern "C" JNIEXPORT void JNICALL Java_##mangledClass##_nativeSendMessage(                            \
        JNIEnv* env, jclass caller, jstring object, jstring method, jstring argument) {                   \
        ::core::jniSendMessage(env, caller, object, method, argument);                                    \
    }
