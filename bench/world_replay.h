// The reference a game frame is measured against: a bare Box2D world that
// does the same work as the engine's own world. A WorldRecorder watches the
// engine's world frame by frame and writes down, for every fixed step, what
// the engine did to Box2D outside Box2D's own step: bodies made and removed
// (trees waking and falling asleep, columns and pickups made), bodies moved
// (bobbing columns, the character carried by its column, the camera),
// velocities set (a jump), bodies woken, enabled, reshaped. A WorldReplay
// plays that record on a world of its own: the same bodies, in the same
// order, with the same moves, stepped with the same 0.02 s steps in the same
// frames, and nothing else.
//
// So that the reference cannot silently drift into other work, the recorder
// steps a replay of its own in lockstep with the engine (the record is its
// difference to the engine's world before each step), and verify() checks a
// fresh replay of the whole record against the engine's world at its end:
// the same bodies of the same kinds, static bodies where the engine put them,
// free-moving bodies where Box2D took them in the engine's world, and no move
// that the engine did not make.
//
//   WorldRecorder recorder(physicsWorld);
//   for (...) { recorder.beforeFrame(); engine.step(1); recorder.afterFrame(steps); }
//   std::string fault = recorder.verify();   // empty: the record does the engine's work
//   WorldReplay replay(recorder.record());
//   for (std::size_t f = 0; f < replay.frames(); ++f) replay.frame(f);
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

#include <box2d/box2d.h>

#include "core/kernel/scene_object.h"
#include "core/physics/physics_system.h"

namespace bench_support {

using ShapeCopy = std::variant<b2CircleShape, b2PolygonShape, b2EdgeShape>;

inline bool copyShape(const b2Shape& shape, ShapeCopy& out) {
    switch (shape.GetType()) {
        case b2Shape::e_circle: out = static_cast<const b2CircleShape&>(shape); return true;
        case b2Shape::e_polygon: out = static_cast<const b2PolygonShape&>(shape); return true;
        case b2Shape::e_edge: out = static_cast<const b2EdgeShape&>(shape); return true;
        default: return false;  // chains: the game makes none
    }
}

inline bool sameShape(const b2Shape& a, const b2Shape& b) {
    if (a.GetType() != b.GetType() || a.m_radius != b.m_radius) return false;
    if (a.GetType() == b2Shape::e_circle)
        return static_cast<const b2CircleShape&>(a).m_p == static_cast<const b2CircleShape&>(b).m_p;
    if (a.GetType() == b2Shape::e_polygon) {
        const auto& pa = static_cast<const b2PolygonShape&>(a);
        const auto& pb = static_cast<const b2PolygonShape&>(b);
        if (pa.m_count != pb.m_count) return false;
        for (int i = 0; i < pa.m_count; ++i)
            if (!(pa.m_vertices[i] == pb.m_vertices[i])) return false;
        return true;
    }
    return true;
}

inline const b2Shape& shapeOf(const ShapeCopy& s) {
    return std::visit([](const auto& shape) -> const b2Shape& { return shape; }, s);
}

struct FixtureCopy {
    ShapeCopy shape;
    float friction = 0, restitution = 0, density = 0;
    bool sensor = false;
    b2Filter filter;
};

// A body as the engine's world holds it when the copy is made.
struct BodyCopy {
    b2BodyDef def;
    std::vector<FixtureCopy> fixtures;  // in the order CreateFixture must be called
    b2MassData mass{};
};

// One change the engine made to its world between two steps.
struct WorldOp {
    enum Kind : std::uint8_t { Create, Destroy, Transform, Velocity, Wake, Sleep, Enable, Disable, Type, Mass, Reshape, Gravity };
    Kind kind;
    std::uint32_t slot;     // which body of the replay
    std::uint32_t extra;    // Create: index in bodies; Reshape: index in shapes; Type: body type
    std::uint32_t fixture;  // Reshape: which fixture of the body, in list order
    b2Vec2 v;               // Transform: position; Velocity: linear; Mass: centre
    float a;                // Transform: angle; Velocity: angular; Mass: mass; Gravity: scale
    float b;                // Mass: rotational inertia about the body's origin
};

struct WorldRecord {
    b2Vec2 gravity{0, 0};
    std::vector<BodyCopy> bodies;     // every body ever made, by Create's `extra`
    std::vector<ShapeCopy> shapes;    // Reshape's new shape, in op order
    std::vector<WorldOp> ops;
    std::vector<std::uint32_t> firstOp;  // per frame, then one past the end
    std::vector<std::uint8_t> steps;     // fixed steps per frame (0 or 1)
    float dt = 0.02f;
    std::uint32_t slots = 0;
    std::size_t frames() const { return steps.size(); }
};

// Plays a WorldRecord on a bare world of its own.
class WorldReplay {
public:
    explicit WorldReplay(const WorldRecord& record)
        : record_(record), world_(std::make_unique<b2World>(record.gravity)), slots_(record.slots, nullptr) {}

