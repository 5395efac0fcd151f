/*
 * Declares the handling attributes of a character with their starting values and reads them back.
 * One static table maps each member pointer to its attribute name; the constructors run it to
 * create the attributes or to rebind them in a copy. The getters then read through those members,
 * falling back to a constant or literal when one is null. A default therefore lives in two places,
 * the table and the getter, and both have to agree.
 */
#include "description/models/components/KXBaseModelComponentCharacterGameplaySettings.h"

#include "description/attributes/KXAttributeBool.h"
#include "description/attributes/KXAttributeFloat.h"
#include "description/attributes/KXAttributePoint.h"
#include "description/models/KXModelHelpers.h"

namespace {

using GameplaySettings = KXBaseModelComponentCharacterGameplaySettings;

const sg::SGPoint kMaxSpeed(27.0f, 0.0f);
const sg::SGPoint kBounceForce(0.0f, 50.0f);
// Has no entry in the table, but the getter returns a reference and needs an object that outlives
// the call, so a temporary zero point would not do.
const sg::SGPoint kJumpForce(0.0f, 0.0f);
const sg::SGPoint kAirDrag(1.0f, 1.0f);
constexpr float kJumpTimeout = 0.25f;
constexpr float kGroundThreshold = 0.01f;
constexpr float kRotationDrag = 1.0f;
constexpr bool kForcedMovement = true;

} // namespace

const KXAttributeTable<GameplaySettings>& KXBaseModelComponentCharacterGameplaySettings::attributeTable()
{
    // Built on the first call and shared by all instances, which works because the rows hold
    // pointers to members and not addresses inside one object. Rows without value() keep the
    // attribute's own initial value.
    static const KXAttributeTable<GameplaySettings> table = {
        kxAttribute(&GameplaySettings::m_maxSpeed, "Max Speed").value(kMaxSpeed),
        kxAttribute(&GameplaySettings::m_bounceForce, "Bounce Force").value(kBounceForce),
        kxAttribute(&GameplaySettings::m_jumpForce, "Jump Force"),
        kxAttribute(&GameplaySettings::m_jumpTimeout, "Jump Timeout").value(kJumpTimeout),
        kxAttribute(&GameplaySettings::m_jumpCounter, "Jump Counter"),
        kxAttribute(&GameplaySettings::m_groundThreshold, "Ground Threshold").value(kGroundThreshold),
        kxAttribute(&GameplaySettings::m_jumpFromGround, "Jump From Ground"),
        kxAttribute(&GameplaySettings::m_leftLeanForce, "Left Lean Force"),
        kxAttribute(&GameplaySettings::m_rightLeanForce, "Right Lean Force"),
        kxAttribute(&GameplaySettings::m_platformFriction, "Platform Friction"),
        kxAttribute(&GameplaySettings::m_rotationDrag, "Rotation Drag").value(kRotationDrag),
        kxAttribute(&GameplaySettings::m_airDrag, "Air Drag").value(kAirDrag),
        kxAttribute(&GameplaySettings::m_directMovement, "Direct Movement"),
        kxAttribute(&GameplaySettings::m_forcedMovement, "Forced Movement").value(kForcedMovement),
        kxAttribute(&GameplaySettings::m_fixedRotation, "Fixed Rotation"),
        kxAttribute(&GameplaySettings::m_imageDirection, "Image Direction"),
    };
    return table;
}

KXBaseModelComponentCharacterGameplaySettings::KXBaseModelComponentCharacterGameplaySettings(const std::string& name)
    : KXModelComponent(name)
{
    // The null initialisers of the members run before this body, so they cannot wipe out the
    // pointers that create stores.
    attributeTable().create(*this);
}

KXBaseModelComponentCharacterGameplaySettings::KXBaseModelComponentCharacterGameplaySettings(
    const KXBaseModelComponentCharacterGameplaySettings& source)
    : KXModelComponent(source)
{
    // The source's pointers are not copied by this constructor: the members start null and rebind
    // points them at this object's own attributes. A member it leaves null is covered by the
    // getters' fallbacks.
    attributeTable().rebind(*this);
}

// With a null m_maxSpeed this answers (27, 0), the same value that the table gives a new model.
const sg::SGPoint& GameplaySettings::maxSpeed() const { return kxReferenceOr(m_maxSpeed, kMaxSpeed); }
const sg::SGPoint& GameplaySettings::bounceForce() const { return kxReferenceOr(m_bounceForce, kBounceForce); }
const sg::SGPoint& GameplaySettings::jumpForce() const { return kxReferenceOr(m_jumpForce, kJumpForce); }
float GameplaySettings::jumpTimeout() const { return kxValueOr(m_jumpTimeout, kJumpTimeout); }
float GameplaySettings::jumpCounter() const { return kxValueOr(m_jumpCounter, 0.0f); }
float GameplaySettings::groundThreshold() const { return kxValueOr(m_groundThreshold, kGroundThreshold); }
bool GameplaySettings::jumpFromGround() const { return kxValueOr(m_jumpFromGround, false); }
float GameplaySettings::leftLeanForce() const { return kxValueOr(m_leftLeanForce, 0.0f); }
float GameplaySettings::rightLeanForce() const { return kxValueOr(m_rightLeanForce, 0.0f); }
float GameplaySettings::platformFriction() const { return kxValueOr(m_platformFriction, 0.0f); }
float GameplaySettings::rotationDrag() const { return kxValueOr(m_rotationDrag, kRotationDrag); }
const sg::SGPoint& GameplaySettings::airDrag() const { return kxReferenceOr(m_airDrag, kAirDrag); }
bool GameplaySettings::directMovement() const { return kxValueOr(m_directMovement, false); }
bool GameplaySettings::forcedMovement() const { return kxValueOr(m_forcedMovement, kForcedMovement); }
bool GameplaySettings::fixedRotation() const { return kxValueOr(m_fixedRotation, false); }
bool GameplaySettings::imageDirection() const { return kxValueOr(m_imageDirection, false); }
