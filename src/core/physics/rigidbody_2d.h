// Rigidbody2D: puts its object (and the colliders on it and below it) under
// the physics as one Box2D body.
//
// The body is created when the component is enabled, at the object's world
// pose, and destroyed when the component is disabled or destroyed; while the
// object is inactive the body is only switched off. Settings may change at any
// time and apply at once; velocity can be read and set between steps too
// (while paused it is kept and applies once time runs).
#pragma once

#include <cstdint>
#include <utility>

#include "core/math/vec.h"
#include "core/kernel/reflect.h"
#include "core/kernel/component.h"

namespace core {

class PhysicsSystem;
struct PhysicsBody;

enum class BodyType : std::uint8_t {
    Dynamic,    // moved by forces, gravity and contacts
    Kinematic,  // moved only by its velocity; pushes dynamic bodies, is not pushed
    Static,     // does not move unless its object is moved
};

template <>
struct EnumNames<BodyType> {
    static constexpr std::pair<const char*, BodyType> values[] = {
        {"Dynamic", BodyType::Dynamic},
        {"Kinematic", BodyType::Kinematic},
        {"Static", BodyType::Static},
    };
};

class Rigidbody2D : public Component {
public:
    static void describe(TypeBuilder<Rigidbody2D>& t) {
        t.name("Rigidbody2D");
        t.field("bodyType", &Rigidbody2D::bodyType_);
        t.field("gravityScale", &Rigidbody2D::gravityScale_);
        t.field("mass", &Rigidbody2D::mass_, positive);
        t.field("fixedRotation", &Rigidbody2D::fixedRotation_);
        t.field("linearDamping", &Rigidbody2D::linearDamping_, nonNegative);
    }

    ~Rigidbody2D() override;

    BodyType bodyType() const { return bodyType_; }
    void setBodyType(BodyType type);
    float gravityScale() const { return gravityScale_; }
    void setGravityScale(float scale);
    // The mass of a dynamic body, whatever the area of its colliders.
    float mass() const { return mass_; }
    void setMass(float mass);
    bool fixedRotation() const { return fixedRotation_; }
    void setFixedRotation(bool fixed);
    float linearDamping() const { return linearDamping_; }
    void setLinearDamping(float damping);

    // World units per second.
    Vec2 velocity() const;
    void setVelocity(Vec2 velocity);
    // Degrees per second, counter-clockwise.
    float angularVelocity() const;
    void setAngularVelocity(float degreesPerSecond);

    // The body's pose in Box2D (its object's pose while it has no body).
    Vec2 position() const;
    float rotation() const;
    bool hasBody() const { return body_ != nullptr; }

protected:
    void onEnable() override;
    void onDisable() override;

private:
    friend class PhysicsSystem;

    // Sets the mass of a dynamic body after Box2D recomputed it from areas.
    void applyMass();

    BodyType bodyType_ = BodyType::Dynamic;
    float gravityScale_ = 1;
    float mass_ = 1;
    bool fixedRotation_ = false;
    float linearDamping_ = 0;
    Vec2 velocity_{};           // kept while there is no body
    float angularVelocity_ = 0;  // degrees per second, likewise
    PhysicsSystem* system_ = nullptr;
    PhysicsBody* body_ = nullptr;
};

}  // namespace core