    // The ops of frame `f`, then its steps (at most one).
    void frame(std::size_t f) {
        const std::uint32_t end = record_.firstOp[f + 1];
        for (std::uint32_t i = record_.firstOp[f]; i < end; ++i) apply(record_.ops[i]);
        if (record_.steps[f])
            world_->Step(record_.dt, core::PhysicsSystem::velocityIterations, core::PhysicsSystem::positionIterations);
    }
    b2World& world() { return *world_; }
    b2Body* body(std::uint32_t slot) const { return slot < slots_.size() ? slots_[slot] : nullptr; }

    // Also used by the recorder on its lockstep world.
    void apply(const WorldOp& op) {
        if (op.slot >= slots_.size()) slots_.resize(op.slot + 1, nullptr);
        b2Body*& b = slots_[op.slot];
        switch (op.kind) {
            case WorldOp::Create: b = create(record_.bodies[op.extra]); break;
            case WorldOp::Destroy: world_->DestroyBody(b); b = nullptr; break;
            case WorldOp::Transform: b->SetTransform(op.v, op.a); break;
            case WorldOp::Velocity:
                b->SetLinearVelocity(op.v);
                b->SetAngularVelocity(op.a);
                break;
            case WorldOp::Wake: b->SetAwake(true); break;
            case WorldOp::Sleep: b->SetAwake(false); break;
            case WorldOp::Enable: b->SetEnabled(true); break;
            case WorldOp::Disable: b->SetEnabled(false); break;
            case WorldOp::Type: b->SetType(static_cast<b2BodyType>(op.extra)); break;
            case WorldOp::Mass: {
                b2MassData m;
                m.mass = op.a;
                m.center = op.v;
                m.I = op.b;
                b->SetMassData(&m);
                break;
            }
            case WorldOp::Reshape: {
                b2Fixture* f = b->GetFixtureList();
                for (std::uint32_t i = 0; f && i < op.fixture; ++i) f = f->GetNext();
                if (f) reshapeInPlace(*f->GetShape(), shapeOf(record_.shapes[op.extra]));
                break;
            }
            case WorldOp::Gravity: b->SetGravityScale(op.a); break;
        }
    }

private:
    static void reshapeInPlace(b2Shape& target, const b2Shape& source) {
        // The engine changes shapes in place (the vertex count stays), so does the replay.
        if (target.GetType() == b2Shape::e_circle && source.GetType() == b2Shape::e_circle)
            static_cast<b2CircleShape&>(target) = static_cast<const b2CircleShape&>(source);
        else if (target.GetType() == b2Shape::e_polygon && source.GetType() == b2Shape::e_polygon)
            static_cast<b2PolygonShape&>(target) = static_cast<const b2PolygonShape&>(source);
    }

