#include "objects/player.h"

#include "core/anim/animation.h"
#include "core/audio/audio_source.h"
#include "core/kernel/engine.h"
#include "core/physics/rigidbody_2d.h"
#include "core/ui/ui_image.h"
#include "core/ui/ui_world_anchor.h"

namespace Pillarleap {

core::AudioSource* PLPPlayer::audio() const {
    core::SceneObject* o = soundSource.get();
    return o ? o->getComponent<core::AudioSource>() : nullptr;
}

core::SceneObject* PLPPlayer::powerFill() {
    core::SceneObject* bar = powerBar.get();
    if (!bar) return nullptr;
    const std::uint64_t epoch = scene().hierarchyEpoch();
    if (!fill || fillOf.get() != bar || fillEpoch != epoch) {
        fill = bar->find("Base/FillAmount");
        fillOf = bar;
        fillEpoch = epoch;
    }
    return fill.get();
}

void PLPPlayer::playClip(const core::AssetRef<core::AnimationClip>& clip) {
    auto* anim = object().getComponent<core::Animation>();
    if (!anim || !clip) return;
    anim->stop();
    anim->play(clip->name());
}

void PLPPlayer::playEffect(const core::ComponentRef<core::ParticleSystem>& effect) {
    if (core::ParticleSystem* e = effect.get()) e->play();
}

void PLPPlayer::playSound(const core::AssetRef<core::AudioClip>& sound) {
    if (core::AudioSource* a = audio(); a && sound) a->playOneShot(sound);
}

void PLPPlayer::tellController(const char* message, const core::Value& arg) {
    if (core::SceneObject* c = gameController.get()) {
        c->sendMessage(message, arg);
        return;
    }
    engine().log().error(std::string("PLPPlayer on \"") + object().name() + "\": no object tagged \"GameController\" " +
                         "to receive \"" + message + "\"");
}

void PLPPlayer::start() {
    thisTransform = object();
    gameController = scene().findWithTag("GameController");
    // The effects draw in front of the scenery and the columns.
    for (const auto* effect : {&jumpEffect, &landEffect, &perfectEffect})
        if (core::ParticleSystem* e = effect->get()) e->renderer().sortingLayer = "RenderInFront";
    if (core::SceneObject* s = scene().findWithTag(soundSourceTag)) soundSource = s;
}

void PLPPlayer::update() {
    if (isDead) return;
    if (startJump) {
        if (jumpPower < jumpChargeMax) {
            // Not clamped: the step that reaches the full charge may pass it.
            jumpPower += engine().time().deltaTime() * jumpChargeSpeed;
            if (core::SceneObject* f = powerFill())
                if (auto* image = f->getComponent<core::UIImage>()) image->fillAmount = jumpPower / jumpChargeMax;
            if (core::AudioSource* a = audio()) a->setPitch(0.3f + jumpPower * 0.1f);
        } else if (autoJump) {
            EndJump();
        } else if (auto* anim = object().getComponent<core::Animation>(); anim && animationFullPower) {
            // Played every frame the full charge is held; a playing clip goes on.
            anim->play(animationFullPower->name());
        }
    }
    if (!isFalling) {
        auto* body = object().getComponent<core::Rigidbody2D>();
        if (body && body->velocity().y < 0) {
            isFalling = true;
            auto* anim = object().getComponent<core::Animation>();
            if (anim && animationFalling) anim->playQueued(animationFalling->name());
        }
    }
}

void PLPPlayer::StartJump(bool playerAutoJump) {
    if (isDead) return;
    // Kept even in the air: the next charge uses it.
    autoJump = playerAutoJump;
    if (!isLanded) return;
    jumpPower = 0;
    startJump = true;
    playClip(animationJumpStart);
    if (core::SceneObject* bar = powerBar.get()) {
        bar->setPosition(object().position());
        // Drawn under the character from now on, also while a moving column
        // carries it during the charge (a bar left where the charge began
        // would slide over the character).
        if (auto* anchor = bar->getComponent<core::UIWorldAnchor>()) anchor->target = core::ObjectRef(&object());
        bar->setActive(true);
    }
    playSound(soundStartJump);
}

void PLPPlayer::EndJump() {
    if (isDead || !isLanded || !startJump) return;
    // A landing made the character a child of its column.
    object().setParent(nullptr, true);
    startJump = false;
    isJumping = true;
    isLanded = false;
    isFalling = false;
    if (auto* body = object().getComponent<core::Rigidbody2D>()) body->setVelocity({moveSpeed, jumpPower});
    playClip(animationJumpEnd);
    if (core::SceneObject* bar = powerBar.get()) bar->setActive(false);
    playEffect(jumpEffect);
    if (core::AudioSource* a = audio()) {
        // Cuts the start-jump sound, then bends the launch sound by the charge.
        a->stop();
        a->setPitch(0.6f + jumpPower * 0.05f);
        playSound(soundEndJump);
    }
}

void PLPPlayer::onApplicationFocus(bool focused) {
    if (!focused && startJump) dropCharge();
}

void PLPPlayer::DropCharge() {
    if (startJump) dropCharge();
}

void PLPPlayer::dropCharge() {
    startJump = false;
    if (core::SceneObject* bar = powerBar.get()) bar->setActive(false);
    // Up from the crouch of the charge; the landing clip eases back to standing.
    playClip(animationLanded);
    if (core::AudioSource* a = audio()) {
        // The start-jump sound and the pitch the charge bent go with it.
        a->stop();
        a->setPitch(1);
    }
}

void PLPPlayer::PlayerLanded() {
    isLanded = true;
    playClip(animationLanded);
    playEffect(landEffect);
    if (core::AudioSource* a = audio()) {
        a->setPitch(1);
        playSound(soundLand);
    }
}

void PLPPlayer::ChangeScore(core::SceneObject* landedObject) { tellController("ChangeScore", core::Value(landedObject)); }

void PLPPlayer::PerfectLanding(int /*streak*/) {
    playEffect(perfectEffect);
    playSound(soundPerfect);
}

void PLPPlayer::Die() {
    // The controller repeats "Die" every frame until the game-over screen is up.
    if (isDead) return;
    tellController("GameOver", core::Value(0.5f));
    if (core::AudioSource* a = audio()) {
        a->setPitch(1);
        playSound(soundCrash);
    }
    isDead = true;
}

void PLPPlayer::NotDead() { isDead = false; }

core::Routine PLPPlayer::Rescale(float targetScale) {
    // Closes the gap by 5 × step each physics step for about a second, then
    // lands on the target exactly. The scale is kept uniform from its x.
    float scaleTime = 1.0f;
    do {
        scaleTime -= engine().time().deltaTime();
        co_await core::nextFixedStep();
        const float step = engine().time().deltaTime();
        const float s = object().localScale().x;
        const float tempScale = s + step * ((s - targetScale) * -5.0f);
        object().setLocalScale({tempScale, tempScale, tempScale});
    } while (scaleTime > 0);
    object().setLocalScale({targetScale, targetScale, targetScale});
}

}  // namespace Pillarleap
