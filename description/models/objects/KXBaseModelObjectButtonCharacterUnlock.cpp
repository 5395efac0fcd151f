/*
 * Gives a button two extra attributes through one shared table: building by name creates them,
 * copying binds the member pointers again, and the getters read through those pointers. The
 * character is kept as text and turned into a number on request.
 */
#include "description/models/objects/KXBaseModelObjectButtonCharacterUnlock.h"

#include "description/attributes/KXAttributeBool.h"
#include "description/attributes/KXAttributeStringList.h"
#include "description/models/KXModelHelpers.h"

using CharacterUnlock = KXBaseModelObjectButtonCharacterUnlock;

const KXAttributeTable<KXBaseModelObjectButtonCharacterUnlock>& KXBaseModelObjectButtonCharacterUnlock::attributeTable()
{
    static const KXAttributeTable<KXBaseModelObjectButtonCharacterUnlock> table = {
        kxAttribute(&CharacterUnlock::m_character, "Character"),
        kxAttribute(&CharacterUnlock::m_showWhenSelected, "Show When Selected"),
    };
    return table;
}

KXBaseModelObjectButtonCharacterUnlock::KXBaseModelObjectButtonCharacterUnlock(const std::string& name)
    : KXModelObjectButton(name)
{
    attributeTable().create(*this);
}

KXBaseModelObjectButtonCharacterUnlock::KXBaseModelObjectButtonCharacterUnlock(
    const KXBaseModelObjectButtonCharacterUnlock& source)
    : KXModelObjectButton(source)
{
    // The members start as null in a copy, because this constructor does not take the source's
    // pointers. Binding by the table points them at the copy's own attributes.
    attributeTable().rebind(*this);
}

const std::string& KXBaseModelObjectButtonCharacterUnlock::character() const
{
    return kxTextOf(m_character);
}

int KXBaseModelObjectButtonCharacterUnlock::characterId() const
{
    // Parsed anew at each call: "12abc" gives 12, "abc" gives 0.
    return kxIntFromText(character());
}

bool KXBaseModelObjectButtonCharacterUnlock::showWhenSelected() const
{
    return kxValueOr(m_showWhenSelected, false);
}
