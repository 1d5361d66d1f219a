// PhysicsSystem: the Box2D world of one engine and its part in the fixed step.
//
// Each fixed step (1) pushes to Box2D the bodies whose objects were moved from
// outside since the body last saw them (their transform version changed),
// keeping their velocity; (2) steps the world; (3) writes the poses of awake
// moving bodies back to their objects, children before parents so that a
// moving parent still carries its children; (4) delivers the collision-begin
// and trigger-enter events the contact listener recorded during the step.
// Box2D is never changed from inside its callbacks: they only record, and
// handlers run afterwards, free to create, destroy and re-parent anything.
//
// Rigidbody2D and Collider2D components create and release their bodies and
// fixtures through this system; game code never sees a Box2D type.
//
// Carried bodies. A dynamic body whose object is a child of another object
// (its carrier: the character on the column it landed on) goes where the
// carrier takes it: each step the engine places it there, whatever Box2D
// made of it. Once it rests on its carrier's body (a touching solid contact
// between the two, no other awake body touching it, and below Box2D's own
// sleep speeds) it is held asleep: Box2D no longer solves that resting
// contact every step only to have the pose overwritten. Held, it is placed
// with its carrier without being woken, and the carrier's moves do not wake
// it. Its contacts stay as they were: the one with the carrier keeps
// touching (Collider2D::isTouching stays true, and no new collision begins
// when it takes off), and its velocity reads zero. Anything else wakes it
// and it is solved as before until it rests again: a velocity or gravity
// set on it, a move relative to its carrier, a new parent, a new shape or
// body type, its object switched off, an awake body running into it, or,
// checked before every step since Box2D looks at no contact of a sleeping
// body, a trigger it now overlaps or no longer overlaps (a pickup the
// column carries it into) or any other body's collider come near it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "core/kernel/engine.h"
#include "core/math/vec.h"
#include "core/kernel/ref.h"

class b2Body;
class b2Fixture;
class b2World;
struct b2Transform;

namespace core {

class Collider2D;
class Log;
class Rigidbody2D;
class SceneObject;

// One Box2D body and the object it mirrors. Owned by PhysicsSystem; the
// components it serves hold a pointer that the system clears when it goes.
struct PhysicsBody {
    b2Body* body = nullptr;
    SceneObject* object = nullptr;
    Rigidbody2D* rigidbody = nullptr;    // nullptr: the static body of a lone collider
    std::vector<Collider2D*> colliders;  // attached, each with one fixture on `body`
    std::uint32_t seenVersion = 0;       // the object's transform version the body matches
    Vec2 lastPosition{};                 // the pose last exchanged with the object
    float lastAngle = 0;                 // radians
    std::size_t index = 0;               // in PhysicsSystem::bodies_
    int parts = 0;                       // colliders on other objects than `object`
    bool moving = false;                 // dynamic or kinematic: listed in movers_
    bool enabled = true;                 // mirrors b2Body::IsEnabled without touching it
    bool shapesDirty = false;            // a collider's settings changed its shape
    // Held asleep on its carrier (see "Carried bodies" above): the carrier,
    // and the object's pose relative to it when it was held.
    bool held = false;
    const SceneObject* heldOn = nullptr;
    Vec3 heldLocalPosition{};
    float heldLocalRotation = 0;
    // The colliders of other bodies in a box around a held body, as the
    // broad-phase found them: what it may come to overlap while nothing is
    // made, removed, reshaped or moved into the box (`nearEpoch` then
    // matches the system's layout epoch) and it stays inside.
    std::vector<const b2Fixture*> near;
    Vec2 nearLow{}, nearHigh{};
    std::uint64_t nearEpoch = 0;
};

class PhysicsSystem : public EngineSystem {
public:
    static constexpr int velocityIterations = 8;
    static constexpr int positionIterations = 3;

    explicit PhysicsSystem(Log& log, Vec2 gravity = {0.0f, -9.81f});
    ~PhysicsSystem() override;
    PhysicsSystem(const PhysicsSystem&) = delete;
    PhysicsSystem& operator=(const PhysicsSystem&) = delete;

    void fixedStep(float dt) override;
    // Takes a sleeping tree's bodies out of the Box2D world altogether (Box2D
    // walks every body it holds several times a step, static ones included),
    // and puts them back, at its objects' poses of the moment, when it wakes
    // (see core/sleep/tree_sleep.h). Meanwhile a rigidbody or collider
    // enabled on it makes no body: restoreTree does.
    void withdrawTree(SceneObject& root);
    void restoreTree(SceneObject& root);

