#include "player/screens/KXPScreen.h"

// The runtime's own object kinds: each group registers its node builders (KXPScreen::registerNodeBuilder)
// or button kinds (KXPObjectButton::registerButtonKind) here, one line per group.
void KXPScreen::registerObjectKinds()
{
    static const bool registered = [] {
        return true;
    }();
    (void)registered;
}
