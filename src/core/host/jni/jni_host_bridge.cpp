/*
 * Carries calls from C++ to a Java activity and messages from Java back to a HostInbox. An
 * outgoing call gets a JNIEnv through ThreadEnv, reads the activity from the holder's static
 * field, looks the member up by name and turns a Java exception into a logged failure. An incoming
 * message enters through jniSendMessage, which finds the inbox for its VM in a shared, locked
 * registry. A constructor must have filled holder_ and activityFieldId_ before outgoing calls can
 * work; the inbox is registered even if that fails.
 */
#include "core/host/jni/jni_host_bridge.h"

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

#include "core/log/log.h"

namespace core {
namespace {

constexpr jint jniVersion = JNI_VERSION_1_6;

// Owns one local reference and deletes it on every path out of a call: the
// calls may come from a native thread that never returns to Java, where
// nothing else would ever free them.
template <typename T>
class LocalRef {
public:
    LocalRef(JNIEnv* env, T ref) : env_(env), ref_(ref) {}
    // A copy would delete the same reference a second time.
    LocalRef(const LocalRef&) = delete;
    LocalRef& operator=(const LocalRef&) = delete;
    ~LocalRef() {
        if (ref_ != nullptr) env_->DeleteLocalRef(ref_);
    }

    T get() const { return ref_; }
    explicit operator bool() const { return ref_ != nullptr; }
    void reset(T ref) {
        if (ref_ != nullptr) env_->DeleteLocalRef(ref_);
        ref_ = ref;
    }

private:
    JNIEnv* env_;
    T ref_;
};

// The JNIEnv of the calling thread, attaching the thread for the lifetime of
// this object when it was not attached yet (and only then detaching it).
class ThreadEnv {
public:
    ThreadEnv(JavaVM* vm, const std::string& threadName) : vm_(vm) {
        if (vm_ == nullptr) return;
        void* env = nullptr;
        // A result other than these two, such as an unsupported version, leaves env_ null, which
        // callers treat as a VM they cannot reach.
        const jint state = vm_->GetEnv(&env, jniVersion);
        if (state == JNI_OK) {
            env_ = static_cast<JNIEnv*>(env);
        } else if (state == JNI_EDETACHED) {
            std::string name = threadName;  // JNI asks for a char*, never written
            JavaVMAttachArgs args{jniVersion, name.data(), nullptr};
#ifdef __ANDROID__
            // Android's jni.h declares this parameter as JNIEnv**, the JDK's as void**, so each
            // branch passes the pointer type its header expects.
            if (vm_->AttachCurrentThread(&env_, &args) != JNI_OK) env_ = nullptr;
#else
            if (vm_->AttachCurrentThread(&env, &args) == JNI_OK) env_ = static_cast<JNIEnv*>(env);
#endif
            // A ThreadEnv nested inside another on the same thread gets JNI_OK above and leaves
            // this false, so the inner one does not detach the thread under the outer one.
            attached_ = env_ != nullptr;
        }
    }
    ThreadEnv(const ThreadEnv&) = delete;
    ThreadEnv& operator=(const ThreadEnv&) = delete;
    ~ThreadEnv() {
        if (attached_) vm_->DetachCurrentThread();
    }

