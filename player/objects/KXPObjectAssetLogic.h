#pragma once

#include <memory>
#include <string>

#include <box2d/box2d.h>

#include "description/models/KXModelChoices.h"
#include "player/objects/KXPObjectAsset.h"

class KXBaseModelObjectLogic;

// An invisible trigger area of a level (a logic object model). When a unit of the obstacle asset the
// trigger names begins touching it, the trigger changes that unit with its one operation ("kAdd",
// "kMultiply" or "kReplace"; any other text changes nothing): linear and angular velocity and node
// scale at once, position and rotation queued for the unit's next update (bodies never move inside
// the world step). Empty modifiers, or empty components of one, change nothing. A unit that stays
// inside is changed once per beginning contact. Main thread, called inside the world step.
class KXPObjectAssetLogic : public KXPObjectAsset {
public:
    // Trigger asset (type 0x80), collision kind 1, platform object type, no sleep or destroy kind.
    explicit KXPObjectAssetLogic(const std::shared_ptr<KXBaseModelObject>& model);

    // An autoreleased trigger of the model.
    static KXPObjectAssetLogic* create(const std::shared_ptr<KXBaseModelObject>& model);
    // Makes KXPObjectAsset::createAsset build triggers for logic models.
    static void registerAssetClass();

    // Never casts a shadow.
    bool castsShadow() override;
    // The asset's body made dynamic with its first fixture a sensor and no gravity.
    void createPhysicsBody(b2World* world, bool mayOmit) override;
    // The whole behaviour (no listeners, no damage): see the class note.
    void beginContact(KXPObjectAsset* other, b2Contact* contact, bool fromWorld) override;

    std::shared_ptr<KXBaseModelObjectLogic> logicModel() const;

    // value op modifier for the three operations; an unknown operation keeps value.
    static float applyOperation(KXLogicAffectOperation operation, float value, float modifier);
};
