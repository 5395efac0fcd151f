/*
 * Takes a collectable powerup from touch to removal. beginContact() records the collecting
 * character and requests the active state, setState() turns state changes into activatePowerup()
 * or deactivatePowerup(), and update() drives what takes time: sound fade, reward labels,
 * placement, countdown and deferred scene effects. activatePowerup() may hand the start animation
 * over to the collector, so takeBackStartAnimation() has to run before forgetCollector() clears
 * that pointer. The powerup holds its own reference to both animations, which lets them leave one
 * parent and join another without being destroyed.
 */
#include "player/objects/KXPObjectAssetPowerup.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "audio/sound/KXSound.h"
#include "description/models/KXModelGeneralSettings.h"
#include "description/models/assets/KXModelAssetPowerup.h"
#include "description/models/objects/KXModelObjectAssetPowerup.h"
#include "description/models/resources/KXModelAnimation.h"
#include "description/models/resources/KXModelFont.h"
#include "description/store/KXModelController.h"
#include "engine/director/SGDirector.h"
#include "engine/labels/SGLabelBMFont.h"
#include "player/gameplay/KXPGameplaySettings.h"
#include "player/objects/KXPAnimationObject.h"
#include "player/objects/KXPInputController.h"
#include "player/objects/KXPObjectAssetCharacter.h"
#include "player/objects/KXPPhysicsGuard.h"
#include "player/progress/KXPScoreStore.h"

namespace {

// Start and end sounds share this channel.
constexpr int kPowerupSoundChannel = 1;
constexpr float kPowerupPi = 3.14159265f;
// Given to the controlled characters along one axis only; applyEffect() picks the axis from the
// game's orientation.
constexpr float kStrikeSpeed = 30.0f;

KXPObjectAssetPowerup::SceneSource& sceneSourceSlot()
{
    // A function-local static is built on first use, so a source can be installed during start-up
    // whatever the initialisation order of other statics.
    static KXPObjectAssetPowerup::SceneSource source;
    return source;
}

// The controlled characters, or none without a controller.
std::vector<KXPObjectAssetCharacter*> controlledCharacters()
{
    KXPInputController* controller = KXPInputController::current();
    return controller ? controller->characterList() : std::vector<KXPObjectAssetCharacter*>();
}

bool livingCharacter()
{
    KXPInputController* controller = KXPInputController::current();
    // Without a controller the answer is true, so character-bound start animations still show and
    // update() does not fade the start sound.
    return controller ? controller->hasActiveCharacter() : true;
}

// Out of its parent without stopping its actions (it may be shown again elsewhere).
void leaveParent(sg::SGNode* node)
{
    if (node && node->getParent()) {
        node->removeFromParentAndCleanup(false);
    }
}

} // namespace

// --- set-up ---

KXPObjectAssetPowerup::KXPObjectAssetPowerup(const std::shared_ptr<KXBaseModelObject>& model)
    : KXPObjectAsset(model)
{
    setType(KXPObjectTypePowerup);
    m_linearMovement = true;
    m_collisionKind = kCharacterCollision;
    const std::shared_ptr<KXModelObjectAssetPowerup> powerup = powerupModel();
    if (!powerup) {
        return;
    }
    // A model without an idle animation still gives a working powerup, but createPhysicsBody()
    // then makes no body for it, so it cannot be collected by overlap.
    if (const std::shared_ptr<KXModelAnimation> idle = powerup->idleAnimation()) {
        // Plain construction: this reference is the powerup's.
        m_idleAnimation = new KXPAnimationObject(idle, true);
        m_idleAnimation->setOpacityFactor(powerup->opacity(0, 0.0f));
        addChild(m_idleAnimation);
    }
    if (const std::shared_ptr<KXModelAnimation> start = powerup->startAnimation()) {
        m_startAnimation = new KXPAnimationObject(start, true);
        // Only a non-looping animation gets the callback. A looping one stays until
        // deactivatePowerup() stops it, or until placeCarrier() sees the collector dying.
        if (!start->loop()) {
            m_startAnimation->completionCallback = [this]() { onStartAnimationFinished(); };
        }
        // Hidden and without a parent until activatePowerup() adds it; until then the powerup's
        // own reference is all that this class keeps on it.
        m_startAnimation->setVisible(false);
        m_startAnimation->setZOrder(powerup->zDepth());
    }
    // The label only displays the reward. A reward of 5 coins with the display switched off makes
    // no label, yet activatePowerup() still adds the 5 coins.
    if (powerup->rewardCoins() >= 1 && powerup->showCoinReward()) {
        m_coinLabel = makeLabel();
    }
    if (powerup->rewardPoints() >= 1 && powerup->showPointsReward()) {
        m_pointsLabel = makeLabel();
    }
    // The texts are turned into flags and enums once here, so the later code compares values and
    // does not read the model's text each frame.
    const KXPPowerupConstraint placement = powerupConstraintFromText(powerup->animationPlacement());
    m_characterConstrained = placement == KXPPowerupConstraint::kPowerupCharacterConstraint;
    m_screenConstrained = placement == KXPPowerupConstraint::kPowerupScreenConstraint;
    m_kind = powerupKindFromText(powerup->powerupType());
    m_behaviour = powerupBehaviourFromText(powerup->animationBehaviour());
    m_exclusive = m_kind != KXPPowerupKind::kPowerupCoin && m_kind != KXPPowerupKind::kPowerupNone;
    // Loaded here but counted down only in the active state, so time spent waiting to be collected
    // costs nothing.
    m_remainingDuration = powerup->duration();
}

