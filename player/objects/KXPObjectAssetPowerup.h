#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/math/SGRect.h"
#include "player/objects/KXPObjectAsset.h"
#include "player/objects/KXPPowerupScene.h"
#include "player/progress/KXPChoices.h"

class KXModelAssetPowerup;
class KXModelObjectAssetPowerup;
class KXPAnimationObject;
class KXSound;

namespace sg {
class SGLabelBMFont;
}

// The collectable object of a level: coins, timed powers (magnet, strike, invincibility, changed
// gameplay values) and instant effects (kill all enemies, checkpoint, restart at the checkpoint,
// jump to the next checkpoint, end of the game), built from a powerup object model whose asset is a
// powerup asset.
//
// Life: 0 idle (collectable) -> 1 active (rewards, effect, start animation, duration countdown) ->
// 4 ended (effect undone, end sound) -> 5 removed (at once, or when a reward label's flight ends).
// A character touching it only requests state 1; rewards, effects and body moves happen in the
// powerup's own update after the world step. An exclusive type (anything but "kPowerupCoin" and
// "kPowerupNone") ends the scene's other active powerup of the same type first, so gameplay values
// never nest between two gameplay powerups. Deactivation runs at most once per activation: the
// activated flag is cleared before anything else, so neither a state change inside it nor the
// destructor can play the end sound or undo the effect a second time.
//
// Scene effects (magnet, flash, shake, checkpoints, restart, end of the game, the world's gravity)
// go through the KXPPowerupScene the scene source finds above the powerup; without one they do
// nothing. The destructor never reaches the scene (it may be going away too). Main thread only.
class KXPObjectAssetPowerup : public KXPObjectAsset {
public:
    // The game scene above a node (walking up its parents), or null. Installed by the screens layer.
    using SceneSource = std::function<std::shared_ptr<KXPPowerupScene>(sg::SGNode* from)>;

    // Restart bit of "kPowerupRestartCheckpoint" and "kPowerupNextCheckpoint": interface back at "UI".
    static constexpr int kRestartInterface = 8;
    // Reward labels rise and fade over this many seconds.
    static constexpr float kLabelFlight = 1.0f;

    // Animations, labels and the values of the model (see the class note). Type bits 0x4, linear
    // movement with a zero move vector, collision kind 1.
    explicit KXPObjectAssetPowerup(const std::shared_ptr<KXBaseModelObject>& model);
    // Deactivates an activated powerup (without scene effects), stops listening to the collector,
    // takes a start animation back from it and releases both animations.
    ~KXPObjectAssetPowerup() override;

    // An autoreleased powerup of the model; null for a null model.
    static KXPObjectAssetPowerup* create(const std::shared_ptr<KXBaseModelObject>& model);
    // An autoreleased powerup of a new placed-powerup model showing the asset (what an inventory
    // powerup used during play is made from); null for a null asset.
    static KXPObjectAssetPowerup* createForAsset(const std::shared_ptr<KXModelAssetPowerup>& asset);
    // Makes KXPObjectAsset::createAsset build powerups for powerup object models.
    static void registerAssetClass();
    // Where powerups find their game scene; an empty source means none.
    static void setSceneSource(SceneSource source);
    static const SceneSource& sceneSource();

    // Uses a powerup asset at once in the game scene above `camera`: a new powerup at the input
    // controller's tracked point, added to the camera layer one z above (above) or below the first
    // controlled character, collected by that character, activated, given its body and updated once.
    // Null (and nothing done) for a null asset or without a camera layer. The result is owned by the
    // camera layer.
    static KXPObjectAssetPowerup* useInScene(const std::shared_ptr<KXModelAssetPowerup>& asset, bool above,
                                             sg::SGNode* camera, b2World* world);

    // --- overrides ---

    // The asset's update, then the start sound's fade without a living character, the reward
    // labels' flight, the start animation's carrier placement, the duration countdown and the
    // pending checkpoint and end-of-game effects.
    void update(float dt) override;
    // Shows the start animation (or else the idle one) when it is the powerup's own hidden child;
    // hiding hides both.
    void setVisible(bool visible) override;
    // 0 resets the scale; 1 activates (ending another active powerup of an exclusive type first);
    // 4 from 1 deactivates; 5 deactivates a still activated powerup and forgets the collector.
    // Nothing when the state does not change.
    void setState(int state) override;
    // The idle animation as drawn at the node's current scales and rotation, around the position in
    // the world layer; each powerup measures its own.
    sg::SGRect boundingBox() override;
    // Awake only with a body.
    void wakeUp() override;
    // While the idle animation is the powerup's visible child with at least one piece.
    bool castsShadow() override;
    // Switching off is ignored in state 1.
    void setActive(bool active) override;
    // Only with an idle animation; the first fixture is a sensor (collected by overlap, never blocks).
    void createPhysicsBody(b2World* world, bool mayOmit) override;
    // A living, non-copy character touching an idle powerup becomes its collector and requests
    // state 1. Safe inside a world step.
    void beginContact(KXPObjectAsset* other, b2Contact* contact, bool fromWorld) override;
    // Nothing.
    void endContact(KXPObjectAsset* other, b2Contact* contact) override;

