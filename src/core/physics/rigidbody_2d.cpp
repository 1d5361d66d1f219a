/*
 * Keeps a rigidbody's settings and, while it has a Box2D body, forwards changes to that body at
 * once. Enabling and disabling go through PhysicsSystem, found on the first enable; body_ tells
 * each setter whether there is a body to update. Without one, values are only stored, and velocity
 * reads come from the stored copies. Angles are degrees here and radians in Box2D. Mass needs the
 * most care, since Box2D derives it from the fixtures and applyMass must then rescale it.
 */
#include "core/physics/rigidbody_2d.h"

#include <cmath>
#include <numbers>

#include <box2d/box2d.h>
#include <fmt/format.h>

#include "core/kernel/engine.h"
#include "core/log/log.h"
#include "core/kernel/scene_object.h"
#include "core/physics/physics_system.h"

namespace core {

namespace {

constexpr float radiansPerDegree = std::numbers::pi_v<float> / 180.0f;

}  // namespace

Rigidbody2D::~Rigidbody2D() {
    if (body_ && system_) system_->rigidbodyGone(*this);
}

void Rigidbody2D::onEnable() {
    // Looked up once and kept; a failed lookup is tried again at the next enable.
    if (!system_) system_ = engine().system<PhysicsSystem>();
    if (!system_) {
        engine().log().warnOnce("physics-not-installed",
                                fmt::format("Rigidbody2D on \"{}\" does nothing: this engine has no physics "
                                            "(core::installPhysics was not called)",
                                            object().name()));
        return;
    }
    system_->rigidbodyEnabled(*this);
}

void Rigidbody2D::onDisable() {
    if (system_) system_->rigidbodyDisabled(*this);
}

void Rigidbody2D::setBodyType(BodyType type) {
    if (type == bodyType_) return;
    bodyType_ = type;
    if (body_) system_->rigidbodyTypeChanged(*this);
}

void Rigidbody2D::setGravityScale(float scale) {
    gravityScale_ = scale;
    if (body_) {
        body_->body->SetGravityScale(scale);
        // Box2D does not wake a body when its gravity scale changes, so a sleeping one would stay
        // hanging or resting under the old scale.
        body_->body->SetAwake(true);
    }
}

void Rigidbody2D::setMass(float mass) {
    mass_ = mass;
    applyMass();
}

void Rigidbody2D::setFixedRotation(bool fixed) {
    fixedRotation_ = fixed;
    if (body_) {
        body_->body->SetFixedRotation(fixed);
        // Changing fixed rotation makes Box2D recompute mass from the fixtures, which drops the
        // mass set here.
        applyMass();
    }
}

void Rigidbody2D::setLinearDamping(float damping) {
    linearDamping_ = damping;
    if (body_) body_->body->SetLinearDamping(damping);
}

Vec2 Rigidbody2D::velocity() const {
    if (!body_) return velocity_;
    const b2Vec2& v = body_->body->GetLinearVelocity();
    return {v.x, v.y};
}

void Rigidbody2D::setVelocity(Vec2 velocity) {
    velocity_ = velocity;
    if (body_) {
        body_->body->SetLinearVelocity({velocity.x, velocity.y});
        // SetLinearVelocity wakes a body only for a non-zero velocity; this covers zero too.
        body_->body->SetAwake(true);
    }
}

float Rigidbody2D::angularVelocity() const {
    return body_ ? body_->body->GetAngularVelocity() / radiansPerDegree : angularVelocity_;
}

void Rigidbody2D::setAngularVelocity(float degreesPerSecond) {
    angularVelocity_ = degreesPerSecond;
    if (body_) {
        body_->body->SetAngularVelocity(degreesPerSecond * radiansPerDegree);
        body_->body->SetAwake(true);
    }
}

Vec2 Rigidbody2D::position() const {
    if (!body_) return object().position().xy();
    const b2Vec2& p = body_->body->GetPosition();
    return {p.x, p.y};
}

float Rigidbody2D::rotation() const { return body_ ? body_->body->GetAngle() / radiansPerDegree : object().rotation(); }

void Rigidbody2D::applyMass() {
    if (!body_ || bodyType_ != BodyType::Dynamic) return;
    b2Body& b = *body_->body;
    float mass = mass_;
    // Written as a negation so that NaN is caught as well. Only the local copy becomes 1; mass()
    // still returns the bad value.
    if (!(mass > 0) || !std::isfinite(mass)) {
        engine().log().warnOnce("physics-bad-mass:" + object().name(),
                                fmt::format("Rigidbody2D on \"{}\" has mass {}, which is not a positive number; "
                                            "using 1",
                                            object().name(), mass_));
        mass = 1;
    }
    // Box2D spreads mass by collider area (density 1); keep that spread, rescaled.
    b.ResetMassData();
    b2MassData data;
    b.GetMassData(&data);
    const float centerSquared = b2Dot(data.center, data.center);
    // Box2D gives and takes inertia about the body's origin, but only the part about the centre of
    // mass scales with the ratio. With mass 4, inertia 12 and centre (1, 0), that part is 8; for a
    // mass of 2 it becomes 4, and 2 * 1 is added back, giving 6.
    const float inertiaAtCenter = data.I - data.mass * centerSquared;
    const float ratio = data.mass > 0 ? mass / data.mass : 1.0f;
    data.I = inertiaAtCenter * ratio + mass * centerSquared;
    data.mass = mass;
    b.SetMassData(&data);
}

}  // namespace core