    Vec2 gravity() const;
    void setGravity(Vec2 gravity);
    // True while `body` is held asleep on its carrier and its object has not
    // moved relative to it: placing it now keeps it asleep, and so does
    // placing its carrier. For the bench's world recorder, which must do
    // what the engine does.
    static bool heldInPlace(const PhysicsBody& body);
    // Whether a held body's fixture `own` (child `ownChild`, at `ownPose`)
    // and another body's fixture `other` (at `otherPose`) are in a state
    // their contact (`touching`: it exists and touches) does not show, so
    // that the held body must wake for Box2D to see it: a trigger entered
    // or left, or a solid collider whose box reaches it. Both must be able
    // to collide (their filters). Also for the bench's world recorder.
    static bool overlapChanged(const b2Fixture& own, int ownChild, const b2Transform& ownPose, const b2Fixture& other,
                               int otherChild, const b2Transform& otherPose, bool touching);

    // Bodies in the world, disabled ones (of inactive objects) included.
    std::size_t bodyCount() const;
    // Fills `out` with the object of every enabled dynamic body (a
    // character): what must find the world around it wherever it is, even
    // far from the view.
    void dynamicObjects(std::vector<const SceneObject*>& out) const;
    // The Box2D world, for a debug overlay (b2World::SetDebugDraw / DebugDraw).
    // Do not create or destroy bodies through it: components own them.
    b2World& world() { return *world_; }
    Log& log() { return log_; }

    // Component side. Each is called from the component's own hooks.
    void rigidbodyEnabled(Rigidbody2D& rigidbody);
    void rigidbodyDisabled(Rigidbody2D& rigidbody);
    void rigidbodyGone(Rigidbody2D& rigidbody);
    void rigidbodyTypeChanged(Rigidbody2D& rigidbody);
    void colliderEnabled(Collider2D& collider);
    void colliderDisabled(Collider2D& collider);
    void colliderGone(Collider2D& collider);

private:
    class ContactRecorder;
    struct ContactEvent {
        ComponentRef<Collider2D> a, b;
        bool trigger = false;
        std::vector<Vec2> points;
        Vec2 normal{};  // from a towards b
        Vec2 velocityA{}, velocityB{};
    };

    PhysicsBody& createBody(SceneObject& object, Rigidbody2D* rigidbody);
    void destroyBody(PhysicsBody& body);
    void setEnabled(PhysicsBody& body, bool enabled);
    void setMoving(PhysicsBody& body, bool moving);
    // Attaches `collider` to the body it belongs to now (its own rigidbody,
    // the nearest ancestor's, or a static body of its own), leaving any other.
    void attach(Collider2D& collider);
    void detach(Collider2D& collider, bool keepOwnBodyDisabled);
    void addFixture(Collider2D& collider, PhysicsBody& body);
    // The enabled rigidbody a collider belongs to (on its object or the
    // nearest ancestor with one); nullptr: it is scenery with a body of its own.
    Rigidbody2D* rigidbodyFor(const Collider2D& collider) const;
    bool placeBody(PhysicsBody& body);
    void pushMoved();
    void pullPoses();
    void pushCarried();
    void deliverEvents();
    void holdResting();
    void wakeHeldAtChanges();
    bool surroundingsChanged(PhysicsBody& held);
    // Something was made, removed or reshaped, or moved near a held body:
    // the colliders found near held bodies must be looked up again.
    void layoutChanged() { ++layoutEpoch_; }
    void movedNearHeld(const PhysicsBody& body);
    bool restsOnCarrier(const PhysicsBody& body) const;
    void deliverCollision(Collider2D& own, Collider2D& other, const ContactEvent& event, bool ownIsA);
    void deliverTrigger(Collider2D& own, Collider2D& other);

    Log& log_;
    std::unique_ptr<b2World> world_;
    std::unique_ptr<ContactRecorder> recorder_;
    std::vector<std::unique_ptr<PhysicsBody>> bodies_;
    std::vector<PhysicsBody*> movers_;
    std::vector<ContactEvent> pending_;
    std::vector<Collider2D*> reattach_;  // scratch of pushMoved
    std::vector<std::pair<int, PhysicsBody*>> pullOrder_;  // scratch of pullPoses
    std::uint64_t layoutEpoch_ = 1;
};

}  // namespace core
