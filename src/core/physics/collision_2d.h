// Collision2D: what one side of a collision-begin learns about it.
//
// Built once per receiving side, after the step in which the two colliders
// started touching; the pointers stay valid for the rest of the frame (a
// destroyed object is removed only at its end).
#pragma once

#include <vector>

#include "core/math/vec.h"

namespace core {

class Collider2D;
class Rigidbody2D;
class SceneObject;

struct Collision2D {
    SceneObject* gameObject = nullptr;    // the other collider's object
    Collider2D* collider = nullptr;       // the other collider
    Collider2D* otherCollider = nullptr;  // the receiver's own collider
    Rigidbody2D* rigidbody = nullptr;     // the other collider's body; nullptr for scenery
    // The other side's velocity minus the receiver's, at the contact, when the touch began.
    Vec2 relativeVelocity{};
    // Where the two shapes touch, in world units (one or two points).
    std::vector<Vec2> points;
    // Unit normal of the contact pointing from the other collider towards the
    // receiver: a body landing on the ground reads (0, 1).
    Vec2 normal{};
};

}  // namespace core