    JNIEnv* get() const { return env_; }

private:
    JavaVM* vm_;
    JNIEnv* env_ = nullptr;
    bool attached_ = false;
};

// JNI's *UTF functions speak modified UTF-8, which differs from UTF-8 for
// characters outside the Basic Multilingual Plane, so text crosses the
// boundary as UTF-16. Malformed input becomes U+FFFD instead of failing.
constexpr jchar replacement = 0xFFFD;

// The lead byte gives the sequence length and the top bits, and each following byte adds six more.
// For E2 82 AC the code grows from 0x2 to 0x82 to 0x20AC, the euro sign.
std::vector<jchar> toUtf16(std::string_view text) {
    // Indexed by sequence length: the smallest code that needs that many bytes. C0 80 decodes to
    // 0, below the 0x80 required of two bytes, so this overlong form is rejected.
    static constexpr char32_t minimum[] = {0, 0, 0x80, 0x800, 0x10000};
    std::vector<jchar> out;
    // Enough for the worst case: no byte yields more than one unit, and a four-byte sequence
    // yields two.
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        char32_t code = 0;
        if (lead < 0x80) {
            length = 1, code = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2, code = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3, code = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4, code = lead & 0x07;
        }
        // A stray continuation byte, or a lead of 0xF8 and up, leaves length at 0. The size test
        // must come before the loop, which would otherwise read past the end of a truncated
        // sequence.
        bool valid = length != 0 && i + length <= text.size();
        for (std::size_t k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            valid = (next & 0xC0) == 0x80;
            code = (code << 6) | (next & 0x3F);
        }
        valid = valid && code >= minimum[length] && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
        if (!valid) {
            out.push_back(replacement);
            // Skips one byte rather than the claimed length, so good text after a broken lead
            // survives: E2 41 becomes U+FFFD followed by "A".
            ++i;
            continue;
        }
        if (code >= 0x10000) {
            // Splits the code into a surrogate pair. U+1F600 leaves 0xF600, whose top bits 0x3D
            // give D83D and whose low ten bits 0x200 give DE00.
            code -= 0x10000;
            out.push_back(static_cast<jchar>(0xD800 + (code >> 10)));
            out.push_back(static_cast<jchar>(0xDC00 + (code & 0x3FF)));
        } else {
            out.push_back(static_cast<jchar>(code));
        }
        i += length;
    }
    return out;
}

// Expects a code of at most 0x10FFFF that is not a surrogate; toUtf8 sees to both. For 0xE9 the
// two-byte branch writes C3 A9.
void appendUtf8(std::string& out, char32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

std::string toUtf8(const std::vector<jchar>& units) {
    std::string out;
    out.reserve(units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char32_t unit = units[i];
        const bool high = unit >= 0xD800 && unit <= 0xDBFF;
        const bool low = unit >= 0xDC00 && unit <= 0xDFFF;
        // Joins a high half with the low half right after it: D83D DE00 gives 0x10000 + 0xF400 +
        // 0x200 = 0x1F600. The extra ++i keeps the low half from being read again.
        if (high && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            appendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (units[i + 1] - 0xDC00));
            ++i;
        } else {
            // A Java string may hold half a pair on its own, but UTF-8 cannot express one, so it
            // becomes U+FFFD.
            appendUtf8(out, high || low ? char32_t{replacement} : unit);
        }
    }
    return out;
}

// Reading a string cannot throw once the region is the whole string.
std::string fromJava(JNIEnv* env, jstring text) {
    // Null and empty both come back as an empty string; a caller that must tell them apart, like
    // staticString, tests for null first.
    if (text == nullptr) return {};
    const jsize length = env->GetStringLength(text);
    std::vector<jchar> units(static_cast<std::size_t>(length));
    // Copies into our own buffer, so there is nothing to release afterwards. The length counts
    // UTF-16 units, which is also the size of the vector.
    env->GetStringRegion(text, 0, length, units.data());
    return toUtf8(units);
}

// Returns a new local reference that the caller must delete. On failure it is null with a Java
// exception pending, which invoke() picks up through takeException().
jstring toJava(JNIEnv* env, std::string_view text) {
    const std::vector<jchar> units = toUtf16(text);
    return env->NewString(units.data(), static_cast<jsize>(units.size()));
}

// If the last JNI call threw, clears the exception and returns what it said
// (Throwable.toString()); nullopt when nothing was thrown.
std::optional<std::string> takeException(JNIEnv* env) {
    if (!env->ExceptionCheck()) return std::nullopt;
    LocalRef<jthrowable> thrown(env, env->ExceptionOccurred());
    // Must come before the calls below, since JNI allows very few functions while an exception is
    // pending. The local reference keeps the throwable alive after clearing.
    env->ExceptionClear();
    std::string said = "a Java exception";
    if (!thrown) return said;
    LocalRef<jclass> type(env, env->GetObjectClass(thrown.get()));
    jmethodID toString = env->GetMethodID(type.get(), "toString", "()Ljava/lang/String;");
    if (env->ExceptionCheck()) {
        env->ExceptionClear();
        return said;
    }
    LocalRef<jstring> text(env, static_cast<jstring>(env->CallObjectMethod(thrown.get(), toString)));
    // toString() is Java code that may throw as well. That second exception is cleared too, and
    // the general text is returned in its place.
    if (env->ExceptionCheck()) {
        env->ExceptionClear();
        return said;
    }
    if (text) said = fromJava(env, text.get());
    return said;
}

// Neither pointer is owned. The bridge's destructor removes its entry before the inbox goes away.
struct RegistryEntry {
    JavaVM* vm;
    HostInbox* inbox;
};

// The mutex guards the entries, of which there is at most one per VM because registerHostInbox
// overwrites an existing one.
struct InboxRegistry {
    std::mutex mutex;
    std::vector<RegistryEntry> entries;
};

InboxRegistry& inboxRegistry() {
    // Built on first use, which C++ makes thread-safe, so a registration made during static
    // initialization also finds it ready.
    static InboxRegistry registry;
    return registry;
}

// "com.example.Host" and "com/example/Host" both name a class; JNI wants the second.
std::string jniName(std::string name) {
    std::replace(name.begin(), name.end(), '.', '/');
    return name;
}

// The name of a class we were handed rather than told, for messages.
std::string nameOf(JNIEnv* env, jclass type) {
    // The class of a jclass is java.lang.Class, where getName is declared. It answers with dots,
    // so the result goes through jniName to match names given as text.
    LocalRef<jclass> classClass(env, env->GetObjectClass(type));
    jmethodID getName = env->GetMethodID(classClass.get(), "getName", "()Ljava/lang/String;");
    if (takeException(env)) return "the given class";
    LocalRef<jstring> name(env, static_cast<jstring>(env->CallObjectMethod(type, getName)));
    if (takeException(env) || !name) return "the given class";
    return jniName(fromJava(env, name.get()));
}

// The calling thread's JNIEnv when JNI may be used on it; null, with a
// warning, when it may not.
JNIEnv* usableEnv(const ThreadEnv& thread, Log& log, const std::string& what) {
    JNIEnv* env = thread.get();
    if (env == nullptr) {
        log.warning(what + " failed: this thread cannot reach the Java VM");
        return nullptr;
    }
    // An exception pending on entry belongs to our caller; touching JNI now would be undefined.
    if (env->ExceptionCheck()) {
        log.warning(what + " skipped: a Java exception is already pending on this thread");
        return nullptr;
    }
    return env;
}

constexpr const char* setUpFailed = "host bridge set-up failed: ";
constexpr const char* everyCallFails = "; every host call will fail";

// The calling thread's JNIEnv for the bridge's set-up; null, with the error
// logged, when JNI cannot be used on this thread.
JNIEnv* setUpEnv(const ThreadEnv& thread, Log& log) {
    // Same tests as usableEnv, but logged as errors: a set-up failure lasts for the life of the
    // bridge, while a failed call concerns that call alone.
    JNIEnv* env = thread.get();
    if (env == nullptr) {
        log.error(std::string(setUpFailed) + "this thread cannot reach the Java VM" + everyCallFails);
    } else if (env->ExceptionCheck()) {
        log.error(std::string(setUpFailed) + "a Java exception is pending on this thread" + everyCallFails);
        env = nullptr;
    }
    return env;
}

}  // namespace

