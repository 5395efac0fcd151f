/*
 * Adapts the inherited button to powerups by renaming its action attribute, so that the text
 * screens would bind to holds an id instead, and by adding label, visibility and refill settings.
 * One table drives both constructors: it creates the attributes for a new button and binds the
 * members again in a copy. The getters read through the bound members, and the whole-number
 * variants convert what the float getters return.
 */
#include "description/models/objects/KXBaseModelObjectButtonPowerup.h"

#include "description/attributes/KXAttributeBool.h"
#include "description/attributes/KXAttributeFloat.h"
#include "description/attributes/KXAttributePoint.h"
#include "description/attributes/KXAttributeStringList.h"
#include "description/attributes/KXNumericCast.h"
#include "description/models/KXModelHelpers.h"

namespace {

using PowerupButton = KXBaseModelObjectButtonPowerup;
const char* const kPowerupSelection = "Powerup Selection";

} // namespace

const KXAttributeTable<KXBaseModelObjectButtonPowerup>& KXBaseModelObjectButtonPowerup::attributeTable()
{
    // Built once, at the first call, and shared by every instance. The row order matters: the
    // rename comes first because the next row is placed after the new name, and the two rows after
    // it each name the attribute before them as their anchor.
    static const KXAttributeTable<KXBaseModelObjectButtonPowerup> table = {
        kxAdjust(&PowerupButton::m_action).rename(kPowerupSelection, true),
        kxAttribute(&PowerupButton::m_forceActionOnPress, "Force Action on Press").then(kxInsertAfter(kPowerupSelection)),
        kxAttribute(&PowerupButton::m_layering, "Layering").then(kxInsertAfter("Force Action on Press")),
        kxAttribute(&PowerupButton::m_visibilityThreshold, "Visibility Threshold").then(kxInsertAfter("Layering")),
        kxAttribute(&PowerupButton::m_labelOffset, "Label Offset"),
        kxAttribute(&PowerupButton::m_labelScale, "Label Scale").value(0.5f),
        kxAttribute(&PowerupButton::m_labelVerticalSpacing, "Label Vertical Spacing").value(100.0f),
        kxAttribute(&PowerupButton::m_unlimitedUse, "Unlimited Use"),
        kxAttribute(&PowerupButton::m_maxRefill, "Max Refill").value(3.0f),
        kxAttribute(&PowerupButton::m_refillTimeout, "Refill Timeout"),
        kxAttribute(&PowerupButton::m_refillAtStart, "Refill At Start"),
    };
    return table;
}

KXBaseModelObjectButtonPowerup::KXBaseModelObjectButtonPowerup(const std::string& name)
    : KXModelObjectButton(name)
{
    attributeTable().create(*this);
}

KXBaseModelObjectButtonPowerup::KXBaseModelObjectButtonPowerup(const KXBaseModelObjectButtonPowerup& source)
    : KXModelObjectButton(source)
{
    // The base copy constructor looks for the action under its original name, which the copied
    // attribute no longer has. Binding it here under the new name is what lets powerupId() read
    // the copy's own selection.
    kxRebindAs(*this, m_action, kPowerupSelection);
    attributeTable().rebind(*this);
}

std::uint32_t KXBaseModelObjectButtonPowerup::powerupId() const
{
    return kxIdFromText(action());
}

bool KXBaseModelObjectButtonPowerup::forceActionOnPress() const
{
    return kxValueOr(m_forceActionOnPress, false);
}

const std::string& KXBaseModelObjectButtonPowerup::layering() const
{
    return kxTextOf(m_layering);
}

bool KXBaseModelObjectButtonPowerup::isAboveCharacter() const
{
    return layering() == "kAboveCharacter";
}

float KXBaseModelObjectButtonPowerup::visibilityThreshold() const
{
    return kxValueOr(m_visibilityThreshold, 0.0f);
}

const sg::SGPoint& KXBaseModelObjectButtonPowerup::labelOffset() const
{
    // The getter returns a reference, so the fallback has to outlive the call; an ordinary local
    // would leave the caller with a dangling reference.
    static const sg::SGPoint zero;
    return m_labelOffset != nullptr ? m_labelOffset->value() : zero;
}

float KXBaseModelObjectButtonPowerup::labelScale() const
{
    // The 0 is a fallback for an unbound member, not the default of a new button, which gets 0.5
    // from the table.
    return kxValueOr(m_labelScale, 0.0f);
}

float KXBaseModelObjectButtonPowerup::labelVerticalSpacing() const
{
    return kxValueOr(m_labelVerticalSpacing, 0.0f);
}

bool KXBaseModelObjectButtonPowerup::unlimitedUse() const
{
    return kxValueOr(m_unlimitedUse, false);
}

float KXBaseModelObjectButtonPowerup::maxRefill() const
{
    return kxValueOr(m_maxRefill, 0.0f);
}

float KXBaseModelObjectButtonPowerup::refillTimeout() const
{
    return kxValueOr(m_refillTimeout, 0.0f);
}

bool KXBaseModelObjectButtonPowerup::refillAtStart() const
{
    return kxValueOr(m_refillAtStart, false);
}

int KXBaseModelObjectButtonPowerup::maxRefillCount() const
{
    // The fraction is dropped, not rounded: 3.9 gives 3, and the table's 3.0 gives 3.
    return kxSaturatingCast<int>(maxRefill());
}

int KXBaseModelObjectButtonPowerup::refillTimeoutMinutes() const
{
    // A timeout below one minute, such as 0.5, becomes 0.
    return kxSaturatingCast<int>(refillTimeout());
}
