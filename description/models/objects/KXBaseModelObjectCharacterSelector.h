#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "description/attributes/KXAttributeTable.h"
#include "description/models/objects/KXModelObject.h"

class KXAttributeAnimation;
class KXAttributeBool;
class KXAttributeFloat;
class KXAttributeSound;
class KXAttributeStringList;
class KXModelAnimation;
class KXModelSound;

// Attributes of the character selector of an interface screen: a scrolling row of every character
// asset with its labels, the unlock button, a buy suggestion and the sounds of an unlock.
class KXBaseModelObjectCharacterSelector : public KXModelObject {
public:
    explicit KXBaseModelObjectCharacterSelector(const std::string& name);
    KXBaseModelObjectCharacterSelector(const KXBaseModelObjectCharacterSelector& source);

    bool labelVisibility() const;
    float labelVerticalSpacing() const;
    // "Label Name" as an unsigned decimal number (a font model's id); 0 when it is no number.
    std::uint32_t labelNameFontId() const;
    std::shared_ptr<KXModelAnimation> unlockButton() const;
    std::shared_ptr<KXModelSound> unlockYes() const;
    std::shared_ptr<KXModelSound> unlockNo() const;
    std::shared_ptr<KXModelAnimation> unlockSuggestion() const;
    float spread() const;

    // How many places a tap at x (the selector's space) moves the current character:
    // (x + spread / 2 toward the sign of x) / spread, truncated and saturated. 0 when "Spread" is
    // not above 0 (or not a number), so such a selector never divides by it.
    int tapStep(float x) const;

protected:
    KXAttributeBool* m_labelVisibility = nullptr;
    KXAttributeFloat* m_labelVerticalSpacing = nullptr;
    KXAttributeStringList* m_labelName = nullptr;
    KXAttributeAnimation* m_unlockButton = nullptr;
    KXAttributeSound* m_unlockYes = nullptr;
    KXAttributeSound* m_unlockNo = nullptr;
    KXAttributeAnimation* m_unlockSuggestion = nullptr;
    KXAttributeFloat* m_spread = nullptr;

private:
    static const KXAttributeTable<KXBaseModelObjectCharacterSelector>& attributeTable();
};
