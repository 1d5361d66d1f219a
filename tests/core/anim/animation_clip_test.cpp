// Curves, wrap modes and reading clip files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>

#include "core/anim/anim_module.h"
#include "core/anim/animation_clip.h"
#include "core/anim/animation_curve.h"
#include "core/kernel/assets.h"
#include "support/test_engine.h"

using core::AnimationCurve;
using core::KeyInterpolation;
using core::Keyframe;
using core::WrapMode;
using testing_support::TestEngine;

namespace {

constexpr auto Linear = KeyInterpolation::Linear;
constexpr auto Constant = KeyInterpolation::Constant;
constexpr auto Smooth = KeyInterpolation::Smooth;

// Keys are written as time, value, interpolation, incoming tangent and outgoing tangent. An empty
// tangent leaves the slope to the curve.
struct CurveCase {
    const char* what;
    std::vector<Keyframe> keys;
    float time;
    float expected;
};

// A cubic Hermite segment from 0 to 1 with flat tangents, for the expectations below.
float smoothstep(float s) { return s * s * (3 - 2 * s); }

}  // namespace

TEST(AnimationCurve, InterpolatesEachSegmentAsItsFirstKeySays) {
    // The tangent case has slope 10 / 2 = 5, so at 0.6 the value is 3. Easing out over half a
    // second puts 0.125 s at a quarter of the segment, giving 1 - 0.15625. For the automatic
    // tangent the middle key gets (2 - 0) / (2 - 0) = 1 and the first key stays flat; halfway that
    // is 0.5 - 0.125 = 0.375. Where two keys share a time, the later one wins at that time.
    const std::vector<CurveCase> cases = {
        {"linear inside", {{0, 0}, {2, 10}}, 0.5f, 2.5f},
        {"exactly at a middle key", {{0, 0}, {1, 4}, {2, 0}}, 1.0f, 4.0f},
        {"before the first key holds it", {{0.5f, 3}, {1, 7}}, 0.1f, 3.0f},
        {"after the last key holds it", {{0, 3}, {1, 7}}, 5.0f, 7.0f},
        {"constant holds until the next key", {{0, 1, Constant}, {1, 5}}, 0.99f, 1.0f},
        {"constant reaches the next key at its time", {{0, 1, Constant}, {1, 5}}, 1.0f, 5.0f},
        {"two keys at one time make a jump", {{0, 0}, {1, 0}, {1, 5}, {2, 5}}, 1.0f, 5.0f},
        {"smooth with the linear slope as tangents is linear", {{0, 0, Smooth, {}, 5.0f}, {2, 10, Linear, 5.0f, {}}},
         0.6f, 3.0f},
        {"smooth without tangents eases in and out", {{0, 1, Smooth}, {0.5f, 0}}, 0.125f, 1 - smoothstep(0.25f)},
        {"automatic middle tangent is the neighbours' slope", {{0, 0, Smooth}, {1, 1, Smooth}, {2, 2}}, 0.5f,
         0.375f},
        {"keys given out of order are sorted", {{1, 10}, {0, 0}}, 0.5f, 5.0f},
    };
    for (const auto& c : cases) {
        const AnimationCurve curve(c.keys);
        // The smooth cases go through cubic arithmetic, so a small tolerance is allowed instead of
        // exact equality.
        EXPECT_NEAR(curve.evaluate(c.time), c.expected, 1e-5f) << c.what << " (t=" << c.time << ")";
    }
}

TEST(AnimationCurve, ATimeThatIsNoFiniteNumberIsTakenAsZero) {
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    // Zero lies inside the curves: a time that is no number must neither read
    // past the last key nor return NaN.
    const std::vector<CurveCase> cases = {
        {"NaN on a linear curve", {{-1, 0}, {1, 10}}, nan, 5.0f},
        {"NaN on a smooth curve", {{-1, 0, Smooth}, {1, 10, Smooth}}, nan, 5.0f},
        {"NaN on a constant curve", {{-1, 2, Constant}, {1, 10}}, nan, 2.0f},
        {"+inf", {{-1, 0}, {1, 10}}, inf, 5.0f},
        {"-inf", {{-1, 0}, {1, 10}}, -inf, 5.0f},
        {"a key at NaN sits at 0", {{nan, 4}, {1, 10}}, 0.5f, 7.0f},
    };
    // Time 0 is halfway between the keys at -1 and 1, so the linear and smooth curves give 5, and
    // the constant one still holds its first value, 2. With the NaN key moved to 0, time 0.5 lies
    // halfway between 4 and 10, which is 7.
    for (const auto& c : cases) {
        const AnimationCurve curve(c.keys);
        EXPECT_FLOAT_EQ(curve.evaluate(c.time), c.expected) << c.what;
    }
}

