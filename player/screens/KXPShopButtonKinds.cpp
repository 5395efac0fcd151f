/*
 * Hands the button factory a maker function for each of two button models, keyed by the model
 * class's static type, so the type decides which button class is made.
 */
#include "player/screens/KXPShopButtonKinds.h"

#include "description/models/objects/KXModelObjectButtonPowerup.h"
#include "description/models/objects/KXModelObjectButtonPurchase.h"
#include "player/screens/KXPObjectButtonPowerup.h"
#include "player/screens/KXPObjectButtonPurchase.h"

void registerShopButtonKinds()
{
    KXPObjectButton::registerButtonKind(KXModelObjectButtonPowerup::staticType(), &KXPObjectButtonPowerup::make);
    KXPObjectButton::registerButtonKind(KXModelObjectButtonPurchase::staticType(), &KXPObjectButtonPurchase::make);
}
