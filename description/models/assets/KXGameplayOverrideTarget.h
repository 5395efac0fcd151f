#pragma once

#include "engine/math/SGPoint.h"

// The current gameplay values as a gameplay powerup overrides them: the runtime's gameplay settings
// implement it, so the asset model writes them without depending on the runtime. Plain setters: no
// clamping, no notification, no failure.
class KXGameplayOverrideTarget {
public:
    virtual ~KXGameplayOverrideTarget() = default;

    // Keeps the current values for a later restore; nested saves only count, the outermost records.
    virtual void save() = 0;

    virtual void setMoveSpeed(const sg::SGPoint& value) = 0;
    virtual void setGravity(const sg::SGPoint& value) = 0;
    virtual void setUpForce(const sg::SGPoint& value) = 0;
    virtual void setUpForceCounter(float value) = 0;
    virtual void setUpForceDuration(float value) = 0;
    virtual void setGroundThreshold(float value) = 0;
    virtual void setUpForceFromGround(bool value) = 0;
    virtual void setRightLeanForce(float value) = 0;
    virtual void setLeftLeanForce(float value) = 0;
    virtual void setGameSpeedMin(float value) = 0;
    virtual void setGameSpeedMax(float value) = 0;
    virtual void setGameSpeedIncrease(float value) = 0;
    virtual void setFriction(float value) = 0;
    virtual void setSimulationTimeScale(float value) = 0;
    virtual void setVelocityScale(float value) = 0;
    virtual void setRotationScale(float value) = 0;
    virtual void setBounceForce(const sg::SGPoint& value) = 0;
    virtual void setRestitution(float value) = 0;
    virtual void setScoreMultiplier(float value) = 0;
    virtual void setCharacterFriction(const sg::SGPoint& value) = 0;
    virtual void setPlatformFriction(float value) = 0;
    virtual void setGameplayAngleDirection(float value) = 0;
    virtual void setFixedRotation(bool value) = 0;
};
