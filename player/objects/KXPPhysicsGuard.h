#pragma once

#include <cstddef>

#include <box2d/box2d.h>

// The one door through which the runtime creates and destroys Box2D bodies and fixtures. Box2D's
// world is locked during b2World::Step (contact callbacks included), and Debian's Box2D aborts on a
// creation or destruction then. The guard checks b2World::IsLocked (one load, always on, so release
// builds keep the check): inside a step it refuses the creation (returns null) or keeps the
// destruction for flush(), counts a violation and logs it once per process. Tests assert that the
// count stays 0: no game-object code reaches a creation or destruction inside a step.
// Main thread only.
class KXPPhysicsGuard {
public:
    KXPPhysicsGuard() = delete;

    // Null (a violation) inside a step.
    static b2Body* createBody(b2World* world, const b2BodyDef& definition);
    // Null (a violation) inside a step, or without a body or shape.
    static b2Fixture* createFixture(b2Body* body, const b2FixtureDef& definition);
    // Inside a step: a violation; the body is disabled from further calls by zeroing its user data and
    // its fixtures' user data and destroyed by the next flush().
    static void destroyBody(b2Body* body);
    // Inside a step: a violation; the fixture's user data is zeroed and it is destroyed by flush().
    static void destroyFixture(b2Fixture* fixture);
    // Destroys what was kept from inside a step of that world (call after b2World::Step); nothing
    // while the world is locked.
    static void flush(b2World* world);
    // Forgets what was kept for that world without touching it (call before deleting the world, which
    // frees its bodies itself).
    static void forgetWorld(b2World* world);

    // Attempts inside a step since the process started (or the last resetViolations).
    static std::size_t violations();
    static void resetViolations();
    // Whether the world is inside its step; false for null.
    static bool isLocked(const b2World* world);
};
