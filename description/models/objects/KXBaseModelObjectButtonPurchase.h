#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "description/attributes/KXAttributeTable.h"
#include "description/models/objects/KXModelObjectButton.h"

class KXAttributeBool;
class KXAttributeFloat;
class KXAttributeSound;
class KXAttributeStringList;
class KXModelSound;

// Attributes of a button that buys powerups or the removal of advertising, with coins, a rewarded
// video or for free: the inherited "Action" is called "Powerup Selection" (the bought powerup's id).
class KXBaseModelObjectButtonPurchase : public KXModelObjectButton {
public:
    // "Powerup Selection" followed by "Type" and "Visibility Threshold"; the purchase settings after
    // "Touch Emulation"; "Quantity" 1.
    explicit KXBaseModelObjectButtonPurchase(const std::string& name);
    // The button copy; "Action" re-bound under "Powerup Selection".
    KXBaseModelObjectButtonPurchase(const KXBaseModelObjectButtonPurchase& source);

    // "Powerup Selection" as an unsigned decimal number; 0 when it is no number.
    std::uint32_t powerupId() const;
    std::string type() const;
    float visibilityThreshold() const;
    bool buyAndUse() const;
    float quantity() const;
    std::shared_ptr<KXModelSound> purchaseComplete() const;
    const std::string& purchaseMethod() const;
    float price() const;
    const std::string& oneTimePurchase() const;
    const std::string& adNetwork() const;
    // "Price" in whole coins and "Quantity" in whole powerups, truncated and saturated.
    int priceCoins() const;
    int quantityCount() const;

protected:
    KXAttributeStringList* m_type = nullptr;
    KXAttributeFloat* m_visibilityThreshold = nullptr;
    KXAttributeBool* m_buyAndUse = nullptr;
    KXAttributeFloat* m_quantity = nullptr;
    KXAttributeSound* m_purchaseComplete = nullptr;
    KXAttributeStringList* m_purchaseMethod = nullptr;
    KXAttributeFloat* m_price = nullptr;
    KXAttributeStringList* m_oneTimePurchase = nullptr;
    KXAttributeStringList* m_adNetwork = nullptr;

private:
    static const KXAttributeTable<KXBaseModelObjectButtonPurchase>& attributeTable();
};
