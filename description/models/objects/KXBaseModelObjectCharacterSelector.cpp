/*
 * Describes a character selector through attributes created or bound again from one table, and
 * converts a tap position into a number of places to move. The getters hand out plain values, or
 * the animation and sound models behind the attributes. The tap calculation depends on the spread
 * alone, so it can be called at any time after construction without preparing other state.
 */
#include "description/models/objects/KXBaseModelObjectCharacterSelector.h"

#include "description/attributes/KXAttributeAnimation.h"
#include "description/attributes/KXAttributeBool.h"
#include "description/attributes/KXAttributeFloat.h"
#include "description/attributes/KXAttributeSound.h"
#include "description/attributes/KXAttributeStringList.h"
#include "description/attributes/KXNumericCast.h"
#include "description/models/KXModelHelpers.h"
#include "description/models/resources/KXModelAnimation.h"
#include "description/models/resources/KXModelSound.h"

using Selector = KXBaseModelObjectCharacterSelector;

const KXAttributeTable<KXBaseModelObjectCharacterSelector>& KXBaseModelObjectCharacterSelector::attributeTable()
{
    static const KXAttributeTable<KXBaseModelObjectCharacterSelector> table = {
        kxAttribute(&Selector::m_labelVisibility, "Label Visibility").value(true),
        kxAttribute(&Selector::m_labelVerticalSpacing, "Label Vertical Spacing").value(100.0f),
        kxAttribute(&Selector::m_labelName, "Label Name"),
        kxAttribute(&Selector::m_unlockButton, "Unlock Button"),
        kxAttribute(&Selector::m_unlockYes, "Unlock Yes"),
        kxAttribute(&Selector::m_unlockNo, "Unlock No"),
        kxAttribute(&Selector::m_unlockSuggestion, "Unlock Suggestion"),
        kxAttribute(&Selector::m_spread, "Spread").value(100.0f),
    };
    return table;
}

KXBaseModelObjectCharacterSelector::KXBaseModelObjectCharacterSelector(const std::string& name)
    : KXModelObject(name)
{
    attributeTable().create(*this);
}

KXBaseModelObjectCharacterSelector::KXBaseModelObjectCharacterSelector(const KXBaseModelObjectCharacterSelector& source)
    : KXModelObject(source)
{
    // Each copy needs pointers to its own attributes, which exist once the base copy constructor
    // has run.
    attributeTable().rebind(*this);
}

bool KXBaseModelObjectCharacterSelector::labelVisibility() const
{
    return kxValueOr(m_labelVisibility, false);
}

float KXBaseModelObjectCharacterSelector::labelVerticalSpacing() const
{
    return kxValueOr(m_labelVerticalSpacing, 0.0f);
}

std::uint32_t KXBaseModelObjectCharacterSelector::labelNameFontId() const
{
    // The font is stored as text holding its id, so "7" gives 7 and a font's name gives 0.
    return kxIdFromText(kxTextOf(m_labelName));
}

std::shared_ptr<KXModelAnimation> KXBaseModelObjectCharacterSelector::unlockButton() const
{
    return kxModelOf(m_unlockButton);
}

std::shared_ptr<KXModelSound> KXBaseModelObjectCharacterSelector::unlockYes() const
{
    return kxModelOf(m_unlockYes);
}

std::shared_ptr<KXModelSound> KXBaseModelObjectCharacterSelector::unlockNo() const
{
    return kxModelOf(m_unlockNo);
}

std::shared_ptr<KXModelAnimation> KXBaseModelObjectCharacterSelector::unlockSuggestion() const
{
    return kxModelOf(m_unlockSuggestion);
}

float KXBaseModelObjectCharacterSelector::spread() const
{
    return kxValueOr(m_spread, 0.0f);
}

int KXBaseModelObjectCharacterSelector::tapStep(float x) const
{
    const float step = spread();
    // The negated test also catches NaN, since any comparison with NaN is false; a plain test for
    // step <= 0 would let it through to the division.
    if (!(step > 0.0f)) {
        return 0;
    }
    // Working in double keeps the sum below from overflowing when the float inputs are near their
    // limit.
    const double half = static_cast<double>(step) * 0.5;
    // Half a step is added away from zero, so the later truncation rounds to the nearest place.
    // With a spread of 100, x = 49 gives 0.99 and so 0, x = 50 gives 1, x = 150 gives 2, and x =
    // -50 gives -1.
    const double reach = static_cast<double>(x) + (x < 0.0f ? -half : half);
    // A tiny spread can push the quotient past the int range, where a plain cast would be
    // undefined; the saturating cast clamps it.
    return kxSaturatingCast<int>(reach / static_cast<double>(step));
}
