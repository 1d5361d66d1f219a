// JniHostBridge against a real JVM hosting com.pillarleap.host.TestActivity.
//
// A process can create one JVM only, so every test here shares it. The JVM
// runs with -Xcheck:jni and its own output is captured: each test ends by
// checking that the JVM had nothing to complain about (a call made with an
// exception pending, local references piling up past their capacity).
#include "core/host/jni/jni_host_bridge.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include "core/log/log.h"

#ifndef PILLARLEAP_TEST_CLASSES
#error "define PILLARLEAP_TEST_CLASSES as the folder holding the compiled com/pillarleap/host classes"
#endif
#ifndef PILLARLEAP_TEST_ENTRY_LIBRARY
#error "define PILLARLEAP_TEST_ENTRY_LIBRARY as the path of the library built from exported_entry.cpp"
#endif

namespace core {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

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

// The one JVM of this process, created on first use by the test main thread.
JavaVM* testVm() {
    static JavaVM* vm = [] {
        std::string classPath = std::string("-Djava.class.path=") + PILLARLEAP_TEST_CLASSES;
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
        JavaVM* created = nullptr;
        void* env = nullptr;
        if (JNI_CreateJavaVM(&created, &env, &args) != JNI_OK) return static_cast<JavaVM*>(nullptr);
        Log log;
        if (!registerHostNatives(static_cast<JNIEnv*>(env), activityClass, log)) return static_cast<JavaVM*>(nullptr);
        return created;
    }();
    return vm;
}

JNIEnv* testEnv() {
    void* env = nullptr;
    if (testVm() == nullptr || testVm()->GetEnv(&env, version) != JNI_OK) return nullptr;
    return static_cast<JNIEnv*>(env);
}

// The test's own view of a Java class; every helper frees its references.
class JavaClass {
public:
    JavaClass(JNIEnv* env, const char* name) : env_(env), name_(name) {}

    void callStatic(const char* method) {
        Frame frame(env_);
        jclass type = env_->FindClass(name_);
        env_->CallStaticVoidMethod(type, env_->GetStaticMethodID(type, method, "()V"));
        settle(method);
    }

    std::string callStaticString(const char* method) {
        Frame frame(env_);
        jclass type = env_->FindClass(name_);
        auto text = static_cast<jstring>(
            env_->CallStaticObjectMethod(type, env_->GetStaticMethodID(type, method, "()Ljava/lang/String;")));
        settle(method);
        return ascii(text);
    }

