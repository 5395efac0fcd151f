#pragma once

#include <string>

#include "description/attributes/KXAttributeTable.h"
#include "description/models/components/KXModelComponent.h"
#include "engine/math/SGPoint.h"

class KXAttributeBool;
class KXAttributeFloat;
class KXAttributePoint;

// Attributes of the handling values of a playable character, in physics units (20 points to the
// metre). Read once when a character object is built; no setters beyond the attributes' own.
class KXBaseModelComponentCharacterGameplaySettings : public KXModelComponent {
public:
    explicit KXBaseModelComponentCharacterGameplaySettings(const std::string& name);
    KXBaseModelComponentCharacterGameplaySettings(const KXBaseModelComponentCharacterGameplaySettings& source);

    // Each getter answers the attribute's default when a copy left its member empty.
    const sg::SGPoint& maxSpeed() const;
    const sg::SGPoint& bounceForce() const;
    const sg::SGPoint& jumpForce() const;
    float jumpTimeout() const;
    float jumpCounter() const;
    float groundThreshold() const;
    bool jumpFromGround() const;
    float leftLeanForce() const;
    float rightLeanForce() const;
    float platformFriction() const;
    float rotationDrag() const;
    const sg::SGPoint& airDrag() const;
    bool directMovement() const;
    bool forcedMovement() const;
    bool fixedRotation() const;
    bool imageDirection() const;

protected:
    KXAttributePoint* m_maxSpeed = nullptr;
    KXAttributePoint* m_bounceForce = nullptr;
    KXAttributePoint* m_jumpForce = nullptr;
    KXAttributeFloat* m_jumpTimeout = nullptr;
    KXAttributeFloat* m_jumpCounter = nullptr;
    KXAttributeFloat* m_groundThreshold = nullptr;
    KXAttributeBool* m_jumpFromGround = nullptr;
    KXAttributeFloat* m_leftLeanForce = nullptr;
    KXAttributeFloat* m_rightLeanForce = nullptr;
    KXAttributeFloat* m_platformFriction = nullptr;
    KXAttributeFloat* m_rotationDrag = nullptr;
    KXAttributePoint* m_airDrag = nullptr;
    KXAttributeBool* m_directMovement = nullptr;
    KXAttributeBool* m_forcedMovement = nullptr;
    KXAttributeBool* m_fixedRotation = nullptr;
    KXAttributeBool* m_imageDirection = nullptr;

private:
    static const KXAttributeTable<KXBaseModelComponentCharacterGameplaySettings>& attributeTable();
};
