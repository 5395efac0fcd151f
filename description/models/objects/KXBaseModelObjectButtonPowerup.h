#pragma once

#include <cstdint>
#include <string>

#include "description/attributes/KXAttributeTable.h"
#include "description/models/objects/KXModelObjectButton.h"
#include "engine/math/SGPoint.h"

class KXAttributeBool;
class KXAttributeFloat;
class KXAttributePoint;
class KXAttributeStringList;

// Attributes of a button that spends powerups from the inventory: the inherited "Action" is called
// "Powerup Selection" and holds the powerup asset's id; labels, visibility and refill settings follow.
class KXBaseModelObjectButtonPowerup : public KXModelObjectButton {
public:
    // "Powerup Selection" followed by "Force Action on Press", "Layering", "Visibility Threshold";
    // the label and refill attributes after "Touch Emulation".
    explicit KXBaseModelObjectButtonPowerup(const std::string& name);
    // The button copy; "Action" re-bound under "Powerup Selection".
    KXBaseModelObjectButtonPowerup(const KXBaseModelObjectButtonPowerup& source);

    // "Powerup Selection" as an unsigned decimal number; 0 when it is no number.
    std::uint32_t powerupId() const;
    bool forceActionOnPress() const;
    const std::string& layering() const;
    // "Layering" is "kAboveCharacter".
    bool isAboveCharacter() const;
    float visibilityThreshold() const;
    const sg::SGPoint& labelOffset() const;
    float labelScale() const;
    float labelVerticalSpacing() const;
    bool unlimitedUse() const;
    float maxRefill() const;
    float refillTimeout() const;
    bool refillAtStart() const;
    // "Max Refill" and "Refill Timeout" (minutes) as whole numbers, truncated and saturated.
    int maxRefillCount() const;
    int refillTimeoutMinutes() const;

protected:
    KXAttributeBool* m_forceActionOnPress = nullptr;
    KXAttributeStringList* m_layering = nullptr;
    KXAttributeFloat* m_visibilityThreshold = nullptr;
    KXAttributePoint* m_labelOffset = nullptr;
    KXAttributeFloat* m_labelScale = nullptr;
    KXAttributeFloat* m_labelVerticalSpacing = nullptr;
    KXAttributeBool* m_unlimitedUse = nullptr;
    KXAttributeFloat* m_maxRefill = nullptr;
    KXAttributeFloat* m_refillTimeout = nullptr;
    KXAttributeBool* m_refillAtStart = nullptr;

private:
    static const KXAttributeTable<KXBaseModelObjectButtonPowerup>& attributeTable();
};