// Uses the first font of the model store. Null is a valid result: the reward is then paid without
// a flying label, and with no label at all deactivatePowerup() goes straight to the removed state.
sg::SGLabelBMFont* KXPObjectAssetPowerup::makeLabel()
{
    const std::vector<std::shared_ptr<KXModelFont>> fonts = KXModelController::shared()->getModels<KXModelFont>();
    if (fonts.empty() || !fonts.front()) {
        return nullptr;
    }
    sg::SGLabelBMFont* label = fonts.front()->createLabel();
    if (!label) {
        return nullptr;
    }
    label->setVisible(false);
    label->setAnchorPoint(sg::SGPoint(0.5f, 0.5f));
    label->setAlignment(sg::kTextAlignmentCenter);
    label->setPosition(sg::SGPoint(0.0f, 0.0f));
    addChild(label);
    // The child reference is enough: the factory's own goes.
    label->release();
    return label;
}

KXPObjectAssetPowerup::~KXPObjectAssetPowerup()
{
    // Set before anything else: from here on scene() returns null and deactivatePowerup() skips
    // its final setState(), so no state change starts on a half-destroyed object.
    m_destroying = true;
    // The start sound plays on and deletes itself; the powerup only forgets it.
    m_startSound = nullptr;
    m_startSoundSerial = 0;
    // With no scene, undoEffect() still restores changed gameplay settings and takes the powerup
    // off the characters' active lists; it leaves the magnet switch and the world's gravity alone.
    if (m_activated) {
        deactivatePowerup();
    }
    // Needs the collector pointer, so it comes before forgetCollector().
    takeBackStartAnimation();
    forgetCollector();
    if (m_startAnimation) {
        // The callback captures this powerup. It is cleared before the release because another
        // holder could keep the animation alive beyond the powerup.
        m_startAnimation->completionCallback = nullptr;
        leaveParent(m_startAnimation);
        m_startAnimation->release();
        m_startAnimation = nullptr;
    }
    if (m_idleAnimation) {
        m_idleAnimation->release();
        m_idleAnimation = nullptr;
    }
}

KXPObjectAssetPowerup* KXPObjectAssetPowerup::create(const std::shared_ptr<KXBaseModelObject>& model)
{
    if (!model) {
        return nullptr;
    }
    auto* powerup = new KXPObjectAssetPowerup(model);
    // The caller has to add the result to a parent or retain it, or the autorelease pool frees it.
    powerup->autorelease();
    return powerup;
}

KXPObjectAssetPowerup* KXPObjectAssetPowerup::createForAsset(const std::shared_ptr<KXModelAssetPowerup>& asset)
{
    if (!asset) {
        return nullptr;
    }
    std::shared_ptr<KXModelObjectAssetPowerup> model = KXModelObjectAssetPowerup::create();
    // The constructor reads kind, rewards, duration and animations from the model, so the asset
    // must be set before create() is called.
    model->setAsset(asset);
    return create(model);
}