// Each early return leaves holder_ null, and such a bridge fails its calls quietly. The activity
// class becomes a JNI type signature: "android.app.Activity" turns into "Landroid/app/Activity;".
JniHostBridge::JniHostBridge(JavaVM* vm, std::string holderClass, std::string activityField, Log& log,
                             std::string activityClass, std::string attachedThreadName)
    : vm_(vm),
      threadName_(std::move(attachedThreadName)),
      holderName_(jniName(std::move(holderClass))),
      activityField_(std::move(activityField)),
      activitySignature_("L" + jniName(std::move(activityClass)) + ";"),
      log_(log) {
    // The inbox belongs to the base class and is already built. Registering it before the JNI work
    // lets host messages arrive even when the set-up below fails.
    if (vm_ != nullptr) registerHostInbox(vm_, inbox());
    ThreadEnv thread(vm_, threadName_);
    JNIEnv* env = setUpEnv(thread, log_);
    if (env == nullptr) return;
    LocalRef<jclass> holder(env, env->FindClass(holderName_.c_str()));
    if (auto thrown = takeException(env)) {
        log_.error(std::string(setUpFailed) + "no host class " + holderName_ + " (" + *thrown +
                   "); the app's classes are found by name only inside a native method the app calls, or in "
                   "JNI_OnLoad" +
                   everyCallFails);
        return;
    }
    adopt(env, holder.get());
}

