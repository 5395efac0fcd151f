/*
 * Passes ad and button requests on to the bridge held in a single slot, looking it up afresh on
 * each call so that a replaced bridge takes effect at once. Only the one-time start is remembered
 * here.
 */
#include "player/services/KXAdCustom.h"

#include "player/services/KXAdBridge.h"

namespace {

std::shared_ptr<KXAdBridge>& bridgeSlot()
{
    static std::shared_ptr<KXAdBridge> bridge;
    return bridge;
}

} // namespace

KXAdCustom* KXAdCustom::shared()
{
    static KXAdCustom* instance = new KXAdCustom();
    return instance;
}

void KXAdCustom::setBridge(std::shared_ptr<KXAdBridge> bridge)
{
    bridgeSlot() = std::move(bridge);
}

// The slot keeps ownership, so callers should not hold this pointer across a setBridge call.
KXAdBridge* KXAdCustom::bridge()
{
    return bridgeSlot().get();
}

void KXAdCustom::initialize()
{
    if (m_initialised) {
        return;
    }
    // Set even when no bridge is installed, so a bridge has to be in place before the first
    // initialize to get its initAds; one installed later is used without it.
    m_initialised = true;
    if (KXAdBridge* target = bridge()) {
        target->initAds();
    }
}

void KXAdCustom::showBanner()
{
    if (KXAdBridge* target = bridge()) {
        target->showBanner();
    }
}

void KXAdCustom::hideBanner()
{
    if (KXAdBridge* target = bridge()) {
        target->hideBanner();
    }
}

void KXAdCustom::showInterstitial()
{
    if (KXAdBridge* target = bridge()) {
        target->showInterstitial();
    }
}

// Only passes the request on: the end of the video, and with it the reward, has to reach
// KXAdController::rewardedVideoDidFinish separately.
void KXAdCustom::showRewardedVideo()
{
    if (KXAdBridge* target = bridge()) {
        target->showRewardedVideo();
    }
}

bool KXAdCustom::isBannerVisible()
{
    KXAdBridge* target = bridge();
    return target ? target->isBannerVisible() : false;
}

bool KXAdCustom::isRewardedVideoAvailable()
{
    KXAdBridge* target = bridge();
    return target ? target->isRewardedVideoAvialable() : false;
}

void KXAdCustom::buttonActivated(const std::string& buttonName)
{
    if (KXAdBridge* target = bridge()) {
        target->buttonActivated(buttonName);
    }
}

bool KXAdCustom::isButtonVisible(const std::string& buttonName)
{
    KXAdBridge* target = bridge();
    // True without a bridge, so that interface buttons bound to this network do not vanish when
    // none is installed.
    return target ? target->buttonVisible(buttonName) : true;
}
