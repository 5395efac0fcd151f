#pragma once

#include <string>

#include "description/attributes/KXAttributeTable.h"
#include "description/models/objects/KXModelObjectButton.h"

class KXAttributeBool;
class KXAttributeStringList;

// Attributes of a button that selects or buys one character: "Character" (the character asset's id)
// and "Show When Selected", after "Touch Emulation".
class KXBaseModelObjectButtonCharacterUnlock : public KXModelObjectButton {
public:
    explicit KXBaseModelObjectButtonCharacterUnlock(const std::string& name);
    KXBaseModelObjectButtonCharacterUnlock(const KXBaseModelObjectButtonCharacterUnlock& source);

    const std::string& character() const;
    // "Character" read as atoi reads it (leading number, 0 without one), saturated at the int limits.
    int characterId() const;
    bool showWhenSelected() const;

protected:
    KXAttributeStringList* m_character = nullptr;
    KXAttributeBool* m_showWhenSelected = nullptr;

private:
    static const KXAttributeTable<KXBaseModelObjectButtonCharacterUnlock>& attributeTable();
};
