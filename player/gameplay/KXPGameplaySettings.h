#pragma once

#include <memory>
#include <string>

#include "description/models/assets/KXGameplayOverrideTarget.h"
#include "engine/math/SGPoint.h"

class KXBaseModelComponentCharacterGameplaySettings;
class KXBaseModelScreenScene;
class KXModelGeneralSettings;

// The single set of gameplay values the running game reads every frame: seeded from the general
// settings, replaced by the world's values when a scene is built and by a character's when one is
// made, overridden by powerups between a save and a restore. Saves nest: only the outermost save
// records the values a powerup may override (the ground threshold included), as exact copies, and
// only the matching outermost restore puts them back. Memory only, never stored. Main thread only.
class KXPGameplaySettings : public KXGameplayOverrideTarget {
public:
    // The instance, made on first use from the general settings of that moment; never destroyed.
    static KXPGameplaySettings* shared();

    // The general settings' defaults (the general settings are made when there are none).
    KXPGameplaySettings();

    sg::SGPoint gravity() const { return m_gravity; }
    sg::SGPoint moveSpeed() const { return m_moveSpeed; }
    sg::SGPoint bounceForce() const { return m_bounceForce; }
    sg::SGPoint upForce() const { return m_upForce; }
    float upForceDuration() const { return m_upForceDuration; }
    float upForceCounter() const { return m_upForceCounter; }
    float groundThreshold() const { return m_groundThreshold; }
    float leftLeanForce() const { return m_leftLeanForce; }
    float rightLeanForce() const { return m_rightLeanForce; }
    float simulationTimeScale() const { return m_simulationTimeScale; }
    float friction() const { return m_friction; }
    sg::SGPoint characterFriction() const { return m_characterFriction; }
    float velocityScale() const { return m_velocityScale; }
    float rotationScale() const { return m_rotationScale; }
    float restitution() const { return m_restitution; }
    float platformFriction() const { return m_platformFriction; }
    float scoreMultiplier() const { return m_scoreMultiplier; }
    bool upForceFromGround() const { return m_upForceFromGround; }
    bool directMovement() const { return m_directMovement; }
    bool forcedMovement() const { return m_forcedMovement; }
    bool fixedRotation() const { return m_fixedRotation; }
    bool imageDirection() const { return m_imageDirection; }
    float gameSpeedMin() const { return m_gameSpeedMin; }
    float gameSpeedMax() const { return m_gameSpeedMax; }
    float currentGameSpeed() const { return m_currentGameSpeed; }
    float gameSpeedIncrease() const { return m_gameSpeedIncrease; }
    float gameplayAngleDirection() const { return m_gameplayAngleDirection; }
    float sidesDeletionThreshold() const { return m_sidesDeletionThreshold; }
    float backDeletionThreshold() const { return m_backDeletionThreshold; }
    int saveDepth() const { return m_saveDepth; }

    // The unit vector (cos a, -sin a) of the gameplay angle a: 0 degrees along +x, 90 along -y.
    sg::SGPoint gameplayDirection() const;

    // Plain setters, no clamping.
    void setMoveSpeed(float x, float y) { m_moveSpeed = sg::SGPoint(x, y); }
    void setMoveSpeed(const sg::SGPoint& value) override { m_moveSpeed = value; }
    void setGravity(const sg::SGPoint& value) override { m_gravity = value; }
    void setUpForce(const sg::SGPoint& value) override { m_upForce = value; }
    void setBounceForce(const sg::SGPoint& value) override { m_bounceForce = value; }
    void setCharacterFriction(const sg::SGPoint& value) override { m_characterFriction = value; }
    void setUpForceCounter(float value) override { m_upForceCounter = value; }
    void setUpForceDuration(float value) override { m_upForceDuration = value; }
    void setGroundThreshold(float value) override { m_groundThreshold = value; }
    void setRightLeanForce(float value) override { m_rightLeanForce = value; }
    void setLeftLeanForce(float value) override { m_leftLeanForce = value; }
    void setGameSpeedMin(float value) override { m_gameSpeedMin = value; }
    void setGameSpeedMax(float value) override { m_gameSpeedMax = value; }
    void setGameSpeedIncrease(float value) override { m_gameSpeedIncrease = value; }
    void setFriction(float value) override { m_friction = value; }
    void setSimulationTimeScale(float value) override { m_simulationTimeScale = value; }
    void setVelocityScale(float value) override { m_velocityScale = value; }
    void setRotationScale(float value) override { m_rotationScale = value; }
    void setRestitution(float value) override { m_restitution = value; }
    void setScoreMultiplier(float value) override { m_scoreMultiplier = value; }
    void setPlatformFriction(float value) override { m_platformFriction = value; }
    void setGameplayAngleDirection(float value) override { m_gameplayAngleDirection = value; }
    void setUpForceFromGround(bool value) override { m_upForceFromGround = value; }
    void setFixedRotation(bool value) override { m_fixedRotation = value; }
    void setCurrentGameSpeed(float value) { m_currentGameSpeed = value; }