void KXPObjectAssetPowerup::registerAssetClass()
{
    // The lambda is needed because the factory expects a function returning the base class
    // pointer.
    KXPObjectAsset::registerAssetClass(KXModelObjectAssetPowerup::staticType(),
                                       [](const std::shared_ptr<KXBaseModelObject>& model) -> KXPObjectAsset* {
                                           return create(model);
                                       });
}

void KXPObjectAssetPowerup::setSceneSource(SceneSource source)
{
    sceneSourceSlot() = std::move(source);
}

const KXPObjectAssetPowerup::SceneSource& KXPObjectAssetPowerup::sceneSource()
{
    return sceneSourceSlot();
}

KXPObjectAssetPowerup* KXPObjectAssetPowerup::useInScene(const std::shared_ptr<KXModelAssetPowerup>& asset,
                                                         bool above, sg::SGNode* camera, b2World* world)
{
    if (!asset || !camera) {
        return nullptr;
    }
    KXPObjectAssetPowerup* powerup = createForAsset(asset);
    if (!powerup) {
        return nullptr;
    }
    KXPInputController* controller = KXPInputController::current();
    if (controller) {
        powerup->setPosition(controller->trackedPoint());
    }
    // Without a controller the reference order is 0, which puts the powerup at 1 or -1 in the
    // camera layer.
    const int characterZ = controller ? controller->characterZOrder() : 0;
    camera->addChild(powerup, above ? characterZ + 1 : characterZ - 1);
    powerup->setWorldLayer(camera);
    const std::vector<KXPObjectAssetCharacter*> characters = controlledCharacters();
    // Called directly, as if the character had touched the powerup. It must come before the state
    // change below: beginContact() ignores an active powerup, and activation needs the collector
    // to attach the start animation to.
    if (!characters.empty()) {
        powerup->beginContact(characters.front(), nullptr, false);
    }
    // beginContact() has only requested this state; setting it here activates the powerup before
    // this call returns.
    powerup->setState(KXPObjectStateActive);
    powerup->createPhysicsBody(world, false);
    // Places the powerup on its carrier and runs the deferred checkpoint or end-of-game effect
    // without letting time pass. A powerup with duration 0 also ends within this call.
    powerup->update(0.0f);
    return powerup;
}

// --- queries ---

std::shared_ptr<KXModelObjectAssetPowerup> KXPObjectAssetPowerup::powerupModel() const
{
    return std::dynamic_pointer_cast<KXModelObjectAssetPowerup>(m_model);
}

std::string KXPObjectAssetPowerup::powerupType() const
{
    const std::shared_ptr<KXModelObjectAssetPowerup> powerup = powerupModel();
    return powerup ? powerup->powerupType() : std::string();
}

KXSound* KXPObjectAssetPowerup::startSound() const
{
    return m_startSound && KXSound::isLive(m_startSoundSerial) ? m_startSound : nullptr;
}

std::shared_ptr<KXPPowerupScene> KXPObjectAssetPowerup::scene()
{
    if (m_destroying || !sceneSourceSlot()) {
        return nullptr;
    }
    return sceneSourceSlot()(this);
}

// --- virtual operations ---

void KXPObjectAssetPowerup::wakeUp()
{
    if (m_body) {
        m_awake = true;
    }
}

bool KXPObjectAssetPowerup::castsShadow()
{
    // Activation can take the idle animation out of the powerup, and the shadow goes with it; the
    // parent test covers that case.
    return m_idleAnimation && m_idleAnimation->isVisible() && m_idleAnimation->childModelCount() >= 1 &&
           m_idleAnimation->getParent() == this;
}

void KXPObjectAssetPowerup::setActive(bool active)
{
    if (!active && m_state == KXPObjectStateActive) {
        return;
    }
    KXPObjectAsset::setActive(active);
}

void KXPObjectAssetPowerup::createPhysicsBody(b2World* world, bool mayOmit)
{
    // There is nothing to collect by overlap without a picture. m_body then stays unset, and
    // placeCarrier() moves just the node.
    if (!m_idleAnimation) {
        return;
    }
    KXPObjectAsset::createPhysicsBody(world, mayOmit);
    if (m_body) {
        if (b2Fixture* fixture = m_body->GetFixtureList()) {
            fixture->SetSensor(true);
        }
    }
}