    b2Body* create(const BodyCopy& copy) {
        b2Body* b = world_->CreateBody(&copy.def);
        for (const FixtureCopy& f : copy.fixtures) {
            b2FixtureDef fd;
            fd.shape = &shapeOf(f.shape);
            fd.friction = f.friction;
            fd.restitution = f.restitution;
            fd.density = f.density;
            fd.isSensor = f.sensor;
            fd.filter = f.filter;
            b->CreateFixture(&fd);
        }
        if (copy.def.type == b2_dynamicBody) b->SetMassData(&copy.mass);
        return b;
    }

    const WorldRecord& record_;
    std::unique_ptr<b2World> world_;
    std::vector<b2Body*> slots_;
};

// Counts of what a record holds, per kind of change.
struct RecordCounts {
    std::uint64_t steps = 0, creates = 0, destroys = 0, staticMoves = 0, dynamicMoves = 0, velocities = 0,
                  wakes = 0, others = 0;
    std::uint64_t enginePushes = 0;   // bodies the engine's own push placed before a step
    std::uint64_t unexplained = 0;    // moves of bodies the engine neither placed nor carries
    std::uint64_t drift = 0;          // hair-breadth corrections of a free body (counted apart from those)
    double bodiesPerStep = 0;         // bodies in the world, averaged over the steps
};

class WorldRecorder {
public:
    explicit WorldRecorder(b2World& engineWorld) : engine_(engineWorld) {
        record_.gravity = engineWorld.GetGravity();
        record_.firstOp.push_back(0);
        lockstep_ = std::make_unique<WorldReplay>(record_);
    }

    // Before engine.step(1): what the engine will have done to its world by
    // the time its next fixed step calls Box2D.
    void beforeFrame() {
        saved_ = {tracked_, freeSlots_, record_.slots, record_.bodies.size(), record_.ops.size(), record_.shapes.size()};
        pendingCounts_ = RecordCounts{};
        diff();
    }

    // After engine.step(1) with the fixed steps the frame took (0 or 1).
    // A frame without a step drops what its diff noted: the engine's own push
    // before the next step sees the same changes, and so does the next diff.
    bool afterFrame(std::uint64_t stepsTaken) {
        if (stepsTaken > 1) return false;
        if (stepsTaken == 0) {
            tracked_ = std::move(saved_.tracked);
            freeSlots_ = std::move(saved_.freeSlots);
            record_.slots = saved_.slots;
            record_.bodies.resize(saved_.bodies);
            record_.ops.resize(saved_.ops);
            record_.shapes.resize(saved_.shapes);
        } else {
            accumulate(pendingCounts_);
            for (std::size_t i = saved_.ops; i < record_.ops.size(); ++i) lockstep_->apply(record_.ops[i]);
            lockstep_->world().Step(record_.dt, core::PhysicsSystem::velocityIterations,
                                    core::PhysicsSystem::positionIterations);
            counts_.bodiesPerStep += static_cast<double>(lockstep_->world().GetBodyCount());
        }
        record_.steps.push_back(static_cast<std::uint8_t>(stepsTaken));
        record_.firstOp.push_back(static_cast<std::uint32_t>(record_.ops.size()));
        return true;
    }

    const WorldRecord& record() const { return record_; }
    RecordCounts counts() const {
        RecordCounts c = counts_;
        if (c.steps) c.bodiesPerStep /= static_cast<double>(c.steps);
        return c;
    }

