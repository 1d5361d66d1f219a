// PLPPlayer: the component on each selectable character of a play scene.
//
// It turns the jump control into a charged jump: while the control is held
// the charge grows and the power bar fills; on release (or by itself at full
// charge with auto jump) the character is launched with a fixed horizontal
// speed and the charge as upward speed, and the physics flies it. It plays
// the character's clips, effects and sounds, relays landings to the
// controller, reports its death once per life, and eases its scale on
// request. It has no input of its own: the controller and the columns tell
// it everything by named messages. The character's object carries the tag
// "Player" and a dynamic Rigidbody2D.
#pragma once

#include <cstdint>
#include <string>

#include "core/anim/animation_clip.h"
#include "core/audio/audio_clip.h"
#include "core/kernel/reflect.h"
#include "core/kernel/component.h"
#include "core/kernel/ref.h"
#include "core/render/particle_system.h"
#include "core/kernel/routine.h"
#include "core/kernel/asset_ref.h"

namespace core {
class AudioSource;
}

namespace Pillarleap {

struct PlayerTestAccess;

class PLPPlayer : public core::Component {
public:
    static void describe(core::TypeBuilder<PLPPlayer>& t) {
        t.name("PLPPlayer");
        t.field("jumpChargeSpeed", &PLPPlayer::jumpChargeSpeed);
        t.field("jumpChargeMax", &PLPPlayer::jumpChargeMax);
        t.field("powerBar", &PLPPlayer::powerBar);
        t.field("moveSpeed", &PLPPlayer::moveSpeed);
        t.field("jumpEffect", &PLPPlayer::jumpEffect);
        t.field("landEffect", &PLPPlayer::landEffect);
        t.field("perfectEffect", &PLPPlayer::perfectEffect);
        t.field("animationJumpStart", &PLPPlayer::animationJumpStart);
        t.field("animationJumpEnd", &PLPPlayer::animationJumpEnd);
        t.field("animationFullPower", &PLPPlayer::animationFullPower);
        t.field("animationFalling", &PLPPlayer::animationFalling);
        t.field("animationLanded", &PLPPlayer::animationLanded);
        t.field("soundStartJump", &PLPPlayer::soundStartJump);
        t.field("soundEndJump", &PLPPlayer::soundEndJump);
        t.field("soundLand", &PLPPlayer::soundLand);
        t.field("soundCrash", &PLPPlayer::soundCrash);
        t.field("soundPerfect", &PLPPlayer::soundPerfect);
        t.field("soundSourceTag", &PLPPlayer::soundSourceTag);

        t.op("StartJump", &PLPPlayer::StartJump);
        t.op("EndJump", &PLPPlayer::EndJump);
        t.op("PlayerLanded", &PLPPlayer::PlayerLanded);
        t.op("ChangeScore", &PLPPlayer::ChangeScore);
        t.op("PerfectLanding", &PLPPlayer::PerfectLanding);
        t.op("Die", &PLPPlayer::Die);
        t.op("NotDead", &PLPPlayer::NotDead);
        t.op("Rescale", &PLPPlayer::Rescale);
        t.op("DropCharge", &PLPPlayer::DropCharge);
    }

    // Settings (scene data), with the game's defaults.
    float jumpChargeSpeed = 30;  // charge gained per second of game time
    float jumpChargeMax = 20;    // the full charge
    // Has a descendant "Base/FillAmount" with a UI image showing the charge.
    core::ObjectRef powerBar;
    float moveSpeed = 4;  // horizontal speed at launch
    core::ComponentRef<core::ParticleSystem> jumpEffect;
    core::ComponentRef<core::ParticleSystem> landEffect;
    core::ComponentRef<core::ParticleSystem> perfectEffect;
    core::AssetRef<core::AnimationClip> animationJumpStart;
    core::AssetRef<core::AnimationClip> animationJumpEnd;
    core::AssetRef<core::AnimationClip> animationFullPower;
    core::AssetRef<core::AnimationClip> animationFalling;
    core::AssetRef<core::AnimationClip> animationLanded;
    core::AssetRef<core::AudioClip> soundStartJump;
    core::AssetRef<core::AudioClip> soundEndJump;
    core::AssetRef<core::AudioClip> soundLand;
    core::AssetRef<core::AudioClip> soundCrash;
    core::AssetRef<core::AudioClip> soundPerfect;
    std::string soundSourceTag = "GameController";

    // Revival for a continue: the character answers jumps again.
    void NotDead();
    // A charge under way ends without a launch (the game paused under a held
    // jump control): a release later launches nothing. Nothing else changes.
    void DropCharge();

protected:
    void start() override;
    void update() override;
    // Losing focus (another window, a call, the app sent away) drops a charge
    // under way: the player did not let go, so nothing is launched.
    void onApplicationFocus(bool focused) override;

private:
    // Tests read the run state through this.
    friend struct PlayerTestAccess;

    void StartJump(bool playerAutoJump);
    void EndJump();
    void PlayerLanded();
    void ChangeScore(core::SceneObject* landedObject);
    void PerfectLanding(int streak);
    void Die();
    core::Routine Rescale(float targetScale);

    // Ends a charge without a launch: the bar hides, the charge's sound stops.
    void dropCharge();
    void playClip(const core::AssetRef<core::AnimationClip>& clip);
    static void playEffect(const core::ComponentRef<core::ParticleSystem>& effect);
    void playSound(const core::AssetRef<core::AudioClip>& sound);
    core::AudioSource* audio() const;
    // The power bar's "Base/FillAmount", found again only when the scene's
    // tree may have changed shape (the charge fills it every frame).
    core::SceneObject* powerFill();
    // Sends to the controller, saying so in the log when the scene has none.
    void tellController(const char* message, const core::Value& arg);

    // Run state.
    core::ObjectRef thisTransform;
    core::ObjectRef gameController;
    float jumpPower = 2;
    bool autoJump = true;
    core::ObjectRef soundSource;
    core::ObjectRef fillOf;  // the bar `fill` was found under, at `fillEpoch`
    core::ObjectRef fill;
    std::uint64_t fillEpoch = 0;
    bool startJump = false;
    bool isJumping = false;
    bool isLanded = false;
    bool isFalling = false;
    bool isDead = false;
};

}  // namespace Pillarleap