void KXPObjectAssetPowerup::beginContact(KXPObjectAsset* other, b2Contact* contact, bool fromWorld)
{
    (void)contact;
    (void)fromWorld;
    // An idle powerup whose request has not been carried out yet still accepts contacts, so if two
    // characters touch it in the same step, the later one becomes the collector.
    if (m_state == KXPObjectStateActive || m_state == KXPObjectStateDying || m_state == KXPObjectStateRemoved) {
        return;
    }
    // Types are bit sets, so a character that carries further type bits still passes, while a
    // spawned copy is turned away even though it is a character.
    if (!other || !(other->getType() & KXPObjectTypeCharacter) || (other->getType() & KXPObjectTypeSpawnedCopy)) {
        return;
    }
    if (other->getState() == KXPObjectStateDying || other->getState() == KXPObjectStateRemoved) {
        return;
    }
    // Unregisters from an earlier collector first; otherwise the removal of that one would clear
    // the pointer to the new one.
    forgetCollector();
    m_collector = other;
    other->addListener(KXPAssetListenerOnRemoved, this, &KXPObjectAssetPowerup::onCollectorRemoved);
    // Box2D calls contact handlers while the world is locked, when bodies must not be created or
    // moved, so the activation itself is left for later.
    requestState(KXPObjectStateActive);
}

void KXPObjectAssetPowerup::endContact(KXPObjectAsset* other, b2Contact* contact)
{
    (void)other;
    (void)contact;
}

void KXPObjectAssetPowerup::setVisible(bool visible)
{
    KXPObjectAsset::setVisible(visible);
    if (visible) {
        // Parentage decides: a start animation currently carried by the collector is not touched
        // when showing. If the powerup's own start animation is already visible, the idle one is
        // considered instead.
        if (m_startAnimation && m_startAnimation->getParent() == this && !m_startAnimation->isVisible()) {
            m_startAnimation->setVisible(true);
        } else if (m_idleAnimation && m_idleAnimation->getParent() == this && !m_idleAnimation->isVisible()) {
            m_idleAnimation->setVisible(true);
        }
        return;
    }
    if (m_startAnimation) {
        m_startAnimation->setVisible(false);
    }
    if (m_idleAnimation) {
        m_idleAnimation->setVisible(false);
    }
}

void KXPObjectAssetPowerup::setState(int state)
{
    // Re-entry guard: setting the current state again pays no reward and undoes no effect a second
    // time.
    if (state == m_state) {
        return;
    }
    const int previous = m_state;
    KXPObjectAsset::setState(state);
    switch (state) {
    case KXPObjectStateIdle:
        if (m_model) {
            const sg::SGPoint scale = m_model->scale(0, 0.0f);
            setScaleX(scale.x);
            setScaleY(scale.y);
        }
        break;
    case KXPObjectStateActive:
        if (m_exclusive) {
            if (const std::shared_ptr<KXPPowerupScene> game = scene()) {
                // The older powerup must end before this one starts. With two magnets in the other
                // order, the old one's undo would switch off the magnet that the new one had just
                // switched on.
                if (KXPObject* other = game->findActivePowerup(powerupType(), this)) {
                    other->setState(KXPObjectStateDying);
                }
            }
        }
        activatePowerup();
        break;
    case KXPObjectStateDying:
        // A powerup that goes to dying without having been active has no effect to undo and plays
        // no end sound.
        if (previous == KXPObjectStateActive) {
            deactivatePowerup();
        }
        break;
    case KXPObjectStateRemoved:
        // Covers a jump from active straight to removed. Coming from dying, the deactivation has
        // already run.
        if (previous != KXPObjectStateDying && m_activated) {
            deactivatePowerup();
        }
        // Last, because deactivatePowerup() still uses the collector to get the start animation
        // back.
        forgetCollector();
        break;
    default:
        break;
    }
}

sg::SGRect KXPObjectAssetPowerup::boundingBox()
{
    // Measured each time, as drawn: the powerup's own picture at its current scale.
    return boundsInWorldLayer(drawnBounds(m_idleAnimation));
}

// --- activation ---

