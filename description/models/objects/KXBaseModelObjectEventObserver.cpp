/*
 * Holds the settings of an event observer and answers questions derived from them: which restart
 * operation to use, and whether a number of earlier showings makes a redirect due. The table
 * creates the attributes with their defaults or binds them again in a copy. The due checks keep no
 * counter; the caller passes the showings in, so the same arguments give the same answer while the
 * attributes stay unchanged.
 */
#include "description/models/objects/KXBaseModelObjectEventObserver.h"

#include "description/attributes/KXAttributeBool.h"
#include "description/attributes/KXAttributeFloat.h"
#include "description/attributes/KXAttributeStringList.h"
#include "description/attributes/KXAttributeUInt.h"
#include "description/attributes/KXNumericCast.h"
#include "description/models/KXModelHelpers.h"

using Observer = KXBaseModelObjectEventObserver;

const KXAttributeTable<KXBaseModelObjectEventObserver>& KXBaseModelObjectEventObserver::attributeTable()
{
    static const KXAttributeTable<KXBaseModelObjectEventObserver> table = {
        kxAttribute(&Observer::m_eventType, "Event Type"),
        kxAttribute(&Observer::m_limitNumber, "Limit Number").value(1000.0f),
        kxAttribute(&Observer::m_playsBeforeRedirect, "Plays Before Redirect").value(1.0f),
        kxAttribute(&Observer::m_time, "Time").value(1000u),
        kxAttribute(&Observer::m_function, "Function"),
        kxAttribute(&Observer::m_pauseCurrentWorld, "Pause Current World").value(true),
    };
    return table;
}

KXBaseModelObjectEventObserver::KXBaseModelObjectEventObserver(const std::string& name)
    : KXModelObject(name)
{
    attributeTable().create(*this);
}

KXBaseModelObjectEventObserver::KXBaseModelObjectEventObserver(const KXBaseModelObjectEventObserver& source)
    : KXModelObject(source)
{
    attributeTable().rebind(*this);
}

sg::SGSize KXBaseModelObjectEventObserver::defaultSize(float) const
{
    return sg::SGSize(60.0f, 60.0f);
}

const std::string& KXBaseModelObjectEventObserver::eventType() const
{
    return kxTextOf(m_eventType);
}

float KXBaseModelObjectEventObserver::limitNumber() const
{
    return kxValueOr(m_limitNumber, 0.0f);
}

float KXBaseModelObjectEventObserver::playsBeforeRedirect() const
{
    return kxValueOr(m_playsBeforeRedirect, 0.0f);
}

std::uint32_t KXBaseModelObjectEventObserver::time() const
{
    return kxValueOr(m_time, 0u);
}

const std::string& KXBaseModelObjectEventObserver::function() const
{
    return kxTextOf(m_function);
}

bool KXBaseModelObjectEventObserver::pauseCurrentWorld() const
{
    return kxValueOr(m_pauseCurrentWorld, false);
}

int KXBaseModelObjectEventObserver::restartOperation() const
{
    // The names are matched exactly, including case, so an empty or misspelt function falls
    // through to 14.
    if (function() == "kStartKeepScores") {
        return 10;
    }
    if (function() == "kStartCheckpointButton") {
        return 0;
    }
    return 14;
}

int KXBaseModelObjectEventObserver::playsBeforeRedirectCount() const
{
    return kxSaturatingCast<int>(playsBeforeRedirect());
}

bool KXBaseModelObjectEventObserver::isSecondPlayDue(int showings) const
{
    // Compared as a float without truncation: a setting of 1.5 is not due after 1 showing but is
    // after 2.
    return playsBeforeRedirect() <= static_cast<float>(showings);
}

bool KXBaseModelObjectEventObserver::isReviewDue(int showings) const
{
    const int p = playsBeforeRedirectCount();
    int counted = 0;
    // The remainder is taken only for divisors that are valid for every int: 0 would divide by
    // zero, and -1 overflows with the lowest int. For -1 the remainder would be 0 anyway, the
    // value already set.
    if (p == 0) {
        counted = showings;
    } else if (p != -1) {
        counted = showings % p;
    }
    // With a setting of 3, showings 2, 5 and 8 leave 2 and match 3 - 1, so it is due every third
    // time; with 1 it is due at each call. The untruncated setting is used here, so 2.5 gives p =
    // 2 and a target of 1.5, which no whole count reaches.
    return static_cast<double>(counted) == static_cast<double>(playsBeforeRedirect()) - 1.0;
}
