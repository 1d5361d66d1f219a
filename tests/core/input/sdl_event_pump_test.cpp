// SDL events into input: one press, one event.
#include <gtest/gtest.h>

#include "core/input/input.h"
#include "core/input/sdl_event_pump.h"
#include "core/log/log.h"

namespace {

// The members build on one another in declaration order: the input takes the log, the pump takes
// the input. The callbacks collect what the pump reports so that tests can count it.
struct PumpFixture : testing::Test {
    core::Log log;
    core::Input input{log};
    core::SdlEventPump pump{input};
    std::vector<core::PointerEvent> pointers;
    int focusLost = 0;

    void SetUp() override {
        log.setSink({});
        input.defineButton("Jump", {"Space"});
        input.defineButton("Cancel", {"Escape", "AC Back"});
        // Needed for touches, whose SDL coordinates run from 0 to 1. A finger at 0.5, 0.25 then
        // lands on pixel 540, 480.
        pump.setOutputSize(1080, 1920);
        pump.onPointer = [this](const core::PointerEvent& p) { pointers.push_back(p); };
        pump.onFocusLost = [this] { ++focusLost; };
    }
    static SDL_Event key(Uint32 type, SDL_Keycode sym, bool repeat = false) {
        // Zeroed first, so fields a test doesn't set hold no leftover values.
        SDL_Event e{};
        e.type = type;
        e.key.keysym.sym = sym;
        e.key.repeat = repeat ? 1 : 0;
        return e;
    }
};

}  // namespace

TEST_F(PumpFixture, ATouchAndTheMouseEventsSdlMirrorsFromItGiveOnePressAndOneRelease) {
    SDL_Event down{};
    down.type = SDL_FINGERDOWN;
    down.tfinger.touchId = 1;
    down.tfinger.fingerId = 7;
    down.tfinger.x = 0.5f;
    down.tfinger.y = 0.25f;
    SDL_Event mirroredDown{};
    mirroredDown.type = SDL_MOUSEBUTTONDOWN;
    // SDL puts this id on mouse events it makes up from a touch. The pump can tell them by it and
    // drop them; otherwise one tap would press twice.
    mirroredDown.button.which = SDL_TOUCH_MOUSEID;
    mirroredDown.button.button = SDL_BUTTON_LEFT;
    SDL_Event up = down;
    up.type = SDL_FINGERUP;
    SDL_Event mirroredUp = mirroredDown;
    mirroredUp.type = SDL_MOUSEBUTTONUP;
    // The mirrored events are mixed in between the real ones, so the pump has to judge them one by
    // one.
    for (const SDL_Event& e : {down, mirroredDown, up, mirroredUp}) pump.handle(e);
    ASSERT_EQ(pointers.size(), 2u);
    EXPECT_EQ(pointers[0].phase, core::PointerPhase::Down);
    EXPECT_EQ(pointers[1].phase, core::PointerPhase::Up);
    EXPECT_FLOAT_EQ(pointers[0].pixel.x, 540);
    EXPECT_FLOAT_EQ(pointers[0].pixel.y, 480);
}

TEST_F(PumpFixture, AMouseClickAndTheTouchSdlMirrorsFromItGiveOnePress) {
    SDL_Event click{};
    click.type = SDL_MOUSEBUTTONDOWN;
    click.button.which = 0;
    click.button.button = SDL_BUTTON_LEFT;
    click.button.x = 10;
    click.button.y = 20;
    SDL_Event mirrored{};
    mirrored.type = SDL_FINGERDOWN;
    // The opposite case: SDL's mark on a touch made up from the mouse.
    mirrored.tfinger.touchId = SDL_MOUSE_TOUCHID;
    // Mouse positions come in window units, so x 10 becomes pixel 20.
    pump.setPixelScale(2);
    pump.handle(click);
    pump.handle(mirrored);
    ASSERT_EQ(pointers.size(), 1u);
    EXPECT_EQ(pointers[0].id, 0);
    EXPECT_FLOAT_EQ(pointers[0].pixel.x, 20) << "window coordinates are scaled to output pixels";
}

TEST_F(PumpFixture, KeysReachTheirButtonsAndRepeatsAreIgnored) {
    pump.handle(key(SDL_KEYDOWN, SDLK_SPACE));
    // Comes in the same frame as the first press, flagged by SDL as a repeat.
    pump.handle(key(SDL_KEYDOWN, SDLK_SPACE, true));
    input.beginFrame();
    EXPECT_TRUE(input.getButtonDown("Jump"));
    pump.handle(key(SDL_KEYDOWN, SDLK_AC_BACK));
    input.beginFrame();
    EXPECT_TRUE(input.getButtonDown("Cancel")) << "the Android back key is Cancel";
}

TEST_F(PumpFixture, LosingFocusReleasesHeldButtonsAndTellsTheGame) {
    pump.handle(key(SDL_KEYDOWN, SDLK_SPACE));
    input.beginFrame();
    SDL_Event lost{};
    lost.type = SDL_WINDOWEVENT;
    lost.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    pump.handle(lost);
    // The release made on losing focus shows as an up edge only after this call, just like a key
    // that was let go.
    input.beginFrame();
    EXPECT_EQ(focusLost, 1);
    EXPECT_FALSE(input.getButton("Jump"));
    EXPECT_TRUE(input.getButtonUp("Jump"));
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    // Quitting sets a flag that the caller has to ask for; handle() itself returns normally.
    pump.handle(quit);
    EXPECT_TRUE(pump.quitRequested());
}
