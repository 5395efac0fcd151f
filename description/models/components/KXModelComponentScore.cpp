/*
 * Stores three independent yes/no settings that tell which counters to reset; the resetting itself
 * is done elsewhere. The table creates or rebinds the attributes, and the getters only read them,
 * so calling one changes no score.
 */
#include "description/models/components/KXModelComponentScore.h"

#include "description/attributes/KXAttributeBool.h"
#include "description/models/KXModelHelpers.h"

using Score = KXModelComponentScore;

const KXAttributeTable<Score>& KXModelComponentScore::attributeTable()
{
    static const KXAttributeTable<Score> table = {
        kxAttribute(&Score::m_resetCoins, "Reset Coins"),
        kxAttribute(&Score::m_resetPoints, "Reset Points"),
        kxAttribute(&Score::m_resetDistance, "Reset Distance"),
    };
    return table;
}

KXModelComponentScore::KXModelComponentScore(const std::string& name)
    : KXModelComponent(name)
{
    attributeTable().create(*this);
}

KXModelComponentScore::KXModelComponentScore(const KXModelComponentScore& source)
    : KXModelComponent(source)
{
    attributeTable().rebind(*this);
}

// The fallback is false, so a component that lacks an attribute keeps the counter rather than
// clearing it.
bool Score::resetCoins() const { return kxValueOr(m_resetCoins, false); }
bool Score::resetPoints() const { return kxValueOr(m_resetPoints, false); }
bool Score::resetDistance() const { return kxValueOr(m_resetDistance, false); }
