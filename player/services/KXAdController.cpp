/*
 * Looks up the adapter for a network name, remembers it as current for its kind of ad and forwards
 * the request to it. Adapters can call back while a request is still running, to report a failed
 * banner or a finished video, so the current adapter and the pending flag are set before the call.
 * A failed banner moves to the next network in the store's order, and a finished video runs the
 * stored reward.
 */
#include "player/services/KXAdController.h"

#include <memory>
#include <vector>

#include "description/models/KXModelChoices.h"
#include "description/models/KXModelGeneralSettings.h"
#include "description/models/assets/KXModelAssetCharacter.h"
#include "description/models/objects/KXModelObjectButtonPurchase.h"
#include "description/models/screens/KXModelScreen.h"
#include "description/store/KXModelController.h"
#include "description/store/PlayerLog.h"
#include "player/progress/KXPSettingsController.h"
#include "player/services/KXAdAdMob.h"
#include "player/services/KXAdAppLovin.h"
#include "player/services/KXAdChartboost.h"
#include "player/services/KXAdCustom.h"
#include "player/services/KXAdFacebook.h"
#include "player/services/KXAdHeyzap.h"
#include "player/services/KXAdInMobi.h"
#include "player/services/KXAdLeadBolt.h"
#include "player/services/KXAdRevMob.h"
#include "player/services/KXAdVungle.h"
#include "player/services/KXServices.h"

namespace {

// Kept at file level so that forgetTarget can see whether a controller exists without making one.
KXAdController* g_adController = nullptr;

} // namespace

KXAdController* KXAdController::shared()
{
    if (!g_adController) {
        g_adController = new KXAdController();
    }
    return g_adController;
}

// The pending flag goes too, so a video still running for this target cannot reward a target set
// later.
void KXAdController::forgetTarget(const sg::SGObject* target)
{
    if (g_adController && target && g_adController->m_rewardTarget == target) {
        g_adController->m_rewardTarget = nullptr;
        g_adController->m_rewardCallback = nullptr;
        g_adController->m_rewardPending = false;
    }
}

// Gives null for names outside this table, among them kChartboost and kVungle, which have
// interstitials only. Looking an adapter up may create it but does not initialize it.
KXAdObject* KXAdController::bannerAdapter(const std::string& name)
{
    switch (adNetworkNameFromText(name)) {
    case KXAdNetworkName::kAdMob:
        return KXAdAdMob::shared();
    case KXAdNetworkName::kInMobi:
        return KXAdInMobi::shared();
    case KXAdNetworkName::kRevMob:
        return KXAdRevMob::shared();
    case KXAdNetworkName::kFacebook:
        return KXAdFacebook::shared();
    case KXAdNetworkName::kAppLovin:
        return KXAdAppLovin::shared();
    case KXAdNetworkName::kLeadBolt:
        return KXAdLeadBolt::shared();
    case KXAdNetworkName::kHeyzap:
        return KXAdHeyzap::shared();
    case KXAdNetworkName::kCustom:
        return KXAdCustom::shared();
    default:
        return nullptr;
    }
}

// Adds the two interstitial-only networks and leaves every other name to the banner table.
KXAdObject* KXAdController::interstitialAdapter(const std::string& name)
{
    switch (adNetworkNameFromText(name)) {
    case KXAdNetworkName::kChartboost:
        return KXAdChartboost::shared();
    case KXAdNetworkName::kVungle:
        return KXAdVungle::shared();
    default:
        return bannerAdapter(name);
    }
}

KXAdObject* KXAdController::rewardedAdapter(const std::string& name)
{
    switch (adNetworkNameFromText(name)) {
    case KXAdNetworkName::kHeyzap:
        return KXAdHeyzap::shared();
    case KXAdNetworkName::kCustom:
        return KXAdCustom::shared();
    default:
        return nullptr;
    }
}

void KXAdController::initNetworks()
{
    playerLog("[KXAdController] init Ad Networks");
    // Comes before the early return below, so the rewarded network is started even when ads were
    // removed or there are no screens.
    KXAdHeyzap::shared()->initialize();
    m_rewarded = KXAdHeyzap::shared();

    KXModelController* store = KXModelController::shared();
    // Interface screens and worlds alike, since both show ads.
    const std::vector<std::shared_ptr<KXModelScreen>> screens = store->getModelsOfKind<KXModelScreen>();
    if (screens.empty() || KXPSettingsController::shared()->isRemoveAds()) {
        return;
    }
    // Several screens may name the same network, so initialize can run repeatedly on one adapter;
    // KXAdAdMob and KXAdCustom guard against that with their own flags.
    for (const std::shared_ptr<KXModelScreen>& screen : screens) {
        using Net = KXAdNetworkName;
        const Net b = adNetworkNameFromText(screen->adBanner());
        const Net i = adNetworkNameFromText(screen->adInterstitial());
        if (b == Net::kCustom || i == Net::kCustom) KXAdCustom::shared()->initialize();
        if (i == Net::kChartboost) KXAdChartboost::shared()->initialize();
        if (i == Net::kVungle) KXAdVungle::shared()->initialize();
        if (b == Net::kInMobi || i == Net::kInMobi) KXAdInMobi::shared()->initialize();
        if (b == Net::kAdMob || i == Net::kAdMob) KXAdAdMob::shared()->initialize();
        if (i == Net::kRevMob || b == Net::kRevMob) KXAdRevMob::shared()->initialize();
        if (i == Net::kFacebook || b == Net::kFacebook) KXAdFacebook::shared()->initialize();
        if (i == Net::kAppLovin || b == Net::kAppLovin) KXAdAppLovin::shared()->initialize();
        if (i == Net::kLeadBolt) KXAdLeadBolt::shared()->initialize();
    }
    // A purchase button or character can name the custom network for its rewarded video when no
    // screen does.
    for (const std::shared_ptr<KXModelObjectButtonPurchase>& button : store->getModels<KXModelObjectButtonPurchase>()) {
        if (button->purchaseMethod() == "kRewardedVideos" &&
            adNetworkNameFromText(button->adNetwork()) == KXAdNetworkName::kCustom) {
            KXAdCustom::shared()->initialize();
        }
    }
    for (const std::shared_ptr<KXModelAssetCharacter>& character : store->getModels<KXModelAssetCharacter>()) {
        if (character->purchaseMethod() == "kRewardedVideos" &&
            adNetworkNameFromText(character->adNetwork()) == KXAdNetworkName::kCustom) {
            KXAdCustom::shared()->initialize();
        }
    }
}