JniHostBridge::JniHostBridge(JavaVM* vm, jclass holderClass, std::string activityField, Log& log,
                             std::string activityClass, std::string attachedThreadName)
    : vm_(vm),
      threadName_(std::move(attachedThreadName)),
      activityField_(std::move(activityField)),
      activitySignature_("L" + jniName(std::move(activityClass)) + ";"),
      log_(log) {
    if (vm_ != nullptr) registerHostInbox(vm_, inbox());
    ThreadEnv thread(vm_, threadName_);
    JNIEnv* env = setUpEnv(thread, log_);
    if (env == nullptr) return;
    if (holderClass == nullptr) {
        log_.error(std::string(setUpFailed) + "no host class given" + everyCallFails);
        return;
    }
    // Has to be set before adopt(), whose error messages use it, and after the null test, since
    // nameOf() needs a real class.
    holderName_ = nameOf(env, holderClass);
    adopt(env, holderClass);
}

void JniHostBridge::adopt(JNIEnv* env, jclass holder) {
    // The signature must match the field's declared type exactly; a field declared as a subclass
    // of the activity class is not found.
    jfieldID id = env->GetStaticFieldID(holder, activityField_.c_str(), activitySignature_.c_str());
    if (auto thrown = takeException(env)) {
        log_.error(std::string(setUpFailed) + "no static field " + activityField_ + " of type " + activitySignature_ +
                   " in " + holderName_ + " (" + *thrown + ")" + everyCallFails);
        return;
    }
    // A local reference ends with the native method that received it and is valid on one thread
    // only. The global one serves all threads and keeps the class loaded, which the stored field
    // id depends on.
    auto global = static_cast<jclass>(env->NewGlobalRef(holder));
    if (global == nullptr) {
        takeException(env);
        log_.error(std::string(setUpFailed) + "no room for a reference to " + holderName_ + everyCallFails);
        return;
    }
    // Both are set together once nothing can fail any more, so a non-null holder_ means the field
    // id is valid too.
    holder_ = global;
    activityFieldId_ = id;
}

JniHostBridge::~JniHostBridge() {
    if (vm_ == nullptr) return;
    // Waits for the registry lock, so a message being posted finishes first and later ones no
    // longer find this inbox. No other thread may still be inside a call on this bridge.
    unregisterHostInbox(vm_, inbox());
    if (holder_ == nullptr) return;
    // DeleteGlobalRef is allowed with an exception pending. A thread that can no
    // longer reach the VM (it is being torn down) leaves the reference to it.
    ThreadEnv thread(vm_, threadName_);
    if (JNIEnv* env = thread.get()) env->DeleteGlobalRef(holder_);
}