void KXPObjectAssetPowerup::activatePowerup()
{
    if (m_activated) {
        return;
    }
    // Set before the work below, so a nested call cannot pay the rewards twice.
    m_activated = true;
    const std::shared_ptr<KXModelObjectAssetPowerup> powerup = powerupModel();

    bool startShown = false;
    // An animation meant to sit on a character is skipped when none is alive. startShown then
    // stays false, and nothing is pushed or attached to the collector further down.
    if (m_startAnimation && (!m_characterConstrained || livingCharacter())) {
        m_startAnimation->restart();
        if (m_startAnimation->getParent() != this) {
            leaveParent(m_startAnimation);
            addChild(m_startAnimation);
        }
        m_startAnimation->setVisible(true);
        startShown = true;
    }
    if (powerup) {
        if (const std::shared_ptr<KXModelSound> sound = powerup->startSound()) {
            m_startSound = new KXSound(sound, kPowerupSoundChannel);
            // Stored before playback begins, because the sound deletes itself when it ends and the
            // pointer alone cannot tell whether it still exists.
            m_startSoundSerial = m_startSound->serial();
            m_startSound->deleteWhenFinished = true;
            m_startSound->play(false, false);
        }
    }
    // Once collected, a character-bound powerup no longer shows its pickup picture, whatever the
    // animation behaviour.
    if (m_characterConstrained && m_idleAnimation) {
        m_idleAnimation->stop();
        leaveParent(m_idleAnimation);
    }
    if (m_behaviour == KXPPowerupBehaviour::kReplaceBehaviour) {
        if (m_idleAnimation) {
            m_idleAnimation->stop();
            leaveParent(m_idleAnimation);
        }
        // Replace puts the start animation on the character's display stack in place of its own
        // picture, which only a character type has; overlay below attaches it as a carried object
        // instead. takeBackStartAnimation() has to mirror both cases.
        if (startShown && m_characterConstrained && m_collector &&
            (m_collector->getType() & KXPObjectTypeCharacter)) {
            m_collector->pushDisplayState(KXPDisplayPriorityPowerup, m_startAnimation, nullptr);
        }
    } else if (m_behaviour == KXPPowerupBehaviour::kOverlayBehaviour && startShown && m_characterConstrained &&
               m_collector) {
        m_collector->attachObject(m_startAnimation);
    }

    char text[32];
    if (m_coinLabel && powerup) {
        std::snprintf(text, sizeof text, "%d", powerup->rewardCoins());
        m_coinLabel->setString(text);
        m_coinLabel->setVisible(true);
        // Starts the flight; flyLabel() ignores a label until its flag is set.
        m_coinLabelFlying = true;
    }
    if (m_pointsLabel && powerup) {
        std::snprintf(text, sizeof text, "%d", powerup->rewardPoints());
        m_pointsLabel->setString(text);
        m_pointsLabel->setVisible(true);
        m_pointsLabelFlying = true;
    }

    const std::shared_ptr<KXPPowerupScene> game = scene();
    if (game && powerup) {
        if (powerup->cameraFlash() > 0.0f) {
            game->flash(powerup->cameraFlash());
        }
        if (powerup->cameraShake() > 0.0f) {
            game->shake(powerup->cameraShake());
        }
    }

    if (powerup) {
        // The global score is credited even without a scene, the current one only with a scene. A
        // reward of 5 coins thus adds 5 to each entry, or 5 once when both are the same entry.
        const int coins = powerup->rewardCoins();
        const int points = powerup->rewardPoints();
        KXPScoreEntry& global = KXPScoreStore::global();
        global.coins.add(coins);
        global.points.add(points);
        if (game) {
            KXPScoreEntry& current = KXPScoreStore::current();
            // A scene without a name scores in the global entry itself: counted once.
            if (&current != &global) {
                current.coins.add(coins);
                current.points.add(points);
            }
        }
    }
    // Runs last, after rewards and animations are in place. The pointer may be null, so the
    // branches that use the scene check it.
    applyEffect(game.get());
}

