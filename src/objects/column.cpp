#include "objects/column.h"

#include <cmath>

#include "core/kernel/engine.h"
#include "core/physics/collision_2d.h"
#include "core/physics/rigidbody_2d.h"

namespace Pillarleap {

void PLPColumn::start() {
    thisTransform = object();
    startingHeight = engine().random().range(-1.0f, 1.0f);
}

void PLPColumn::update() {
    checkRestingContact();
    followMotion();
}

void PLPColumn::resumeAfterSleep(double /*sleptSeconds*/) { followMotion(); }

void PLPColumn::followMotion() {
    if (!movingColumn) return;
    // Game time since the start, so that columns stand still while paused and
    // columns with different phases swing out of step.
    const double t = engine().time().timeSinceStart();
    const float half = (moveRange.y - moveRange.x) * 0.5f;
    const float centre = moveRange.x + half;
    const float y = centre + static_cast<float>(std::sin(moveSpeed * t + startingHeight)) * half;
    const core::Vec3 p = object().position();
    object().setPosition({p.x, y, p.z});
}

void PLPColumn::onCollisionEnter(const core::Collision2D& collision) {
    // The body's object, so that a collider on a child of the character counts as the character.
    core::SceneObject* other = collision.rigidbody ? &collision.rigidbody->object() : collision.gameObject;
    if (!other || !other->compareTag("Player")) return;
    watch(*other, collision);
    // Origins, not contact points: the template puts the column's origin at
    // or below its top, so only a character coming down from above counts.
    if (other->position().y > object().position().y) land(*other);
}

void PLPColumn::watch(core::SceneObject& other, const core::Collision2D& collision) {
    contact = other;
    contactCollider = collision.collider;
    ownCollider = collision.otherCollider;
}

void PLPColumn::land(core::SceneObject& other) {
    other.sendMessage("PlayerLanded");
    if (giveBonus) other.sendMessage("ChangeScore", core::Value(&object()));
    giveBonus = false;
    other.setParent(&object(), true);
}

void PLPColumn::checkRestingContact() {
    core::SceneObject* other = contact.get();
    if (!other) return;
    if (!contactCollider || !ownCollider || !ownCollider->isTouching(*contactCollider)) {
        contact.reset();
        return;
    }
    // Carried: landed here and not launched since.
    if (other->parent() == &object()) return;
    // Resting on top: above our origin and no longer rising.
    const core::Rigidbody2D* body = contactCollider->attachedRigidbody();
    const bool rising = body && body->velocity().y > 0.01f;
    if (other->position().y > object().position().y && !rising) land(*other);
}

void PLPColumn::NoBonus() { giveBonus = false; }

void PLPColumn::SetMoveRange(core::Vec2 newMoveRange) { moveRange = newMoveRange; }

}  // namespace Pillarleap
