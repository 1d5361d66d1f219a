// PLPColumn: the component on every column the character jumps between.
//
// A moving column bobs on a sine wave over the moving range the controller
// hands it. Every column notices a character landing on it (a collision with
// an object tagged "Player" whose origin is above the column's), tells the
// character so, hands it the column for scoring on the first landing only,
// and then carries the character as its child.
#pragma once

#include "core/physics/collider_2d.h"

#include "core/math/vec.h"
#include "core/kernel/reflect.h"
#include "core/kernel/component.h"
#include "core/kernel/ref.h"
#include "core/sleep/tree_sleep.h"

namespace Pillarleap {

class PLPColumn : public core::Component, public core::ResumesAfterSleep {
public:
    static void describe(core::TypeBuilder<PLPColumn>& t) {
        t.name("PLPColumn");
        t.field("movingColumn", &PLPColumn::movingColumn);
        t.field("moveSpeed", &PLPColumn::moveSpeed);
        t.op("NoBonus", &PLPColumn::NoBonus);
        t.op("SetMoveRange", &PLPColumn::SetMoveRange);
    }

    // Settings (scene data), with the game's defaults.
    bool movingColumn = false;
    float moveSpeed = 1;  // radians per second of game time

    void onCollisionEnter(const core::Collision2D& collision) override;
    // Back from sleeping off screen: at the height of this moment at once.
    void resumeAfterSleep(double sleptSeconds) override;

protected:
    void start() override;
    void update() override;

private:
    void NoBonus();
    void SetMoveRange(core::Vec2 newMoveRange);
    void followMotion();
    void watch(core::SceneObject& other, const core::Collision2D& collision);
    void land(core::SceneObject& other);
    void checkRestingContact();

    // Run state.
    core::ObjectRef thisTransform;
    bool giveBonus = true;
    float startingHeight = 0;  // the phase of the motion, in radians
    core::Vec2 moveRange{};    // lowest (x) and highest (y) height while moving
    // The character touching this column, watched for as long as the contact
    // lasts. Two ways onto the top begin no new contact: a contact that began
    // from the side (origin not above ours) and ends up on top, and a launch
    // too weak to leave the top (a tap pressed and released in one frame, or
    // while paused). A watched character that rests on top and is not carried
    // is landed then, so it can never be stuck there unable to jump.
    core::ObjectRef contact;
    core::ComponentRef<core::Collider2D> contactCollider;
    core::ComponentRef<core::Collider2D> ownCollider;
};

}  // namespace Pillarleap