TEST(AnimationCurve, AutomaticTangentsDoNotOvershootAnExtreme) {
    // The neighbours of the middle key are both 0, so its automatic slope is 0 and the curve is
    // flat at the top. A steeper tangent there would carry the curve above 5 on one side.
    const AnimationCurve peak({{0, 0, Smooth}, {1, 5, Smooth}, {2, 0, Smooth}});
    for (float t = 0; t <= 2; t += 0.05f) EXPECT_LE(peak.evaluate(t), 5.0f) << "t=" << t;
    // Repeatedly adding 0.05f gathers rounding error, so the loop may miss time 1 by a hair. The
    // peak is therefore checked by itself.
    EXPECT_FLOAT_EQ(peak.evaluate(1), 5);
}

TEST(AnimationClip, WrapTimeMapsEveryModeIntoTheClip) {
    core::AnimationClip clip("ramp");
    clip.addCurve("", core::AnimatedProperty::PositionX, AnimationCurve({{0, 0}, {1, 10}}));
    struct Case {
        WrapMode mode;
        float time, expected;
    };
    // The clip is 1 s long. Loop sends the end itself back to 0, while PingPong keeps it as the
    // turning point. PingPong repeats every 2 s and mirrors the second half: 1.25 becomes 2 - 1.25
    // = 0.75, and 2.25 becomes 0.25. A negative Loop time counts back from the end, so -0.25
    // becomes 0.75. Times that are not finite become 0 in each mode.
    const Case cases[] = {
        {WrapMode::Once, -0.5f, 0},       {WrapMode::Once, 1.5f, 1},          {WrapMode::ClampForever, 7, 1},
        {WrapMode::Loop, 1.0f, 0},        {WrapMode::Loop, 2.25f, 0.25f},     {WrapMode::Loop, -0.25f, 0.75f},
        {WrapMode::PingPong, 1.0f, 1},    {WrapMode::PingPong, 1.25f, 0.75f}, {WrapMode::PingPong, 2.25f, 0.25f},
        {WrapMode::PingPong, -0.25f, 0.25f},
        {WrapMode::Once, std::numeric_limits<float>::quiet_NaN(), 0},
        {WrapMode::Loop, std::numeric_limits<float>::infinity(), 0},
        {WrapMode::PingPong, -std::numeric_limits<float>::infinity(), 0},
        {WrapMode::ClampForever, std::numeric_limits<float>::quiet_NaN(), 0},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(clip.wrapTime(c.time, c.mode), c.expected) << "mode " << static_cast<int>(c.mode) << " t=" << c.time;
    // Without a special case for length 0, the wrap would take a remainder by zero and return NaN.
    EXPECT_FLOAT_EQ(core::AnimationClip("empty").wrapTime(3, WrapMode::Loop), 0) << "a clip of length 0 has one pose";
}

TEST(AnimationClip, LengthIsTheLastKeyUnlessGiven) {
    // The curves end at 0.5 and 1.5, and the later end counts. A length that is set takes over,
    // even though no key lies at 2.
    core::AnimationClip clip("c");
    clip.addCurve("", core::AnimatedProperty::PositionX, AnimationCurve({{0, 0}, {0.5f, 1}}));
    clip.addCurve("A", core::AnimatedProperty::Rotation, AnimationCurve({{0, 0}, {1.5f, 90}}));
    EXPECT_FLOAT_EQ(clip.length(), 1.5f);
    clip.setLength(2);
    EXPECT_FLOAT_EQ(clip.length(), 2);
}

TEST(AnimationClipFile, ReadsBothKeyFormsNameAndWrap) {
    core::EngineConfig config;
    config.dataRoot = PL_TEST_DATA;
    TestEngine t(std::move(config));
    core::installAnimation(t.engine());
    std::string error;
    auto clip = t->assets().get<core::AnimationClip>("scroll", &error);
    // Fatal on purpose, because the lines below dereference the clip. The loader's message is
    // printed as the reason.
    ASSERT_TRUE(clip) << error;
    EXPECT_EQ(clip->name(), "scroll");
    EXPECT_EQ(clip->wrapMode(), WrapMode::Loop);
    EXPECT_FLOAT_EQ(clip->length(), 1);
    ASSERT_EQ(clip->curves().size(), 2u);
    EXPECT_EQ(clip->curves()[1].path, "Text");
    EXPECT_EQ(clip->curves()[1].property, core::AnimatedProperty::Alpha);
    // Curve 0 is read at 0.3 and curve 1 at 0.125. The second expects the same ease from 1 to 0
    // over half a second as the curve table above.
    EXPECT_FLOAT_EQ(clip->curves()[0].curve.evaluate(0.3f), 3);
    EXPECT_FLOAT_EQ(clip->curves()[1].curve.evaluate(0.125f), 1 - smoothstep(0.25f));
    EXPECT_EQ(t->assets().get<core::AnimationClip>("scroll"), clip) << "a clip is loaded once and shared";
}

namespace {

// A data folder of its own for the bad-file table.
struct ClipFolder {
    // The folder is removed with this object, so declare it before the engine that reads from it;
    // locals are destroyed in reverse order, and the engine then goes first.
    std::filesystem::path root;
    ClipFolder() {
        // current_test_info() is null outside a running test, so a ClipFolder must be created
        // inside a test body. The test's name in the path keeps two tests of one run out of each
        // other's folder.
        root = std::filesystem::temp_directory_path() /
               ("pl_anims_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(root / "anims");
    }
    ~ClipFolder() { std::filesystem::remove_all(root); }
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // caller asks for the clip.
    void write(const std::string& name, const std::string& text) { std::ofstream(root / "anims" / (name + ".json")) << text; }
};

}  // namespace

TEST(AnimationClipFile, EveryErrorNamesTheFileTheJsonPathAndWhatWasExpected) {
    struct Case {
        const char* text;
        const char* where;     // the JSON path in the message
        const char* expected;  // what the message says was expected
    };
    // The colon at the end of each path matters: "/curves/0:" cannot be satisfied by an error
    // reported deeper, such as at "/curves/0/keys:". A missing field is reported at the object
    // that lacks it, a bad value at the value itself. Keys out of order are an error in a file,
    // although AnimationCurve sorts the keys it is given in code.
    const Case cases[] = {
        {R"([1, 2])", "/:", "expected a clip"},
        {R"({"wrap": "Loop"})", "/:", "missing field \"curves\""},
        {R"({"wrap": "Forever", "curves": []})", "/wrap:", "one of Once, Loop, PingPong, ClampForever"},
        {R"({"length": -1, "curves": []})", "/length:", "a length in seconds"},
        {R"({"speed": 2, "curves": []})", "/speed:", "unknown field \"speed\""},
        {R"({"curves": {}})", "/curves:", "a list of curves"},
        {R"({"curves": [{"property": "colour", "keys": [[0, 1]]}]})", "/curves/0/property:", "one of position.x"},
        {R"({"curves": [{"keys": [[0, 1]]}]})", "/curves/0:", "missing field \"property\""},
        {R"({"curves": [{"property": "alpha", "keys": []}]})", "/curves/0/keys:", "at least one key"},
        {R"({"curves": [{"property": "alpha", "keys": [[0, 1], [1, "ten"]]}]})", "/curves/0/keys/1/1:", "a number"},
        {R"({"curves": [{"property": "alpha", "keys": [[0, 1, 2]]}]})", "/curves/0/keys/0:", "[time, value]"},
        {R"({"curves": [{"property": "alpha", "keys": [[0.5, 1], [0.2, 0]]}]})", "/curves/0/keys/1:",
         "keys must be in time order"},
        {R"({"curves": [{"property": "alpha", "keys": [{"t": 0}]}]})", "/curves/0/keys/0:", "missing field \"v\""},
        {R"({"curves": [{"property": "alpha", "keys": [{"t": 0, "v": 1, "interp": "cubic"}]}]})",
         "/curves/0/keys/0/interp:", "one of linear, constant, smooth"},
    };
    ClipFolder folder;
    core::EngineConfig config;
    config.dataRoot = folder.root;
    TestEngine t(std::move(config));
    core::installAnimation(t.engine());
    int n = 0;
    for (const auto& c : cases) {
        // Each case gets a file name of its own. Assets are looked up by name and shared, so a
        // reused name could bring an earlier case into a later one.
        const std::string name = "bad" + std::to_string(n++);
        folder.write(name, c.text);
        const std::string file = (folder.root / "anims" / (name + ".json")).string();
        std::string error;
        EXPECT_FALSE(t->assets().get<core::AnimationClip>(name, &error)) << c.text;
        // File and JSON path are searched for as one string, so they must stand next to each other
        // in the message, in this order.
        EXPECT_NE(error.find(file + ": " + c.where), std::string::npos)
            << "expected the file and \"" << c.where << "\" in: " << error;
        EXPECT_NE(error.find(c.expected), std::string::npos) << "expected \"" << c.expected << "\" in: " << error;
    }
}

TEST(AnimationClipFile, UnreadableFilesAreErrorsThatNameTheFile) {
    ClipFolder folder;
    // The JSON stops inside the open list, so parsing fails before any clip field can be checked.
    folder.write("cut", R"({"curves": [)");
    core::EngineConfig config;
    config.dataRoot = folder.root;
    TestEngine t(std::move(config));
    core::installAnimation(t.engine());
    std::string error;
    EXPECT_FALSE(t->assets().get<core::AnimationClip>("cut", &error));
    EXPECT_NE(error.find("cut.json: not valid JSON"), std::string::npos) << error;
    EXPECT_FALSE(t->assets().get<core::AnimationClip>("missing", &error));
    EXPECT_NE(error.find("missing.json: no such file"), std::string::npos) << error;
    // The file cut.json exists, but a name that steps out of the folder is turned down as a name,
    // with a different message from that for a file that is absent.
    EXPECT_FALSE(t->assets().get<core::AnimationClip>("../cut", &error));
    EXPECT_NE(error.find("is not a clip name"), std::string::npos) << error;
}
