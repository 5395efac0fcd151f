/*
 * Supplies a minimum, a maximum and an increase for the game speed as three float attributes. A
 * component built by name starts from the constants below, a copy is bound to its own attributes,
 * and reading falls back to the same constants.
 */
#include "description/models/components/KXModelComponentForcedMovement.h"

#include "description/attributes/KXAttributeFloat.h"
#include "description/models/KXModelHelpers.h"

using Forced = KXModelComponentForcedMovement;

namespace {

constexpr float kMin = 3.0f;
constexpr float kMax = 10.0f;
constexpr float kIncrease = 0.1f;

} // namespace

const KXAttributeTable<Forced>& KXModelComponentForcedMovement::attributeTable()
{
    static const KXAttributeTable<Forced> table = {
        kxAttribute(&Forced::m_forceMin, "Froce Min").value(kMin),
        kxAttribute(&Forced::m_forceMax, "Force Max").value(kMax),
        kxAttribute(&Forced::m_forceIncrease, "Force Increase").value(kIncrease),
    };
    return table;
}

KXModelComponentForcedMovement::KXModelComponentForcedMovement(const std::string& name)
    : KXModelComponent(name)
{
    attributeTable().create(*this);
}

KXModelComponentForcedMovement::KXModelComponentForcedMovement(const KXModelComponentForcedMovement& source)
    : KXModelComponent(source)
{
    attributeTable().rebind(*this);
}

// The three values are read independently: nothing here compares the minimum with the maximum or
// applies the increase, so that is up to the caller.
float Forced::forceMin() const { return kxValueOr(m_forceMin, kMin); }
float Forced::forceMax() const { return kxValueOr(m_forceMax, kMax); }
float Forced::forceIncrease() const { return kxValueOr(m_forceIncrease, kIncrease); }
