#include "description/models/components/KXBaseModelComponentCharacterGameplaySettings.h"

#include "description/attributes/KXAttributeBool.h"
#include "description/attributes/KXAttributeFloat.h"
#include "description/attributes/KXAttributePoint.h"
#include "description/models/KXModelHelpers.h"

namespace {

using Settings = KXBaseModelComponentCharacterGameplaySettings;

const sg::SGPoint kMaxSpeed(27.0f, 0.0f);
const sg::SGPoint kBounceForce(0.0f, 50.0f);
const sg::SGPoint kJumpForce(0.0f, 0.0f);
const sg::SGPoint kAirDrag(1.0f, 1.0f);
constexpr float kJumpTimeout = 0.25f;
constexpr float kGroundThreshold = 0.01f;
constexpr float kRotationDrag = 1.0f;
constexpr bool kForcedMovement = true;

} // namespace

const KXAttributeTable<Settings>& KXBaseModelComponentCharacterGameplaySettings::attributeTable()
{
    static const KXAttributeTable<Settings> table = {
        kxAttribute(&Settings::m_maxSpeed, "Max Speed").value(kMaxSpeed),
        kxAttribute(&Settings::m_bounceForce, "Bounce Force").value(kBounceForce),
        kxAttribute(&Settings::m_jumpForce, "Jump Force"),
        kxAttribute(&Settings::m_jumpTimeout, "Jump Timeout").value(kJumpTimeout),
        kxAttribute(&Settings::m_jumpCounter, "Jump Counter"),
        kxAttribute(&Settings::m_groundThreshold, "Ground Threshold").value(kGroundThreshold),
        kxAttribute(&Settings::m_jumpFromGround, "Jump From Ground"),
        kxAttribute(&Settings::m_leftLeanForce, "Left Lean Force"),
        kxAttribute(&Settings::m_rightLeanForce, "Right Lean Force"),
        kxAttribute(&Settings::m_platformFriction, "Platform Friction"),
        kxAttribute(&Settings::m_rotationDrag, "Rotation Drag").value(kRotationDrag),
        kxAttribute(&Settings::m_airDrag, "Air Drag").value(kAirDrag),
        kxAttribute(&Settings::m_directMovement, "Direct Movement"),
        kxAttribute(&Settings::m_forcedMovement, "Forced Movement").value(kForcedMovement),
        kxAttribute(&Settings::m_fixedRotation, "Fixed Rotation"),
        kxAttribute(&Settings::m_imageDirection, "Image Direction"),
    };
    return table;
}

KXBaseModelComponentCharacterGameplaySettings::KXBaseModelComponentCharacterGameplaySettings(const std::string& name)
    : KXModelComponent(name)
{
    attributeTable().create(*this);
}

KXBaseModelComponentCharacterGameplaySettings::KXBaseModelComponentCharacterGameplaySettings(
    const KXBaseModelComponentCharacterGameplaySettings& source)
    : KXModelComponent(source)
{
    attributeTable().rebind(*this);
}

const sg::SGPoint& Settings::maxSpeed() const { return kxReferenceOr(m_maxSpeed, kMaxSpeed); }
const sg::SGPoint& Settings::bounceForce() const { return kxReferenceOr(m_bounceForce, kBounceForce); }
const sg::SGPoint& Settings::jumpForce() const { return kxReferenceOr(m_jumpForce, kJumpForce); }
float Settings::jumpTimeout() const { return kxValueOr(m_jumpTimeout, kJumpTimeout); }
float Settings::jumpCounter() const { return kxValueOr(m_jumpCounter, 0.0f); }
float Settings::groundThreshold() const { return kxValueOr(m_groundThreshold, kGroundThreshold); }
bool Settings::jumpFromGround() const { return kxValueOr(m_jumpFromGround, false); }
float Settings::leftLeanForce() const { return kxValueOr(m_leftLeanForce, 0.0f); }
float Settings::rightLeanForce() const { return kxValueOr(m_rightLeanForce, 0.0f); }
float Settings::platformFriction() const { return kxValueOr(m_platformFriction, 0.0f); }
float Settings::rotationDrag() const { return kxValueOr(m_rotationDrag, kRotationDrag); }
const sg::SGPoint& Settings::airDrag() const { return kxReferenceOr(m_airDrag, kAirDrag); }
bool Settings::directMovement() const { return kxValueOr(m_directMovement, false); }
bool Settings::forcedMovement() const { return kxValueOr(m_forcedMovement, kForcedMovement); }
bool Settings::fixedRotation() const { return kxValueOr(m_fixedRotation, false); }
bool Settings::imageDirection() const { return kxValueOr(m_imageDirection, false); }
