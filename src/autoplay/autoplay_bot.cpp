#include "autoplay/autoplay_bot.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "autoplay/run_recording.h"
#include "core/kernel/engine.h"
#include "core/input/input_recording.h"
#include "core/physics/box_collider_2d.h"
#include "core/physics/physics_system.h"
#include "core/physics/rigidbody_2d.h"
#include "core/ui/ui_button.h"
#include "core/ui/ui_image.h"
#include "core/ui/ui_system.h"
#include "objects/column.h"
#include "objects/player.h"
#include "play/game_controller.h"

namespace Pillarleap {

namespace {

// The pointer id the bot's clicks use, apart from the mouse and fingers.
constexpr int botPointer = 77;
// Frames a character stands still on its column before the bot charges, so
// that the landing has settled (and a landing effect is seen).
constexpr int settleFrames = 4;
// Frames to let the screen answer a tap or a click before looking again.
constexpr int tapCooldown = 12;

// The person the bot plays below skill 1. Every figure below is a novice's
// (skill 0.5) and is scaled by novice() = (1 - skill) / 0.5: 0 at skill 1
// (the exact bot), 0.2 at 0.9, 2 at skill 0. Where each figure comes from is
// written out in docs/difficulty.md.
//
// Release timing: a person times a hold as an interval, and interval timing
// has a near-constant coefficient of variation (the scalar property): the
// release error's standard deviation is this share of the hold.
constexpr double releaseTimingCv = 0.13;
// Judging the charge a gap needs: the landing point is misjudged by this
// share of the gap (one standard deviation), like judging a length by eye.
constexpr double aimErrorPerGap = 0.07;
// Learning: over a run's first jumps the mapping from hold to distance is
// not yet known; the aim error starts this many times larger and falls
// linearly to its settled size over learningJumps jumps.
constexpr double learningExtra = 1.5;
constexpr int learningJumps = 10;
// A moving column's height at arrival is extrapolated from how it moves at
// the press: the error grows with its vertical speed and the lead time (hold
// plus flight); this is the standard deviation as a share of the distance it
// moves at that speed over that time.
constexpr double movingErrorPerTravel = 0.8;
// A late start after a landing, between these many seconds uniformly (on top
// of the moment the landing takes to settle), and a late answer to a pause or
// game-over screen coming up.
constexpr double landingReactionMin = 0.15, landingReactionMax = 0.45;
constexpr double screenReactionMin = 0.4, screenReactionMax = 1.2;
// A lapse of attention: this share of a novice's jumps has every error this
// many times as large.
constexpr double lapseChance = 0.02, lapseFactor = 3;
// The shortest press a person makes on purpose.
constexpr double minimumHold = 0.06;

enum Screen { Playing = 0, PauseScreen = 1, GameOverScreen = 2 };

// Its own stream, apart from the engine's shared one, and not the same
// sequence even though both start from the run's seed.
std::uint32_t botSeed(std::uint32_t seed) { return seed * 0x9E3779B9u + 0x7F4A7C15u; }

}  // namespace

AutoplayBot::AutoplayBot(core::Engine& engine, BotSettings settings)
    : engine_(engine),
      statistics_(RunStatistics::watch(engine)),
      skill_(settings.skill),
      random_(botSeed(settings.seed)) {
    // The bot learns of new columns from the message that gives each its range.
    columnWatch_ = engine.addMessageObserver([this](core::SceneObject& target, std::string_view message, const core::Value&) {
        if (message == "SetMoveRange") columns_.emplace_back(&target);
    });
}

AutoplayBot::~AutoplayBot() {
    if (jumpHeld_) holdJump(false);
    engine_.removeMessageObserver(columnWatch_);
}

int AutoplayBot::framesOf(double seconds) const {
    return static_cast<int>(std::lround(seconds / engine_.fixedFrameTime()));
}

double AutoplayBot::gaussian() {
    // The sum of twelve uniforms less six: near enough a standard normal for
    // a person's errors, and plain arithmetic, so every build draws the same.
    double sum = 0;
    for (int i = 0; i < 12; ++i) sum += random_.value();
    return sum - 6;
}

void AutoplayBot::sawScreen(int screen) {
    if (screen == screen_) return;
    screen_ = screen;
    if (!human() || screen == Playing) return;
    const double seconds = novice() * (screenReactionMin + (screenReactionMax - screenReactionMin) * random_.value());
    cooldown_ = std::max(cooldown_, framesOf(seconds));
}

void AutoplayBot::planJump(core::SceneObject& player, core::SceneObject& column, core::SceneObject& target,
                           const PLPPlayer& hero, float chargeSpeed, float gravity) {
    // Every jump draws the same numbers in the same order at every skill, and
    // each error is a fixed draw times novice(): a lower skill makes the same
    // jump with larger errors, never with different luck.
    const double lapseDraw = random_.value();
    const double aimDraw = gaussian(), heightDraw = gaussian(), releaseDraw = gaussian();
    const double lapse = lapseDraw < novice() * lapseChance ? lapseFactor : 1.0;
    const double learning = 1 + learningExtra * std::max(0.0, 1 - static_cast<double>(jumpsThisRun_) / learningJumps);
    ++jumpsThisRun_;

    const float exact = chargeFor(player, column, target, hero.moveSpeed, gravity, hero.jumpChargeMax, 0, 0);
    const double hold = chargeSpeed > 0 && exact > 0 ? exact / chargeSpeed : 0;
    const double gap = std::abs(target.position().x - column.position().x);
    const double flight = hero.moveSpeed > 0 ? std::abs(target.position().x - player.position().x) / hero.moveSpeed : 0;
    // How fast the column is moving up or down as the person looks at it.
    double climb = 0;
    if (targetHeights_.size() >= 2 && &target == target_.get()) {
        const Sample& b = targetHeights_[targetHeights_.size() - 2];
        const Sample& c = targetHeights_.back();
        if (c.time > b.time) climb = (c.y - b.y) / (c.time - b.time);
    }
    aimOffset_ = static_cast<float>(aimDraw * novice() * aimErrorPerGap * gap * learning * lapse);
    heightError_ = static_cast<float>(heightDraw * novice() * movingErrorPerTravel * std::abs(climb) * (hold + flight) * lapse);
    releaseError_ = static_cast<float>(releaseDraw * novice() * releaseTimingCv * hold * lapse / engine_.fixedFrameTime());
}

void AutoplayBot::newRun(PLPGameController& controller) {
    controllerObject_ = controller.object();
    if (jumpHeld_) holdJump(false);
    standingOn_ = nullptr;
    trackTarget(nullptr);
    settledFrames_ = 0;
    jumpsThisRun_ = 0;
}

void AutoplayBot::beforeFrame() {
    auto* ui = engine_.system<core::UiSystem>();
    if (clickPointer_ >= 0) {
        if (recorder_) recorder_->pointer(core::RecordedInput::Kind::PointerUp, clickPointer_, {clickX_, clickY_});
        if (ui) ui->pointerUp(clickPointer_, {clickX_, clickY_});
        clickPointer_ = -1;
    }
    if (cooldown_ > 0) --cooldown_;

    core::SceneObject* controllerObject = engine_.scene().findWithTag("GameController");
    auto* controller = controllerObject ? controllerObject->getComponent<PLPGameController>() : nullptr;
    if (!controller) {
        if (jumpHeld_) holdJump(false);
        return;
    }
    if (controllerObject != controllerObject_.get()) newRun(*controller);

    if (core::SceneObject* over = controller->gameOverCanvas.get(); over && over->activeInHierarchy()) {
        if (jumpHeld_) holdJump(false);
        sawScreen(GameOverScreen);
        if (cooldown_ > 0) return;
        core::SceneObject* again = over->find("ButtonContinue");
        if (again && again->activeInHierarchy()) click(*again);
        else tap(controller->confirmButton.c_str());
        cooldown_ = tapCooldown;
        return;
    }
    if (engine_.time().timeScale() == 0) {
        // A run starts paused: the pause button starts it.
        if (jumpHeld_) holdJump(false);
        sawScreen(PauseScreen);
        if (cooldown_ == 0) {
            tap(controller->pauseButton.c_str());
            cooldown_ = tapCooldown;
        }
        return;
    }
    sawScreen(Playing);
    if (core::SceneObject* player = engine_.scene().findWithTag("Player")) play(*controller, *player);
}

void AutoplayBot::play(PLPGameController& controller, core::SceneObject& player) {
    auto* hero = player.getComponent<PLPPlayer>();
    core::SceneObject* column = player.parent();
    if (!hero || !column || !column->getComponent<PLPColumn>()) {
        // In the air (or launched by itself at full charge): nothing to hold.
        if (jumpHeld_) holdJump(false);
        settledFrames_ = 0;
        standingOn_ = nullptr;
        return;
    }
    const bool sameColumn = column == standingOn_.get();
    if (!sameColumn) {
        standingOn_ = column;
        settledFrames_ = 0;
        if (human())
            landingDelay_ = framesOf(novice() * (landingReactionMin +
                                                     (landingReactionMax - landingReactionMin) * random_.value()));
    }
    // New columns are only ever made further on, so the next one stays the
    // next while the character stands where it is: one search per landing
    // rather than a walk over the whole scene every frame.
    core::SceneObject* target = sameColumn ? target_.get() : nullptr;
    if (!target) target = nextColumn(*column);
    trackTarget(target);
    if (++settledFrames_ < settleFrames + landingDelay_ && !jumpHeld_) return;
    if (!target) return;

    auto* body = player.getComponent<core::Rigidbody2D>();
    auto* physics = engine_.system<core::PhysicsSystem>();
    const float gravity = (physics ? -physics->gravity().y : 9.81f) * (body ? body->gravityScale() : 1.0f);
    const float chargeSpeed = controller.gameSpeed * hero->jumpChargeSpeed;

    if (!jumpHeld_) {
        if (human()) planJump(player, *column, *target, *hero, chargeSpeed, gravity);
        holdJump(true);
        heldFrames_ = 0;
        return;
    }
    const float need = chargeFor(player, *column, *target, hero->moveSpeed, gravity, hero->jumpChargeMax, aimOffset_,
                                 heightError_);
    // The power bar on screen shows the charge so far; the next frame adds one step.
    core::SceneObject* bar = hero->powerBar.get();
    core::SceneObject* fill = bar ? bar->find("Base/FillAmount") : nullptr;
    auto* image = fill ? fill->getComponent<core::UIImage>() : nullptr;
    if (!image) return;
    const float charge = image->fillAmount * hero->jumpChargeMax;
    const float step = static_cast<float>(engine_.fixedFrameTime()) * controller.gameSpeed * hero->jumpChargeSpeed;
    // Letting go now launches with the charge shown; holding on adds a step.
    // A person lets go some steps early or late.
    const float releaseAt = human() ? need - step / 2 + releaseError_ * step : need - step / 2;
    ++heldFrames_;
    if (human() && heldFrames_ < framesOf(minimumHold)) return;
    if (need >= 0 && charge >= releaseAt) holdJump(false);
}

float AutoplayBot::chargeFor(core::SceneObject& player, core::SceneObject& column, core::SceneObject& target,
                             float moveSpeed, float gravity, float chargeMax, float aimOffset, float heightError) {
    if (moveSpeed <= 0 || gravity <= 0) return -1;
    const core::Vec3 from = player.position();
    // The character's origin stands this high above the top of a column.
    const float standing = from.y - column.position().y;
    auto* ownBox = player.getComponent<core::BoxCollider2D>();
    auto* targetBox = target.getComponent<core::BoxCollider2D>();
    const float reach = (ownBox ? ownBox->size().x / 2 : 0.3f) + (targetBox ? targetBox->size().x / 2 : 0.5f);
    const float frame = static_cast<float>(engine_.fixedFrameTime());

    float first = -1;
    // Aims at the centre; when the arc would clip the column's near edge on
    // the way up, aims a little farther, where the arc comes down steeper.
    const float centre = target.position().x + aimOffset;
    for (float aim = 0; aim <= 0.45f; aim += 0.09f) {
        const float dx = centre + aim - from.x;
        if (dx <= 0.05f) return -1;
        const float t = dx / moveSpeed;
        const float landY = predictHeight(target, t + frame) + heightError + standing;
        const float vy = (landY - from.y + gravity * t * t / 2) / t;
        if (first < 0) first = vy;
        if (vy > chargeMax) return chargeMax;
        // Where the arc passes the near edge (the aim's offset taken back off).
        const float te = (dx - aim - aimOffset - reach) / moveSpeed;
        if (te <= 0) return vy;
        const float edgeY = from.y + vy * te - gravity * te * te / 2;
        if (edgeY >= predictHeight(target, te + frame) + heightError + standing - 0.02f) return vy;
    }
    return first;
}

float AutoplayBot::predictHeight(core::SceneObject& column, float seconds) const {
    const float now = column.position().y;
    auto* moving = column.getComponent<PLPColumn>();
    if (!moving || !moving->movingColumn || targetHeights_.size() < 3 || &column != target_.get()) return now;
    // A moving column swings on a sine wave of a known angular speed; its
    // centre and amplitude follow from the height, speed and acceleration seen.
    const Sample& a = targetHeights_[targetHeights_.size() - 3];
    const Sample& b = targetHeights_[targetHeights_.size() - 2];
    const Sample& c = targetHeights_.back();
    const double d1 = b.time - a.time, d2 = c.time - b.time;
    if (d1 <= 0 || d2 <= 0) return now;
    const double v1 = (b.y - a.y) / d1, v2 = (c.y - b.y) / d2;
    const double accel = (v2 - v1) / ((d1 + d2) / 2);
    const double speed = v2 + accel * d2 / 2;
    const double w = moving->moveSpeed;
    if (w <= 0) return now;
    const double offset = -accel / (w * w);  // height above the centre of the swing
    const double centre = c.y - offset;
    const double s = seconds + (engine_.time().timeSinceStart() - c.time);
    return static_cast<float>(centre + offset * std::cos(w * s) + speed / w * std::sin(w * s));
}

core::SceneObject* AutoplayBot::nextColumn(const core::SceneObject& current) {
    const float beyond = current.position().x + 0.5f;
    // Columns come in the order they were made, which is left to right: the
    // first one beyond the character is the next. Those gone, or far behind,
    // are dropped for good.
    while (!columns_.empty() && (!columns_.front() || columns_.front()->position().x < beyond - forgetBehind))
        columns_.pop_front();
    for (const core::ObjectRef& ref : columns_) {
        core::SceneObject* o = ref.get();
        if (o && !o->destroyed() && o->activeInHierarchy() && o->position().x > beyond) return o;
    }
    // None made since the bot started watching (a scene with columns of its own).
    core::SceneObject* best = nullptr;
    float bestX = std::numeric_limits<float>::max();
    engine_.scene().forEachObject([&](core::SceneObject& o) {
        if (o.destroyed() || !o.activeInHierarchy() || !o.getComponent<PLPColumn>()) return;
        const float x = o.position().x;
        if (x > beyond && x < bestX) {
            bestX = x;
            best = &o;
        }
    });
    return best;
}

void AutoplayBot::trackTarget(core::SceneObject* target) {
    if (target != target_.get()) {
        target_ = target;
        targetHeights_.clear();
    }
    if (!target) return;
    const double now = engine_.time().timeSinceStart();
    if (!targetHeights_.empty() && targetHeights_.back().time >= now) return;
    targetHeights_.push_back({now, target->position().y});
    if (targetHeights_.size() > 3) targetHeights_.pop_front();
}

void AutoplayBot::tap(const char* button) {
    engine_.input().pressButton(button);
    engine_.input().releaseButton(button);
}

void AutoplayBot::holdJump(bool hold) {
    core::SceneObject* controllerObject = controllerObject_.get();
    auto* controller = controllerObject ? controllerObject->getComponent<PLPGameController>() : nullptr;
    const std::string button = controller ? controller->jumpButton : std::string("Jump");
    if (hold) engine_.input().pressButton(button);
    else engine_.input().releaseButton(button);
    jumpHeld_ = hold;
}

void AutoplayBot::click(core::SceneObject& buttonObject) {
    auto* ui = engine_.system<core::UiSystem>();
    const core::Rect r = ui ? ui->screenRectOf(buttonObject) : core::Rect{};
    if (r.empty()) {
        // No laid-out screen to point at: the button is used the way keyboard navigation uses it.
        if (auto* b = buttonObject.getComponent<core::UIButton>()) {
            if (recorder_) recorder_->click(objectPath(buttonObject));
            b->click();
        }
        return;
    }
    const core::Vec2 at = r.center();
    clickX_ = at.x;
    clickY_ = at.y;
    if (recorder_) recorder_->pointer(core::RecordedInput::Kind::PointerDown, botPointer, at);
    ui->pointerDown(botPointer, at);
    clickPointer_ = botPointer;
}

}  // namespace Pillarleap
