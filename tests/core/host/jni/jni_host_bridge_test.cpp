// JniHostBridge against a real JVM hosting com.pillarleap.host.TestActivity.
//
// The JVM runs the host the way Android runs an app: the host's classes are
// not on the class path but behind a class loader of their own, so a lookup
// by name finds them only inside a native method of one of those classes (as
// in a native method an activity's onCreate calls). On the test's main thread
// (the thread that created the JVM) and on every thread the bridge attaches,
// FindClass searches the system class loader and misses them, as on a device.
// The fixture sets bridges up the way the Android host does, from app code:
// inside TestActivity.callIntoEngine.
//
// A process can create one JVM only, so every test here shares it. The JVM
// runs with -Xcheck:jni and its own output is captured: each test ends by
// checking that the JVM had nothing to complain about (a call made with an
// exception pending, a reference of the wrong kind).
#include "core/host/jni/jni_host_bridge.h"

#include <jvmti.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "core/log/log.h"

#ifndef PILLARLEAP_TEST_APP_CLASSES
#error "define PILLARLEAP_TEST_APP_CLASSES as the folder holding the compiled com/pillarleap/host classes"
#endif
#ifndef PILLARLEAP_TEST_CLASS_PATH
#error "define PILLARLEAP_TEST_CLASS_PATH as the JVM's class path, a folder without the host classes"
#endif
#ifndef PILLARLEAP_TEST_ENTRY_LIBRARY
#error "define PILLARLEAP_TEST_ENTRY_LIBRARY as the path of the library built from exported_entry.cpp"
#endif

namespace core {

// Readable failure messages for what the tests compare.
void PrintTo(const HostMessage& message, std::ostream* out) {
    *out << "{" << message.objectName << ", " << message.method << ", " << message.argument << "}";
}

void PrintTo(const LogLine& line, std::ostream* out) { *out << toString(line.level) << ": " << line.text; }

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::UnorderedElementsAreArray;

constexpr const char* activityClass = "com/pillarleap/host/TestActivity";
constexpr jint version = JNI_VERSION_1_6;

// What the JVM prints about itself, through the vfprintf hook of its options.
class JvmOutput {
public:
    static jint JNICALL hook(FILE*, const char* format, va_list args) {
        char line[2048];
        const int length = std::vsnprintf(line, sizeof line, format, args);
        std::lock_guard lock(mutex());
        text() += line;
        return length;
    }

    static bool contains(std::string_view needle) {
        std::lock_guard lock(mutex());
        return text().find(needle) != std::string::npos;
    }

