/*
 * Stores the velocities of a motor, the factors applied to them at an event, and the asset that
 * the event concerns. A single table creates the attributes of a new model and rebinds those of a
 * copy, and the getters read them with fallbacks for null members.
 */
#include "description/models/components/KXBaseModelComponentMotor.h"

#include "description/attributes/KXAttributeFloat.h"
#include "description/attributes/KXAttributePoint.h"
#include "description/attributes/KXAttributeStringList.h"
#include "description/models/KXModelHelpers.h"

namespace {

using Motor = KXBaseModelComponentMotor;

// Kept as a named object because linearVelocity() returns a reference, which must stay valid after
// the call.
const sg::SGPoint kZeroVelocity;
// A factor of 1 on both axes leaves the velocity unchanged, so a new motor does not speed up or
// slow down at its events.
const sg::SGPoint kLinearMultiplier(1.0f, 1.0f);
constexpr float kAngularMultiplier = 1.0f;

} // namespace

const KXAttributeTable<Motor>& KXBaseModelComponentMotor::attributeTable()
{
    static const KXAttributeTable<Motor> table = {
        kxAttribute(&Motor::m_linearVelocity, "Linear Velocity"),
        kxAttribute(&Motor::m_angularVelocity, "Angular Velocity"),
        kxAttribute(&Motor::m_event, "Event"),
        kxAttribute(&Motor::m_linearMultiplier, "Linear Multiplier").value(kLinearMultiplier),
        kxAttribute(&Motor::m_angularMultiplier, "Angular Multiplier").value(kAngularMultiplier),
        kxAttribute(&Motor::m_affectedAsset, "Affected asset"),
    };
    return table;
}

KXBaseModelComponentMotor::KXBaseModelComponentMotor(const std::string& name)
    : KXModelComponent(name)
{
    attributeTable().create(*this);
}

KXBaseModelComponentMotor::KXBaseModelComponentMotor(const KXBaseModelComponentMotor& source)
    : KXModelComponent(source)
{
    attributeTable().rebind(*this);
}

const sg::SGPoint& Motor::linearVelocity() const { return kxReferenceOr(m_linearVelocity, kZeroVelocity); }
float Motor::angularVelocity() const { return kxValueOr(m_angularVelocity, 0.0f); }
const std::string& Motor::event() const { return kxTextOf(m_event); }
const sg::SGPoint& Motor::linearMultiplier() const { return kxReferenceOr(m_linearMultiplier, kLinearMultiplier); }
float Motor::angularMultiplier() const { return kxValueOr(m_angularMultiplier, kAngularMultiplier); }
// The asset is stored as text and parsed at each call: "12" gives 12, while text without a leading
// number gives 0.
int Motor::affectedAssetId() const { return kxIntFromText(kxTextOf(m_affectedAsset)); }