    // Sends through the class's native entry; returns what it threw, if anything.
    std::optional<std::string> send(const char* object, const char* method, const char* argument) {
        Frame frame(env_);
        jclass type = env_->FindClass(name_);
        jmethodID id = env_->GetStaticMethodID(type, "nativeSendMessage",
                                               "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V");
        env_->CallStaticVoidMethod(type, id, env_->NewStringUTF(object), env_->NewStringUTF(method),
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
        jclass type = env_->FindClass(name_);
        env_->SetStaticObjectField(type, env_->GetStaticFieldID(type, field, "Ljava/lang/String;"),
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
    const char* name_;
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
        ASSERT_NE(env, nullptr) << "no JVM: JNI_CreateJavaVM or binding TestActivity's natives failed";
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

    std::unique_ptr<JniHostBridge> make(const char* holder, const char* field,
                                        const char* activityType = activityClass) {
        return std::make_unique<JniHostBridge>(testVm(), holder, field, log, activityType);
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

TEST_F(JniHostBridgeTest, MissingHostFailsEveryCallWithAReason) {
    activity.callStatic("uninstall");
    EXPECT_FALSE(bridge->callVoid("showBanner"));
    EXPECT_EQ(bridge->staticString("platformName"), std::nullopt);
    EXPECT_EQ(log.count("no current activity"), 2u);

    activity.callStatic("install");
    struct Wiring {
        std::unique_ptr<JniHostBridge> bridge;
        const char* logged;
    } wirings[] = {
        {make("com/pillarleap/host/NoSuchPlayer", "currentActivity"), "no host class"},
        {make(activityClass, "lostActivity"), "no field lostActivity"},
        {make(activityClass, "currentActivity", "android/app/Activity"), "no field currentActivity"},
    };
    for (auto& w : wirings) {
        SCOPED_TRACE(w.logged);
        log.clear();
        EXPECT_FALSE(w.bridge->callVoid("showBanner"));
        EXPECT_EQ(w.bridge->staticString("platformName"), std::nullopt);
        EXPECT_EQ(log.count(w.logged), 2u);
    }
    EXPECT_TRUE(make("com.pillarleap.host.TestActivity", "currentActivity")->callVoid("showBanner"))
        << "dotted class names are accepted";
}

// Local references that outlive a call pile up on this thread, which never
// returns to Java; -Xcheck:jni reports once they pass the frame's capacity.
TEST_F(JniHostBridgeTest, ManyCallsLeaveNoLocalReferenceBehind) {
    env->PushLocalFrame(16);
    for (int i = 0; i < 200; ++i) env->FindClass(activityClass);
    env->PopLocalFrame(nullptr);
    ASSERT_THAT(JvmOutput::take(), HasSubstr("JNI local refs")) << "the leak detector did not see a deliberate leak";

    auto unwired = make(activityClass, "lostActivity");
    constexpr int rounds = 10000;
    // Stops at the first report: a leaking build would otherwise print one per 33 references.
    for (int i = 0; i < rounds && !JvmOutput::contains("JNI local refs"); ++i) {
        bridge->callVoid("showBanner");
        bridge->callVoid("logEvent", "奖励");
        bridge->callVoid("failHard");
        bridge->callVoid("noSuchMethod", "x");
        bridge->staticString("platformName");
        bridge->staticString("notAString");
        unwired->callVoid("showBanner");
    }
    activity.callStatic("uninstall");
    for (int i = 0; i < rounds && !JvmOutput::contains("JNI local refs"); ++i) bridge->callVoid("showBanner");
    activity.callStatic("install");
    EXPECT_THAT(JvmOutput::take(), Not(HasSubstr("JNI local refs")));
    EXPECT_TRUE(bridge->callVoid("showBanner"));
}

TEST_F(JniHostBridgeTest, AnswerFromAHostThreadArrivesInTheInbox) {
    ASSERT_TRUE(bridge->callVoid("requestReward"));
    ASSERT_TRUE(waitForPending(bridge->inbox(), 1)) << "no answer within 2 s";
    EXPECT_THAT(bridge->inbox().drain(), ElementsAre(HostMessage{"AdEmpty", "ReceiveRewardFromAndroid", "Reward"}));
    EXPECT_EQ(activity.callStaticString("takeCalls"), "requestReward");
}

TEST_F(JniHostBridgeTest, CallsFromAThreadTheVmHasNeverSeen) {
    bool called = false;
    std::optional<std::string> platform;
    jint stateAfter = JNI_OK;
    std::thread worker([&] {
        called = bridge->callVoid("logEvent", "worker");
        platform = bridge->staticString("platformName");
        void* ignored = nullptr;
        stateAfter = testVm()->GetEnv(&ignored, version);
    });
    worker.join();
    EXPECT_TRUE(called);
    EXPECT_EQ(platform, "OPPO");
    EXPECT_EQ(stateAfter, JNI_EDETACHED) << "the bridge should detach a thread it attached";
    EXPECT_EQ(activity.callStaticString("takeCalls"), "logEvent:worker");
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
    EXPECT_EQ(exported.send("AdEmpty", "ReceiveRewardFromAndroid", "Reward"), std::nullopt);
    EXPECT_THAT(bridge->inbox().drain(), ElementsAre(HostMessage{"AdEmpty", "ReceiveRewardFromAndroid", "Reward"}));
}

TEST_F(JniHostBridgeTest, BindingNativesReportsWhatIsMissing) {
    EXPECT_FALSE(registerHostNatives(env, "com/pillarleap/host/NoSuchPlayer", log));
    EXPECT_FALSE(registerHostNatives(env, "java/lang/Object", log));
    EXPECT_FALSE(env->ExceptionCheck());
    EXPECT_EQ(log.count("cannot bind host messages"), 2u);
    EXPECT_TRUE(registerHostNatives(env, "com.pillarleap.host.TestActivity", log));
}

}  // namespace
}  // namespace core