jobject JniHostBridge::currentActivity(JNIEnv* env, const std::string& what) {
    // The caller owns the local reference returned here; invoke() and staticString() wrap it in a
    // LocalRef.
    jobject activity = env->GetStaticObjectField(holder_, activityFieldId_);
    if (activity == nullptr) log_.warning(what + " failed: the host has no current activity yet");
    return activity;
}

bool JniHostBridge::callVoid(std::string_view method) { return invoke(method, nullptr); }

bool JniHostBridge::callVoid(std::string_view method, std::string_view argument) { return invoke(method, &argument); }

// A null `argument` selects the method without parameters. An empty string is still an argument
// and selects the String overload.
bool JniHostBridge::invoke(std::string_view method, const std::string_view* argument) {
    if (holder_ == nullptr) return false;  // set-up failed and said why
    // A string_view need not end in a zero byte, while the JNI lookup needs a C string.
    const std::string name(method);
    const std::string what = "host call " + name + (argument != nullptr ? "(String)" : "()");
    // Declared before the LocalRefs so that it is destroyed after them: they need the JNIEnv while
    // the thread is still attached.
    ThreadEnv thread(vm_, threadName_);
    JNIEnv* env = usableEnv(thread, log_, what);
    if (env == nullptr) return false;
    LocalRef<jobject> activity(env, currentActivity(env, what));
    if (!activity) return false;
    LocalRef<jclass> type(env, env->GetObjectClass(activity.get()));
    // The V in the signature is part of the match, so a method of the same name that returns a
    // value counts as missing.
    jmethodID id = env->GetMethodID(type.get(), name.c_str(), argument != nullptr ? "(Ljava/lang/String;)V" : "()V");
    if (auto thrown = takeException(env)) {
        log_.warning(what + " failed: the host activity has no such void method (" + *thrown + ")");
        return false;
    }
    if (argument != nullptr) {
        LocalRef<jstring> text(env, toJava(env, *argument));
        if (auto thrown = takeException(env)) {
            log_.warning(what + " failed: cannot pass the argument (" + *thrown + ")");
            return false;
        }
        env->CallVoidMethod(activity.get(), id, text.get());
    } else {
        env->CallVoidMethod(activity.get(), id);
    }
    // True means that the method returned without throwing. It says nothing of the outcome, which
    // the host reports later through the inbox.
    if (auto thrown = takeException(env)) {
        log_.warning(what + " failed: the host threw " + *thrown);
        return false;
    }
    return true;
}

std::optional<std::string> JniHostBridge::staticString(std::string_view field) {
    if (holder_ == nullptr) return std::nullopt;  // set-up failed and said why
    const std::string name(field);
    const std::string what = "reading host field " + name;
    ThreadEnv thread(vm_, threadName_);
    JNIEnv* env = usableEnv(thread, log_, what);
    if (env == nullptr) return std::nullopt;
    LocalRef<jobject> activity(env, currentActivity(env, what));
    if (!activity) return std::nullopt;
    // The class is taken from the live activity, so even a static field cannot be read until an
    // activity exists.
    LocalRef<jclass> type(env, env->GetObjectClass(activity.get()));
    jfieldID id = env->GetStaticFieldID(type.get(), name.c_str(), "Ljava/lang/String;");
    if (auto thrown = takeException(env)) {
        log_.warning(what + " failed: the host activity's class has no static String " + name + " (" + *thrown + ")");
        return std::nullopt;
    }
    LocalRef<jstring> value(env, static_cast<jstring>(env->GetStaticObjectField(type.get(), id)));
    // Null is a legitimate value of an existing field, so it is not logged.
    if (!value) return std::nullopt;
    return fromJava(env, value.get());
}

