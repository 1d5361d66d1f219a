/*
 * Turns a collider's local shape, offset and world scale into a Box2D fixture and keeps the
 * fixture up to date. Enabling and disabling go to PhysicsSystem, which picks the body and calls
 * createFixture. Material setters write to a live fixture at once, while shape changes are only
 * marked and wait for the next fixed step to call reshape. Both paths compute the shape through
 * placementIn. The system sets and clears body_ and fixture_, so either may be null here.
 */
#include "core/physics/collider_2d.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

#include <box2d/box2d.h>
#include <fmt/format.h>

#include "core/kernel/engine.h"
#include "core/log/log.h"
#include "core/kernel/type_info.h"
#include "core/kernel/scene_object.h"
#include "core/physics/physics_system.h"

namespace core {

namespace {

constexpr float radiansPerDegree = std::numbers::pi_v<float> / 180.0f;
// Box2D cannot build a shape thinner than its collision slop.
constexpr float smallestExtent = b2_linearSlop;

// Within what Box2D can build: a NaN or a non-positive extent is the smallest.
float atLeastSmallest(float v) { return v >= smallestExtent ? std::min(v, maxPhysicalExtent) : smallestExtent; }
float finiteOrZero(float v) {
    return std::isfinite(v) ? std::clamp(v, -maxPhysicalExtent, maxPhysicalExtent) : 0.0f;
}

// The tolerance grows with the values: about 0.00001 near zero, about 0.01 at 1000.
bool near(float a, float b) { return std::abs(a - b) <= 1e-5f * (1.0f + std::max(std::abs(a), std::abs(b))); }

// Shapes that differ by less than this are the same shape: the rounding of a
// parent's written-back pose must not rebuild its children's shapes.
bool samePlacement(const auto& l, const auto& r) {
    return near(l.center.x, r.center.x) && near(l.center.y, r.center.y) && near(l.angle, r.angle) &&
           near(l.halfExtents.x, r.halfExtents.x) && near(l.halfExtents.y, r.halfExtents.y) && near(l.radius, r.radius);
}

}  // namespace

Collider2D::~Collider2D() {
    // The system clears body_ when it destroys the body or is itself destroyed, so a collider that
    // outlives it makes no call here.
    if (body_ && system_) system_->colliderGone(*this);
}

Rigidbody2D* Collider2D::attachedRigidbody() const { return body_ ? body_->rigidbody : nullptr; }

bool Collider2D::isTouching(const Collider2D& other) const {
    if (!fixture_ || !other.fixture_) return false;
    // Box2D also lists contacts whose bounding boxes merely overlap, hence the IsTouching test.
    // Either collider can be fixture A, so both orders count.
    for (const b2ContactEdge* e = fixture_->GetBody()->GetContactList(); e; e = e->next) {
        const b2Contact* c = e->contact;
        if (!c->IsTouching()) continue;
        const b2Fixture* a = c->GetFixtureA();
        const b2Fixture* b = c->GetFixtureB();
        if ((a == fixture_ && b == other.fixture_) || (a == other.fixture_ && b == fixture_)) return true;
    }
    return false;
}

void Collider2D::onEnable() {
    if (!system_) system_ = engine().system<PhysicsSystem>();
    if (!system_) {
        engine().log().warnOnce("physics-not-installed",
                                fmt::format("{} on \"{}\" does nothing: this engine has no physics "
                                            "(core::installPhysics was not called)",
                                            type().name, object().name()));
        // system_ stays null, so the next enable looks for the system again.
        return;
    }
    system_->colliderEnabled(*this);
}

void Collider2D::onDisable() {
    if (system_) system_->colliderDisabled(*this);
}

void Collider2D::setIsTrigger(bool trigger) {
    isTrigger_ = trigger;
    if (fixture_) fixture_->SetSensor(trigger);
}

void Collider2D::setFriction(float friction) {
    friction_ = friction >= 0 ? friction : 0;
    if (!fixture_) return;
    fixture_->SetFriction(friction_);
    // Touching contacts mixed the old value when they began.
    for (b2ContactEdge* e = fixture_->GetBody()->GetContactList(); e; e = e->next)
        if (e->contact->GetFixtureA() == fixture_ || e->contact->GetFixtureB() == fixture_) e->contact->ResetFriction();
}

void Collider2D::setBounciness(float bounciness) {
    bounciness_ = bounciness;
    if (!fixture_) return;
    fixture_->SetRestitution(bounciness);
    for (b2ContactEdge* e = fixture_->GetBody()->GetContactList(); e; e = e->next)
        if (e->contact->GetFixtureA() == fixture_ || e->contact->GetFixtureB() == fixture_)
            e->contact->ResetRestitution();
}

void Collider2D::shapeChanged() {
    // These marks lead PhysicsSystem::pushMoved to reshape although the object has not moved:
    // shapesDirty gets a resting static body past the early skip, the cleared version gets this
    // collider past the version compare, and reshapeNeeded_ gets it past the unchanged-scale
    // shortcut.
    seenVersion_ = 0;
    reshapeNeeded_ = true;
    if (body_) body_->shapesDirty = true;
}

void Collider2D::setOffset(Vec2 offset) {
    offset_ = offset;
    shapeChanged();
}

Collider2D::Placement Collider2D::placementIn(const SceneObject& bodyObject) {
    const SceneObject& own = object();
    const LocalShape shape = localShape();
    const Vec3 scale = own.lossyScale();
    const float sx = std::abs(scale.x), sy = std::abs(scale.y);

    // The test is negated so that a NaN size, which fails each comparison, is warned about as
    // well.
    if (!warnedSize_ && !(shape.circle ? shape.radius > 0 : shape.halfExtents.x > 0 && shape.halfExtents.y > 0)) {
        warnedSize_ = true;
        engine().log().warning(fmt::format("{} on \"{}\" has a size that is not positive; it collides as the "
                                           "smallest shape the physics allows",
                                           type().name, own.name()));
    }

    Placement p;
    p.circle = shape.circle;
    if (&own == &bodyObject) {
        // The body already carries this object's position and rotation but knows no scale. The
        // sign is kept, so a mirrored object mirrors its offset: offset (1, 0) at scale (-2, 1)
        // gives (-2, 0).
        p.center = {offset_.x * scale.x, offset_.y * scale.y};
    } else {
        // A part of a compound body: its centre in the frame of the body's object.
        const Vec2 world = own.transformPoint(offset_);
        const Vec2 d = world - bodyObject.position().xy();
        // Turning by minus the body's angle undoes its rotation. With the body at (5, 0) turned 90
        // degrees and the part at (5, 2), d is (0, 2) and the centre becomes (2, 0).
        const float a = -bodyObject.rotation() * radiansPerDegree;
        const float c = std::cos(a), s = std::sin(a);
        p.center = {c * d.x - s * d.y, s * d.x + c * d.y};
        p.angle = finiteOrZero((own.rotation() - bodyObject.rotation()) * radiansPerDegree);
    }
    p.center = {finiteOrZero(p.center.x), finiteOrZero(p.center.y)};
    p.halfExtents = {atLeastSmallest(shape.halfExtents.x * sx), atLeastSmallest(shape.halfExtents.y * sy)};
    // A circle cannot stretch, so the larger scale wins: radius 0.5 at scale (2, -3) becomes 1.5.
    p.radius = atLeastSmallest(shape.radius * std::max(sx, sy));
    return p;
}

b2Fixture* Collider2D::createFixture(PhysicsBody& body) {
    placed_ = placementIn(*body.object);
    placedScale_ = object().lossyScale();
    reshapeNeeded_ = false;
    b2FixtureDef def;
    def.density = 1;
    def.friction = friction_;
    def.restitution = bounciness_;
    def.isSensor = isTrigger_;
    // Contact events find their way back to the collider through this pointer.
    def.userData.pointer = reinterpret_cast<std::uintptr_t>(this);
    b2PolygonShape box;
    b2CircleShape circle;
    if (placed_.circle) {
        circle.m_p.Set(placed_.center.x, placed_.center.y);
        circle.m_radius = placed_.radius;
        def.shape = &circle;
    } else {
        box.SetAsBox(placed_.halfExtents.x, placed_.halfExtents.y, {placed_.center.x, placed_.center.y},
                     placed_.angle);
        def.shape = &box;
    }
    // Box2D clones the shape, so the local box or circle may go out of scope.
    return body.body->CreateFixture(&def);
}

bool Collider2D::reshape() {
    const Placement next = placementIn(*body_->object);
    // Stored even when the shape proves unchanged, so that pushMoved's scale compare can skip this
    // collider next time.
    placedScale_ = object().lossyScale();
    reshapeNeeded_ = false;
    // placed_ keeps the shape last built, so small differences add up against it until they count.
    if (samePlacement(next, placed_)) return false;
    placed_ = next;
    // Changed in place (Box2D allows it while the vertex count stays) so that
    // a touching pair stays one contact and raises no second begin.
    b2Shape* shape = fixture_->GetShape();
    if (placed_.circle) {
        auto* circle = static_cast<b2CircleShape*>(shape);
        circle->m_p.Set(placed_.center.x, placed_.center.y);
        circle->m_radius = placed_.radius;
    } else {
        static_cast<b2PolygonShape*>(shape)->SetAsBox(placed_.halfExtents.x, placed_.halfExtents.y,
                                                      {placed_.center.x, placed_.center.y}, placed_.angle);
    }
    // On true, pushMoved reapplies the mass and places the body again, which also refreshes
    // Box2D's bounding boxes for the new shape.
    return true;
}

}  // namespace core
