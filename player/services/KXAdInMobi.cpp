/*
 * Supplies the adapter for kInMobi, used for banners and interstitials alike.
 */
#include "player/services/KXAdInMobi.h"

KXAdInMobi* KXAdInMobi::shared()
{
    static KXAdInMobi* instance = new KXAdInMobi();
    return instance;
}
