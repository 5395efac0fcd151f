/*
 * Holds the live gameplay numbers and computes two vectors from engine state. Values arrive in
 * layers: the constructor copies the general settings, then loadFromScene and loadFromCharacter
 * overwrite the fields they cover, so of two writers to one field the later wins. save and restore
 * put a snapshot around temporary overrides, passing through overridable and setOverridable, which
 * have to list the same fields. The free function at the end keeps no state and works out an
 * offset from the director and its view on each call.
 */
#include "player/gameplay/KXPGameplaySettings.h"

#include <cmath>

#include "description/models/KXModelGeneralSettings.h"
#include "description/models/components/KXBaseModelComponentCharacterGameplaySettings.h"
#include "description/models/screens/KXBaseModelScreenScene.h"
#include "engine/director/SGDirector.h"
#include "engine/director/SGEGLView.h"

KXPGameplaySettings* KXPGameplaySettings::shared()
{
    // The static local is built once, on the first call. Later changes to the general settings
    // don't reach it, because the constructor copies the numbers.
    static KXPGameplaySettings* const instance = new KXPGameplaySettings();
    return instance;
}

KXPGameplaySettings::KXPGameplaySettings() : m_generalSettings(KXModelGeneralSettings::shared())
{
    const KXBaseModelGeneralSettings::GameplayValues& values = m_generalSettings->gameplayValues();
    m_gravity = values.gravity;
    m_moveSpeed = values.moveSpeed;
    m_bounceForce = values.bounceForce;
    m_upForce = values.jump;
    m_upForceDuration = values.jumpTimeout;
    m_upForceCounter = values.jumpCounter;
    m_groundThreshold = values.jumpGroundThreshold;
    m_leftLeanForce = values.leftLeanForce;
    m_rightLeanForce = values.rightLeanForce;
    m_simulationTimeScale = values.simulationTimeScale;
    m_friction = values.friction;
    m_characterFriction = values.characterFriction;
    // The general setting is stored as its complement, so 0.1 becomes 0.9; loadFromScene stores
    // the scene's value without this step.
    m_velocityScale = 1.0f - values.velocityScale;
    m_rotationScale = values.rotationScale;
    m_restitution = values.restitution;
    m_platformFriction = values.platformFriction;
    m_scoreMultiplier = values.scoreMultiplier;
    m_upForceFromGround = values.jumpFromGround;
    m_directMovement = values.fixedPosition;
    m_forcedMovement = values.forcedMovement;
    m_fixedRotation = values.fixedRotation;
    m_imageDirection = values.autoImageDirection;
    m_gameSpeedMin = values.gameSpeedMin;
    m_gameSpeedMax = values.gameSpeedMax;
    // The scene and character loads leave the current speed alone, and so does restore; after this
    // line only setCurrentGameSpeed changes it.
    m_currentGameSpeed = values.gameSpeedCurrent;
    m_gameSpeedIncrease = values.gameSpeedIncrease;
    m_gameplayAngleDirection = m_generalSettings->gameAngleDirection();
    m_sidesDeletionThreshold = values.sidesDeletionThreshold;
    m_backDeletionThreshold = values.backDeletionThreshold;
}

sg::SGPoint KXPGameplaySettings::gameplayDirection() const
{
    // The factor is pi / 180, since the angle is kept in degrees and cos and sin take radians. An
    // angle of 30 gives about (0.866, -0.5).
    const float radians = m_gameplayAngleDirection * 0.017453292f;
    return sg::SGPoint(std::cos(radians), -std::sin(radians));
}

// Writes the live fields only. If a save is open, the matching outermost restore puts the older
// snapshot back over the values loaded here, except the two deletion thresholds, which the
// snapshot doesn't hold.
void KXPGameplaySettings::loadFromScene(const std::shared_ptr<KXBaseModelScreenScene>& scene)
{
    if (!scene) {
        return;
    }
    m_gravity = scene->gravity();
    m_simulationTimeScale = scene->timeWarp();
    m_gameSpeedMin = scene->gameSpeedMin();
    m_gameSpeedMax = scene->gameSpeedMax();
    m_gameSpeedIncrease = scene->speedIncrease();
    m_friction = scene->friction();
    m_velocityScale = scene->velocityDrag();
    m_restitution = scene->bounce();
    m_scoreMultiplier = scene->scoreMultiplier();
    m_gameplayAngleDirection = scene->gameDirection();
    m_sidesDeletionThreshold = scene->sidesDeletionThreshold();
    m_backDeletionThreshold = scene->backDeletionThreshold();
}

void KXPGameplaySettings::loadFromCharacter(
    const std::shared_ptr<KXBaseModelComponentCharacterGameplaySettings>& character)
{
    if (!character) {
        return;
    }
    m_moveSpeed = character->maxSpeed();
    m_bounceForce = character->bounceForce();
    m_upForce = character->jumpForce();
    m_upForceDuration = character->jumpTimeout();
    m_upForceCounter = character->jumpCounter();
    m_groundThreshold = character->groundThreshold();
    m_upForceFromGround = character->jumpFromGround();
    m_rightLeanForce = character->rightLeanForce();
    m_leftLeanForce = character->leftLeanForce();
    m_platformFriction = character->platformFriction();
    m_rotationScale = character->rotationDrag();
    m_characterFriction = character->airDrag();
    // Direct movement, forced movement and image direction aren't in Overridable, so these three
    // outlast a restore.
    m_directMovement = character->directMovement();
    m_forcedMovement = character->forcedMovement();
    m_fixedRotation = character->fixedRotation();
    m_imageDirection = character->imageDirection();
}

