// PLPGameController: set-up, the per-frame step and the small controls.
#include "play/game_controller.h"

#include <cmath>

#include "core/anim/animation.h"
#include "core/audio/audio_source.h"
#include "core/kernel/engine.h"
#include "core/physics/rigidbody_2d.h"
#include "core/kernel/scene_manager.h"
#include "play/scene_edits.h"
#include "progress/stored_keys.h"

namespace Pillarleap {

namespace {

bool exists(const core::SceneObject* o) { return o && !o->destroyed(); }

// Speeds are products of settings and distances that are each finite but may
// overflow together (a position of -3e38); an overflowed speed stands still
// rather than reaching the physics or a clip's time as infinity or NaN.
float finiteOrZero(float v) { return std::isfinite(v) ? v : 0.0f; }

}  // namespace

core::SceneObject* PLPGameController::character() const {
    if (currentPlayer < 0 || currentPlayer >= static_cast<int>(playerObjects.size())) return nullptr;
    core::SceneObject* o = playerObjects[static_cast<std::size_t>(currentPlayer)].get();
    return exists(o) ? o : nullptr;
}

core::AudioSource* PLPGameController::soundPlayer() const {
    core::SceneObject* o = soundSource.get();
    return o ? o->getComponent<core::AudioSource>() : nullptr;
}

void PLPGameController::start() {
    core::Engine& e = engine();
    UpdateScore();
    setActiveIfSet(gameOverCanvas, false);
    highScore = e.prefs().getInt(Keys::highScore(e.scenes().currentName()), 0);

    // A stored character that this scene does not list (a scene with fewer
    // characters than the selection screen, or a damaged store) would index
    // past the list: the scene's own choice stands in, and the first
    // character when that is outside the list as well.
    const int configured = currentPlayer;
    const int stored = e.prefs().getInt(Keys::CurrentPlayer, configured);
    const int count = static_cast<int>(playerObjects.size());
    const auto inList = [count](int i) { return i >= 0 && i < count; };
    currentPlayer = inList(stored) ? stored : inList(configured) ? configured : 0;
    if (currentPlayer != stored)
        e.log().warning("PLPGameController: character " + std::to_string(stored) + " is not among the " +
                        std::to_string(count) + " of this scene; playing character " + std::to_string(currentPlayer));

    totalPowerups = e.prefs().getInt(Keys::TotalPowerups, totalPowerups);
    SetPlayer(currentPlayer);
    if (!cameraObject) cameraObject = scene().findWithTag("MainCamera");
    if (!cameraObject)
        e.log().warnOnce("PLPGameController.camera",
                         "PLPGameController: no camera (cameraObject unset and nothing tagged \"MainCamera\"); "
                         "the camera stands still and no further columns are made");
    prepareBackgrounds();
    createColumn(1, false);
    createColumn(precreateColumns, true);
    for (Types::Powerup& p : powerups) {
        p.durationMax = p.duration;
        p.duration = 0;
        setActiveIfSet(p.icon, false);
    }
    if (core::SceneObject* s = scene().findWithTag(soundSourceTag)) soundSource = s;
    Pause();
}

void PLPGameController::prepareBackgrounds() {
    // Each layer starts at its own point of its scroll cycle: the pose at the
    // offset is applied first, then the clip plays on from there.
    for (const Types::LoopingBackground& layer : loopingBackground) {
        core::SceneObject* o = layer.backgroundObject.get();
        core::Animation* anim = o ? o->getComponent<core::Animation>() : nullptr;
        const core::AnimationClip* clip = anim ? anim->defaultClip() : nullptr;
        core::AnimationState* state = clip ? anim->state(clip->name()) : nullptr;
        if (!state) {
            engine().log().warning("PLPGameController: a background layer has no animation with a default clip; "
                                   "it does not scroll");
            continue;
        }
        state->time = layer.animationOffset;
        state->enabled = true;
        anim->sample();
        state->enabled = false;
        anim->play();
    }
}

void PLPGameController::update() {
    core::Engine& e = engine();
    core::Input& input = e.input();
    core::SceneObject* camera = cameraObject.get();
    core::Rigidbody2D* cameraBody = camera ? camera->getComponent<core::Rigidbody2D>() : nullptr;

    if (isGameOver) {
        if (input.getButtonDown(confirmButton)) Restart();
        if (input.getButtonDown(pauseButton)) MainMenu();
    } else {
        if (input.getButtonDown(pauseButton)) {
            if (isPaused) Unpause();
            else Pause();
        }
        if (core::SceneObject* player = character()) {
            if (cameraBody)
                cameraBody->setVelocity({finiteOrZero(cameraSpeed * (player->position().x - camera->position().x)),
                                         cameraBody->velocity().y});
            if (input.getButtonDown(jumpButton)) StartJump();
            if (input.getButtonUp(jumpButton)) EndJump();
            // The character may have gone with one of the messages above.
            if (core::SceneObject* still = character(); still && still->position().y < deathLineHeight)
                still->sendMessage("Die");
        }
    }

    const float cameraSpeedX = cameraBody ? cameraBody->velocity().x : 0.0f;
    for (const Types::LoopingBackground& layer : loopingBackground) {
        core::SceneObject* o = layer.backgroundObject.get();
        core::Animation* anim = o ? o->getComponent<core::Animation>() : nullptr;
        const core::AnimationClip* clip = anim ? anim->defaultClip() : nullptr;
        if (core::AnimationState* state = clip ? anim->state(clip->name()) : nullptr)
            state->speed = finiteOrZero(layer.animationSpeed * cameraSpeedX);
    }

    if (camera && nextColumnPosition.x - camera->position().x < static_cast<float>(precreateColumns * 5))
        createColumn(1, true);
    if (camera) {
        forgetWhatIsBehind(*camera);
        keepNearTheOrigin(*camera);
    }
}

void PLPGameController::Pause() {
    isPaused = true;
    engine().time().setTimeScale(0);
    setActiveIfSet(pauseCanvas, true);
    setActiveIfSet(gameCanvas, false);
    // A charge held into the pause is dropped, as losing focus drops it: its
    // release (while paused, or after) must not launch the character the
    // moment play resumes. Presses made while paused are still relayed.
    if (core::SceneObject* player = character())
        player->sendMessage("DropCharge", {}, core::SendMode::DontRequireReceiver);
}

void PLPGameController::onApplicationFocus(bool focused) {
    if (!focused && hasStarted() && !isPaused && !isGameOver) Pause();
}

void PLPGameController::Unpause() {
    isPaused = false;
    engine().time().setTimeScale(gameSpeed);
    setActiveIfSet(pauseCanvas, false);
    setActiveIfSet(gameCanvas, true);
}

// Neither touches the time scale. A run left before its game over keeps its
// records, as a game over would have kept them; after a game over they are
// kept already.
void PLPGameController::Restart() {
    if (!isGameOver) keepRunRecords();
    engine().scenes().requestLoad(engine().scenes().currentName());
}

void PLPGameController::MainMenu() {
    if (!isGameOver) keepRunRecords();
    engine().scenes().requestLoad(mainMenuLevelName);
}

void PLPGameController::SetPlayer(int playerNumber) {
    for (std::size_t i = 0; i < playerObjects.size(); ++i)
        if (core::SceneObject* o = playerObjects[i].get()) o->setActive(static_cast<int>(i) == playerNumber);
}

// While the application is out of focus the jump control is not the
// player's. A release then is the focus loss letting go of the held control
// (the touch control's comes before anyone hears of the loss): the character
// drops its charge instead of launching it. A press then (keys can still
// reach a window out of focus) would start a charge whose release is not
// relayed either.
void PLPGameController::StartJump() {
    if (!engine().applicationFocused()) return;
    if (core::SceneObject* player = character()) player->sendMessage("StartJump", core::Value(playerAutoJump));
}

void PLPGameController::EndJump() {
    if (!engine().applicationFocused()) return;
    if (core::SceneObject* player = character()) player->sendMessage("EndJump");
}

void PLPGameController::RescalePlayer(float targetScale) {
    if (core::SceneObject* player = character()) player->sendMessage("Rescale", core::Value(targetScale));
}

}  // namespace Pillarleap
