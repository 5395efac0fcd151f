#include "player/screens/KXPScreen.h"

#include "player/screens/KXPControlKinds.h"
#include "player/screens/KXPObjectEventObserver.h"
#include "player/screens/KXPScreenKeyTarget.h"
#include "player/screens/KXPShopButtonKinds.h"
#include "player/screens/KXPUnlockKinds.h"

// The runtime's own object kinds: each group registers its node builders (KXPScreen::registerNodeBuilder)
// or button kinds (KXPObjectButton::registerButtonKind) here, one line per group.
void KXPScreen::registerObjectKinds()
{
    static const bool registered = [] {
        registerControlKinds();
        registerShopButtonKinds();
        KXPUnlockKinds::registerKinds();
        KXPObjectEventObserver::registerKind();
        KXPScreenKeyTarget::install();
        return true;
    }();
    (void)registered;
}