    // Empty when a fresh replay of the record ends where the engine's world
    // stands now; otherwise what differs.
    std::string verify() const {
        if (counts_.unexplained)
            return std::to_string(counts_.unexplained) + " moves the engine did not make" + firstUnexplained_;
        if (counts_.drift * 100 > counts_.steps + 100)
            return std::to_string(counts_.drift) + " corrections of a free body's drift in " + std::to_string(counts_.steps) + " steps";
        WorldReplay fresh(record_);
        for (std::size_t f = 0; f < record_.frames(); ++f) fresh.frame(f);
        // Bodies made or removed by the engine after the last step are not in the record yet.
        std::size_t recorded = 0;
        for (const b2Body* b = engine_.GetBodyList(); b; b = b->GetNext()) {
            auto it = tracked_.find(b);
            if (it == tracked_.end()) continue;
            const core::PhysicsBody* pb = recordOf(b);
            if ((pb ? pb->object : nullptr) != it->second.object) continue;
            ++recorded;
            const b2Body* r = fresh.body(it->second.slot);
            if (!r) return "a body of the record is missing from the replay";
            if (r->GetType() != b->GetType()) return "a body of another kind";
            // Carried bodies are placed after the step too; static ones only before it.
            const bool placedAfterStep = b->GetType() != b2_staticBody && carried(b);
            const float tolerance = placedAfterStep ? 0.5f : 1e-4f;
            const b2Vec2 d = r->GetPosition() - b->GetPosition();
            if (d.Length() > tolerance) {
                char buf[160];
                std::snprintf(buf, sizeof buf, "a %s body at (%.4f, %.4f) in the replay, (%.4f, %.4f) in the engine",
                              b->GetType() == b2_staticBody ? "static" : "moving", r->GetPosition().x,
                              r->GetPosition().y, b->GetPosition().x, b->GetPosition().y);
                return buf;
            }
        }
        if (static_cast<std::size_t>(fresh.world().GetBodyCount()) != tracked_.size())
            return "the replay holds " + std::to_string(fresh.world().GetBodyCount()) + " bodies, the record " +
                   std::to_string(tracked_.size());
        if (recorded == 0) return "none of the record's bodies is in the engine's world";
        // The lockstep world and a fresh replay must agree exactly: the record is complete.
        for (const auto& [engineBody, t] : tracked_) {
            const b2Body* a = lockstep_->body(t.slot);
            const b2Body* r = fresh.body(t.slot);
            if (!a || !r || !(a->GetPosition() == r->GetPosition()) || !(a->GetLinearVelocity() == r->GetLinearVelocity()))
                return "a fresh replay differs from the recorder's own";
        }
        return {};
    }

private:
    struct Tracked {
        std::uint32_t slot;
        const core::SceneObject* object;
        int fixtures;
    };
    struct Wanted {
        b2Transform pose;
        float angle;  // the body's own angle (Box2D keeps it unwrapped), not the pose's
        b2Vec2 velocity;
        float angularVelocity;
        bool awake, enabled, pushed;
    };

    static const core::PhysicsBody* recordOf(const b2Body* b) {
        return reinterpret_cast<const core::PhysicsBody*>(const_cast<b2Body*>(b)->GetUserData().pointer);
    }
    static int fixtureCount(const b2Body* b) {
        int n = 0;
        for (const b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext()) ++n;
        return n;
    }
    static bool touching(const b2Body* body, const b2Fixture* f, int fc, const b2Fixture* g, int gc) {
        for (const b2ContactEdge* e = body->GetContactList(); e; e = e->next) {
            const b2Contact* c = e->contact;
            if ((c->GetFixtureA() == f && c->GetChildIndexA() == fc && c->GetFixtureB() == g && c->GetChildIndexB() == gc) ||
                (c->GetFixtureA() == g && c->GetChildIndexA() == gc && c->GetFixtureB() == f && c->GetChildIndexB() == fc))
                return c->IsTouching();
        }
        return false;
    }
    // A body whose object rides on another (the character on its column).
    static bool carried(const b2Body* b) {
        const core::PhysicsBody* pb = recordOf(b);
        return pb && pb->object && pb->object->parent() && pb->object->parent()->parent() != pb->object;
    }

