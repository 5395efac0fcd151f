/*
 * Turns the inherited button into a purchase button: the action attribute is renamed to hold the
 * bought powerup's id, and price, quantity, method and related settings are added. The
 * constructors share one table, which creates attributes for a new button and binds members again
 * for a copy. Amounts are stored as floats, and the count getters cut them down to integers for
 * callers that need whole units.
 */
#include "description/models/objects/KXBaseModelObjectButtonPurchase.h"

#include "description/attributes/KXAttributeBool.h"
#include "description/attributes/KXAttributeFloat.h"
#include "description/attributes/KXAttributeSound.h"
#include "description/attributes/KXAttributeStringList.h"
#include "description/attributes/KXNumericCast.h"
#include "description/models/KXModelHelpers.h"
#include "description/models/resources/KXModelSound.h"

namespace {

using Purchase = KXBaseModelObjectButtonPurchase;
const char* const kPurchaseSelection = "Powerup Selection";

} // namespace

const KXAttributeTable<KXBaseModelObjectButtonPurchase>& KXBaseModelObjectButtonPurchase::attributeTable()
{
    // The rename has to precede the rows that use the new name as their anchor: the type goes
    // after the selection, and the visibility threshold after the type. Changing one of these
    // names means changing the anchor that refers to it too.
    static const KXAttributeTable<KXBaseModelObjectButtonPurchase> table = {
        kxAdjust(&Purchase::m_action).rename(kPurchaseSelection, false),
        kxAttribute(&Purchase::m_type, "Type").then(kxInsertAfter(kPurchaseSelection)),
        kxAttribute(&Purchase::m_visibilityThreshold, "Visibility Threshold").then(kxInsertAfter("Type")),
        kxAttribute(&Purchase::m_buyAndUse, "Buy And Use"),
        kxAttribute(&Purchase::m_quantity, "Quantity").value(1.0f),
        kxAttribute(&Purchase::m_purchaseComplete, "Purchase Complete"),
        kxAttribute(&Purchase::m_purchaseMethod, "Purchase Method"),
        kxAttribute(&Purchase::m_price, "Price"),
        kxAttribute(&Purchase::m_oneTimePurchase, "One Time Purchase"),
        kxAttribute(&Purchase::m_adNetwork, "Ad Network"),
    };
    return table;
}

KXBaseModelObjectButtonPurchase::KXBaseModelObjectButtonPurchase(const std::string& name)
    : KXModelObjectButton(name)
{
    attributeTable().create(*this);
}

KXBaseModelObjectButtonPurchase::KXBaseModelObjectButtonPurchase(const KXBaseModelObjectButtonPurchase& source)
    : KXModelObjectButton(source)
{
    // The inherited constructor searches for the action by its old name, so the renamed attribute
    // is bound separately before the table binds this class's own members.
    kxRebindAs(*this, m_action, kPurchaseSelection);
    attributeTable().rebind(*this);
}

std::uint32_t KXBaseModelObjectButtonPurchase::powerupId() const
{
    return kxIdFromText(action());
}

std::string KXBaseModelObjectButtonPurchase::type() const
{
    // Returned by value, unlike the other text getters here, so the caller's string stays valid
    // when the attribute changes or goes away.
    return kxTextOf(m_type);
}

float KXBaseModelObjectButtonPurchase::visibilityThreshold() const
{
    return kxValueOr(m_visibilityThreshold, 0.0f);
}

bool KXBaseModelObjectButtonPurchase::buyAndUse() const
{
    return kxValueOr(m_buyAndUse, false);
}

float KXBaseModelObjectButtonPurchase::quantity() const
{
    // A new button has quantity 1 from the table; 0 is given when no attribute is bound.
    return kxValueOr(m_quantity, 0.0f);
}

std::shared_ptr<KXModelSound> KXBaseModelObjectButtonPurchase::purchaseComplete() const
{
    return kxModelOf(m_purchaseComplete);
}

const std::string& KXBaseModelObjectButtonPurchase::purchaseMethod() const
{
    return kxTextOf(m_purchaseMethod);
}

float KXBaseModelObjectButtonPurchase::price() const
{
    return kxValueOr(m_price, 0.0f);
}

const std::string& KXBaseModelObjectButtonPurchase::oneTimePurchase() const
{
    return kxTextOf(m_oneTimePurchase);
}

const std::string& KXBaseModelObjectButtonPurchase::adNetwork() const
{
    return kxTextOf(m_adNetwork);
}

int KXBaseModelObjectButtonPurchase::priceCoins() const
{
    // Truncation favours the lower whole number for positive prices: 99.9 gives 99.
    return kxSaturatingCast<int>(price());
}

int KXBaseModelObjectButtonPurchase::quantityCount() const
{
    // A quantity below one, such as 0.5, counts as 0.
    return kxSaturatingCast<int>(quantity());
}
