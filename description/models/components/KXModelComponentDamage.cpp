/*
 * Stores a damage amount and a delay as float attributes and offers the amount to callers as an
 * int. Both constructors work from the same attribute table; afterwards getters and setters go
 * through the bound pointers and tolerate a null one.
 */
#include "description/models/components/KXModelComponentDamage.h"

#include "description/attributes/KXAttributeFloat.h"
#include "description/attributes/KXNumericCast.h"
#include "description/models/KXModelHelpers.h"

using Damage = KXModelComponentDamage;

namespace {

// Serves as the attribute's starting value and as the getter's fallback, so a fresh component and
// one without the attribute agree.
constexpr float kDamage = 1.0f;

} // namespace

const KXAttributeTable<Damage>& KXModelComponentDamage::attributeTable()
{
    static const KXAttributeTable<Damage> table = {
        kxAttribute(&Damage::m_damage, "Damage").value(kDamage),
        kxAttribute(&Damage::m_damageDelay, "Damage delay"),
    };
    return table;
}

KXModelComponentDamage::KXModelComponentDamage(const std::string& name)
    : KXModelComponent(name)
{
    attributeTable().create(*this);
}

KXModelComponentDamage::KXModelComponentDamage(const KXModelComponentDamage& source)
    : KXModelComponent(source)
{
    attributeTable().rebind(*this);
}

int KXModelComponentDamage::damage() const
{
    // The fallback is picked before the cast, so a stored 2.9 gives 2 and a missing attribute
    // gives 1.
    return kxSaturatingCast<int>(kxValueOr(m_damage, kDamage));
}

float KXModelComponentDamage::damageDelay() const
{
    return kxValueOr(m_damageDelay, 0.0f);
}

void KXModelComponentDamage::setDamage(int damage)
{
    // Without the attribute the new amount is dropped, and damage() goes on answering 1.
    if (m_damage != nullptr) {
        // A float holds consecutive whole numbers only up to 16777216, so 16777217 is passed on as
        // 16777216.
        m_damage->setValue(static_cast<float>(damage), false);
    }
}

void KXModelComponentDamage::setDamageDelay(float seconds)
{
    if (m_damageDelay != nullptr) {
        m_damageDelay->setValue(seconds, false);
    }
}
