#pragma once

#include <memory>

#include <box2d/box2d.h>

#include "player/objects/KXPObjectAsset.h"

// An invisible gate of a level (a gatekeeper model) that lets "Passed Amount" characters through:
// every character contact is counted, and a character whose contact brings the count above the
// amount is removed at its next update. The count never decreases; a level section made again makes
// a new gate. Main thread, called inside the world step.
class KXPObjectAssetGatekeeper : public KXPObjectAsset {
public:
    // Trigger asset (type 0x80), collision kind 1.
    explicit KXPObjectAssetGatekeeper(const std::shared_ptr<KXBaseModelObject>& model);

    // An autoreleased gate of the model.
    static KXPObjectAssetGatekeeper* create(const std::shared_ptr<KXBaseModelObject>& model);
    // Makes KXPObjectAsset::createAsset build gates for gatekeeper models.
    static void registerAssetClass();

    // The asset's body made dynamic with its first fixture a sensor and no gravity.
    void createPhysicsBody(b2World* world, bool mayOmit) override;
    // Logs every contact; counts characters and removes those past the amount (no listeners, no damage).
    void beginContact(KXPObjectAsset* other, b2Contact* contact, bool fromWorld) override;

    int passedCount() const { return m_passedCount; }

private:
    int m_passedCount = 0;
};
