/*
 * Stores what a logic zone does to the asset it affects, keeping each modifier's value apart from
 * whether it is present. Value getters return a neutral result when an attribute is missing, so a
 * zero from them does not tell whether a modifier applies; the presence queries answer that. Small
 * helpers hold the shared rules for points and floats, and the methods pick the attribute. The
 * collision polygon is built per object, also in copies, and is independent of the attributes.
 */
#include "description/models/objects/KXBaseModelObjectLogic.h"

#include "description/attributes/KXAttributeBool.h"
#include "description/attributes/KXAttributeFloat.h"
#include "description/attributes/KXAttributePoint.h"
#include "description/attributes/KXAttributeStringList.h"
#include "description/models/KXModelHelpers.h"
#include "description/models/objects/KXOwnCollisionShape.h"

namespace {

using Logic = KXBaseModelObjectLogic;

// Returns a reference, so the fallback must outlive the call; the static point does, where a local
// one would dangle. A returned attribute value stays tied to its attribute's lifetime.
const sg::SGPoint& pointOf(const KXAttributePoint* attribute)
{
    static const sg::SGPoint zero;
    return attribute != nullptr ? attribute->value() : zero;
}

// The empty flag counts only while the attribute is allowed to be empty; otherwise the axis is
// present whatever the flag says. A null attribute is absent. With an emptiable point whose x is
// empty and y is set, this gives false and the y version gives true.
bool hasX(const KXAttributePoint* attribute)
{
    return attribute != nullptr && !(attribute->mayBeEmpty() && attribute->isXEmpty());
}

bool hasY(const KXAttributePoint* attribute)
{
    return attribute != nullptr && !(attribute->mayBeEmpty() && attribute->isYEmpty());
}

// The same rule as for an axis, with one flag for the whole value. A stored 0 that is not marked
// empty still counts as present.
bool hasValue(const KXAttributeFloat* attribute)
{
    return attribute != nullptr && !(attribute->mayBeEmpty() && attribute->isEmpty());
}

} // namespace

const KXAttributeTable<KXBaseModelObjectLogic>& KXBaseModelObjectLogic::attributeTable()
{
    // The five modifiers are made emptiable and then marked empty, so a new zone changes nothing
    // until data fills one in. Without the first step the presence helpers would ignore the empty
    // mark and report every modifier as present.
    static const KXAttributeTable<Logic> table = {
        kxAttribute(&Logic::m_positionModifier, "Position Modifier").emptiable().empty(true),
        kxAttribute(&Logic::m_rotationModifier, "Rotation Modifier").emptiable().empty(true),
        kxAttribute(&Logic::m_scaleModifier, "Scale Modifier").emptiable().empty(true),
        kxAttribute(&Logic::m_worldSpace, "World Space").value(true),
        kxAttribute(&Logic::m_linearVelocityModifier, "Linear Velocity Modifier").emptiable().empty(true),
        kxAttribute(&Logic::m_angularVelocityModifier, "Angular Velocity Modifier").emptiable().empty(true),
        kxAttribute(&Logic::m_affectedAsset, "Affected asset"),
        kxAttribute(&Logic::m_affectOperation, "Affect operation"),
    };
    return table;
}

KXBaseModelObjectLogic::KXBaseModelObjectLogic(const std::string& name)
    : KXModelObjectAsset(name)
    , m_ownCollisionShape(kxMakeOwnCollisionShape(60.0f))
{
    attributeTable().create(*this);
}

// The polygon is made anew so that the copy and its source do not share one shape.
KXBaseModelObjectLogic::KXBaseModelObjectLogic(const KXBaseModelObjectLogic& source)
    : KXModelObjectAsset(source)
    , m_ownCollisionShape(kxMakeOwnCollisionShape(60.0f))
{
    attributeTable().rebind(*this);
}

std::shared_ptr<KXModelPolygon> KXBaseModelObjectLogic::collisionShape() const
{
    return m_ownCollisionShape;
}

sg::SGSize KXBaseModelObjectLogic::defaultSize(float) const
{
    return sg::SGSize(60.0f, 60.0f);
}

const sg::SGPoint& KXBaseModelObjectLogic::positionModifier() const
{
    return pointOf(m_positionModifier);
}

float KXBaseModelObjectLogic::rotationModifier() const
{
    return kxValueOr(m_rotationModifier, 0.0f);
}

const sg::SGPoint& KXBaseModelObjectLogic::scaleModifier() const
{
    return pointOf(m_scaleModifier);
}

bool KXBaseModelObjectLogic::worldSpace() const
{
    return m_worldSpace != nullptr && m_worldSpace->value();
}

const sg::SGPoint& KXBaseModelObjectLogic::linearVelocityModifier() const
{
    return pointOf(m_linearVelocityModifier);
}

float KXBaseModelObjectLogic::angularVelocityModifier() const
{
    return kxValueOr(m_angularVelocityModifier, 0.0f);
}

const std::string& KXBaseModelObjectLogic::affectOperation() const
{
    // Static because the method returns a reference, which must stay valid after the call when the
    // attribute is null.
    static const std::string empty;
    return m_affectOperation != nullptr ? m_affectOperation->value() : empty;
}

std::uint32_t KXBaseModelObjectLogic::affectedAssetId() const
{
    // The list attribute holds the id as text, so "17" gives 17. A null attribute gives 0, the
    // same answer as text without a number.
    return m_affectedAsset != nullptr ? kxDecimalId(m_affectedAsset->value()) : 0;
}

bool KXBaseModelObjectLogic::hasPositionModifierX() const
{
    return hasX(m_positionModifier);
}

bool KXBaseModelObjectLogic::hasPositionModifierY() const
{
    return hasY(m_positionModifier);
}

bool KXBaseModelObjectLogic::hasScaleModifierX() const
{
    return hasX(m_scaleModifier);
}

bool KXBaseModelObjectLogic::hasScaleModifierY() const
{
    return hasY(m_scaleModifier);
}

bool KXBaseModelObjectLogic::hasLinearVelocityModifierX() const
{
    return hasX(m_linearVelocityModifier);
}

bool KXBaseModelObjectLogic::hasLinearVelocityModifierY() const
{
    return hasY(m_linearVelocityModifier);
}

bool KXBaseModelObjectLogic::hasLinearVelocityModifier() const
{
    // One present axis is enough. With x empty and y set this is true, so test the axes separately
    // before applying either component.
    return hasX(m_linearVelocityModifier) || hasY(m_linearVelocityModifier);
}

bool KXBaseModelObjectLogic::hasRotationModifier() const
{
    return hasValue(m_rotationModifier);
}

bool KXBaseModelObjectLogic::hasAngularVelocityModifier() const
{
    // Goes by the empty mark, not the number, so an angular velocity deliberately set to 0 is
    // reported as present.
    return hasValue(m_angularVelocityModifier);
}
