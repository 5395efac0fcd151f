#pragma once

#include <initializer_list>

#include <box2d/box2d.h>

#include "player/objects/KXPContactListener.h"
#include "player/objects/KXPObject.h"
#include "player/objects/KXPPhysicsGuard.h"

namespace objects_test {

// A real Box2D world for runtime-object tests, set up as a game scene sets up its own: gravity
// (0, -10) m/s^2 unless given, KXPContactListener installed, stepped at 1/60 s with 6 velocity and 6
// position iterations, and the physics guard flushed after every step.
//
//   objects_test::PhysicsWorld physics;
//   asset->createPhysicsBody(physics.world(), false);
//   physics.frame({asset, other}, 30);   // 30 frames: a step, then every object's update(1/60)
//
// Objects that own bodies must be released before the PhysicsWorld goes (as in a scene, objects die
// before their world). Body creation or destruction inside a step is counted by
// KXPPhysicsGuard::violations(); the constructor sets the count back to 0 so that a test can assert
// it stays there.
class PhysicsWorld {
public:
    static constexpr float kStep = 1.0f / 60.0f;
    static constexpr int kVelocityIterations = 6;
    static constexpr int kPositionIterations = 6;

    explicit PhysicsWorld(const b2Vec2& gravity = b2Vec2(0.0f, -10.0f))
        : m_world(gravity)
    {
        m_world.SetContactListener(&m_listener);
        KXPPhysicsGuard::resetViolations();
    }
    ~PhysicsWorld() { KXPPhysicsGuard::forgetWorld(&m_world); }
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    b2World* world() { return &m_world; }
    KXPContactListener& listener() { return m_listener; }

    // count world steps, each followed by the guard's flush; no object updates.
    void step(int count = 1)
    {
        for (int i = 0; i < count; ++i) {
            m_world.Step(kStep, kVelocityIterations, kPositionIterations);
            KXPPhysicsGuard::flush(&m_world);
        }
    }

    // count frames as a game scene runs them: a world step, then update(kStep) of every object in list
    // order.
    void frame(std::initializer_list<KXPObject*> objects, int count = 1)
    {
        for (int i = 0; i < count; ++i) {
            step();
            for (KXPObject* object : objects) {
                object->update(kStep);
            }
        }
    }

private:
    // Declared before the world: the world keeps a pointer to it.
    KXPContactListener m_listener;
    b2World m_world;
};

} // namespace objects_test