    // The pose the engine's push gives the body before the next step, as PhysicsSystem::pushMoved does.
    static Wanted wanted(const b2Body* b) {
        Wanted w{b->GetTransform(), b->GetAngle(), b->GetLinearVelocity(), b->GetAngularVelocity(), b->IsAwake(), b->IsEnabled(), false};
        const core::PhysicsBody* pb = recordOf(b);
        if (!pb || !pb->object || !pb->enabled) return w;
        if (pb->object->destroyed()) {
            w.enabled = false;
            return w;
        }
        if (pb->object->transformVersion() != pb->seenVersion) {
            const core::Vec3 p = pb->object->position();
            const float angle = pb->object->rotation() * (b2_pi / 180.0f);
            if (std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(angle)) {
                w.pose.Set({p.x, p.y}, angle);
                w.angle = angle;
                // A body held asleep on its carrier is placed without waking.
                w.awake = w.awake || !core::PhysicsSystem::heldInPlace(*pb);
                w.pushed = true;
            }
        }
        return w;
    }

    BodyCopy copyOf(const b2Body* b, const Wanted& w) const {
        BodyCopy c;
        c.def.type = b->GetType();
        c.def.position = w.pose.p;
        c.def.angle = w.angle;
        c.def.linearVelocity = w.velocity;
        c.def.angularVelocity = w.angularVelocity;
        c.def.linearDamping = b->GetLinearDamping();
        c.def.angularDamping = b->GetAngularDamping();
        c.def.allowSleep = b->IsSleepingAllowed();
        c.def.awake = w.awake;
        c.def.fixedRotation = b->IsFixedRotation();
        c.def.bullet = b->IsBullet();
        c.def.enabled = w.enabled;
        c.def.gravityScale = b->GetGravityScale();
        std::vector<const b2Fixture*> fixtures;
        for (const b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext()) fixtures.push_back(f);
        // CreateFixture puts each new fixture first: made last to first, the list reads as the engine's.
        for (auto it = fixtures.rbegin(); it != fixtures.rend(); ++it) {
            const b2Fixture* f = *it;
            FixtureCopy fc;
            copyShape(*f->GetShape(), fc.shape);
            fc.friction = f->GetFriction();
            fc.restitution = f->GetRestitution();
            fc.density = f->GetDensity();
            fc.sensor = f->IsSensor();
            fc.filter = f->GetFilterData();
            c.fixtures.push_back(fc);
        }
        b->GetMassData(&c.mass);
        return c;
    }

    void emit(WorldOp op) { record_.ops.push_back(op); }

    void diff() {
        std::vector<const b2Body*> list;
        std::unordered_set<const b2Body*> pushedOrWoken;
        for (const b2Body* b = engine_.GetBodyList(); b; b = b->GetNext()) list.push_back(b);
        std::vector<Wanted> want(list.size());
        std::unordered_map<const b2Body*, std::size_t> at;
        for (std::size_t i = 0; i < list.size(); ++i) {
            want[i] = wanted(list[i]);
            at[list[i]] = i;
        }
        // A placed body wakes what touches it, as the engine's push does,
        // except a body it carries that is held asleep on it.
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (!want[i].pushed) continue;
            ++pendingCounts_.enginePushes;
            const core::PhysicsBody* placed = recordOf(list[i]);
            for (const b2ContactEdge* e = list[i]->GetContactList(); e; e = e->next) {
                const core::PhysicsBody* other = recordOf(e->other);
                if (other && placed && other->heldOn == placed->object && core::PhysicsSystem::heldInPlace(*other))
                    continue;
                if (auto it = at.find(e->other); it != at.end()) want[it->second].awake = true;
            }
        }
        // A body still held asleep after the push wakes if a trigger or a
        // collider came to overlap it or left it, as the engine's check
        // before the step finds (PhysicsSystem::overlapChanged), here at the
        // poses the push gives every body.
        for (std::size_t i = 0; i < list.size(); ++i) {
            const core::PhysicsBody* held = recordOf(list[i]);
            if (want[i].awake || !want[i].enabled || !held || !held->enabled || !held->held) continue;
            for (std::size_t j = 0; j < list.size() && !want[i].awake; ++j) {
                const core::PhysicsBody* other = recordOf(list[j]);
                if (j == i || !want[j].enabled || (other && other->object == held->heldOn)) continue;
                for (const b2Fixture* f = list[i]->GetFixtureList(); f && !want[i].awake; f = f->GetNext())
                    for (const b2Fixture* g = list[j]->GetFixtureList(); g && !want[i].awake; g = g->GetNext())
                        for (int fc = 0; fc < f->GetShape()->GetChildCount(); ++fc)
                            for (int gc = 0; gc < g->GetShape()->GetChildCount(); ++gc)
                                if (core::PhysicsSystem::overlapChanged(*f, fc, want[i].pose, *g, gc, want[j].pose,
                                                                        touching(list[i], f, fc, g, gc)))
                                    want[i].awake = true;
            }
        }

