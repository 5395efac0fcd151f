/*
 * Holds two deletion margins, one for the back and one for the sides, as float attributes with
 * preset values. The table names them and sets their defaults, the constructors create or rebind
 * them, and the getters read them with the same defaults as fallback.
 */
#include "description/models/components/KXModelComponentDeletionThreshold.h"

#include "description/attributes/KXAttributeFloat.h"
#include "description/models/KXModelHelpers.h"

using Threshold = KXModelComponentDeletionThreshold;

namespace {

// Each constant is used twice, in the table and in its getter; putting a literal in one place
// would make a component without the attribute differ from a fresh one.
constexpr float kBack = 300.0f;
constexpr float kSides = 550.0f;

} // namespace

const KXAttributeTable<Threshold>& KXModelComponentDeletionThreshold::attributeTable()
{
    static const KXAttributeTable<Threshold> table = {
        kxAttribute(&Threshold::m_backDeletionThreshold, "Back Deletion Threshold").value(kBack),
        kxAttribute(&Threshold::m_sidesDeletionThreshold, "Sides Deletion Threshold").value(kSides),
    };
    return table;
}

KXModelComponentDeletionThreshold::KXModelComponentDeletionThreshold(const std::string& name)
    : KXModelComponent(name)
{
    attributeTable().create(*this);
}

KXModelComponentDeletionThreshold::KXModelComponentDeletionThreshold(const KXModelComponentDeletionThreshold& source)
    : KXModelComponent(source)
{
    attributeTable().rebind(*this);
}

float Threshold::backDeletionThreshold() const { return kxValueOr(m_backDeletionThreshold, kBack); }
float Threshold::sidesDeletionThreshold() const { return kxValueOr(m_sidesDeletionThreshold, kSides); }
