/*
 * Logs the show and hide requests without touching the adapter's shown flag, which KXAdController
 * reads before refreshing or switching a banner.
 */
#include "player/services/KXAdFacebook.h"

#include "player/services/KXPlatformLog.h"

KXAdFacebook* KXAdFacebook::shared()
{
    static KXAdFacebook* instance = new KXAdFacebook();
    return instance;
}

void KXAdFacebook::showBanner()
{
    kxPlatformLog("[KXAdFacebook] show banner");
}

void KXAdFacebook::hideBanner()
{
    kxPlatformLog("[KXAdFacebook] hide banner");
}

void KXAdFacebook::showInterstitial()
{
    kxPlatformLog("[KXAdFacebook] show interstitial");
}
