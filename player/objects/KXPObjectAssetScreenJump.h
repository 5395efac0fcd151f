#pragma once

#include <memory>
#include <string>

#include <box2d/box2d.h>

#include "player/objects/KXPObjectAsset.h"

class KXModelObjectScreenJump;

// A trigger of a level (a screen-jump model) that sends the game along the world node's port named
// like the model when a character (not a spawned copy, not dying or removed) touches it. The switch
// runs at the jump's next update: the game scene above it switches with the model's "Pause Current
// World", the restart operation of its "Function" and a scores snapshot; then the jump goes back to
// state 0 at its next update, ready for the next contact. Without a game scene above it
// (KXPLevelObjectScene) nothing happens. Main thread; the contact only requests the state.
class KXPObjectAssetScreenJump : public KXPObjectAsset {
public:
    // Scores operation of every screen jump: a snapshot of the world being left.
    static constexpr int kScoresSnapshot = 1;

    // Trigger asset (type 0x80), collision kind 1.
    explicit KXPObjectAssetScreenJump(const std::shared_ptr<KXBaseModelObject>& model);

    // An autoreleased screen jump of the model.
    static KXPObjectAssetScreenJump* create(const std::shared_ptr<KXBaseModelObject>& model);
    // Makes KXPObjectAsset::createAsset build screen jumps for their models.
    static void registerAssetClass();
    // The restart bits of a "Function": 2 for "kStartKeepScores", 0 for "kStartCheckpointJump", 6 for
    // any other text (a full restart).
    static int restartOperation(const std::string& function);

    // 1 switches the scene (see the class note).
    void setState(int state) override;
    // The asset's body made dynamic with its first fixture a sensor and no gravity.
    void createPhysicsBody(b2World* world, bool mayOmit) override;
    // A living character requests state 1; no listeners, no damage.
    void beginContact(KXPObjectAsset* other, b2Contact* contact, bool fromWorld) override;

    std::shared_ptr<KXModelObjectScreenJump> screenJumpModel() const;
};