        // Gone, or replaced by another body at the same address.
        std::unordered_set<const b2Body*> present(list.begin(), list.end());
        for (auto it = tracked_.begin(); it != tracked_.end();) {
            const b2Body* b = it->first;
            const bool gone = !present.count(b);
            const core::PhysicsBody* pb = gone ? nullptr : recordOf(b);
            const bool replaced = !gone && ((pb ? pb->object : nullptr) != it->second.object ||
                                            fixtureCount(b) != it->second.fixtures);
            if (gone || replaced) {
                emit({WorldOp::Destroy, it->second.slot, 0, 0, {}, 0, 0});
                ++pendingCounts_.destroys;
                freeSlots_.push_back(it->second.slot);
                it = tracked_.erase(it);
            } else {
                ++it;
            }
        }
        // New bodies, last of the list first: CreateBody puts each first, so the order matches.
        for (std::size_t i = list.size(); i-- > 0;) {
            const b2Body* b = list[i];
            if (tracked_.count(b)) continue;
            std::uint32_t slot;
            if (!freeSlots_.empty()) {
                slot = freeSlots_.back();
                freeSlots_.pop_back();
            } else {
                slot = record_.slots++;
            }
            const core::PhysicsBody* pb = recordOf(b);
            tracked_[b] = {slot, pb ? pb->object : nullptr, fixtureCount(b)};
            record_.bodies.push_back(copyOf(b, want[i]));
            emit({WorldOp::Create, slot, static_cast<std::uint32_t>(record_.bodies.size() - 1), 0, {}, 0, 0});
            ++pendingCounts_.creates;
            created_.insert(b);
        }
        // Changes to the bodies both worlds hold.
        for (std::size_t i = 0; i < list.size(); ++i) {
            const b2Body* e = list[i];
            const Wanted& w = want[i];
            const std::uint32_t slot = tracked_[e].slot;
            if (created_.count(e)) continue;
            const b2Body* r = lockstep_->body(slot);
            if (!r) continue;
            if (r->GetType() != e->GetType()) {
                emit({WorldOp::Type, slot, static_cast<std::uint32_t>(e->GetType()), 0, {}, 0, 0});
                ++pendingCounts_.others;
            }
            if (r->GetGravityScale() != e->GetGravityScale()) {
                emit({WorldOp::Gravity, slot, 0, 0, {}, e->GetGravityScale(), 0});
                ++pendingCounts_.others;
            }
            const b2Fixture* fe = e->GetFixtureList();
            const b2Fixture* fr = r->GetFixtureList();
            for (std::uint32_t k = 0; fe && fr; fe = fe->GetNext(), fr = fr->GetNext(), ++k) {
                if (sameShape(*fe->GetShape(), *fr->GetShape())) continue;
                ShapeCopy s;
                if (!copyShape(*fe->GetShape(), s)) continue;
                record_.shapes.push_back(s);
                emit({WorldOp::Reshape, slot, static_cast<std::uint32_t>(record_.shapes.size() - 1), k, {}, 0, 0});
                ++pendingCounts_.others;
            }
            if (e->GetType() == b2_dynamicBody && (r->GetMass() != e->GetMass() || r->GetInertia() != e->GetInertia())) {
                b2MassData m;
                e->GetMassData(&m);
                emit({WorldOp::Mass, slot, 0, 0, m.center, m.mass, m.I});
                ++pendingCounts_.others;
            }
            if (r->IsEnabled() != w.enabled) {
                emit({w.enabled ? WorldOp::Enable : WorldOp::Disable, slot, 0, 0, {}, 0, 0});
                ++pendingCounts_.others;
            }
            const b2Transform& rt = r->GetTransform();
            if (!(rt.p == w.pose.p) || r->GetAngle() != w.angle) {
                emit({WorldOp::Transform, slot, 0, 0, w.pose.p, w.angle, 0});
                if (e->GetType() == b2_staticBody) ++pendingCounts_.staticMoves;
                else ++pendingCounts_.dynamicMoves;
                // Box2D in the two worlds may round a free body's step apart by
                // a hair (contacts of the copy start without the engine's
                // warm-start impulses): put right, and counted apart.
                if (!w.pushed && !carried(e) && (rt.p - w.pose.p).Length() < 1e-3f &&
                    std::fabs(r->GetAngle() - w.angle) < 1e-3f) {
                    ++pendingCounts_.drift;
                } else if (!w.pushed && !carried(e)) {
                    ++pendingCounts_.unexplained;
                    if (firstUnexplained_.empty()) {
                        const core::PhysicsBody* pb = recordOf(e);
                        char buf[200];
                        std::snprintf(buf, sizeof buf, " (first: \"%s\" at (%.5f, %.5f), %.5f rad in the engine, (%.5f, %.5f), %.5f rad in the replay)",
                                      pb && pb->object ? pb->object->name().c_str() : "a body", w.pose.p.x, w.pose.p.y,
                                      w.angle, rt.p.x, rt.p.y, r->GetAngle());
                        firstUnexplained_ = buf;
                    }
                }
            }
            if (w.awake && !r->IsAwake()) {
                emit({WorldOp::Wake, slot, 0, 0, {}, 0, 0});
                ++pendingCounts_.wakes;
            }
            if (!(r->GetLinearVelocity() == w.velocity) || r->GetAngularVelocity() != w.angularVelocity) {
                emit({WorldOp::Velocity, slot, 0, 0, w.velocity, w.angularVelocity, 0});
                ++pendingCounts_.velocities;
            }
            if (!w.awake && r->IsAwake()) {
                emit({WorldOp::Sleep, slot, 0, 0, {}, 0, 0});
                ++pendingCounts_.wakes;
            }
        }
        created_.clear();
    }

    void accumulate(const RecordCounts& c) {
        ++counts_.steps;
        counts_.creates += c.creates;
        counts_.destroys += c.destroys;
        counts_.staticMoves += c.staticMoves;
        counts_.dynamicMoves += c.dynamicMoves;
        counts_.velocities += c.velocities;
        counts_.wakes += c.wakes;
        counts_.others += c.others;
        counts_.enginePushes += c.enginePushes;
        counts_.unexplained += c.unexplained;
        counts_.drift += c.drift;
    }

    b2World& engine_;
    WorldRecord record_;
    std::unique_ptr<WorldReplay> lockstep_;
    std::unordered_map<const b2Body*, Tracked> tracked_;
    std::unordered_set<const b2Body*> created_;
    std::vector<std::uint32_t> freeSlots_;
    struct Saved {
        std::unordered_map<const b2Body*, Tracked> tracked;
        std::vector<std::uint32_t> freeSlots;
        std::uint32_t slots = 0;
        std::size_t bodies = 0, ops = 0, shapes = 0;
    } saved_;
    RecordCounts pendingCounts_;
    RecordCounts counts_;
    std::string firstUnexplained_;
};

}  // namespace bench_support