void KXAdController::showBanner(const std::string& name)
{
    KXAdObject* adapter = bannerAdapter(name);
    if (adapter) {
        // Stored before the call because KXAdAdMob::showBanner may report a failure at once, and
        // bannerDidFail then works on m_banner. After such a switch m_banner is already the
        // backup, so nothing may be assigned to it afterwards.
        m_banner = adapter;
        adapter->showBanner();
        return;
    }
    // A name without an adapter takes the current banner down and forgets it, unlike hideBanner,
    // which keeps it as current.
    if (m_banner) {
        m_banner->hideBanner();
    }
    m_banner = nullptr;
}

void KXAdController::hideBanner()
{
    playerLog("[KXAdController] hide banner");
    if (m_banner) {
        m_banner->hideBanner();
    }
}

bool KXAdController::isBannerVisible()
{
    return m_banner ? m_banner->isBannerVisible() : false;
}

void KXAdController::showInterstitial(const std::string& name)
{
    // Withdraws the earlier request first, so that an ad arriving late from the previous network
    // is not presented as well.
    if (m_interstitial) {
        m_interstitial->hideInterstitial();
    }
    m_interstitial = interstitialAdapter(name);
    if (m_interstitial) {
        m_interstitial->showInterstitial();
    }
}

void KXAdController::hideInterstitial()
{
    if (m_interstitial) {
        m_interstitial->hideInterstitial();
    }
}

void KXAdController::setRewardCallback(sg::SGObject* target, KXRewardCallback callback)
{
    m_rewardTarget = target;
    m_rewardCallback = callback;
}

void KXAdController::showRewardedVideo(const std::string& name)
{
    m_rewarded = rewardedAdapter(name);
    if (m_rewarded) {
        // Must precede the call: KXAdHeyzap reports the end from inside showRewardedVideo, and
        // without the flag that report would earn nothing. For the same reason the reward callback
        // has to be stored beforehand.
        m_rewardPending = true;
        m_rewarded->showRewardedVideo();
    }
}

// Asking also makes the named adapter, or null, the current rewarded one.
bool KXAdController::isRewardedVideoAvailable(const std::string& name)
{
    m_rewarded = rewardedAdapter(name);
    return m_rewarded ? m_rewarded->isRewardedVideoAvailable() : false;
}

void KXAdController::rewardedVideoDidFinish()
{
    // Runs for every report, even one that earns no reward. Hiding and showing again makes
    // KXAdAdMob put its view back and request a new ad.
    if (m_banner && m_banner->bannerShown()) {
        playerLog("[KXAdController] Updating current banner");
        m_banner->hideBanner();
        m_banner->showBanner();
    }
    if (!m_rewardPending) {
        return; // a second answer for one video, or one nobody asked for
    }
    // Cleared before the callback, so that a reward which asks for another video keeps that new
    // request pending.
    m_rewardPending = false;
    if (m_rewardTarget && m_rewardCallback) {
        (m_rewardTarget->*m_rewardCallback)();
    }
}

// With the order kAdMob, kInMobi, the backup of kAdMob is kInMobi, while kInMobi, being last,
// gives "NULL", as does a name not listed. If a name is listed twice, its first place counts.
std::string KXAdController::backupBannerNetwork(const std::string& name)
{
    const std::vector<std::string> order =
        KXModelGeneralSettings::shared()->bannersOrder(KXServices::storeName());
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (order[i] == name) {
            return i + 1 < order.size() ? order[i + 1] : std::string("NULL");
        }
    }
    return "NULL";
}

// For example, with the order kAdMob, kInMobi and a shown kAdMob banner, this loads kInMobi, hides
// kAdMob and makes kInMobi current. If no banner is meant to be shown, the backup is only loaded
// and m_banner stays as it is.
void KXAdController::bannerDidFail(const std::string& name)
{
    playerLog("[KXAdController] banner did fail for %s", name.c_str());
    const std::string backup = backupBannerNetwork(name);
    playerLog("[KXAdController] banner loading backup %s", backup.c_str());
    if (m_inBannerFailure) {
        return; // the backup failed too (or the order loops back): no further switch
    }
    // Covers only failures reported during the switch itself; one that arrives later in a callback
    // starts a switch of its own.
    m_inBannerFailure = true;
    if (KXAdObject* adapter = bannerAdapter(backup)) {
        adapter->loadBanner();
    }
    if (m_banner && m_banner->bannerShown()) {
        playerLog("[KXAdController] banner show backup %s", backup.c_str());
        // Hidden while m_banner still points to the failed network, since showBanner replaces the
        // pointer without hiding the old adapter.
        m_banner->hideBanner();
        showBanner(backup);
    }
    m_inBannerFailure = false;
}
