#include "core/physics/physics_system.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <numbers>
#include <utility>

#include <box2d/box2d.h>
#include <fmt/format.h>

#include "core/log/log.h"
#include "core/kernel/scene_object.h"
#include "core/physics/collider_2d.h"
#include "core/physics/collision_2d.h"
#include "core/physics/rigidbody_2d.h"

namespace core {

namespace {

constexpr float radiansPerDegree = std::numbers::pi_v<float> / 180.0f;

b2Vec2 toB2(Vec2 v) { return {v.x, v.y}; }
Vec2 fromB2(const b2Vec2& v) { return {v.x, v.y}; }
bool finite(Vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

int depthOf(const SceneObject& object) {
    int depth = 0;
    for (const SceneObject* p = object.parent(); p; p = p->parent()) ++depth;
    return depth;
}

// Reads back the pointer that createFixture stored in the fixture's user data.
Collider2D* colliderOf(b2Fixture* fixture) {
    return reinterpret_cast<Collider2D*>(fixture->GetUserData().pointer);
}


b2BodyType toB2(BodyType type) {
    switch (type) {
        case BodyType::Dynamic: return b2_dynamicBody;
        case BodyType::Kinematic: return b2_kinematicBody;
        case BodyType::Static: break;
    }
    return b2_staticBody;
}

}  // namespace

// Records every contact that starts touching; nothing else may happen inside
// Box2D's step (the world is locked), so handlers run after it.
class PhysicsSystem::ContactRecorder : public b2ContactListener {
public:
    explicit ContactRecorder(std::vector<ContactEvent>& out) : out_(out) {}

    void BeginContact(b2Contact* contact) override {
        b2Fixture* fa = contact->GetFixtureA();
        b2Fixture* fb = contact->GetFixtureB();
        // Only contacts between two of our colliders are reported.
        if (colliderOf(fa) && colliderOf(fb)) out_.push_back(eventOf(fa, fb, contact));
    }

private:
    // `contact` gives the points of a solid contact; a trigger has none.
    static ContactEvent eventOf(b2Fixture* fa, b2Fixture* fb, b2Contact* contact) {
        ContactEvent e;
        e.a = ComponentRef<Collider2D>(colliderOf(fa));
        e.b = ComponentRef<Collider2D>(colliderOf(fb));
        e.trigger = fa->IsSensor() || fb->IsSensor();
        b2Body* ba = fa->GetBody();
        b2Body* bb = fb->GetBody();
        b2Vec2 at = 0.5f * (ba->GetWorldCenter() + bb->GetWorldCenter());
        if (!e.trigger) {
            b2WorldManifold world;
            contact->GetWorldManifold(&world);
            const int count = contact->GetManifold()->pointCount;
            if (count > 0) {
                at.SetZero();
                for (int i = 0; i < count; ++i) {
                    e.points.push_back(fromB2(world.points[i]));
                    at += world.points[i];
                }
                at *= 1.0f / static_cast<float>(count);
            }
            e.normal = fromB2(world.normal);
        }
        e.velocityA = fromB2(ba->GetLinearVelocityFromWorldPoint(at));
        e.velocityB = fromB2(bb->GetLinearVelocityFromWorldPoint(at));
        return e;
    }

