/*
 * Keeps three animation references of a character as attributes, tied to the member pointers by
 * one shared table. Building by name creates the attributes from that table, copying rebinds the
 * pointers through it, and the getters turn an attribute into its animation model.
 */
#include "description/models/components/KXModelComponentCharacterIcon.h"

#include "description/attributes/KXAttributeAnimation.h"
#include "description/models/KXModelHelpers.h"
#include "description/models/resources/KXModelAnimation.h"

using Icon = KXModelComponentCharacterIcon;

// A member of the class because the entries name private pointers. A new icon needs an entry here,
// since neither constructor sets the pointers in another way.
const KXAttributeTable<Icon>& KXModelComponentCharacterIcon::attributeTable()
{
    static const KXAttributeTable<Icon> table = {
        kxAttribute(&Icon::m_regularIcon, "Regular Icon"),
        kxAttribute(&Icon::m_lockedIcon, "Locked Icon"),
        kxAttribute(&Icon::m_selectedIcon, "Selected Icon"),
    };
    return table;
}

KXModelComponentCharacterIcon::KXModelComponentCharacterIcon(const std::string& name)
    : KXModelComponent(name)
{
    attributeTable().create(*this);
}

KXModelComponentCharacterIcon::KXModelComponentCharacterIcon(const KXModelComponentCharacterIcon& source)
    : KXModelComponent(source)
{
    // The member initialisers leave the pointers null in a copy, so without this step the getters
    // would answer empty for a source that has icons.
    attributeTable().rebind(*this);
}

std::shared_ptr<KXModelAnimation> Icon::regularIcon() const { return kxModelOf(m_regularIcon); }
std::shared_ptr<KXModelAnimation> Icon::lockedIcon() const { return kxModelOf(m_lockedIcon); }
std::shared_ptr<KXModelAnimation> Icon::selectedIcon() const { return kxModelOf(m_selectedIcon); }