void KXPGameplaySettings::save()
{
    // The depth goes up even when nothing is recorded, so each nested save needs its own restore.
    // A second save must not record, or it would capture values already overridden.
    if (m_saveDepth++ != 0) {
        return;
    }
    m_saved = overridable();
}

void KXPGameplaySettings::restore()
{
    // At depth 0 the short circuit skips the decrement, so a surplus restore can't make the depth
    // negative. After two saves the first restore goes from 2 to 1 and returns; the second reaches
    // 0 and copies the snapshot back.
    if (m_saveDepth == 0 || --m_saveDepth != 0) {
        return;
    }
    setOverridable(m_saved);
}

// A field added to Overridable must be copied here and in setOverridable. Missed here, restore
// would write the struct's default over the live value; missed there, the override would stay.
KXPGameplaySettings::Overridable KXPGameplaySettings::overridable() const
{
    Overridable v;
    v.moveSpeed = m_moveSpeed;
    v.gravity = m_gravity;
    v.upForce = m_upForce;
    v.bounceForce = m_bounceForce;
    v.characterFriction = m_characterFriction;
    v.upForceCounter = m_upForceCounter;
    v.upForceDuration = m_upForceDuration;
    v.groundThreshold = m_groundThreshold;
    v.rightLeanForce = m_rightLeanForce;
    v.leftLeanForce = m_leftLeanForce;
    v.gameSpeedMin = m_gameSpeedMin;
    v.gameSpeedMax = m_gameSpeedMax;
    v.gameSpeedIncrease = m_gameSpeedIncrease;
    v.friction = m_friction;
    v.simulationTimeScale = m_simulationTimeScale;
    v.velocityScale = m_velocityScale;
    v.rotationScale = m_rotationScale;
    v.restitution = m_restitution;
    v.scoreMultiplier = m_scoreMultiplier;
    v.platformFriction = m_platformFriction;
    v.gameplayAngleDirection = m_gameplayAngleDirection;
    v.upForceFromGround = m_upForceFromGround;
    v.fixedRotation = m_fixedRotation;
    return v;
}

void KXPGameplaySettings::setOverridable(const Overridable& v)
{
    m_moveSpeed = v.moveSpeed;
    m_gravity = v.gravity;
    m_upForce = v.upForce;
    m_bounceForce = v.bounceForce;
    m_characterFriction = v.characterFriction;
    m_upForceCounter = v.upForceCounter;
    m_upForceDuration = v.upForceDuration;
    m_groundThreshold = v.groundThreshold;
    m_rightLeanForce = v.rightLeanForce;
    m_leftLeanForce = v.leftLeanForce;
    m_gameSpeedMin = v.gameSpeedMin;
    m_gameSpeedMax = v.gameSpeedMax;
    m_gameSpeedIncrease = v.gameSpeedIncrease;
    m_friction = v.friction;
    m_simulationTimeScale = v.simulationTimeScale;
    m_velocityScale = v.velocityScale;
    m_rotationScale = v.rotationScale;
    m_restitution = v.restitution;
    m_scoreMultiplier = v.scoreMultiplier;
    m_platformFriction = v.platformFriction;
    m_gameplayAngleDirection = v.gameplayAngleDirection;
    m_upForceFromGround = v.upForceFromGround;
    m_fixedRotation = v.fixedRotation;
}

sg::SGPoint visibleOriginOffset()
{
    sg::SGDirector* director = sg::SGDirector::sharedDirector();
    sg::SGEGLView* view = director->getOpenGLView();
    if (!view || view->getResolutionPolicy() != sg::kScreenFitCover) {
        return director->getDesignOriginOffset();
    }
    const sg::SGSize& frame = view->getFrameSize();
    const sg::SGSize& design = view->getDesignResolutionSize();
    sg::SGPoint offset(0.0f, 0.0f);
    // Each of these is a divisor below or in the scale division, so a zero size or scale yields a
    // zero offset instead of infinity or NaN.
    if (frame.height <= 0.0f || design.height <= 0.0f || view->getScaleX() == 0.0f || view->getScaleY() == 0.0f) {
        return offset;
    }
    // The frame is wider than the design, so cover cuts height. A 960x480 frame with a 480x320
    // design and scale 2 shows 240 units of height, giving y = (240 - 320) * 0.5 = -40.
    if (frame.width / frame.height > design.width / design.height) {
        offset.y = (frame.height / view->getScaleX() - design.height) * 0.5f;
    } else {
        // The frame is narrower, or has the same shape. A 960x800 frame with that design and scale
        // 2.5 shows 384 units of width, giving x = -48; equal shapes give 0.
        offset.x = (frame.width / view->getScaleY() - design.width) * 0.5f;
    }
    return offset;
}
