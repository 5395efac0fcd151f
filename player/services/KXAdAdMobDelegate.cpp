/*
 * Turns the ad client's callbacks into changes of the shared adapter's flags and, where needed, a
 * switch to the backup banner or a delayed interstitial. It keeps no state itself.
 */
#include "player/services/KXAdAdMobDelegate.h"

#include "player/services/KXAdAdMob.h"
#include "player/services/KXAdController.h"
#include "player/services/KXPlatformLog.h"

void KXAdAdMobDelegate::bannerReceived()
{
    KXAdAdMob::shared()->setBannerFailed(false);
}

void KXAdAdMobDelegate::bannerFailed(const std::string& error)
{
    kxPlatformLog("[KXAdAdMobDelegate] banner error: %s", error.c_str());
    KXAdAdMob* adapter = KXAdAdMob::shared();
    // Read before the flag is set, so repeated failures cause one switch until a received banner
    // clears it. A banner that is hidden or no longer current only gets marked; its next
    // showBanner hands over.
    const bool alreadyFailed = adapter->bannerFailed();
    adapter->setBannerFailed(true);
    if (!alreadyFailed && adapter->bannerShown() && KXAdController::shared()->banner() == adapter) {
        KXAdController::shared()->bannerDidFail("kAdMob");
    }
}

void KXAdAdMobDelegate::interstitialReceived()
{
    KXAdAdMob* adapter = KXAdAdMob::shared();
    // A withdrawn request leaves the arrived ad waiting for the next showInterstitial.
    if (adapter->interstitialRequested()) {
        adapter->showInterstitial();
    }
}

void KXAdAdMobDelegate::interstitialDismissed()
{
    KXAdAdMob::shared()->interstitialDismissed();
}

void KXAdAdMobDelegate::interstitialFailed(const std::string& error)
{
    kxPlatformLog("[KXAdAdMobDelegate] interstitial error: %s", error.c_str());
}
