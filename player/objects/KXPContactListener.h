#pragma once

#include <box2d/box2d.h>

class KXPObjectAsset;

// Connects a game scene's Box2D world to its game objects: every begin-contact,
// end-contact and pre-solve report of the step goes to both objects of the contact, fixture A's object
// first, each told about the other. A fixture's user data (pointer) is its KXPObjectAsset; a contact
// with a fixture that has none reaches neither object. The second object is called even when the first
// disabled the contact. PostSolve keeps Box2D's empty default. Runs inside the world step: the object
// operations it calls must not create or destroy bodies or fixtures.
class KXPContactListener : public b2ContactListener {
public:
    void BeginContact(b2Contact* contact) override;
    void EndContact(b2Contact* contact) override;
    void PreSolve(b2Contact* contact, const b2Manifold* oldManifold) override;

    // The game object of a fixture's user data, or null (also for a null fixture).
    static KXPObjectAsset* objectOf(const b2Fixture* fixture);
};