void KXPObjectAssetPowerup::applyEffect(KXPPowerupScene* game)
{
    using Kind = KXPPowerupKind;
    const Kind type = m_kind;
    if (type == Kind::kPowerupMagnet) {
        if (game) {
            game->setMagnetActive(true);
        }
    } else if (type == Kind::kPowerupStrike || type == Kind::kPowerupInvincibility) {
        // Strike pushes along the direction of play: (30, 0) in landscape, (0, 30) otherwise.
        // Invincibility shares the branch for the registration but leaves the velocity unchanged.
        const bool landscape = KXModelGeneralSettings::shared()->orientation() == KXModelGeneralSettings::OrientationLandscape;
        for (KXPObjectAssetCharacter* character : controlledCharacters()) {
            character->addActivePowerup(this);
            if (type == Kind::kPowerupStrike) {
                character->setVelocity(landscape ? kStrikeSpeed : 0.0f, landscape ? 0.0f : kStrikeSpeed);
            }
        }
    } else if (type == Kind::kPowerupKillAllEnemies) {
        if (game) {
            game->killAllEnemies();
        }
    } else if (type == Kind::kPowerupCheckpoint) {
        if (game) {
            game->storeCheckpoint(worldLayerPosition(), m_sectionId);
        }
    } else if (type == Kind::kPowerupRestartCheckpoint) {
        if (game) {
            game->scheduleGameRestart(kRestartInterface);
        }
    } else if (type == Kind::kPowerupNextCheckpoint) {
        if (game) {
            // Only noted here. The jump and the restart run at the end of update(), after the
            // state change that led here has finished.
            m_nextCheckpointPending = true;
        }
    } else if (type == Kind::kPowerupGameplay) {
        const std::shared_ptr<KXModelObjectAssetPowerup> powerup = powerupModel();
        const std::shared_ptr<KXModelAssetPowerup> asset = powerup ? powerup->assetPowerup() : nullptr;
        if (asset && m_settings) {
            asset->applyGameplaySettings(*m_settings);
            // Remembered so that undoEffect() can reset the gravity of the same world even if the
            // scene can no longer be found by then.
            m_gravityWorld = game ? game->world() : nullptr;
            if (m_gravityWorld) {
                const sg::SGPoint gravity = m_settings->gravity();
                m_gravityWorld->SetGravity(b2Vec2(gravity.x, gravity.y));
            }
            if (m_collector) {
                // Runs the collector's update with the changed settings at once; a step of 0 lets
                // no time pass for it.
                m_collector->update(0.0f);
                m_collector->update(0.0f);
            }
        }
    } else if (type == Kind::kPowerupEndGame) {
        if (game) {
            // Deferred to update() like the checkpoint jump, so the end screen is not opened in
            // the middle of a state change.
            m_endGamePending = true;
        }
    }
}

// --- deactivation ---

void KXPObjectAssetPowerup::deactivatePowerup()
{
    if (!m_activated) {
        return;
    }
    // Cleared first: the state change at the end (and the destructor) must not run this again.
    m_activated = false;
    const std::shared_ptr<KXModelObjectAssetPowerup> powerup = powerupModel();
    if (powerup) {
        KXSound::playDetached(powerup->endSound(), kPowerupSoundChannel);
    }
    const std::shared_ptr<KXPPowerupScene> game = scene();
    // Comes before the final setState(), which forgets the collector and moves the powerup to the
    // removed state.
    undoEffect(game.get());
    if (m_idleAnimation) {
        m_idleAnimation->stop();
        leaveParent(m_idleAnimation);
    }
    if (m_startAnimation) {
        // The collector gives the animation up first; stopping and unparenting it come after that.
        takeBackStartAnimation();
        m_startAnimation->stop();
        leaveParent(m_startAnimation);
    }
    // With a reward label the powerup stays in the dying state, and flyLabel() removes it once the
    // flight is over. Without one, nothing is left to show.
    if (!m_coinLabel && !m_pointsLabel && !m_destroying) {
        setState(KXPObjectStateRemoved);
    }
}

void KXPObjectAssetPowerup::undoEffect(KXPPowerupScene* game)
{
    using Kind = KXPPowerupKind;
    // Kinds without a branch here, such as checkpoint or kill all enemies, act once and leave
    // nothing to undo.
    const Kind type = m_kind;
    if (type == Kind::kPowerupMagnet) {
        if (game) {
            game->setMagnetActive(false);
        }
    } else if (type == Kind::kPowerupStrike || type == Kind::kPowerupInvincibility) {
        for (KXPObjectAssetCharacter* character : controlledCharacters()) {
            character->removeActivePowerup(this);
        }
    } else if (type == Kind::kPowerupGameplay) {
        const std::shared_ptr<KXModelObjectAssetPowerup> powerup = powerupModel();
        if (powerup && powerup->assetPowerup() && m_settings) {
            // Must precede the gravity() call below, which would otherwise return the powerup's
            // changed value.
            m_settings->restore();
            // The world that took the changed gravity, also when the powerup already left the field
            // (a restart clears the field before it removes the objects); never from the destructor.
            b2World* world = game ? game->world() : (m_destroying ? nullptr : m_gravityWorld);
            if (world) {
                const sg::SGPoint gravity = m_settings->gravity();
                world->SetGravity(b2Vec2(gravity.x, gravity.y));
            }
            m_gravityWorld = nullptr;
        }
    }
}

