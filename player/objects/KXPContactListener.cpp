/*
 * Passes Box2D contact reports on to the two game objects involved, looking both up before calling
 * either, so that neither hears of a contact the other cannot be told about.
 */
#include "player/objects/KXPContactListener.h"

#include "player/objects/KXPObjectAsset.h"

KXPObjectAsset* KXPContactListener::objectOf(const b2Fixture* fixture)
{
    if (!fixture) {
        return nullptr;
    }
    // GetUserData is not const in Box2D 2.4; reading it changes nothing.
    return reinterpret_cast<KXPObjectAsset*>(const_cast<b2Fixture*>(fixture)->GetUserData().pointer);
}

void KXPContactListener::BeginContact(b2Contact* contact)
{
    KXPObjectAsset* a = objectOf(contact->GetFixtureA());
    KXPObjectAsset* b = objectOf(contact->GetFixtureB());
    if (!a || !b) {
        return;
    }
    a->beginContact(b, contact, true);
    b->beginContact(a, contact, true);
}

void KXPContactListener::EndContact(b2Contact* contact)
{
    KXPObjectAsset* a = objectOf(contact->GetFixtureA());
    KXPObjectAsset* b = objectOf(contact->GetFixtureB());
    if (!a || !b) {
        return;
    }
    // Box2D also reports an end when a touching body or fixture is destroyed, so both objects must
    // still exist then.
    a->endContact(b, contact);
    b->endContact(a, contact);
}

void KXPContactListener::PreSolve(b2Contact* contact, const b2Manifold* oldManifold)
{
    KXPObjectAsset* a = objectOf(contact->GetFixtureA());
    KXPObjectAsset* b = objectOf(contact->GetFixtureB());
    if (!a || !b) {
        return;
    }
    // Box2D enables a contact again at its next update, so disabling it here lasts one step.
    a->preSolve(b, contact, oldManifold);
    b->preSolve(a, contact, oldManifold);
}
