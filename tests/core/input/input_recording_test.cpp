// Recordings of a run's inputs: the file's form read back exactly, every way
// a file can be wrong refused with its line, and a replay that gives every
// frame the same button edges as the run it was recorded from.
#include "core/input/input_recording.h"

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "core/input/input.h"
#include "core/log/log.h"
#include "core/time/time.h"

namespace {

// The tag the recordings here are made under (the game's; the engine has none).
constexpr std::string_view tag = "pillarleap-input";

using Kind = core::RecordedInput::Kind;
using namespace std::string_view_literals;

// Listed in the order the UnknownButton error must quote them: Cancel, Jump, Submit. The same list
// names the buttons a parsed file may press, and frame() reads them in this order, so two frames'
// strings can be compared directly.
const std::vector<std::string> buttons = {"Cancel", "Jump", "Submit"};

// An input with the project's three buttons, W reaching two of them, and its clock.
struct Console {
    // Declared before input, which is built from it; members are constructed in declaration order.
    core::Log log;
    core::Input input{log};
    core::Time time;
    Console() {
        log.setSink({});
        input.defineButton("Jump", {"Space", "Up", "W"});
        input.defineButton("Submit", {"Return", "W"});
        input.defineButton("Cancel", {"Escape"});
    }
    // Begins a frame; returns what it reads of every button.
    std::string frame() {
        // Both the clock and the input step once per call. Whatever was pressed since the last
        // call becomes an edge now, so callers make their inputs first and call this after.
        time.beginFrame(1.0 / 60.0);
        input.beginFrame();
        std::string seen;
        // For a first frame after Space goes down this gives "Cancel; Jump down held; Submit; ". A
        // press and release inside one frame shows as "down up" without "held".
        for (const std::string& b : buttons)
            seen += b + (input.getButtonDown(b) ? " down" : "") + (input.getButtonUp(b) ? " up" : "") +
                    (input.getButton(b) ? " held" : "") + "; ";
        return seen;
    }
};

core::InputRecording header() {
    core::InputRecording r;
    r.tag = std::string(tag);
    r.seed = 7;
    r.dataVersion = "fnv1a64:0123456789abcdef";
    r.scene = "Game";
    r.width = 540;
    r.height = 960;
    return r;
}

// Flattens an input to one string, so a mismatch prints whole in the test output. std::to_string
// gives six decimals, so 1e-7f appears as 0.000000 and -0.0f as -0.000000.
std::string describe(const core::RecordedInput& in) {
    return std::to_string(in.frame) + " " + std::to_string(static_cast<int>(in.kind)) + " " + in.name + " " +
           std::to_string(in.pointer) + " " + std::to_string(in.pixel.x) + "," + std::to_string(in.pixel.y);
}

TEST(InputRecordingText, EveryKindOfLineReadsBackAsItWasWritten) {
    core::InputRecording r = header();
    r.prefs = {{"CurrentPlayer", 2}, {"Tokens", 0.1f}, {"Game HighScore", -5}, {"Tiny", 1e-30f}};
    r.inputs = {
        {0, Kind::Press, "Cancel", 0, {}},
        {0, Kind::Release, "Cancel", 0, {}},
        {3, Kind::PointerDown, "", 77, {270.5f, 812.25f}},
        {3, Kind::PointerMove, "", 77, {1.0f / 3.0f, -0.0f}},
        {4, Kind::PointerUp, "", 77, {16384.125f, 1e-7f}},
        {9, Kind::Click, "GameOverCanvas/Button Continue", 0, {}},
        {9, Kind::FocusLost, "", 0, {}},
        {40, Kind::FocusGained, "", 0, {}},
    };
    r.frames = 41;
    const std::string text = r.text();
    std::string error;
    auto back = core::InputRecording::parse(text, tag, "run.txt", error, &buttons);
    ASSERT_TRUE(back) << error << "\n" << text;
    EXPECT_EQ(back->seed, 7u);
    EXPECT_EQ(back->dataVersion, r.dataVersion);
    EXPECT_EQ(back->scene, "Game");
    EXPECT_EQ(back->width, 540);
    EXPECT_EQ(back->height, 960);
    EXPECT_EQ(back->frames, 41u);
    ASSERT_EQ(back->prefs.size(), r.prefs.size());
    for (std::size_t i = 0; i < r.prefs.size(); ++i) {
        EXPECT_EQ(back->prefs[i].key, r.prefs[i].key);
        EXPECT_EQ(back->prefs[i].value.index(), r.prefs[i].value.index()) << r.prefs[i].key;
        if (const float* f = std::get_if<float>(&r.prefs[i].value)) {
            const float g = std::get<float>(back->prefs[i].value);
            EXPECT_EQ(std::memcmp(f, &g, sizeof g), 0) << r.prefs[i].key << ": a float comes back bit for bit";
        } else {
            EXPECT_EQ(back->prefs[i].value, r.prefs[i].value);
        }
    }
    ASSERT_EQ(back->inputs.size(), r.inputs.size());
    for (std::size_t i = 0; i < r.inputs.size(); ++i) EXPECT_EQ(describe(back->inputs[i]), describe(r.inputs[i]));
    EXPECT_EQ(back->text(), text) << "written again, the same text";
}

TEST(InputRecordingText, CommentsBlankLinesSpacesAndCrLfAreRead) {
    const std::string text =
        "# a run, by hand\r\npillarleap-input 1\r\n\r\n  seed 3  \r\nscene  Main Menu\r\ndata v1\r\nsize 1080x1920\r\n"
        "# the first press\r\n 5  press  Jump \r\n5 release Jump\r\n6 end\r\n";
    std::string error;
    auto r = core::InputRecording::parse(text, tag, "run.txt", error);
    ASSERT_TRUE(r) << error;
    EXPECT_EQ(r->scene, "Main Menu");
    EXPECT_EQ(r->seed, 3u);
    ASSERT_EQ(r->inputs.size(), 2u);
    EXPECT_EQ(r->inputs[0].name, "Jump");
    EXPECT_EQ(r->frames, 6u);
}

struct Refusal {
    const char* label;
    // A string_view carries its own length, so the BinaryBytes row can hold a NUL in the middle. A
    // plain char pointer would end the text there.
    std::string_view text;  // HEAD stands for a good header
    const char* says;       // part of the one line of error
};

constexpr const char* head = "pillarleap-input 1\nseed 1\ndata v1\nscene Game\nsize 540x960\n";

// Each file is wrong one way. The error names the file, the line where it
// can, and what is wrong.
class RefusedRecording : public testing::TestWithParam<Refusal> {};

TEST_P(RefusedRecording, IsRefusedWithOneLineNamingWhatIsWrong) {
    const Refusal& c = GetParam();
    std::string error;
    std::string text(c.text);
    if (const auto at = text.find("HEAD"); at != std::string::npos) text.replace(at, 4, head);
    EXPECT_FALSE(core::InputRecording::parse(text, tag, "run.txt", error, &buttons)) << c.label;
    EXPECT_EQ(error.rfind("run.txt: ", 0), 0u) << error;
    EXPECT_NE(error.find(c.says), std::string::npos) << "expected \"" << c.says << "\" in: " << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    // What the file holds is shown escaped and cut short: no byte of it can
    // drive a terminal, and the line stays short whatever the file holds.
    for (const char c : error) EXPECT_TRUE(static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) << error;
    EXPECT_LT(error.size(), 400u) << error;
}

const std::string longLine = "HEAD" + std::string(10u << 20, 'x') + "\n";
const std::string longButton = "HEAD1 press " + std::string(100000, 'B') + "\n2 end\n";

const Refusal refusals[] = {
    {"Empty", "", "empty"},
    {"NotARecording", "{\"seed\": 1}\n", "line 1: expected \"pillarleap-input 1\" first"},
    {"NewerFormat", "pillarleap-input 2\n", "format version 2"},
    {"NoSeed", "pillarleap-input 1\ndata v1\nscene Game\nsize 540x960\n10 end\n", "no seed line"},
    {"NoData", "pillarleap-input 1\nseed 1\nscene Game\nsize 540x960\n10 end\n", "no data line"},
    {"NoScene", "pillarleap-input 1\nseed 1\ndata v1\nsize 540x960\n10 end\n", "no scene line"},
    {"NoSize", "pillarleap-input 1\nseed 1\ndata v1\nscene Game\n10 end\n", "no size line"},
    {"CutShort", "HEAD5 press Jump\n", "no end line"},
    {"SeedTwice", "HEADseed 2\n10 end\n", "line 6: a second seed line"},
    {"SeedNotANumber", "pillarleap-input 1\nseed one\n", "line 2: the seed \"one\""},
    {"SeedTooLarge", "pillarleap-input 1\nseed 4294967296\n", "the seed"},
    {"SizeWithoutX", "pillarleap-input 1\nsize 540\n", "the size \"540\""},
    {"SizeTooSmall", "pillarleap-input 1\nsize 8x8\n", "the size \"8x8\""},
    {"DataOfTwoWords", "pillarleap-input 1\ndata v 1\n", "one word"},
    {"PrefOfNoType", "HEADpref text 1 Key\n", "neither int nor float"},
    {"PrefNotAnInt", "HEADpref int 1.5 Key\n", "\"1.5\" is not a 32-bit int"},
    {"PrefNotFinite", "HEADpref float nan Key\n", "not a finite real"},
    {"PrefWithoutKey", "HEADpref int 1\n", "wants a type, a value and a key"},
    {"PrefTwice", "HEADpref int 1 K\npref float 2 K\n", "stored twice"},
    {"FramesGoBack", "HEAD5 press Jump\n4 release Jump\n10 end\n", "line 7: frame 4 comes after frame 5"},
    {"InputAtTheEnd", "HEAD10 press Jump\n10 end\n", "line 7: the run ends at frame 10, but an input was made for frame 10"},
    {"LineAfterTheEnd", "HEAD10 end\n11 press Jump\n", "after the end line"},
    {"HeaderAfterInputs", "HEAD1 press Jump\nseed 2\n", "comes after the inputs"},
    {"UnknownButton", "HEAD1 press Fire\n2 end\n", "line 6: unknown button \"Fire\" (the virtual buttons are Cancel, Jump, Submit)"},
    {"PressOfNothing", "HEAD1 press\n", "names no button"},
    {"UnknownInput", "HEAD1 swipe Jump\n", "unknown input \"swipe\""},
    {"FrameNotANumber", "HEAD-1 press Jump\n", "unknown line"},
    {"PointerWithoutPosition", "HEAD1 pointer-down 0 12\n", "wants a position"},
    {"PointerNotFinite", "HEAD1 pointer-up 0 inf 3\n", "wants a position"},
    {"PointerWithoutId", "HEAD1 pointer-move x 1 2\n", "wants a pointer id"},
    {"ClickOfNothing", "HEAD1 click\n", "names no button"},
    {"TrailingWords", "HEAD1 focus-lost now\n", "is more than a focus-lost line"},
    {"EndWithMore", "HEAD10 end please\n", "nothing may follow"},
    {"UnknownHeader", "HEADspeed 2\n", "unknown line \"speed 2\""},
    {"BinaryBytes", "pillarleap-input 1\nse\0ed 1\n"sv, "line 2: holds a NUL byte"},
    {"SizeTooLarge", "pillarleap-input 1\nsize 16384x16384\n", "the size \"16384x16384\" is not WIDTHxHEIGHT with each side from 64 to 8192"},
    {"SizeOfTooManyPixels", "pillarleap-input 1\nsize 8192x4096\n", "at most 16777216 pixels in all"},
    {"SizeBelowTheCommandLines", "pillarleap-input 1\nsize 32x32\n", "the size \"32x32\""},
    {"EndPastTheFramesARunMayHave", "HEAD1000000001 end\n", "line 6: frame 1000000001 is past the 1000000000 frames"},
    {"EndAtTheLargestFrameNumber", "HEAD18446744073709551615 end\n", "is past the 1000000000 frames"},
    {"InputPastTheFramesARunMayHave", "HEAD1000000001 press Jump\n", "is past the 1000000000 frames"},
    {"EscapeSequences", "HEADspeed \x1b]0;owned\x07\x1b[2J\n", "unknown line \"speed \\x1b]0;owned\\x07\\x1b[2J\""},
    {"ALineOfTenMegabytes", longLine, "(80 of 10485760 bytes)"},
    {"AButtonNameOfAHundredKilobytes", longButton, "unknown button \"BBBB"},
    // Written back, a carriage return at a name's end would be read off as the line's ending.
    {"ClickPathEndingInACarriageReturn", "HEAD1 click Canvas/Button\r\r\n2 end\n", "line 6: the button path holds a control character"},
    {"SceneWithAControlCharacter", "pillarleap-input 1\nscene Ga\x01me\n", "the scene name holds a control character"},
    {"KeyWithAControlCharacter", "HEADpref int 1 Key\x1b\n", "the key holds a control character"},
};

// The label becomes part of the test's name, so labels must be unique and made of letters and
// digits; GoogleTest rejects other names.
INSTANTIATE_TEST_SUITE_P(Files, RefusedRecording, testing::ValuesIn(refusals),
                         [](const testing::TestParamInfo<Refusal>& info) { return std::string(info.param.label); });

// Presses from keys and directly, a key on two buttons, a key repeat, a
// press and release inside one frame, a release of everything (focus lost),
// and inputs made between frames and during one: replayed on a fresh input,
// every frame reads exactly the same.
TEST(InputRecordingReplay, EveryFrameReadsTheButtonsAsTheRecordedRunDid) {
    Console played;
    core::InputRecorder recorder(played.input, played.time);
    std::vector<std::string> seen;
    auto script = [&](int frame, core::Input& in) {
        switch (frame) {
            case 0: in.keyDown("Space"); break;
            case 1: in.keyDown("Space"); in.keyDown("Up"); break;  // a repeat, then a second key on Jump
            case 2: in.keyUp("Space"); break;                      // Up still holds Jump
            case 3: in.keyUp("Up"); in.pressButton("Cancel"); in.releaseButton("Cancel"); break;
            case 5: in.keyDown("W"); break;                        // Jump and Submit at once
            case 6: in.pressButton("Jump"); break;                 // a second holder: no new edge
            case 8: in.releaseAll(); break;
            case 9: in.keyDown("Escape"); in.keyUp("Escape"); in.keyDown("Escape"); break;
            case 11: in.keyUp("Escape"); break;
            default: break;
        }
    };
    for (int f = 0; f < 14; ++f) {
        script(f, played.input);
        seen.push_back(played.frame());
    }
    core::InputRecording r = header();
    r.inputs = recorder.inputsBefore(14);
    r.frames = 14;
    std::string error;
    auto back = core::InputRecording::parse(r.text(), tag, "run.txt", error, &buttons);
    ASSERT_TRUE(back) << error;

    Console replayed;
    replayed.frame();  // frames before the replayer starts are not its own
    core::InputReplayer replayer(*back, replayed.input, replayed.time, nullptr);
    for (int f = 0; f < 14; ++f) {
        EXPECT_FALSE(replayer.finished());
        replayer.beforeFrame();
        EXPECT_EQ(replayed.frame(), seen[static_cast<std::size_t>(f)]) << "frame " << f << "\n" << r.text();
    }
    EXPECT_TRUE(replayer.finished());
}

TEST(InputRecordingReplay, OtherInputsGoToTheEngineInOrderAndLateOnesAreDropped) {
    Console played;
    // One frame passes before the recorder exists. Its numbering still starts at 0, as the checks
    // on kept show.
    played.frame();
    core::InputRecorder recorder(played.input, played.time);
    // Pointer, focus and click inputs are handed to the recorder directly, while the button press
    // below reaches it through the input. Both kinds have to land in one list in the order they
    // happened.
    recorder.pointer(Kind::PointerDown, 1, {10, 20});
    played.input.pressButton("Jump");
    played.frame();
    recorder.focus(false);
    recorder.click("Canvas/Button");
    played.frame();
    recorder.pointer(Kind::PointerUp, 1, {10, 20});  // after the last frame: never reached the run
    // Keeps frames 0 and 1: the pointer down, the Jump press, the focus loss and the click. The
    // pointer up was made for frame 2 and falls away here, though inputs() still lists all five.
    const auto kept = recorder.inputsBefore(2);
    ASSERT_EQ(kept.size(), 4u);
    EXPECT_EQ(kept[0].frame, 0u);
    EXPECT_EQ(kept[1].frame, 0u);
    EXPECT_EQ(kept[2].frame, 1u);
    EXPECT_EQ(recorder.inputs().size(), 5u);

    core::InputRecording r = header();
    r.inputs = kept;
    r.frames = 2;
    Console replayed;
    std::vector<std::string> applied;
    core::InputReplayer replayer(r, replayed.input, replayed.time,
                                 [&](const core::RecordedInput& in) { applied.push_back(describe(in)); });
    replayer.beforeFrame();
    // The Jump press of frame 0 is missing from this list because button presses go to the input
    // and not to the callback.
    EXPECT_EQ(applied, std::vector<std::string>{describe(kept[0])});
    replayed.frame();
    EXPECT_TRUE(replayed.input.getButtonDown("Jump"));
    replayer.beforeFrame();
    // kept[1], the Jump press, is skipped again; the others arrive in recorded order, the focus
    // loss before the click.
    EXPECT_EQ(applied, (std::vector<std::string>{describe(kept[0]), describe(kept[2]), describe(kept[3])}));
}

}  // namespace

// The tag is the app's: a recording read under another app's tag, or under
// none, is not one of its recordings.
TEST(InputRecording, IsReadOnlyUnderTheTagItWasMadeUnder) {
    const std::string text = std::string(tag) + " 1\nseed 1\ndata v1\nscene Game\nsize 540x960\n10 end\n";
    std::string error;
    const auto mine = core::InputRecording::parse(text, tag, "run.txt", error);
    ASSERT_TRUE(mine) << error;
    EXPECT_EQ(mine->tag, tag);
    EXPECT_EQ(mine->text().rfind(std::string(tag) + " 1\n", 0), 0u) << "written back under it";
    EXPECT_FALSE(core::InputRecording::parse(text, "other-input", "run.txt", error));
    EXPECT_NE(error.find("line 1: expected \"other-input 1\" first"), std::string::npos) << error;
    EXPECT_FALSE(core::InputRecording::parse(text, "", "run.txt", error)) << "no tag, no recording";
}
