#include "autoplay/autoplay_bot.h"

#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "core/engine/engine.h"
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

}  // namespace

AutoplayBot::AutoplayBot(core::Engine& engine) : engine_(engine) {
    engine_.setMessageObserver(
        [this](core::SceneObject& target, std::string_view message, const core::Value&) {
            observe(target, std::string(message));
        });
}

AutoplayBot::~AutoplayBot() {
    if (jumpHeld_) holdJump(false);
    engine_.setMessageObserver({});
}

void AutoplayBot::observe(core::SceneObject& target, const std::string& message) {
    const bool toController = target.compareTag("GameController");
    if (message == "ChangeScore" && toController) ++stats_.landings;
    else if (message == "PerfectLanding") ++stats_.perfectLandings;
    else if (message == "GameOver" && toController) ++stats_.deaths;
    else if (message == "NotDead") ++stats_.continuesUsed;
    else if (message == "SetMoveRange") {
        ++stats_.columnsCreated;
        columns_.emplace_back(&target);
    }
}

void AutoplayBot::newRun(PLPGameController& controller) {
    if (controllerObject_) ++stats_.restarts;
    controllerObject_ = controller.object();
    startMovingChance_ = controller.movingColumnChance;
    movingChanceStep_ = controller.increaseMovingColumnChance;
    if (jumpHeld_) holdJump(false);
    standingOn_ = nullptr;
    trackTarget(nullptr);
    settledFrames_ = 0;
    stats_.score = 0;
    stats_.level = 1;
}

void AutoplayBot::readScore(PLPGameController& controller) {
    stats_.score = controller.score;
    stats_.bestScore = std::max(stats_.bestScore, stats_.score);
    // Every level-up adds the same step to the moving-column chance, without
    // a limit, so the chance tells how many level-ups the run has had.
    if (movingChanceStep_ > 0)
        stats_.level = 1 + static_cast<int>(std::lround((controller.movingColumnChance - startMovingChance_) / movingChanceStep_));
    stats_.bestLevel = std::max(stats_.bestLevel, stats_.level);
}

void AutoplayBot::beforeFrame() {
    auto* ui = engine_.system<core::UiSystem>();
    if (clickPointer_ >= 0) {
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
    readScore(*controller);

    if (core::SceneObject* over = controller->gameOverCanvas.get(); over && over->activeInHierarchy()) {
        if (jumpHeld_) holdJump(false);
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
        if (cooldown_ == 0) {
            tap(controller->pauseButton.c_str());
            cooldown_ = tapCooldown;
        }
        return;
    }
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
    }
    // New columns are only ever made further on, so the next one stays the
    // next while the character stands where it is: one search per landing
    // rather than a walk over the whole scene every frame.
    core::SceneObject* target = sameColumn ? target_.get() : nullptr;
    if (!target) target = nextColumn(*column);
    trackTarget(target);
    if (++settledFrames_ < settleFrames && !jumpHeld_) return;
    if (!target) return;

    auto* body = player.getComponent<core::Rigidbody2D>();
    auto* physics = engine_.system<core::PhysicsSystem>();
    const float gravity = (physics ? -physics->gravity().y : 9.81f) * (body ? body->gravityScale() : 1.0f);
    const float need = chargeFor(player, *column, *target, hero->moveSpeed, gravity, hero->jumpChargeMax);

    if (!jumpHeld_) {
        holdJump(true);
        ++stats_.jumps;
        return;
    }
    // The power bar on screen shows the charge so far; the next frame adds one step.
    core::SceneObject* bar = hero->powerBar.get();
    core::SceneObject* fill = bar ? bar->find("Base/FillAmount") : nullptr;
    auto* image = fill ? fill->getComponent<core::UIImage>() : nullptr;
    if (!image) return;
    const float charge = image->fillAmount * hero->jumpChargeMax;
    const float step = static_cast<float>(engine_.fixedFrameTime()) * controller.gameSpeed * hero->jumpChargeSpeed;
    // Letting go now launches with the charge shown; holding on adds a step.
    if (need >= 0 && charge >= need - step / 2) holdJump(false);
}

float AutoplayBot::chargeFor(core::SceneObject& player, core::SceneObject& column, core::SceneObject& target,
                             float moveSpeed, float gravity, float chargeMax) {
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
    for (float aim = 0; aim <= 0.45f; aim += 0.09f) {
        const float dx = target.position().x + aim - from.x;
        if (dx <= 0.05f) return -1;
        const float t = dx / moveSpeed;
        const float landY = predictHeight(target, t + frame) + standing;
        const float vy = (landY - from.y + gravity * t * t / 2) / t;
        if (first < 0) first = vy;
        if (vy > chargeMax) return chargeMax;
        const float te = (dx - aim - reach) / moveSpeed;
        if (te <= 0) return vy;
        const float edgeY = from.y + vy * te - gravity * te * te / 2;
        if (edgeY >= predictHeight(target, te + frame) + standing - 0.02f) return vy;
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
        if (auto* b = buttonObject.getComponent<core::UIButton>()) b->click();
        return;
    }
    const core::Vec2 at = r.center();
    clickX_ = at.x;
    clickY_ = at.y;
    ui->pointerDown(botPointer, at);
    clickPointer_ = botPointer;
}

std::string AutoplayBot::json(std::uint64_t frames, double simulatedSeconds, double wallSeconds) const {
    return fmt::format(
        R"({{"score": {}, "bestScore": {}, "level": {}, "bestLevel": {}, "landings": {}, "perfectLandings": {}, )"
        R"("deaths": {}, "continuesUsed": {}, "restarts": {}, "columnsCreated": {}, "jumps": {}, "frames": {}, )"
        R"("simulatedSeconds": {:.3f}, "wallSeconds": {:.3f}}})",
        stats_.score, stats_.bestScore, stats_.level, stats_.bestLevel, stats_.landings, stats_.perfectLandings,
        stats_.deaths, stats_.continuesUsed, stats_.restarts, stats_.columnsCreated, stats_.jumps, frames,
        simulatedSeconds, wallSeconds);
}

}  // namespace Pillarleap