    std::vector<ContactEvent>& out_;
};

PhysicsSystem::PhysicsSystem(Log& log, Vec2 gravity)
    : log_(log),
      world_(std::make_unique<b2World>(toB2(gravity))),
      recorder_(std::make_unique<ContactRecorder>(pending_)) {
    // Box2D keeps only the raw pointer, so the recorder must live for as long as it is set; the
    // destructor unsets it before the members go.
    world_->SetContactListener(recorder_.get());
}

PhysicsSystem::~PhysicsSystem() {
    // Components that outlive the system must not reach back into it.
    for (auto& record : bodies_) {
        if (record->rigidbody) {
            record->rigidbody->body_ = nullptr;
            record->rigidbody->system_ = nullptr;
        }
        for (Collider2D* c : record->colliders) {
            c->body_ = nullptr;
            c->fixture_ = nullptr;
            c->ownsBody_ = false;
            c->system_ = nullptr;
        }
    }
    world_->SetContactListener(nullptr);
}

Vec2 PhysicsSystem::gravity() const { return fromB2(world_->GetGravity()); }

void PhysicsSystem::setGravity(Vec2 gravity) { world_->SetGravity(toB2(gravity)); }

std::size_t PhysicsSystem::bodyCount() const { return static_cast<std::size_t>(world_->GetBodyCount()); }

void PhysicsSystem::fixedStep(float dt) {
    pushMoved();
    wakeHeldAtChanges();
    world_->Step(dt, velocityIterations, positionIterations);
    pullPoses();
    pushCarried();
    deliverEvents();
    holdResting();
}

// ---- bodies ---------------------------------------------------------------

void PhysicsSystem::setEnabled(PhysicsBody& pb, bool enabled) {
    layoutChanged();
    pb.held = false;
    pb.body->SetEnabled(enabled);
    pb.enabled = enabled;
}

PhysicsBody& PhysicsSystem::createBody(SceneObject& object, Rigidbody2D* rigidbody) {
    auto record = std::make_unique<PhysicsBody>();
    PhysicsBody& pb = *record;
    pb.object = &object;
    pb.rigidbody = rigidbody;

    b2BodyDef def;
    if (rigidbody) {
        def.type = toB2(rigidbody->bodyType_);
        def.gravityScale = rigidbody->gravityScale_;
        def.fixedRotation = rigidbody->fixedRotation_;
        def.linearDamping = rigidbody->linearDamping_;
        def.linearVelocity = toB2(rigidbody->velocity_);
        def.angularVelocity = rigidbody->angularVelocity_ * radiansPerDegree;
    }
    def.userData.pointer = reinterpret_cast<std::uintptr_t>(&pb);
    pb.body = world_->CreateBody(&def);
    layoutChanged();
    pb.index = bodies_.size();
    bodies_.push_back(std::move(record));
    placeBody(pb);
    setMoving(pb, rigidbody && rigidbody->bodyType_ != BodyType::Static);
    return pb;
}

void PhysicsSystem::destroyBody(PhysicsBody& pb) {
    layoutChanged();
    for (Collider2D* c : pb.colliders) {
        c->body_ = nullptr;
        c->fixture_ = nullptr;
        c->ownsBody_ = false;
    }
    if (Rigidbody2D* rb = pb.rigidbody) {
        rb->velocity_ = fromB2(pb.body->GetLinearVelocity());
        rb->angularVelocity_ = pb.body->GetAngularVelocity() / radiansPerDegree;
        rb->body_ = nullptr;
    }
    setMoving(pb, false);
    world_->DestroyBody(pb.body);
    const std::size_t i = pb.index;
    if (i + 1 != bodies_.size()) {
        std::swap(bodies_[i], bodies_.back());
        bodies_[i]->index = i;
    }
    bodies_.pop_back();
}

void PhysicsSystem::dynamicObjects(std::vector<const SceneObject*>& out) const {
    out.clear();
    // The type is tested as well because movers_ also holds kinematic bodies.
    for (const PhysicsBody* pb : movers_)
        if (pb->enabled && pb->rigidbody && pb->rigidbody->bodyType() == BodyType::Dynamic) out.push_back(pb->object);
}

void PhysicsSystem::setMoving(PhysicsBody& pb, bool moving) {
    // Leaving early when nothing changes keeps a body from entering movers_ twice.
    if (pb.moving == moving) return;
    pb.moving = moving;
    if (moving) movers_.push_back(&pb);
    else std::erase(movers_, &pb);
}

bool PhysicsSystem::placeBody(PhysicsBody& pb) {
    const SceneObject& o = *pb.object;
    pb.seenVersion = o.transformVersion();
    const Vec2 position = o.position().xy();
    const float angle = o.rotation() * radiansPerDegree;
    if (!finite(position) || !std::isfinite(angle)) {
        log_.warnOnce("physics-non-finite-pose",
                      fmt::format("\"{}\" was placed at a position or rotation that is not a number; its body "
                                  "stays where it was",
                                  o.name()));
        return false;
    }
    pb.body->SetTransform(toB2(position), angle);
    pb.lastPosition = position;
    pb.lastAngle = angle;
    // Carried along as it rests: nothing for Box2D to solve.
    if (heldInPlace(pb)) return true;
    movedNearHeld(pb);
    pb.held = false;
    pb.body->SetAwake(true);
    // Bodies resting on a moved one (a crate on a moved platform) must
    // notice, but not one held on it, which the engine carries along.
    for (b2ContactEdge* edge = pb.body->GetContactList(); edge; edge = edge->next) {
        const auto* other = reinterpret_cast<const PhysicsBody*>(edge->other->GetUserData().pointer);
        if (other && other->heldOn == pb.object && heldInPlace(*other)) continue;
        edge->other->SetAwake(true);
    }
    return true;
}

bool PhysicsSystem::heldInPlace(const PhysicsBody& pb) {
    if (!pb.held || pb.body->IsAwake()) return false;
    const SceneObject& o = *pb.object;
    return o.parent() == pb.heldOn && o.localPosition() == pb.heldLocalPosition &&
           o.localRotation() == pb.heldLocalRotation;
}

void PhysicsSystem::withdrawTree(SceneObject& root) {
    // Rigidbodies first: each takes the fixtures of its colliders with it.
    root.forEachInSubtree<Rigidbody2D>([&](Rigidbody2D& rb) {
        if (rb.body_) destroyBody(*rb.body_);
    });
    // Then scenery colliders with bodies of their own; each still wants one.
    root.forEachInSubtree<Collider2D>([&](Collider2D& c) {
        if (c.body_) detach(c, false);
    });
}

void PhysicsSystem::restoreTree(SceneObject& root) {
    root.forEachInSubtree<Rigidbody2D>([&](Rigidbody2D& rb) {
        if (rb.system_ == this && !rb.body_ && rb.isActiveAndEnabled()) rigidbodyEnabled(rb);
    });
    root.forEachInSubtree<Collider2D>([&](Collider2D& c) {
        if (c.wantsBody_ && !c.body_) attach(c);
    });
}

void PhysicsSystem::rigidbodyEnabled(Rigidbody2D& rb) {
    // Asleep: the body is made when the tree wakes (restoreTree).
    if (rb.object().sleeping()) return;
    if (rb.body_) {
        // The object was inactive: its body was kept switched off.
        setEnabled(*rb.body_, true);
        placeBody(*rb.body_);
    } else {
        rb.body_ = &createBody(rb.object(), &rb);
        rb.applyMass();
    }
    // Colliders already enabled below (or beside) it now belong to this body.
    rb.object().forEachInSubtree<Collider2D>([&](Collider2D& c) {
        if (c.wantsBody_ && rigidbodyFor(c) == &rb) attach(c);
    });
}

void PhysicsSystem::rigidbodyDisabled(Rigidbody2D& rb) {
    SceneObject& o = rb.object();
    if (rb.body_ && !o.activeInHierarchy() && !o.destroyed()) {
        setEnabled(*rb.body_, false);
        return;
    }
    std::vector<Collider2D*> orphans;
    if (rb.body_) {
        orphans = rb.body_->colliders;
        destroyBody(*rb.body_);
    } else {
        // Colliders that were waiting for this body to appear.
        o.forEachInSubtree<Collider2D>([&](Collider2D& c) {
            if (c.wantsBody_ && !c.body_) orphans.push_back(&c);
        });
    }
    // The colliders fall back to the next rigidbody up, or become scenery.
    for (Collider2D* c : orphans)
        if (c->wantsBody_ && !c->object().destroyed() && c->object().activeInHierarchy()) attach(*c);
}

void PhysicsSystem::rigidbodyGone(Rigidbody2D& rb) {
    if (rb.body_) destroyBody(*rb.body_);
}

void PhysicsSystem::rigidbodyTypeChanged(Rigidbody2D& rb) {
    if (!rb.body_) return;
    rb.body_->held = false;
    layoutChanged();
    rb.body_->body->SetType(toB2(rb.bodyType_));
    rb.applyMass();
    setMoving(*rb.body_, rb.bodyType_ != BodyType::Static);
}

// ---- colliders ------------------------------------------------------------

Rigidbody2D* PhysicsSystem::rigidbodyFor(const Collider2D& collider) const {
    for (const SceneObject* o = &collider.object(); o; o = o->parent())
        for (const auto& comp : o->components())
            if (auto* rb = SceneObject::componentAs<Rigidbody2D>(*comp); rb && rb->enabled()) return rb;
    return nullptr;
}

void PhysicsSystem::colliderEnabled(Collider2D& collider) {
    collider.wantsBody_ = true;
    attach(collider);
}

void PhysicsSystem::colliderDisabled(Collider2D& collider) {
    collider.wantsBody_ = false;
    const SceneObject& o = collider.object();
    // Scenery on an inactive object keeps its body switched off, and attach turns it on again. A
    // destroyed object, or a collider disabled by itself, gives the body up.
    detach(collider, !o.activeInHierarchy() && !o.destroyed());
}

void PhysicsSystem::colliderGone(Collider2D& collider) {
    collider.wantsBody_ = false;
    detach(collider, false);
}

void PhysicsSystem::attach(Collider2D& c) {
    // Asleep: it joins the world when the tree wakes (restoreTree).
    if (c.object().sleeping()) return;
    if (Rigidbody2D* rb = rigidbodyFor(c)) {
        // Already in the right place, so a repeated call changes nothing. Otherwise the collider
        // leaves its old body, which may be a static one of its own from before this rigidbody
        // appeared.
        if (c.body_ && c.body_ == rb->body_) return;
        detach(c, false);
        // Without a body yet, the rigidbody takes the collider when it gets one.
        if (rb->body_) addFixture(c, *rb->body_);
        return;
    }
    if (c.ownsBody_) {
        // Still scenery. A body that was switched off missed the pushes of the step, so it is
        // placed again after it is turned on.
        if (!c.body_->enabled) {
            setEnabled(*c.body_, true);
            placeBody(*c.body_);
        }
        return;
    }
    // The collider may still hang on the body of a rigidbody it no longer belongs to.
    detach(c, false);
    PhysicsBody& own = createBody(c.object(), nullptr);
    addFixture(c, own);
    // From here on detach removes or switches off the whole body rather than one fixture.
    c.ownsBody_ = true;
}

void PhysicsSystem::addFixture(Collider2D& c, PhysicsBody& pb) {
    layoutChanged();
    c.body_ = &pb;
    c.fixture_ = c.createFixture(pb);
    c.seenVersion_ = c.object().transformVersion();
    c.seenEpoch_ = c.object().scene().hierarchyEpoch();
    pb.colliders.push_back(&c);
    if (&c.object() != pb.object) ++pb.parts;
    if (pb.rigidbody) pb.rigidbody->applyMass();
}

void PhysicsSystem::detach(Collider2D& c, bool keepOwnBodyDisabled) {
    if (!c.body_) return;
    layoutChanged();
    PhysicsBody& pb = *c.body_;
    if (c.ownsBody_) {
        if (keepOwnBodyDisabled) setEnabled(pb, false);
        else destroyBody(pb);
        return;
    }
    pb.body->DestroyFixture(c.fixture_);
    std::erase(pb.colliders, &c);
    if (&c.object() != pb.object) --pb.parts;
    c.fixture_ = nullptr;
    c.body_ = nullptr;
    if (pb.rigidbody) pb.rigidbody->applyMass();
}

// ---- the step ---------------------------------------------------------------

void PhysicsSystem::pushMoved() {
    reattach_.clear();
    for (std::size_t i = 0; i < bodies_.size(); ++i) {
        PhysicsBody& pb = *bodies_[i];
        if (!pb.enabled) continue;
        const bool moved = pb.object->transformVersion() != pb.seenVersion;
        // Untouched scenery, the bulk of a level, costs one version compare.
        if (!moved && !pb.moving && !pb.shapesDirty && pb.parts == 0) continue;
        pb.shapesDirty = false;
        if (pb.object->destroyed()) {
            // Removed at the end of the frame; until then it touches nothing.
            setEnabled(pb, false);
            continue;
        }
        bool reshaped = false;
        for (Collider2D* c : pb.colliders) {
            const SceneObject& co = c->object();
            if (co.destroyed()) {
                reattach_.push_back(c);
                continue;
            }
            const std::uint32_t version = co.transformVersion();
            if (version == c->seenVersion_) continue;
            c->seenVersion_ = version;
            // A re-parented collider may now belong to another body; without
            // a re-parenting anywhere since the last look, it cannot.
            const std::uint64_t epoch = co.scene().hierarchyEpoch();
            if (c->seenEpoch_ != epoch) {
                c->seenEpoch_ = epoch;
                if (rigidbodyFor(*c) != pb.rigidbody) {
                    reattach_.push_back(c);
                    continue;
                }
            }
            // On its body's own object, only a new scale or setting changes the shape.
            if (&co == pb.object && !c->reshapeNeeded_ && co.lossyScale() == c->placedScale_) continue;
            reshaped = c->reshape() || reshaped;
        }
        if (reshaped) {
            pb.held = false;  // a grown shape must be pushed out of what it rests on
            layoutChanged();
        }
        if (reshaped && pb.rigidbody) pb.rigidbody->applyMass();
        if (reshaped || pb.object->transformVersion() != pb.seenVersion) placeBody(pb);
    }
    for (Collider2D* c : reattach_) {
        if (c->object().destroyed()) detach(*c, false);
        else attach(*c);
    }
}

void PhysicsSystem::pullPoses() {
    std::vector<std::pair<int, PhysicsBody*>>& order = pullOrder_;
    order.clear();
    for (PhysicsBody* pb : movers_)
        if (pb->enabled && pb->body->IsAwake() && !pb->object->destroyed())
            order.emplace_back(depthOf(*pb->object), pb);
    // Deepest first: a parent written after its children still carries them.
    // (std::stable_sort takes a buffer from the heap even for one element, and one awake mover is the usual case.)
    if (order.size() > 1)
        std::stable_sort(order.begin(), order.end(), [](const auto& l, const auto& r) { return l.first > r.first; });
    for (const auto& [depth, pb] : order) {
        const Vec2 position = fromB2(pb->body->GetPosition());
        const float angle = pb->body->GetAngle();
        if (position == pb->lastPosition && angle == pb->lastAngle) continue;
        SceneObject& o = *pb->object;
        // An unturned body keeps the object's own degrees (no round-trip drift).
        const float degrees = angle == pb->lastAngle ? o.rotation() : angle / radiansPerDegree;
        pb->lastPosition = position;
        pb->lastAngle = angle;
        o.setWorldPoseFromMirror(position, degrees, pb->seenVersion);
    }
}

void PhysicsSystem::pushCarried() {
    // Moving bodies whose parent was just written back follow it now, so the
    // world matches the scene when handlers run.
    for (PhysicsBody* pb : movers_)
        if (pb->enabled && !pb->object->destroyed() && pb->object->transformVersion() != pb->seenVersion)
            placeBody(*pb);
}

bool PhysicsSystem::restsOnCarrier(const PhysicsBody& pb) const {
    const SceneObject* carrier = pb.object->parent();
    if (!carrier) return false;
    const b2Body& b = *pb.body;
    // Box2D's own test for a body at rest (b2Island::Solve).
    const b2Vec2 v = b.GetLinearVelocity();
    const float w = b.GetAngularVelocity();
    if (b2Dot(v, v) > b2_linearSleepTolerance * b2_linearSleepTolerance ||
        w * w > b2_angularSleepTolerance * b2_angularSleepTolerance)
        return false;
    bool onCarrier = false;
    for (const b2ContactEdge* edge = b.GetContactList(); edge; edge = edge->next) {
        const b2Contact& c = *edge->contact;
        if (!c.IsTouching() || c.GetFixtureA()->IsSensor() || c.GetFixtureB()->IsSensor()) continue;
        // Pushed by something that moves on its own: Box2D must solve that.
        if (edge->other->GetType() != b2_staticBody && edge->other->IsAwake()) return false;
        const auto* other = reinterpret_cast<const PhysicsBody*>(edge->other->GetUserData().pointer);
        if (!other || other->object != carrier) continue;
        // Still sunk into it: Box2D's position solver has work left (its own
        // test for a solved contact, b2ContactSolver::SolvePositionConstraints).
        b2WorldManifold world;
        c.GetWorldManifold(&world);
        for (int i = 0; i < c.GetManifold()->pointCount; ++i)
            if (world.separations[i] < -3.0f * b2_linearSlop) return false;
        onCarrier = true;
    }
    return onCarrier;
}

namespace {

// Box2D's default contact filter (b2ContactFilter::ShouldCollide).
bool filtersCollide(const b2Fixture& a, const b2Fixture& b) {
    const b2Filter& fa = a.GetFilterData();
    const b2Filter& fb = b.GetFilterData();
    if (fa.groupIndex == fb.groupIndex && fa.groupIndex != 0) return fa.groupIndex > 0;
    return (fa.maskBits & fb.categoryBits) != 0 && (fa.categoryBits & fb.maskBits) != 0;
}

bool haveContact(const b2Body& body, const b2Fixture& own, int ownChild, const b2Fixture& other, int otherChild) {
    for (const b2ContactEdge* edge = body.GetContactList(); edge; edge = edge->next) {
        const b2Contact& c = *edge->contact;
        if ((c.GetFixtureA() == &own && c.GetChildIndexA() == ownChild && c.GetFixtureB() == &other &&
             c.GetChildIndexB() == otherChild) ||
            (c.GetFixtureB() == &own && c.GetChildIndexB() == ownChild && c.GetFixtureA() == &other &&
             c.GetChildIndexA() == otherChild))
            return true;
    }
    return false;
}

}  // namespace

bool PhysicsSystem::overlapChanged(const b2Fixture& own, int ownChild, const b2Transform& ownPose,
                                   const b2Fixture& other, int otherChild, const b2Transform& otherPose,
                                   bool touching) {
    if (!filtersCollide(own, other)) return false;
    b2AABB a, b;
    own.GetShape()->ComputeAABB(&a, ownPose, ownChild);
    other.GetShape()->ComputeAABB(&b, otherPose, otherChild);
    const bool near = b2TestOverlap(a, b);
    // A trigger touches when the shapes overlap (b2Contact::Update); for a
    // solid collider near it is enough: Box2D then decides.
    if (own.IsSensor() || other.IsSensor())
        return touching != (near && b2TestOverlap(own.GetShape(), ownChild, other.GetShape(), otherChild, ownPose,
                                                  otherPose));
    return near || touching;
}

namespace {

b2AABB boxOf(const b2Body& body) {
    b2AABB box;
    box.lowerBound.Set(b2_maxFloat, b2_maxFloat);
    box.upperBound.Set(-b2_maxFloat, -b2_maxFloat);
    for (const b2Fixture* f = body.GetFixtureList(); f; f = f->GetNext())
        for (int child = 0; child < f->GetShape()->GetChildCount(); ++child) box.Combine(f->GetAABB(child));
    return box;
}

bool within(const b2AABB& box, Vec2 low, Vec2 high) {
    return box.lowerBound.x >= low.x && box.lowerBound.y >= low.y && box.upperBound.x <= high.x &&
           box.upperBound.y <= high.y;
}

bool meets(const b2AABB& box, Vec2 low, Vec2 high) {
    return box.lowerBound.x <= high.x && box.lowerBound.y <= high.y && box.upperBound.x >= low.x &&
           box.upperBound.y >= low.y;
}

// How far around a held body colliders are looked up at once.
constexpr float nearMargin = 0.5f;

}  // namespace

void PhysicsSystem::movedNearHeld(const PhysicsBody& moved) {
    for (const PhysicsBody* pb : movers_) {
        if (!pb->held || pb->nearEpoch != layoutEpoch_ || pb == &moved || moved.object == pb->heldOn) continue;
        if (moved.body->GetFixtureList() && meets(boxOf(*moved.body), pb->nearLow, pb->nearHigh)) {
            layoutChanged();
            return;
        }
    }
}

bool PhysicsSystem::surroundingsChanged(PhysicsBody& held) {
    const b2Body& h = *held.body;
    const b2Transform& pose = h.GetTransform();
    // What its contacts show and no longer holds (the one with the carrier
    // stays as it is).
    for (const b2ContactEdge* edge = h.GetContactList(); edge; edge = edge->next) {
        const auto* other = reinterpret_cast<const PhysicsBody*>(edge->other->GetUserData().pointer);
        if (other && other->object == held.heldOn) continue;
        const b2Contact& c = *edge->contact;
        const bool ownIsA = c.GetFixtureA()->GetBody() == &h;
        const b2Fixture& own = ownIsA ? *c.GetFixtureA() : *c.GetFixtureB();
        const b2Fixture& theirs = ownIsA ? *c.GetFixtureB() : *c.GetFixtureA();
        const int ownChild = ownIsA ? c.GetChildIndexA() : c.GetChildIndexB();
        const int theirChild = ownIsA ? c.GetChildIndexB() : c.GetChildIndexA();
        if (overlapChanged(own, ownChild, pose, theirs, theirChild, edge->other->GetTransform(), c.IsTouching()))
            return true;
    }
    // What it has come to overlap with no contact yet (Box2D makes one in
    // the step, and would look at it at once if the body were awake). Its
    // fixtures' boxes are where they were last put (SetTransform) or swept
    // (a step): never less than where they are.
    for (PhysicsBody* pb : movers_) {
        // Moved by Box2D in the last step.
        if (pb == &held || !pb->body->IsAwake() || !pb->body->GetFixtureList() || held.nearEpoch != layoutEpoch_)
            continue;
        if (meets(boxOf(*pb->body), held.nearLow, held.nearHigh)) layoutChanged();
    }
    const b2AABB box = boxOf(h);
    if (held.nearEpoch != layoutEpoch_ || !within(box, held.nearLow, held.nearHigh)) {
        struct Query : b2QueryCallback {
            PhysicsBody* held = nullptr;
            bool ReportFixture(b2Fixture* fixture) override {
                b2Body* body = fixture->GetBody();
                const auto* other = reinterpret_cast<const PhysicsBody*>(body->GetUserData().pointer);
                if (body != held->body && !(other && other->object == held->heldOn)) held->near.push_back(fixture);
                return true;
            }
        } query;
        query.held = &held;
        held.near.clear();
        b2AABB around = box;
        around.lowerBound -= b2Vec2(nearMargin, nearMargin);
        around.upperBound += b2Vec2(nearMargin, nearMargin);
        world_->QueryAABB(&query, around);
        held.nearLow = fromB2(around.lowerBound);
        held.nearHigh = fromB2(around.upperBound);
        held.nearEpoch = layoutEpoch_;
    }
    for (const b2Fixture* theirs : held.near)
        for (const b2Fixture* own = h.GetFixtureList(); own; own = own->GetNext())
            for (int ownChild = 0; ownChild < own->GetShape()->GetChildCount(); ++ownChild)
                for (int child = 0; child < theirs->GetShape()->GetChildCount(); ++child)
                    if (!haveContact(h, *own, ownChild, *theirs, child) &&
                        overlapChanged(*own, ownChild, pose, *theirs, child, theirs->GetBody()->GetTransform(), false))
                        return true;
    return false;
}

void PhysicsSystem::wakeHeldAtChanges() {
    for (PhysicsBody* pb : movers_)
        if (pb->held && pb->enabled && !pb->body->IsAwake() && surroundingsChanged(*pb)) pb->body->SetAwake(true);
}

void PhysicsSystem::holdResting() {
    for (PhysicsBody* pb : movers_) {
        if (!pb->body->IsAwake()) continue;
        pb->held = false;
        if (!pb->enabled || !pb->rigidbody || pb->rigidbody->bodyType() != BodyType::Dynamic ||
            pb->object->destroyed() || !restsOnCarrier(*pb))
            continue;
        // Asleep, Box2D leaves it and its contacts as they are (a velocity set wakes it).
        pb->body->SetAwake(false);
        pb->held = true;
        pb->heldOn = pb->object->parent();
        pb->heldLocalPosition = pb->object->localPosition();
        pb->heldLocalRotation = pb->object->localRotation();
    }
}

void PhysicsSystem::deliverEvents() {
    if (pending_.empty()) return;
    // Taken out of pending_ first, so that whatever is recorded while handlers run cannot disturb
    // this loop.
    std::vector<ContactEvent> events;
    events.swap(pending_);
    for (const ContactEvent& e : events) {
        Collider2D* a = e.a.get();
        Collider2D* b = e.b.get();
        if (!a || !b) continue;
        if (e.trigger) {
            // Both sides are told, each with the other's collider.
            deliverTrigger(*a, *b);
            deliverTrigger(*b, *a);
        } else {
            deliverCollision(*a, *b, e, true);
            deliverCollision(*b, *a, e, false);
        }
    }
    // Keep the storage for the next step's events.
    events.clear();
    // Swapped back only if pending_ is still empty; otherwise newly recorded events would be
    // thrown away with the local vector.
    if (pending_.empty()) pending_.swap(events);
}

namespace {

// Calls `hook` on every enabled component of an active, not destroyed object,
// re-checking after each call since a handler may change any of that.
template <class F>
void notifyObject(Log& log, SceneObject& object, const char* hookName, F&& hook) {
    // The count is taken once, so components added by a handler do not hear of this event; the
    // second bound covers a list that a handler made shorter.
    const std::size_t count = object.components().size();
    for (std::size_t i = 0; i < count && i < object.components().size(); ++i) {
        Component& c = *object.components()[i];
        if (!c.isActiveAndEnabled()) continue;
        // A handler that fails is logged, and the remaining components still get their call.
        try {
            hook(c);
        } catch (const std::exception& ex) {
            log.error(fmt::format("{}.{} on \"{}\" failed: {}", c.type().name, hookName, object.name(), ex.what()));
        }
    }
}

}  // namespace

void PhysicsSystem::deliverCollision(Collider2D& own, Collider2D& other, const ContactEvent& e, bool ownIsA) {
    SceneObject& first = own.object();
    // A destroyed receiver hears nothing, which also covers one destroyed by a handler for the
    // other side or for an earlier event.
    if (first.destroyed()) return;
    Collision2D collision;
    collision.gameObject = &other.object();
    collision.collider = &other;
    collision.otherCollider = &own;
    collision.rigidbody = other.attachedRigidbody();
    const Vec2 ownVelocity = ownIsA ? e.velocityA : e.velocityB;
    const Vec2 otherVelocity = ownIsA ? e.velocityB : e.velocityA;
    // A body falling at (0, -5) onto still ground reads (0, 5), and the ground reads (0, -5).
    collision.relativeVelocity = otherVelocity - ownVelocity;
    collision.points = e.points;
    // Box2D's normal points from A to B; the receiver wants it from the other side towards itself.
    collision.normal = ownIsA ? e.normal * -1.0f : e.normal;
    Rigidbody2D* rb = own.attachedRigidbody();
    // In a compound body the rigidbody's object hears of the collision as well as the collider's
    // own; when they are the same object it is told once. It is looked up before the first
    // handlers run, as they may change the attachment.
    SceneObject* second = rb && &rb->object() != &first ? &rb->object() : nullptr;
    auto hook = [&collision](Component& c) { c.onCollisionEnter(collision); };
    notifyObject(log_, first, "onCollisionEnter", hook);
    if (second) notifyObject(log_, *second, "onCollisionEnter", hook);
}

void PhysicsSystem::deliverTrigger(Collider2D& own, Collider2D& other) {
    // Unlike a collision, a trigger is reported only on the collider's own object, not on its
    // rigidbody's.
    notifyObject(log_, own.object(), "onTriggerEnter", [&other](Component& c) { c.onTriggerEnter(other); });
}

}  // namespace core
