/*
 * Creates and destroys Box2D bodies and fixtures, and postpones destruction that is asked for
 * while the world is locked. Refused calls are counted in one shared store, which also lists the
 * bodies and fixtures waiting for destruction. flush() empties the lists for one world after its
 * step, and forgetWorld() drops them when the world is about to go. Creation is not postponed: the
 * caller gets null and has to ask again.
 */
#include "player/objects/KXPPhysicsGuard.h"

#include <algorithm>
#include <vector>

#include "description/store/PlayerLog.h"

namespace {

// Shared by all worlds and does not own its pointers, which is why flush() and forgetWorld() pick
// out entries by world.
struct Kept {
    std::vector<b2Body*> bodies;
    std::vector<b2Fixture*> fixtures;
    std::size_t violations = 0;
    bool logged = false;
};

Kept& kept()
{
    static Kept instance;
    return instance;
}

void violation(const char* what)
{
    Kept& k = kept();
    // Every attempt is counted, but only the first is logged until resetViolations() is called.
    ++k.violations;
    if (!k.logged) {
        k.logged = true;
        playerLog("[KXPPhysicsGuard] %s inside a world step refused", what);
    }
}

void zeroUserData(b2Body* body)
{
    // The body stays in the world until the flush, so code that reads user data in the rest of the
    // step must find 0 instead of an object that may be gone.
    body->GetUserData().pointer = 0;
    for (b2Fixture* fixture = body->GetFixtureList(); fixture; fixture = fixture->GetNext()) {
        fixture->GetUserData().pointer = 0;
    }
}

} // namespace

bool KXPPhysicsGuard::isLocked(const b2World* world)
{
    return world && world->IsLocked();
}

b2Body* KXPPhysicsGuard::createBody(b2World* world, const b2BodyDef& definition)
{
    if (!world) {
        return nullptr;
    }
    if (world->IsLocked()) {
        violation("body creation");
        return nullptr;
    }
    return world->CreateBody(&definition);
}

b2Fixture* KXPPhysicsGuard::createFixture(b2Body* body, const b2FixtureDef& definition)
{
    if (!body || !definition.shape) {
        return nullptr;
    }
    if (body->GetWorld()->IsLocked()) {
        violation("fixture creation");
        return nullptr;
    }
    return body->CreateFixture(&definition);
}

void KXPPhysicsGuard::destroyBody(b2Body* body)
{
    if (!body) {
        return;
    }
    if (body->GetWorld()->IsLocked()) {
        violation("body destruction");
        zeroUserData(body);
        Kept& k = kept();
        // Fixtures of the body go with it.
        k.fixtures.erase(std::remove_if(k.fixtures.begin(), k.fixtures.end(),
                                        [body](b2Fixture* fixture) { return fixture->GetBody() == body; }),
                         k.fixtures.end());
        // A second request for the same body must not add it again, or flush() would destroy it
        // twice.
        if (std::find(k.bodies.begin(), k.bodies.end(), body) == k.bodies.end()) {
            k.bodies.push_back(body);
        }
        return;
    }
    body->GetWorld()->DestroyBody(body);
}

void KXPPhysicsGuard::destroyFixture(b2Fixture* fixture)
{
    if (!fixture) {
        return;
    }
    b2Body* body = fixture->GetBody();
    if (body->GetWorld()->IsLocked()) {
        violation("fixture destruction");
        fixture->GetUserData().pointer = 0;
        Kept& k = kept();
        if (std::find(k.fixtures.begin(), k.fixtures.end(), fixture) == k.fixtures.end()) {
            k.fixtures.push_back(fixture);
        }
        return;
    }
    body->DestroyFixture(fixture);
}

void KXPPhysicsGuard::flush(b2World* world)
{
    if (!world || world->IsLocked()) {
        return;
    }
    Kept& k = kept();
    // The entries leave the shared list before anything is destroyed, since Box2D can call the
    // contact listener during destruction, and a listener that came back to the guard would change
    // the list being walked.
    std::vector<b2Fixture*> fixtures;
    for (auto it = k.fixtures.begin(); it != k.fixtures.end();) {
        if ((*it)->GetBody()->GetWorld() == world) {
            fixtures.push_back(*it);
            it = k.fixtures.erase(it);
        } else {
            ++it;
        }
    }
    // Fixtures go before bodies: destroying a body frees its fixtures, and a fixture kept after
    // its body was kept would then be a dangling pointer.
    for (b2Fixture* fixture : fixtures) {
        fixture->GetBody()->DestroyFixture(fixture);
    }
    std::vector<b2Body*> bodies;
    for (auto it = k.bodies.begin(); it != k.bodies.end();) {
        if ((*it)->GetWorld() == world) {
            bodies.push_back(*it);
            it = k.bodies.erase(it);
        } else {
            ++it;
        }
    }
    for (b2Body* body : bodies) {
        world->DestroyBody(body);
    }
}

void KXPPhysicsGuard::forgetWorld(b2World* world)
{
    Kept& k = kept();
    // The world is found through the fixture and its body, so both must still exist; after the
    // world's deletion these reads would touch freed memory.
    k.fixtures.erase(std::remove_if(k.fixtures.begin(), k.fixtures.end(),
                                    [world](b2Fixture* f) { return f->GetBody()->GetWorld() == world; }),
                     k.fixtures.end());
    k.bodies.erase(std::remove_if(k.bodies.begin(), k.bodies.end(),
                                  [world](b2Body* b) { return b->GetWorld() == world; }),
                   k.bodies.end());
}

std::size_t KXPPhysicsGuard::violations()
{
    return kept().violations;
}

void KXPPhysicsGuard::resetViolations()
{
    // Also rearms the log, so the next violation is written out again; what waits for flush() is
    // kept.
    kept().violations = 0;
    kept().logged = false;
}