void KXPObjectAssetPowerup::takeBackStartAnimation()
{
    if (!m_startAnimation || !m_collector) {
        return;
    }
    // Same conditions as the push in activatePowerup(). Without a collector the function returns
    // early, so callers need not check for one.
    if (m_behaviour == KXPPowerupBehaviour::kReplaceBehaviour && m_characterConstrained) {
        m_collector->popDisplayState(KXPDisplayPriorityPowerup, m_startAnimation, nullptr);
        m_startAnimation->setVisible(false);
    } else if (m_behaviour == KXPPowerupBehaviour::kOverlayBehaviour) {
        m_collector->detachObject(m_startAnimation);
    }
}

void KXPObjectAssetPowerup::onStartAnimationFinished()
{
    if (!m_startAnimation) {
        return;
    }
    // Only the picture ends here. The powerup stays active, effect included, until its countdown
    // runs out.
    m_startAnimation->setVisible(false);
    takeBackStartAnimation();
}

void KXPObjectAssetPowerup::onCollectorRemoved(KXPObjectAsset* collector, KXPObjectAsset* other)
{
    (void)collector;
    (void)other;
    // The collector is on its way out, so the pointer is dropped without unregistering, and a
    // later forgetCollector() finds nothing to do.
    m_collector = nullptr;
    // Goes through startSound() because the raw pointer may refer to a sound that has already
    // deleted itself.
    if (KXSound* sound = startSound()) {
        delete sound;
    }
    m_startSound = nullptr;
    m_startSoundSerial = 0;
}

void KXPObjectAssetPowerup::forgetCollector()
{
    if (m_collector) {
        // Unregisters while the pointer is still set, so that the collector does not call back
        // into a powerup that has let go of it or been destroyed.
        m_collector->removeListener(this);
        m_collector = nullptr;
    }
}

// --- frame ---

void KXPObjectAssetPowerup::update(float dt)
{
    KXPObjectAsset::update(dt);

    if (m_startSound) {
        KXSound* sound = startSound();
        if (!sound) {
            m_startSound = nullptr;
            m_startSoundSerial = 0;
        } else if (!livingCharacter()) {
            // Volume falls by 1 per second: from 0.5, a frame of 0.1 s leaves 0.4, and silence
            // comes after half a second. At 0 the sound is deleted instead of playing on unheard.
            const float volume = std::max(sound->getVolume() - dt, 0.0f);
            if (volume <= 0.0f) {
                delete sound;
                m_startSound = nullptr;
                m_startSoundSerial = 0;
            } else {
                sound->setVolume(volume);
            }
        }
    }

    // Labels fly before the countdown below. When the countdown ends the powerup in this frame, a
    // label that has already finished its flight triggers the removal in the next update.
    flyLabel(m_coinLabel, m_coinLabelFlying, m_coinLabelTime, dt);
    flyLabel(m_pointsLabel, m_pointsLabelFlying, m_pointsLabelTime, dt);

    // An idle powerup stays where it was placed. After collection it follows its carrier even
    // while dying, so the labels still in flight move along.
    if (m_state != KXPObjectStateIdle) {
        placeCarrier();
    }

    if (m_state == KXPObjectStateActive) {
        // With 2 s left and steps of 0.5 s, the fourth active update ends the powerup. A duration
        // of 0 or less ends it in the first active update, which suits instant effects.
        if (m_remainingDuration > 0.0f) {
            m_remainingDuration -= dt;
        }
        if (m_remainingDuration <= 0.0f) {
            setState(KXPObjectStateDying);
        }
    }

    if (m_nextCheckpointPending) {
        // Cleared before the scene is called, so the jump is tried once even if that call leads
        // back into update().
        m_nextCheckpointPending = false;
        if (const std::shared_ptr<KXPPowerupScene> game = scene()) {
            game->activateNextCheckpoint();
            game->scheduleGameRestart(kRestartInterface);
        }
    }
    if (m_endGamePending) {
        m_endGamePending = false;
        if (const std::shared_ptr<KXPPowerupScene> game = scene()) {
            game->showEndScreen();
        }
    }
}

