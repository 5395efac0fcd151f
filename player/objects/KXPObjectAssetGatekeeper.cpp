/*
 * Counts character contacts on a sensor body and requests removal once the model's limit is
 * exceeded. The base class builds the body, which is then turned into a sensor, so characters are
 * detected without being blocked.
 */
#include "player/objects/KXPObjectAssetGatekeeper.h"

#include "description/models/objects/KXModelObjectGatekeeper.h"
#include "description/store/PlayerLog.h"

KXPObjectAssetGatekeeper::KXPObjectAssetGatekeeper(const std::shared_ptr<KXBaseModelObject>& model)
    : KXPObjectAsset(model)
{
    setType(KXPObjectTypeTriggerAsset);
    m_collisionKind = kCharacterCollision;
}

KXPObjectAssetGatekeeper* KXPObjectAssetGatekeeper::create(const std::shared_ptr<KXBaseModelObject>& model)
{
    auto* gate = new KXPObjectAssetGatekeeper(model);
    gate->autorelease();
    return gate;
}

void KXPObjectAssetGatekeeper::registerAssetClass()
{
    KXPObjectAsset::registerAssetClass(KXModelObjectGatekeeper::staticType(),
                                       [](const std::shared_ptr<KXBaseModelObject>& model) -> KXPObjectAsset* {
                                           return create(model);
                                       });
}

void KXPObjectAssetGatekeeper::createPhysicsBody(b2World* world, bool mayOmit)
{
    KXPObjectAsset::createPhysicsBody(world, mayOmit);
    // Must follow the base call, which creates the body this changes.
    makeBodyFloatingSensor();
}

void KXPObjectAssetGatekeeper::beginContact(KXPObjectAsset* other, b2Contact* contact, bool fromWorld)
{
    (void)contact;
    (void)fromWorld;
    playerLog("gatekeeper begin contact");
    if (!other || (other->getType() & KXPObjectTypeCharacter) == 0) {
        return;
    }
    // Counts contacts, not distinct characters: one that leaves and touches again is counted
    // twice.
    ++m_passedCount;
    auto gate = std::dynamic_pointer_cast<KXModelObjectGatekeeper>(m_model);
    const float amount = gate ? gate->passedAmount() : 0.0f;
    // With an amount of 2, the third contact gives 2 < 3 and removes that character; without a
    // gatekeeper model the first one already goes.
    if (amount < static_cast<float>(m_passedCount)) {
        other->requestState(KXPObjectStateRemoved);
    }
}