void registerHostInbox(JavaVM* vm, HostInbox& inbox) {
    auto& registry = inboxRegistry();
    std::lock_guard lock(registry.mutex);
    for (auto& entry : registry.entries) {
        if (entry.vm == vm) {
            // Overwriting in place keeps one entry per VM, so the search in jniSendMessage can
            // stop at its first match.
            entry.inbox = &inbox;
            return;
        }
    }
    registry.entries.push_back({vm, &inbox});
}

void unregisterHostInbox(JavaVM* vm, const HostInbox& inbox) {
    auto& registry = inboxRegistry();
    std::lock_guard lock(registry.mutex);
    // Both must match. If bridge B replaced bridge A on the same VM, destroying A finds B's inbox
    // in the entry and leaves it registered.
    std::erase_if(registry.entries,
                  [&](const RegistryEntry& entry) { return entry.vm == vm && entry.inbox == &inbox; });
}

void resetHostInboxRegistry() {
    auto& registry = inboxRegistry();
    std::lock_guard lock(registry.mutex);
    // The inboxes themselves are untouched, but bridges still alive receive nothing more until
    // registered again.
    registry.entries.clear();
}

void JNICALL jniSendMessage(JNIEnv* env, jclass, jstring object, jstring method, jstring argument) {
    // The strings are converted before the lock is taken, so other threads do not wait on JNI
    // work.
    HostMessage message{fromJava(env, object), fromJava(env, method), fromJava(env, argument)};
    JavaVM* vm = nullptr;
    if (env->GetJavaVM(&vm) == JNI_OK) {
        auto& registry = inboxRegistry();
        std::lock_guard lock(registry.mutex);
        for (const auto& entry : registry.entries) {
            if (entry.vm == vm) {
                // Takes the inbox's own mutex inside the registry's; code that needs both must
                // keep this order. A full inbox drops and counts the message without an exception
                // to the Java caller.
                entry.inbox->post(std::move(message));
                return;
            }
        }
    }
    // Reached with `message` intact, as the path that moves it returns. If this lookup fails, its
    // own exception stays pending and reaches the Java caller instead.
    LocalRef<jclass> type(env, env->FindClass("java/lang/IllegalStateException"));
    if (type) {
        std::string text = "no engine is listening for host messages (" + message.objectName + "." +
                           message.method + ")";
        // ThrowNew reads modified UTF-8; names outside ASCII are not worth the risk of a malformed message.
        std::replace_if(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }, '?');
        // Only marks the exception as pending; Java sees it when this function returns.
        env->ThrowNew(type.get(), text.c_str());
    }
}

bool registerHostNatives(JNIEnv* env, std::string_view className, Log& log) {
    const std::string name = jniName(std::string(className));
    LocalRef<jclass> type(env, env->FindClass(name.c_str()));
    if (auto thrown = takeException(env)) {
        log.warning("cannot bind host messages: no class " + name + " (" + *thrown + ")");
        return false;
    }
    // Arrays rather than literals because the JDK's JNINativeMethod has plain char* members.
    char methodName[] = "nativeSendMessage";
    char signature[] = "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V";
    // Looked up first so a missing declaration reads as such, not as a refusal to bind.
    env->GetStaticMethodID(type.get(), methodName, signature);
    // The method id is not needed, just whether the lookup threw. The method must be static
    // because jniSendMessage takes a jclass as its second parameter.
    std::optional<std::string> thrown = takeException(env);
    if (!thrown) {
        const JNINativeMethod natives[] = {{methodName, signature, reinterpret_cast<void*>(&jniSendMessage)}};
        if (env->RegisterNatives(type.get(), natives, 1) == JNI_OK) return true;
        // RegisterNatives can report failure without an exception, in which case the fixed text
        // stands in as the reason.
        thrown = takeException(env).value_or("RegisterNatives refused");
    }
    log.warning("cannot bind host messages: " + name +
                " has no static native void nativeSendMessage(String, String, String) (" + *thrown + ")");
    return false;
}

}  // namespace core