void KXPObjectAssetPowerup::flyLabel(sg::SGLabelBMFont* label, bool flying, float& time, float dt)
{
    if (!label || !flying) {
        return;
    }
    time += dt;
    const float t = time;
    // At t = 0.25 the label is at (15, 37.4) with opacity 191; at t = 0.5 it is at (30, 50) with
    // opacity 127. The clamp below keeps the opacity within a byte once t passes 1.
    label->setPosition(sg::SGPoint(60.0f * t, 60.0f * std::sin(t * kPowerupPi) - 20.0f * t));
    const float opacity = std::min(std::max((1.0f - t) * 255.0f, 0.0f), 255.0f);
    label->setOpacity(static_cast<std::uint8_t>(static_cast<int>(opacity)));
    if (t > kLabelFlight) {
        // While the powerup is still active the label is just hidden and its time runs on. Removal
        // waits for the dying state, so a 5 s powerup is not cut short by its 1 s label.
        if (m_state == KXPObjectStateDying) {
            setState(KXPObjectStateRemoved);
        }
        label->setVisible(false);
    }
}

void KXPObjectAssetPowerup::placeCarrier()
{
    if (m_characterConstrained && m_collector) {
        sg::SGNode* parent = getParent();
        sg::SGPoint position = m_collector->getPosition();
        if (parent && parent != m_worldLayer) {
            // The collector may sit under a different parent, so its origin goes through world
            // space into the coordinates of the powerup's parent. Directly in the world layer, its
            // position is used as it is.
            position = parent->convertToNodeSpace(m_collector->convertToWorldSpace(sg::SGPoint(0.0f, 0.0f)));
        }
        setPosition(position);
        // Box2D does not allow a transform change while the world is locked, and a non-finite
        // position would corrupt the body. In those cases just the node moves; the angle is kept
        // in any case.
        if (m_body && !KXPPhysicsGuard::isLocked(m_body->GetWorld()) && std::isfinite(position.x) &&
            std::isfinite(position.y)) {
            m_body->SetTransform(b2Vec2(position.x * kMetresPerPoint, position.y * kMetresPerPoint), m_body->GetAngle());
        }
        float sx = m_collector->getScaleX();
        float sy = m_collector->getScaleY();
        if (parent && parent != m_worldLayer) {
            // A zero parent scale leaves the collector's own scale.
            if (parent->getScaleX() != 0.0f) {
                // Cancels the parent's scale: a collector at scale 1 under a parent at 0.5 gives
                // 2, which is drawn at 1 again.
                sx /= parent->getScaleX();
            }
            if (parent->getScaleY() != 0.0f) {
                sy /= parent->getScaleY();
            }
        }
        setScaleX(sx);
        setScaleY(sy);
        // Ends the animation together with the character; the powerup itself lives on until its
        // countdown is over.
        if (m_collector->getState() == KXPObjectStateDying && m_startAnimation) {
            takeBackStartAnimation();
            m_startAnimation->stop();
            leaveParent(m_startAnimation);
        }
    } else if (m_screenConstrained) {
        sg::SGDirector* director = sg::SGDirector::sharedDirector();
        const sg::SGSize window = director->getWinSize();
        const sg::SGPoint origin = director->getDesignOriginOffset();
        const sg::SGPoint layer = m_worldLayer ? m_worldLayer->getPosition() : sg::SGPoint(0.0f, 0.0f);
        // Subtracting the layer's position cancels its scrolling. With a window 960 wide, no
        // origin offset and the layer at x = -1000, the powerup goes to x = 1480, which appears at
        // 480, the middle.
        setPosition(sg::SGPoint(window.width * 0.5f - origin.x - layer.x, window.height * 0.5f - origin.y - layer.y));
        if (m_startAnimation) {
            const sg::SGRect box = m_startAnimation->boundingBox();
            // An empty animation box keeps the scale (no division by zero).
            if (box.size.width > 0.0f && box.size.height > 0.0f) {
                // The smaller ratio fits the whole animation into the window: a 240 x 80 box in a
                // 960 x 640 window gives min(4, 8) = 4.
                const float scale = std::min(window.width / box.size.width, window.height / box.size.height);
                setScaleX(scale);
                setScaleY(scale);
            }
        }
    }
}