    // The world's gravity, time warp, game-speed ramp, friction, velocity drag, bounce, score
    // multiplier, direction and deletion thresholds; nothing for an empty pointer.
    void loadFromScene(const std::shared_ptr<KXBaseModelScreenScene>& scene);
    // The character component's sixteen values; nothing for an empty pointer.
    void loadFromCharacter(const std::shared_ptr<KXBaseModelComponentCharacterGameplaySettings>& character);

    // Adds one to the nesting; only the outermost call records the values.
    void save() override;
    // Nothing without an open save; otherwise takes one from the nesting and, back at 0, puts the
    // recorded values back exactly as they were.
    void restore();
    // Nesting back to 0; the recorded values stay.
    void resetSaveDepth() { m_saveDepth = 0; }

private:
    // The values a powerup may override, copied whole by save and restore.
    struct Overridable {
        sg::SGPoint moveSpeed, gravity, upForce, bounceForce, characterFriction;
        float upForceCounter = 0.0f, upForceDuration = 0.0f, groundThreshold = 0.0f;
        float rightLeanForce = 0.0f, leftLeanForce = 0.0f;
        float gameSpeedMin = 0.0f, gameSpeedMax = 0.0f, gameSpeedIncrease = 0.0f;
        float friction = 0.0f, simulationTimeScale = 0.0f, velocityScale = 0.0f, rotationScale = 0.0f;
        float restitution = 0.0f, scoreMultiplier = 0.0f, platformFriction = 0.0f;
        float gameplayAngleDirection = 0.0f;
        bool upForceFromGround = false, fixedRotation = false;
    };
    Overridable overridable() const;
    void setOverridable(const Overridable& values);

    sg::SGPoint m_gravity;
    sg::SGPoint m_moveSpeed;
    sg::SGPoint m_bounceForce;
    sg::SGPoint m_upForce;
    float m_upForceDuration = 0.0f;
    float m_upForceCounter = 0.0f;
    float m_groundThreshold = 0.0f;
    float m_leftLeanForce = 0.0f;
    float m_rightLeanForce = 0.0f;
    float m_simulationTimeScale = 0.0f;
    float m_friction = 0.0f;
    sg::SGPoint m_characterFriction;
    float m_velocityScale = 0.0f;
    float m_rotationScale = 0.0f;
    float m_restitution = 0.0f;
    float m_platformFriction = 0.0f;
    float m_scoreMultiplier = 0.0f;
    bool m_upForceFromGround = false;
    bool m_directMovement = false;
    bool m_forcedMovement = true;
    bool m_fixedRotation = false;
    bool m_imageDirection = false;
    float m_gameSpeedMin = 0.0f;
    float m_gameSpeedMax = 0.0f;
    float m_currentGameSpeed = 0.0f;
    float m_gameSpeedIncrease = 0.0f;
    float m_gameplayAngleDirection = 0.0f;
    float m_sidesDeletionThreshold = 0.0f;
    float m_backDeletionThreshold = 0.0f;
    int m_saveDepth = 0;
    Overridable m_saved;
    std::shared_ptr<KXModelGeneralSettings> m_generalSettings;
};

// The offset of the visible area's origin the camera rectangle uses: under the cover policy minus the
// margin the policy cuts off on the wider side; under any other policy (or without a GL view) the
// director's design-origin offset.
sg::SGPoint visibleOriginOffset();