    // --- operations ---

    // Rewards, start sound and animation, camera effects and the type's effect; once per powerup.
    // Reached through setState(1).
    void activatePowerup();
    // End sound, the effect undone, animations taken back, and state 5 when no reward label flies;
    // only while activated. Reached through setState(4) from 1 and setState(5).
    void deactivatePowerup();
    // The start animation ended (non-looping ones): hidden and taken back from the collector.
    void onStartAnimationFinished();
    // The collector was removed: forgotten, and a playing start sound deleted.
    void onCollectorRemoved(KXPObjectAsset* collector, KXPObjectAsset* other);

    // --- queries ---

    std::shared_ptr<KXModelObjectAssetPowerup> powerupModel() const;
    // A copy of "Powerup Type".
    std::string powerupType() const;
    bool isActivated() const { return m_activated; }
    bool isExclusive() const { return m_exclusive; }
    bool isCharacterConstrained() const { return m_characterConstrained; }
    bool isScreenConstrained() const { return m_screenConstrained; }
    float remainingDuration() const { return m_remainingDuration; }
    KXPObjectAsset* collector() const { return m_collector; }
    KXPAnimationObject* idleAnimation() const { return m_idleAnimation; }
    KXPAnimationObject* startAnimation() const { return m_startAnimation; }
    sg::SGLabelBMFont* coinLabel() const { return m_coinLabel; }
    sg::SGLabelBMFont* pointsLabel() const { return m_pointsLabel; }
    bool isCoinLabelFlying() const { return m_coinLabelFlying; }
    bool isPointsLabelFlying() const { return m_pointsLabelFlying; }
    // The start sound while it plays, or null.
    KXSound* startSound() const;

private:
    // A reward label's flight: (60 t, 60 sin(pi t) - 20 t) from the powerup, fading over 1 s.
    void flyLabel(sg::SGLabelBMFont* label, bool flying, float& time, float dt);
    void placeCarrier();
    // Takes the start animation back from the collector (display stack or carried object) and hides it.
    void takeBackStartAnimation();
    // Hidden, stopped and out of its parent.
    static void retire(KXPAnimationObject* animation);
    void forgetCollector();
    // The game scene above the powerup, or null (always null while it is being destroyed).
    std::shared_ptr<KXPPowerupScene> scene();
    void applyEffect(KXPPowerupScene* scene);
    void undoEffect(KXPPowerupScene* scene);
    sg::SGLabelBMFont* makeLabel();

    KXPAnimationObject* m_idleAnimation = nullptr;
    KXPAnimationObject* m_startAnimation = nullptr;
    bool m_coinLabelFlying = false;
    float m_coinLabelTime = 0.0f;
    sg::SGLabelBMFont* m_coinLabel = nullptr;
    bool m_pointsLabelFlying = false;
    float m_pointsLabelTime = 0.0f;
    sg::SGLabelBMFont* m_pointsLabel = nullptr;
    bool m_characterConstrained = false;
    bool m_screenConstrained = false;
    bool m_nextCheckpointPending = false;
    bool m_endGamePending = false;
    float m_remainingDuration = 0.0f;
    bool m_exclusive = false;
    // "Powerup Type" and "Animation Behaviour", read when the powerup is made.
    KXPPowerupKind m_kind = KXPPowerupKind::kOther;
    KXPPowerupBehaviour m_behaviour = KXPPowerupBehaviour::kOther;
    bool m_activated = false;
    // Not retained; cleared by the collector's on-removed listener.
    KXPObjectAsset* m_collector = nullptr;
    // The start sound deletes itself when it ends: it is used only while its serial is live.
    KXSound* m_startSound = nullptr;
    std::uint64_t m_startSoundSerial = 0;
    // The world whose gravity a gameplay powerup changed (the scene's world outlives its objects).
    b2World* m_gravityWorld = nullptr;
    bool m_destroying = false;
};