    static std::string take() {
        std::lock_guard lock(mutex());
        return std::exchange(text(), {});
    }

private:
    static std::mutex& mutex() {
        static std::mutex value;
        return value;
    }
    static std::string& text() {
        static std::string value;
        return value;
    }
};

// Clears a pending Java exception; true when there was one.
bool cleared(JNIEnv* env) {
    if (!env->ExceptionCheck()) return false;
    env->ExceptionClear();
    return true;
}

// A class loader over the host's class folder whose only parent is the boot
// loader, as an app's class loader on a device; a global reference, or null.
jobject newAppLoader(JNIEnv* env) {
    env->PushLocalFrame(16);
    jclass fileType = env->FindClass("java/io/File");
    jclass uriType = env->FindClass("java/net/URI");
    jclass urlType = env->FindClass("java/net/URL");
    jclass loaderType = env->FindClass("java/net/URLClassLoader");
    jobject folder = env->NewObject(fileType, env->GetMethodID(fileType, "<init>", "(Ljava/lang/String;)V"),
                                    env->NewStringUTF(PILLARLEAP_TEST_APP_CLASSES));
    jobject uri = nullptr, url = nullptr, loader = nullptr;
    if (!cleared(env)) uri = env->CallObjectMethod(folder, env->GetMethodID(fileType, "toURI", "()Ljava/net/URI;"));
    if (!cleared(env)) url = env->CallObjectMethod(uri, env->GetMethodID(uriType, "toURL", "()Ljava/net/URL;"));
    if (!cleared(env)) {
        jmethodID make = env->GetMethodID(loaderType, "<init>", "([Ljava/net/URL;Ljava/lang/ClassLoader;)V");
        loader = env->NewObject(loaderType, make, env->NewObjectArray(1, urlType, url), nullptr);
    }
    jobject global = cleared(env) ? nullptr : env->NewGlobalRef(loader);
    env->PopLocalFrame(nullptr);
    return global;
}

// Loads `name` (JNI form) through `loader`; a global reference, or null.
jclass loadClass(JNIEnv* env, jobject loader, std::string name) {
    std::replace(name.begin(), name.end(), '/', '.');
    env->PushLocalFrame(8);
    jmethodID load =
        env->GetMethodID(env->GetObjectClass(loader), "loadClass", "(Ljava/lang/String;)Ljava/lang/Class;");
    jobject type = env->CallObjectMethod(loader, load, env->NewStringUTF(name.c_str()));
    auto global = cleared(env) ? nullptr : static_cast<jclass>(env->NewGlobalRef(type));
    env->PopLocalFrame(nullptr);
    return global;
}

// The native code a test runs inside TestActivity.callIntoEngine; set only
// while the main thread is in that call.
std::function<void(JNIEnv*)>* appCode = nullptr;

void JNICALL runAppCode(JNIEnv* env, jclass) {
    if (appCode != nullptr) (*appCode)(env);
}

// Runs `code` inside a native method that TestActivity's Java code called.
bool runInsideApp(JNIEnv* env, jclass activity, std::function<void(JNIEnv*)> code) {
    appCode = &code;
    env->CallStaticVoidMethod(activity, env->GetStaticMethodID(activity, "callIntoEngine", "()V"));
    appCode = nullptr;
    return !cleared(env);
}

struct TestJvm {
    JavaVM* vm = nullptr;
    jobject loader = nullptr;   // the host's own class loader
    jclass activity = nullptr;  // TestActivity as that loader defined it; null when the host could not be set up
};

// The one JVM of this process, created on first use by the test main thread,
// with TestActivity's natives bound from inside the app as its host would.
const TestJvm& testJvm() {
    static const TestJvm jvm = [] {
        TestJvm made;
        std::string classPath = std::string("-Djava.class.path=") + PILLARLEAP_TEST_CLASS_PATH;
        std::string entryLibrary = std::string("-Dpillarleap.host.entryLibrary=") + PILLARLEAP_TEST_ENTRY_LIBRARY;
        std::string checkJni = "-Xcheck:jni";
        std::string hookName = "vfprintf";
        JavaVMOption options[] = {
            {classPath.data(), nullptr},
            {entryLibrary.data(), nullptr},
            {checkJni.data(), nullptr},
            {hookName.data(), reinterpret_cast<void*>(&JvmOutput::hook)},
        };
        JavaVMInitArgs args{};
        args.version = JNI_VERSION_10;
        args.nOptions = static_cast<jint>(std::size(options));
        args.options = options;
        args.ignoreUnrecognized = JNI_FALSE;
        void* created = nullptr;
        if (JNI_CreateJavaVM(&made.vm, &created, &args) != JNI_OK) return TestJvm{};
        auto* env = static_cast<JNIEnv*>(created);
        made.loader = newAppLoader(env);
        if (made.loader == nullptr) return made;
        jclass activity = loadClass(env, made.loader, activityClass);
        if (activity == nullptr) return made;
        char name[] = "nativeCallIntoEngine";
        char signature[] = "()V";
        const JNINativeMethod natives[] = {{name, signature, reinterpret_cast<void*>(&runAppCode)}};
        if (env->RegisterNatives(activity, natives, 1) != JNI_OK) return made;
        bool bound = false;
        Log log;
        runInsideApp(env, activity, [&](JNIEnv* inside) { bound = registerHostNatives(inside, activityClass, log); });
        if (bound) made.activity = activity;
        return made;
    }();
    return jvm;
}

JavaVM* testVm() { return testJvm().vm; }

JNIEnv* testEnv() {
    void* env = nullptr;
    if (testVm() == nullptr || testVm()->GetEnv(&env, version) != JNI_OK) return nullptr;
    return static_cast<JNIEnv*>(env);
}

// Whether FindClass, called outside any native method, finds `name`: it
// searches the system class loader there, as on a thread the engine attached.
bool systemLoaderFinds(JNIEnv* env, const char* name) {
    jclass found = env->FindClass(name);
    cleared(env);
    if (found == nullptr) return false;
    env->DeleteLocalRef(found);
    return true;
}

// Whether the object `watched` refers to is gone after a few full collections.
bool collectedAfterGc(JNIEnv* env, jweak watched, int attempts) {
    jclass system = env->FindClass("java/lang/System");
    jmethodID gc = env->GetStaticMethodID(system, "gc", "()V");
    bool gone = false;
    for (int i = 0; i < attempts && !gone; ++i) {
        env->CallStaticVoidMethod(system, gc);
        if (cleared(env)) break;
        gone = env->IsSameObject(watched, nullptr) == JNI_TRUE;
        if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    env->DeleteLocalRef(system);
    return gone;
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The test's own view of a host class, loaded through the host's class
// loader; every helper frees its references.
class JavaClass {
public:
    JavaClass(JNIEnv* env, const char* name) : env_(env) {
        if (env_ != nullptr && testJvm().loader != nullptr) type_ = loadClass(env_, testJvm().loader, name);
    }
    JavaClass(const JavaClass&) = delete;
    JavaClass& operator=(const JavaClass&) = delete;
    ~JavaClass() {
        if (type_ != nullptr) env_->DeleteGlobalRef(type_);
    }

    jclass get() const { return type_; }

    void callStatic(const char* method) {
        Frame frame(env_);
        env_->CallStaticVoidMethod(type_, env_->GetStaticMethodID(type_, method, "()V"));
        settle(method);
    }

    std::string callStaticString(const char* method) {
        Frame frame(env_);
        auto text = static_cast<jstring>(
            env_->CallStaticObjectMethod(type_, env_->GetStaticMethodID(type_, method, "()Ljava/lang/String;")));
        settle(method);
        return ascii(text);
    }

    // Sends through the class's native entry; returns what it threw, if anything.
    std::optional<std::string> send(const char* object, const char* method, const char* argument) {
        Frame frame(env_);
        jmethodID id = env_->GetStaticMethodID(type_, "nativeSendMessage",
                                               "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V");
        env_->CallStaticVoidMethod(type_, id, env_->NewStringUTF(object), env_->NewStringUTF(method),
                                   env_->NewStringUTF(argument));
        if (!env_->ExceptionCheck()) return std::nullopt;
        jthrowable thrown = env_->ExceptionOccurred();
        env_->ExceptionClear();
        jclass throwable = env_->GetObjectClass(thrown);
        auto text = static_cast<jstring>(
            env_->CallObjectMethod(thrown, env_->GetMethodID(throwable, "toString", "()Ljava/lang/String;")));
        settle("toString");
        return ascii(text);
    }

    void setStaticString(const char* field, const char* value) {
        Frame frame(env_);
        env_->SetStaticObjectField(type_, env_->GetStaticFieldID(type_, field, "Ljava/lang/String;"),
                                   value != nullptr ? env_->NewStringUTF(value) : nullptr);
        settle(field);
    }

private:
    struct Frame {
        explicit Frame(JNIEnv* env) : env(env) { env->PushLocalFrame(16); }
        ~Frame() { env->PopLocalFrame(nullptr); }
        JNIEnv* env;
    };

    void settle(const char* what) {
        if (!env_->ExceptionCheck()) return;
        env_->ExceptionDescribe();
        ADD_FAILURE() << "the test's own Java call " << what << " threw";
    }

    // Only for text the Java side has escaped to ASCII, where modified UTF-8 is plain ASCII.
    std::string ascii(jstring text) {
        if (text == nullptr) return "<null>";
        const char* chars = env_->GetStringUTFChars(text, nullptr);
        std::string copy(chars);
        env_->ReleaseStringUTFChars(text, chars);
        return copy;
    }

    JNIEnv* env_;
    jclass type_ = nullptr;
};

// How many JNI local references the calling thread holds, counted by the
// JVM's tool interface: its heap walk reports each local reference of each
// thread as a root, tagged with its thread's tag.
class LocalReferenceCounter {
public:
    explicit LocalReferenceCounter(JavaVM* vm) {
        void* tools = nullptr;
        if (vm == nullptr || vm->GetEnv(&tools, JVMTI_VERSION_1_2) != JNI_OK) {
            why_ = "the JVM offers no tool interface (JVMTI 1.2)";
            return;
        }
        jvmti_ = static_cast<jvmtiEnv*>(tools);
        jvmtiCapabilities wanted{};
        wanted.can_tag_objects = 1;
        if (jvmti_->AddCapabilities(&wanted) != JVMTI_ERROR_NONE) {
            why_ = "the JVM cannot tag objects in its live phase";
            jvmti_ = nullptr;
        }
    }
    LocalReferenceCounter(const LocalReferenceCounter&) = delete;
    LocalReferenceCounter& operator=(const LocalReferenceCounter&) = delete;
    ~LocalReferenceCounter() {
        if (jvmti_ != nullptr) jvmti_->DisposeEnvironment();
    }

    bool ready() const { return jvmti_ != nullptr; }
    const std::string& why() const { return why_; }

    // The count, not including the one reference the count itself holds while it walks.
    std::optional<long> held(JNIEnv* env) {
        if (jvmti_ == nullptr) return std::nullopt;
        jthread self = nullptr;
        if (jvmti_->GetCurrentThread(&self) != JVMTI_ERROR_NONE || jvmti_->SetTag(self, threadTag) != JVMTI_ERROR_NONE) {
            why_ = "could not tag the calling thread";
            return std::nullopt;
        }
        jvmtiHeapCallbacks callbacks{};
        callbacks.heap_reference_callback = &countLocal;
        long count = 0;
        const jvmtiError walked = jvmti_->FollowReferences(0, nullptr, nullptr, &callbacks, &count);
        env->DeleteLocalRef(self);
        if (walked != JVMTI_ERROR_NONE) {
            why_ = "the heap walk failed";
            return std::nullopt;
        }
        return count - 1;
    }

private:
    static constexpr jlong threadTag = 0x706c6a6e69;

    // Counts this thread's local references among the roots; follows nothing further.
    static jint JNICALL countLocal(jvmtiHeapReferenceKind kind, const jvmtiHeapReferenceInfo* info, jlong, jlong,
                                   jlong, jlong*, jlong*, jint, void* data) {
        if (kind == JVMTI_HEAP_REFERENCE_JNI_LOCAL && info != nullptr && info->jni_local.thread_tag == threadTag) {
            ++*static_cast<long*>(data);
        }
        return 0;
    }

    jvmtiEnv* jvmti_ = nullptr;
    std::string why_;
};

bool waitForPending(const HostInbox& inbox, std::size_t count) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (inbox.pending() < count) {
        if (std::chrono::steady_clock::now() > giveUp) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

class JniHostBridgeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(env, nullptr) << "no JVM: JNI_CreateJavaVM failed";
        ASSERT_NE(testJvm().activity, nullptr)
            << "no host: loading TestActivity through its own class loader or binding its natives failed";
        resetHostInboxRegistry();
        activity.callStatic("install");
        log.setSink({});
        JvmOutput::take();
        bridge = make(activityClass, "currentActivity");
    }

    void TearDown() override {
        if (env == nullptr) return;
        bridge.reset();
        EXPECT_FALSE(env->ExceptionCheck()) << "a Java exception was left pending";
        env->ExceptionClear();
        EXPECT_EQ(JvmOutput::take(), "") << "expected the JVM to have nothing to complain about";
    }

    // Runs `code` inside a native method called by the host's Java code.
    void insideApp(const std::function<void(JNIEnv*)>& code) {
        EXPECT_TRUE(runInsideApp(env, testJvm().activity, code)) << "TestActivity.callIntoEngine threw";
    }

    // A bridge set up as the Android host sets one up: from app code.
    std::unique_ptr<JniHostBridge> make(const char* holder, const char* field,
                                        const char* activityType = activityClass) {
        std::unique_ptr<JniHostBridge> made;
        insideApp([&](JNIEnv*) { made = std::make_unique<JniHostBridge>(testVm(), holder, field, log, activityType); });
        return made;
    }

    // A bridge set up on the main thread outside any native method.
    std::unique_ptr<JniHostBridge> makeOutsideApp(const char* holder, const char* field) {
        return std::make_unique<JniHostBridge>(testVm(), holder, field, log, activityClass);
    }

    // A bridge set up on a native thread the VM has never seen.
    std::unique_ptr<JniHostBridge> makeOnNativeThread(const char* holder, const char* field) {
        std::unique_ptr<JniHostBridge> made;
        std::thread([&] {
            made = std::make_unique<JniHostBridge>(testVm(), holder, field, log, activityClass);
        }).join();
        return made;
    }

    JNIEnv* env = testEnv();
    JavaClass activity{env, activityClass};
    Log log;
    std::unique_ptr<JniHostBridge> bridge;
};

struct CallCase {
    const char* method;
    std::optional<std::string> argument;
    const char* recorded;  // as TestActivity logs it, non-ASCII escaped as UTF-16 units
};

TEST_F(JniHostBridgeTest, CallsReachTheHostWithNameAndArgument) {
    const CallCase cases[] = {
        {"showBanner", std::nullopt, "showBanner"},
        {"logEvent", "video_shown", "logEvent:video_shown"},
        {"logEvent", "", "logEvent:"},
        {"logEvent", "奖励已发放", "logEvent:\\u5956\\u52b1\\u5df2\\u53d1\\u653e"},
        {"logEvent", "🎁", "logEvent:\\ud83c\\udf81"},
        {"logEvent", std::string("a\0b", 3), "logEvent:a\\u0000b"},
        {"logEvent", "\xff!\xe5\xa5", "logEvent:\\ufffd!\\ufffd\\ufffd"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.recorded);
        const bool ok = c.argument ? bridge->callVoid(c.method, *c.argument) : bridge->callVoid(c.method);
        EXPECT_TRUE(ok);
        EXPECT_EQ(activity.callStaticString("takeCalls"), c.recorded);
    }
    EXPECT_EQ(log.lines().size(), 0u);
}

TEST_F(JniHostBridgeTest, TextComesBackFromTheHostUnchanged) {
    const std::string text = "平台：VIVO 🎁 奖励";
    ASSERT_TRUE(bridge->callVoid("echo", text));
    ASSERT_TRUE(bridge->callVoid("thank"));
    EXPECT_THAT(bridge->inbox().drain(), ElementsAre(HostMessage{"AdEmpty", "Echo", text},
                                                     HostMessage{"广告", "ReceiveRewardFromAndroid", "谢谢🎁"}));
}

TEST_F(JniHostBridgeTest, ReadsStaticStringsAfreshEachTime) {
    EXPECT_EQ(bridge->staticString("platformName"), "OPPO");
    activity.setStaticString("platformName", "VIVO");
    EXPECT_EQ(bridge->staticString("platformName"), "VIVO");
    activity.setStaticString("platformName", nullptr);
    EXPECT_EQ(bridge->staticString("platformName"), std::nullopt);

    EXPECT_EQ(bridge->staticString("noSuchField"), std::nullopt);
    EXPECT_EQ(bridge->staticString("notAString"), std::nullopt);
    EXPECT_EQ(log.count("NoSuchFieldError"), 2u);
}

struct FailureCase {
    const char* method;
    std::optional<std::string> argument;
    const char* logged;
};

TEST_F(JniHostBridgeTest, FailedCallsAreClearedAndTheNextCallWorks) {
    const FailureCase cases[] = {
        {"noSuchMethod", std::nullopt, "NoSuchMethodError"},
        {"notVoid", std::nullopt, "NoSuchMethodError"},
        {"showBanner", "unexpected", "NoSuchMethodError"},
        {"logEvent", std::nullopt, "NoSuchMethodError"},
        {"failHard", std::nullopt, "java.lang.RuntimeException: host refused"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        log.clear();
        const bool ok = c.argument ? bridge->callVoid(c.method, *c.argument) : bridge->callVoid(c.method);
        EXPECT_FALSE(ok);
        EXPECT_FALSE(env->ExceptionCheck()) << "the failure was left pending";
        EXPECT_EQ(log.count(c.logged), 1u) << "log had no line with " << c.logged;
        EXPECT_TRUE(bridge->callVoid("showBanner")) << "the call after a failure should work";
        EXPECT_THAT(activity.callStaticString("takeCalls"), Not(HasSubstr("notVoid")));
    }
}

// The system recreates activities: the current one is read on every call.
TEST_F(JniHostBridgeTest, MissingActivityFailsEachCallWithAReason) {
    activity.callStatic("uninstall");
    EXPECT_FALSE(bridge->callVoid("showBanner"));
    EXPECT_EQ(bridge->staticString("platformName"), std::nullopt);
    EXPECT_EQ(log.count("no current activity"), 2u);

    activity.callStatic("install");
    EXPECT_TRUE(bridge->callVoid("showBanner")) << "a new activity should be reached by the same bridge";
    EXPECT_EQ(activity.callStaticString("takeCalls"), "showBanner");
}

// What cannot be resolved at set-up is reported there, once, as an error that
// names it; every later call fails at once, from any thread, adds nothing to
// the log and leaves no Java exception behind.
TEST_F(JniHostBridgeTest, WiringThatCannotBeResolvedIsOneErrorAtSetUp) {
    struct Wiring {
        const char* what;
        std::function<std::unique_ptr<JniHostBridge>()> make;
        std::vector<const char*> logged;
    };
    const Wiring wirings[] = {
        {"a class that does not exist", [&] { return make("com/pillarleap/host/NoSuchPlayer", "currentActivity"); },
         {"com/pillarleap/host/NoSuchPlayer", "NoClassDefFoundError"}},
        {"the host class, set up outside app code", [&] { return makeOutsideApp(activityClass, "currentActivity"); },
         {activityClass, "NoClassDefFoundError"}},
        {"the host class, set up on a native thread",
         [&] { return makeOnNativeThread(activityClass, "currentActivity"); }, {activityClass, "NoClassDefFoundError"}},
        {"a field that does not exist", [&] { return make(activityClass, "lostActivity"); },
         {"lostActivity", "NoSuchFieldError"}},
        {"a field of another type",
         [&] { return make(activityClass, "currentActivity", "android/app/Activity"); },
         {"currentActivity", "Landroid/app/Activity;", "NoSuchFieldError"}},
    };
    for (const auto& w : wirings) {
        SCOPED_TRACE(w.what);
        log.clear();
        auto wired = w.make();
        const std::vector<LogLine> setUp = log.lines();
        EXPECT_EQ(setUp.size(), 1u) << "expected one line at set-up";
        if (!setUp.empty()) {
            EXPECT_EQ(setUp[0].level, LogLevel::Error);
            for (const char* part : w.logged) EXPECT_THAT(setUp[0].text, HasSubstr(part));
        }

        EXPECT_FALSE(wired->callVoid("showBanner"));
        EXPECT_FALSE(wired->callVoid("logEvent", "x"));
        EXPECT_EQ(wired->staticString("platformName"), std::nullopt);
        bool calledOnThread = true;
        std::optional<std::string> platformOnThread = "unread";
        std::thread([&] {
            calledOnThread = wired->callVoid("showBanner");
            platformOnThread = wired->staticString("platformName");
        }).join();
        EXPECT_FALSE(calledOnThread);
        EXPECT_EQ(platformOnThread, std::nullopt);
        EXPECT_FALSE(env->ExceptionCheck());
        EXPECT_EQ(log.lines().size(), setUp.size()) << "later calls should add nothing to the set-up error";
        EXPECT_EQ(activity.callStaticString("takeCalls"), "");
    }
    EXPECT_TRUE(make("com.pillarleap.host.TestActivity", "currentActivity")->callVoid("showBanner"))
        << "dotted class names are accepted";
}

// Local references that outlive a call pile up on this thread, which never
// returns to Java to free them. They are counted exactly, through the heap
// walk of the JVM's tool interface (every local reference of every thread is
// one of its roots), rather than read from a -Xcheck:jni warning, which JDKs
// have dropped.
TEST_F(JniHostBridgeTest, ManyCallsLeaveNoLocalReferenceBehind) {
    LocalReferenceCounter references(testVm());
    ASSERT_TRUE(references.ready()) << references.why();
    const std::optional<long> before = references.held(env);
    ASSERT_TRUE(before.has_value()) << references.why();

    env->PushLocalFrame(16);
    for (int i = 0; i < 5; ++i) env->NewStringUTF("leak");
    EXPECT_EQ(references.held(env), *before + 5) << "the counter did not see a deliberate leak of five references";
    env->PopLocalFrame(nullptr);
    ASSERT_EQ(references.held(env), before);

    auto unwired = make(activityClass, "lostActivity");
    const std::optional<long> wired = references.held(env);
    ASSERT_TRUE(wired.has_value());
    constexpr int rounds = 300;
    for (int i = 0; i < rounds; ++i) {
        bridge->callVoid("showBanner");
        bridge->callVoid("logEvent", "奖励");
        bridge->callVoid("failHard");
        bridge->callVoid("noSuchMethod", "x");
        bridge->staticString("platformName");
        bridge->staticString("notAString");
        unwired->callVoid("showBanner");
    }
    EXPECT_EQ(references.held(env), wired) << "calls that reached the host, failed or were refused left references";
    activity.callStatic("uninstall");
    for (int i = 0; i < rounds; ++i) bridge->callVoid("showBanner");
    activity.callStatic("install");
    EXPECT_EQ(references.held(env), wired) << "calls without a current activity left references";
    EXPECT_TRUE(bridge->callVoid("showBanner"));
}

TEST_F(JniHostBridgeTest, AnswerFromAHostThreadArrivesInTheInbox) {
    ASSERT_TRUE(bridge->callVoid("requestReward"));
    ASSERT_TRUE(waitForPending(bridge->inbox(), 1)) << "no answer within 2 s";
    EXPECT_THAT(bridge->inbox().drain(), ElementsAre(HostMessage{"AdEmpty", "ReceiveRewardFromAndroid", "Reward"}));
    EXPECT_EQ(activity.callStaticString("takeCalls"), "requestReward");
}

// The device's case: the bridge was set up by app code (the fixture's bridge
// is), and the engine calls it from native threads the bridge attaches
// itself, where a lookup by name would search the system class loader and
// miss the host.
TEST_F(JniHostBridgeTest, NativeThreadsReachAHostOnlyItsOwnClassLoaderSees) {
    ASSERT_FALSE(systemLoaderFinds(env, activityClass)) << "the system class loader should not see the host";
    activity.setStaticString("platformName", "VIVO");

    struct Seen {
        bool banner = false, logged = false, echoed = false, asked = false;
        std::optional<std::string> platform;
        jint stateAfter = JNI_OK;
    };
    constexpr int threads = 4;
    std::vector<Seen> seen(threads);
    std::vector<std::thread> workers;
    for (int i = 0; i < threads; ++i) {
        workers.emplace_back([&, i] {
            Seen& s = seen[static_cast<std::size_t>(i)];
            const std::string name = "worker " + std::to_string(i);
            s.banner = bridge->callVoid("showBanner");
            s.logged = bridge->callVoid("logEvent", name);
            s.platform = bridge->staticString("platformName");
            s.echoed = bridge->callVoid("echo", name);    // answers through nativeSendMessage on this thread
            s.asked = bridge->callVoid("requestReward");  // answers later from a thread of the host's
            void* ignored = nullptr;
            s.stateAfter = testVm()->GetEnv(&ignored, version);
        });
    }
    for (auto& worker : workers) worker.join();

    std::vector<std::string> calls;
    std::vector<HostMessage> answers;
    for (int i = 0; i < threads; ++i) {
        SCOPED_TRACE("worker " + std::to_string(i));
        const Seen& s = seen[static_cast<std::size_t>(i)];
        EXPECT_TRUE(s.banner);
        EXPECT_TRUE(s.logged);
        EXPECT_EQ(s.platform, "VIVO");
        EXPECT_TRUE(s.echoed);
        EXPECT_TRUE(s.asked);
        EXPECT_EQ(s.stateAfter, JNI_EDETACHED) << "the bridge should detach a thread it attached";
        const std::string name = "worker " + std::to_string(i);
        calls.insert(calls.end(), {"showBanner", "logEvent:" + name, "echo:" + name, "requestReward"});
        answers.push_back({"AdEmpty", "Echo", name});
        answers.push_back({"AdEmpty", "ReceiveRewardFromAndroid", "Reward"});
    }
    EXPECT_TRUE(waitForPending(bridge->inbox(), answers.size())) << "not every answer came within 2 s";
    EXPECT_THAT(bridge->inbox().drain(), UnorderedElementsAreArray(answers));
    EXPECT_THAT(linesOf(activity.callStaticString("takeCalls")), UnorderedElementsAreArray(calls));
    EXPECT_THAT(log.lines(), IsEmpty());
}

// A host class handed over already resolved (as the jclass a static native
// method of the activity receives) needs no lookup by name: set up on the main
// thread, outside any native method, the bridge serves native threads too.
TEST_F(JniHostBridgeTest, BridgeFromAResolvedClassNeedsNoLookupByName) {
    JniHostBridge handed(testVm(), activity.get(), "currentActivity", log, activityClass);
    bool called = false;
    std::optional<std::string> platform;
    std::thread([&] {
        called = handed.callVoid("logEvent", "handed");
        platform = handed.staticString("platformName");
    }).join();
    EXPECT_TRUE(called);
    EXPECT_EQ(platform, "OPPO");
    EXPECT_EQ(activity.callStaticString("takeCalls"), "logEvent:handed");
    EXPECT_THAT(log.lines(), IsEmpty());

    struct Case {
        jclass given;
        const char* field;
        const char* logged;
    } cases[] = {
        {nullptr, "currentActivity", "no host class given"},
        {activity.get(), "lostActivity",
         "no static field lostActivity of type Lcom/pillarleap/host/TestActivity; in com/pillarleap/host/TestActivity"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.logged);
        log.clear();
        JniHostBridge wired(testVm(), c.given, c.field, log, activityClass);
        EXPECT_EQ(log.count(c.logged), 1u);
        EXPECT_FALSE(wired.callVoid("showBanner"));
        EXPECT_EQ(wired.staticString("platformName"), std::nullopt);
        EXPECT_EQ(log.lines().size(), 1u) << "later calls should add nothing to the set-up error";
    }
}

// The bridge holds its host class as long as it lives, so the class (and with
// it the class loader) cannot go away under calls from other threads, and lets
// go of it when destroyed, here on a thread the VM has never seen. A loader of
// its own is used so that nothing else holds the class.
TEST_F(JniHostBridgeTest, BridgeHoldsItsHostClassUntilDestroyed) {
    jobject loader = newAppLoader(env);
    ASSERT_NE(loader, nullptr);
    jclass type = loadClass(env, loader, activityClass);
    ASSERT_NE(type, nullptr);
    jweak watched = env->NewWeakGlobalRef(loader);
    auto held = std::make_unique<JniHostBridge>(testVm(), type, "currentActivity", log, activityClass);
    env->DeleteGlobalRef(type);
    env->DeleteGlobalRef(loader);

    EXPECT_FALSE(collectedAfterGc(env, watched, 3)) << "the bridge should keep its host class, and so its loader";
    std::thread([&] { held.reset(); }).join();
    EXPECT_TRUE(collectedAfterGc(env, watched, 50)) << "destroying the bridge should release its host class";
    env->DeleteWeakGlobalRef(watched);
    EXPECT_THAT(log.lines(), IsEmpty());
}

TEST_F(JniHostBridgeTest, AnswersGoToTheLatestBridgeAndFailLoudlyWithNone) {
    auto second = make(activityClass, "currentActivity");
    EXPECT_EQ(activity.send("AdEmpty", "ReceiveRewardFromAndroid", "fail"), std::nullopt);
    EXPECT_EQ(bridge->inbox().pending(), 0u);
    EXPECT_THAT(second->inbox().drain(), ElementsAre(HostMessage{"AdEmpty", "ReceiveRewardFromAndroid", "fail"}));

    bridge.reset();
    EXPECT_EQ(activity.send("AdEmpty", "ReceiveRewardFromAndroid", "Reward"), std::nullopt);
    EXPECT_EQ(second->inbox().pending(), 1u) << "destroying an older bridge must keep the newer one registered";

    second.reset();
    const auto thrown = activity.send("AdEmpty", "ReceiveRewardFromAndroid", "Reward");
    ASSERT_TRUE(thrown.has_value()) << "expected the host to hear that nobody listens";
    EXPECT_THAT(*thrown, HasSubstr("IllegalStateException"));
    EXPECT_THAT(*thrown, HasSubstr("AdEmpty.ReceiveRewardFromAndroid"));
}

TEST_F(JniHostBridgeTest, ExportedEntryIsFoundByName) {
    JavaClass exported(env, "com/pillarleap/host/ExportedHost");
    ASSERT_NE(exported.get(), nullptr);
    EXPECT_EQ(exported.send("AdEmpty", "ReceiveRewardFromAndroid", "Reward"), std::nullopt);
    EXPECT_THAT(bridge->inbox().drain(), ElementsAre(HostMessage{"AdEmpty", "ReceiveRewardFromAndroid", "Reward"}));
}

TEST_F(JniHostBridgeTest, BindingNativesReportsWhatIsMissing) {
    EXPECT_FALSE(registerHostNatives(env, "com/pillarleap/host/NoSuchPlayer", log));
    EXPECT_FALSE(registerHostNatives(env, "java/lang/Object", log));
    EXPECT_FALSE(registerHostNatives(env, activityClass, log)) << "outside app code the host class cannot be seen";
    EXPECT_FALSE(env->ExceptionCheck());
    EXPECT_EQ(log.count("cannot bind host messages"), 3u);
    bool bound = false;
    insideApp([&](JNIEnv* inside) { bound = registerHostNatives(inside, "com.pillarleap.host.TestActivity", log); });
    EXPECT_TRUE(bound);
}

}  // namespace
}  // namespace core
