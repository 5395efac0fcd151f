/*
 * Drives banners and interstitials through a replaceable ad client, with the client and the music
 * control held in slots that are filled on first use. Starting the client leads to the first
 * banner and interstitial requests; later events come back through KXAdAdMobDelegate, which acts
 * on the flags kept here. A request for an interstitial that has not arrived stays noted until it
 * arrives or is withdrawn.
 */
#include "player/services/KXAdAdMob.h"

#include <string>

#include "audio/facade/SimpleAudioEngine.h"
#include "description/models/KXModelGeneralSettings.h"
#include "player/progress/KXPSettingsController.h"
#include "player/services/KXAdAdMobDelegate.h"
#include "player/services/KXAdClient.h"
#include "player/services/KXAdController.h"
#include "player/services/KXMusicControl.h"
#include "player/services/KXPlatformLog.h"
#include "player/services/KXServices.h"
#include "player/services/KXSimulatedAdClient.h"

namespace {

// The music of the audio facade.
class FacadeMusicControl : public KXMusicControl {
public:
    void pauseBackgroundMusic() override { sgaudio::SimpleAudioEngine::sharedEngine()->pauseBackgroundMusic(); }
    void resumeBackgroundMusic() override { sgaudio::SimpleAudioEngine::sharedEngine()->resumeBackgroundMusic(); }
};

std::shared_ptr<KXAdClient>& clientSlot()
{
    static std::shared_ptr<KXAdClient> client;
    return client;
}

std::shared_ptr<KXMusicControl>& musicSlot()
{
    static std::shared_ptr<KXMusicControl> control;
    return control;
}

// The per-store ad unit id; empty when the store or the value is missing.
std::string adUnitId(const char* value)
{
    // The lookup can give null, which must not reach the std::string constructor.
    const char* text =
        KXModelGeneralSettings::shared()->platformSpecificValue(KXServices::storeName(), value);
    return text ? std::string(text) : std::string();
}

bool landscape()
{
    return KXModelGeneralSettings::shared()->orientation() == KXModelGeneralSettings::OrientationLandscape;
}

} // namespace

KXAdAdMob* KXAdAdMob::shared()
{
    static KXAdAdMob* instance = new KXAdAdMob();
    return instance;
}

// Clearing m_started lets initialize run again, which the new client needs before its first ads
// are loaded.
void KXAdAdMob::setClient(std::shared_ptr<KXAdClient> client)
{
    clientSlot() = std::move(client);
    KXAdAdMob* adapter = shared();
    adapter->m_started = false;
    adapter->m_bannerLoaded = false;
    adapter->m_interstitialLoaded = false;
    adapter->m_bannerShown = false;
    adapter->m_interstitialRequested = false;
    adapter->m_bannerFailed = false;
}

KXAdClient* KXAdAdMob::client()
{
    std::shared_ptr<KXAdClient>& slot = clientSlot();
    if (!slot) {
        slot = std::make_shared<KXSimulatedAdClient>();
    }
    return slot.get();
}

void KXAdAdMob::setMusicControl(std::shared_ptr<KXMusicControl> control)
{
    musicSlot() = std::move(control);
}

KXMusicControl* KXAdAdMob::musicControl()
{
    std::shared_ptr<KXMusicControl>& slot = musicSlot();
    if (!slot) {
        slot = std::make_shared<FacadeMusicControl>();
    }
    return slot.get();
}

// Looks at the slot directly, since client() would make a new client just to clean it up.
KXAdAdMob::~KXAdAdMob()
{
    kxPlatformLog("[KXAdAdMob] - dealloc");
    if (clientSlot()) {
        clientSlot()->removeBannerFromSuperview();
        clientSlot()->releaseInterstitial();
    }
}

void KXAdAdMob::initialize()
{
    if (m_started) {
        return;
    }
    // Set before the start completes, so that further calls, one for each screen naming this
    // network, do not start the client twice.
    m_started = true;
    KXAdClient* started = client();
    started->start([started]() {
        // The captured pointer is only compared, never dereferenced, as its client may be gone.
        // The slot is read directly because client() would fill an empty one.
        if (clientSlot().get() != started) {
            return; // the client was replaced meanwhile
        }
        kxPlatformLog("AdMob Initialization complete");
        KXAdAdMob* adapter = KXAdAdMob::shared();
        adapter->loadBanner();
        adapter->loadInterstitial();
    });
}

// m_bannerLoaded means that the first request was made, not that an ad arrived. The view and its
// delegate are kept for later requests.
void KXAdAdMob::loadBanner()
{
    if (m_bannerLoaded) {
        return;
    }
    KXAdClient* ads = client();
    if (!ads->hasBannerView()) {
        ads->createBannerView(landscape(), adUnitId("adMobBanner"), std::make_shared<KXAdAdMobDelegate>());
    }
    ads->requestBanner();
    m_bannerLoaded = true;
}

void KXAdAdMob::loadInterstitial()
{
    if (m_interstitialLoaded) {
        return;
    }
    KXAdClient* ads = client();
    ads->createInterstitial(adUnitId("adMobInterstitial"), std::make_shared<KXAdAdMobDelegate>());
    ads->requestInterstitial();
    m_interstitialLoaded = true;
}

// The shown flag is set before the failure check because KXAdController::bannerDidFail switches to
// the backup only while the current banner counts as shown.
void KXAdAdMob::showBanner()
{
    kxPlatformLog("[KXAdAdMob] show banner");
    m_bannerShown = true;
    if (m_bannerFailed) {
        KXAdController::shared()->bannerDidFail("kAdMob");
        return;
    }
    KXAdClient* ads = client();
    ads->addBannerToRootView();
    ads->requestBanner();
}

void KXAdAdMob::hideBanner()
{
    m_bannerShown = false;
    kxPlatformLog("[KXAdAdMob] hide banner");
    client()->removeBannerFromSuperview();
}

// When nothing is ready, the request flag stays set and interstitialReceived calls this again on
// arrival. Music pauses only once an ad is presented, so waiting does not silence the game.
void KXAdAdMob::showInterstitial()
{
    kxPlatformLog("[KXAdAdMob] show interstitial");
    m_interstitialRequested = true;
    KXAdClient* ads = client();
    if (ads->isInterstitialReady()) {
        ads->presentInterstitial();
        musicControl()->pauseBackgroundMusic();
    }
}

// Withdraws the request only: an ad already on screen stays, and one arriving later is not
// presented.
void KXAdAdMob::hideInterstitial()
{
    m_interstitialRequested = false;
}

bool KXAdAdMob::isBannerVisible()
{
    return client()->isBannerVisible();
}

// The order matters: the loaded flag must be cleared or loadInterstitial returns at once, and the
// request must be withdrawn first or the next ad would be presented as soon as it arrives.
void KXAdAdMob::interstitialDismissed()
{
    KXAdClient* ads = client();
    ads->releaseInterstitial();
    m_interstitialLoaded = false;
    hideInterstitial();
    loadInterstitial();
    KXPSettingsController* settings = KXPSettingsController::existing();
    if (!(settings && settings->isMuteBackground())) {
        musicControl()->resumeBackgroundMusic();
    }
    ads->layoutRootView();
}
