/*
 * Stores two pairs of a rule text and a distance, one for waking a unit and one for sending it to
 * sleep. The table binds all four attributes in both constructors; the getters pass on what is
 * stored, and judging the rules is left to the caller.
 */
#include "description/models/components/KXModelComponentWakeup.h"

#include "description/attributes/KXAttributeFloat.h"
#include "description/attributes/KXAttributeStringList.h"
#include "description/models/KXModelHelpers.h"

using Wakeup = KXModelComponentWakeup;

const KXAttributeTable<Wakeup>& KXModelComponentWakeup::attributeTable()
{
    static const KXAttributeTable<Wakeup> table = {
        kxAttribute(&Wakeup::m_wakeUp, "Wake Up"),
        kxAttribute(&Wakeup::m_wakeupDistance, "Wakeup Distance"),
        kxAttribute(&Wakeup::m_sleep, "Sleep"),
        kxAttribute(&Wakeup::m_sleepDistance, "Sleep Distance"),
    };
    return table;
}

KXModelComponentWakeup::KXModelComponentWakeup(const std::string& name)
    : KXModelComponent(name)
{
    attributeTable().create(*this);
}

KXModelComponentWakeup::KXModelComponentWakeup(const KXModelComponentWakeup& source)
    : KXModelComponent(source)
{
    attributeTable().rebind(*this);
}

const std::string& Wakeup::wakeUp() const { return kxTextOf(m_wakeUp); }
// The distance is answered whatever the rule text says, so 0 can mean a stored zero or a missing
// attribute.
float Wakeup::wakeupDistance() const { return kxValueOr(m_wakeupDistance, 0.0f); }
const std::string& Wakeup::sleep() const { return kxTextOf(m_sleep); }
float Wakeup::sleepDistance() const { return kxValueOr(m_sleepDistance, 0.0f); }
