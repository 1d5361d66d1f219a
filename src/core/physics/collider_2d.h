// Collider2D: the common part of the shapes that give an object a solid (or
// trigger) outline in the physics.
//
// A collider attaches to the Rigidbody2D on its own object or on the nearest
// ancestor that has one, so that several colliders below one rigidbody make a
// compound body; a collider with none gets a static body of its own, moved by
// setting its object's transform. Sizes are multiplied by the object's world
// scale, and the shape follows when that scale (or its place under the body)
// changes. The concrete shapes are BoxCollider2D and CircleCollider2D.
#pragma once

#include <cstdint>

#include "core/math/vec.h"
#include "core/kernel/reflect.h"
#include "core/kernel/component.h"

class b2Fixture;

namespace core {

class PhysicsSystem;
class Rigidbody2D;
struct PhysicsBody;

// The physical range of a shape: Box2D is built for bodies of centimetres to
// tens of metres, and a shape far past this range (a collider 1e20 units
// tall) breaks its arithmetic and ends the game in one of its assertions.
// Scene data past it is refused as an error of the field; a shape that the
// object's scale takes past it is held to it.
inline constexpr float maxPhysicalExtent = 10000;
inline constexpr FieldRule<Vec2> physicalVector{
    [](const Vec2& v) { return v.x >= -maxPhysicalExtent && v.x <= maxPhysicalExtent && v.y >= -maxPhysicalExtent &&
                               v.y <= maxPhysicalExtent; },
    "two numbers from -10000 to 10000 (world units)"};
inline constexpr FieldRule<float> physicalLength{
    [](const float& v) { return v >= -maxPhysicalExtent && v <= maxPhysicalExtent; },
    "a number from -10000 to 10000 (world units)"};

class Collider2D : public Component {
public:
    ~Collider2D() override;

    // The rigidbody whose body this collider is part of; nullptr for scenery
    // (a static body of its own) and while it is not in the world.
    Rigidbody2D* attachedRigidbody() const;
    // True while the collider has a shape in the physics world.
    bool inWorld() const { return fixture_ != nullptr; }
    // True while this collider and `other` are in contact (after the last fixed step).
    bool isTouching(const Collider2D& other) const;

    // A trigger reports what enters it and stops nothing.
    bool isTrigger() const { return isTrigger_; }
    void setIsTrigger(bool trigger);
    // Friction is 0 or more (Box2D mixes two as the square root of their
    // product): a negative or NaN one is taken as 0.
    float friction() const { return friction_; }
    void setFriction(float friction);
    // Restitution: 0 stops dead, 1 bounces back at full speed.
    float bounciness() const { return bounciness_; }
    void setBounciness(float bounciness);
    // The shape's centre in the object's local (unscaled) units.
    Vec2 offset() const { return offset_; }
    void setOffset(Vec2 offset);

protected:
    // A shape in the object's local units, before the world scale.
    struct LocalShape {
        bool circle = false;
        Vec2 halfExtents{};  // box
        float radius = 0;    // circle
    };
    virtual LocalShape localShape() const = 0;
    // Derived setters call this so that the next step rebuilds the shape.
    void shapeChanged();

    template <class T>
    static void describeCommon(TypeBuilder<T>& t) {
        t.template field<bool>("isTrigger", &T::isTrigger_);
        t.template field<float>("friction", &T::friction_, nonNegative);
        t.template field<float>("bounciness", &T::bounciness_);
        t.template field<Vec2>("offset", &T::offset_, physicalVector);
    }

    void onEnable() override;
    void onDisable() override;

    bool isTrigger_ = false;
    float friction_ = 0.4f;
    float bounciness_ = 0;
    Vec2 offset_{};

private:
    friend class PhysicsSystem;

    // The shape placed in the frame of a body that mirrors `bodyObject`.
    struct Placement {
        Vec2 center{};
        float angle = 0;  // radians
        Vec2 halfExtents{};
        float radius = 0;
        bool circle = false;
    };
    Placement placementIn(const SceneObject& bodyObject);
    b2Fixture* createFixture(PhysicsBody& body);
    // Rebuilds the fixture's shape in place when its placement changed, so that
    // touching contacts survive; returns whether it changed.
    bool reshape();

    PhysicsSystem* system_ = nullptr;
    PhysicsBody* body_ = nullptr;
    b2Fixture* fixture_ = nullptr;
    bool ownsBody_ = false;      // body_ is this collider's own static body
    bool wantsBody_ = false;     // enabled on an active object
    std::uint32_t seenVersion_ = 0;
    std::uint64_t seenEpoch_ = 0;  // the scene's hierarchy epoch when its body was last settled
    Placement placed_;
    Vec3 placedScale_{};           // the object's world scale when placed_ was made
    bool reshapeNeeded_ = false;   // a setting changed the shape since placed_
    bool warnedSize_ = false;
};

}  // namespace core
