/*
 * Holds one character at a time and queues copies of it at nearby portals of the same group. A
 * contact stores the character and listens for its removal; update then applies state 1 in each
 * frame, and setState does the work through transport. m_captured links these steps: while it is
 * null, state 1 does nothing beyond the base call. The capture ends in letGo or onCapturedRemoved,
 * so the raw pointer is dropped before it can go stale.
 */
#include "player/objects/KXPObjectAssetTeleport.h"

#include <cmath>
#include <vector>

#include "description/models/objects/KXModelObjectTeleport.h"
#include "player/objects/KXPLevelObjectScene.h"

KXPObjectAssetTeleport::KXPObjectAssetTeleport(const std::shared_ptr<KXBaseModelObject>& model)
    : KXPObjectAsset(model)
{
    setType(KXPObjectTypeTeleport);
    m_collisionKind = kCharacterCollision;
}

KXPObjectAssetTeleport::~KXPObjectAssetTeleport()
{
    // The character's listener entry points at this portal, so it has to go before the portal
    // does.
    letGo();
}

KXPObjectAssetTeleport* KXPObjectAssetTeleport::create(const std::shared_ptr<KXBaseModelObject>& model)
{
    auto* teleport = new KXPObjectAssetTeleport(model);
    teleport->autorelease();
    return teleport;
}

void KXPObjectAssetTeleport::registerAssetClass()
{
    KXPObjectAsset::registerAssetClass(KXModelObjectTeleport::staticType(),
                                       [](const std::shared_ptr<KXBaseModelObject>& model) -> KXPObjectAsset* {
                                           return create(model);
                                       });
}

std::shared_ptr<KXModelObjectTeleport> KXPObjectAssetTeleport::teleportModel() const
{
    return std::dynamic_pointer_cast<KXModelObjectTeleport>(m_model);
}

float KXPObjectAssetTeleport::groupId() const
{
    const std::shared_ptr<KXModelObjectTeleport> model = teleportModel();
    return model ? model->groupID() : 0.0f;
}

void KXPObjectAssetTeleport::createPhysicsBody(b2World* world, bool mayOmit)
{
    KXPObjectAsset::createPhysicsBody(world, mayOmit);
    makeBodyFloatingSensor();
}

void KXPObjectAssetTeleport::beginContact(KXPObjectAsset* other, b2Contact* contact, bool fromWorld)
{
    (void)contact;
    (void)fromWorld;
    const std::shared_ptr<KXModelObjectTeleport> model = teleportModel();
    if (!isActive() || !model || model->exitOnly() || m_state == KXPObjectStateActive ||
        m_state == KXPObjectStateDying || other == nullptr) {
        return;
    }
    const int type = other->getType();
    const int state = other->getState();
    if ((type & KXPObjectTypeCharacter) == 0 || (type & KXPObjectTypeSpawnedCopy) != 0 ||
        state == KXPObjectStateDying || state == KXPObjectStateRemoved) {
        return;
    }
    // Any earlier capture is dropped first, so the portal listens to one character at a time and
    // the count restarts for the new one.
    letGo();
    m_captured = other;
    m_transports = 0;
    other->addListener(KXPAssetListenerOnRemoved, this, &KXPObjectAssetTeleport::onCapturedRemoved);
    requestState(KXPObjectStateActive);
}

void KXPObjectAssetTeleport::update(float dt)
{
    (void)dt;
    // Applying state 1 again is intended even if the portal is already in it: each call is one
    // more attempt to transport.
    if (m_captured != nullptr) {
        setState(KXPObjectStateActive);
    }
}

void KXPObjectAssetTeleport::setState(int state)
{
    KXPObjectAsset::setState(state);
    if (state == KXPObjectStateRemoved) {
        letGo();
        return;
    }
    if (state != KXPObjectStateActive) {
        return;
    }
    const std::shared_ptr<KXModelObjectTeleport> model = teleportModel();
    // With no target in reach the character stays captured, and neither the count nor "Single Use"
    // is touched; the next update tries again.
    if (!model || !transport()) {
        return;
    }
    if (m_captured != nullptr && model->deleteInputObject()) {
        KXPObjectAsset* entered = m_captured;
        // letGo clears m_captured, hence the local pointer. The listener goes first so that the
        // removal below is not reported back to this portal.
        letGo();
        entered->setState(KXPObjectStateRemoved);
        setActive(true);
        // This nested call ends right after the base call, and control comes back here for the
        // "Single Use" check.
        setState(KXPObjectStateIdle);
    } else if (m_captured != nullptr && ++m_transports >= kMaxTransportsPerCapture) {
        // Enough copies of one capture: the character stays where it is, free.
        letGo();
        setActive(true);
        setState(KXPObjectStateIdle);
    }
    if (model->singleUse()) {
        // State 5 also lets go of a character that is still captured.
        setState(KXPObjectStateRemoved);
    }
}

bool KXPObjectAssetTeleport::transport()
{
    const std::shared_ptr<KXPLevelObjectScene> scene = KXPLevelObjectScene::above(this);
    const std::shared_ptr<KXModelObjectTeleport> model = teleportModel();
    if (scene == nullptr || m_captured == nullptr || !model) {
        return false;
    }
    const float radius = model->searchRadius();
    const sg::SGPoint here = getPosition();
    bool found = false;
    for (KXPObject* target : scene->teleportsOfGroup(groupId())) {
        // The portal is in its own group at distance 0, so without this test it would be its own
        // target for any positive radius.
        if (target == this) {
            continue;
        }
        const sg::SGPoint there = target->getPosition();
        const float distance = std::hypot(there.x - here.x, there.y - here.y);
        // The limit itself is out of reach: a target 30 across and 40 up is 50 away, found with a
        // radius of 51 but not with 50. A radius of 0 finds nothing.
        if (distance < radius) {
            scene->queueTeleport(m_captured, target);
            target->setActive(false);
            found = true;
        }
    }
    return found;
}

void KXPObjectAssetTeleport::onCapturedRemoved(KXPObjectAsset* asset, KXPObjectAsset* other)
{
    (void)other;
    // A report about a character no longer held must not reset a newer capture.
    if (asset != m_captured) {
        return;
    }
    m_captured = nullptr;
    setActive(true);
    setState(KXPObjectStateIdle);
}

void KXPObjectAssetTeleport::letGo()
{
    if (m_captured != nullptr) {
        m_captured->removeListener(this);
        m_captured = nullptr;
    }
}
