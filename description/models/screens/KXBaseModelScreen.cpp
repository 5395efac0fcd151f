/*
 * Reads a screen's settings, counts banner requests and finds screens in the shared model
 * controller. The getters read attribute members bound by the table and fall back when one is
 * null. A banner request passes the process-wide ad-removal query, then the screen's own counter
 * against its frequency, and last the chosen ad network, and that order decides which refusals
 * still advance the counter. The two static lookups walk the controller's screens; the one by key
 * creates a screen when none matches.
 */
#include "description/models/screens/KXBaseModelScreen.h"

#include <climits>

#include "description/attributes/KXAttributeBool.h"
#include "description/attributes/KXAttributeFloat.h"
#include "description/attributes/KXAttributeInt.h"
#include "description/attributes/KXAttributeSound.h"
#include "description/attributes/KXAttributeString.h"
#include "description/attributes/KXAttributeStringList.h"
#include "description/attributes/KXNumericCast.h"
#include "description/models/KXModelChoices.h"
#include "description/models/KXModelHelpers.h"
#include "description/models/resources/KXModelSound.h"
#include "description/models/screens/KXModelScreen.h"
#include "description/store/KXModelController.h"
#include "description/store/PlayerLog.h"

namespace {

using Screen = KXBaseModelScreen;

KXBaseModelScreen::RemoveAdsQuery g_removeAdsQuery = nullptr;

const std::string& textOf(const KXAttributeString* attribute)
{
    // Callers get a reference, so the fallback must be a static object and not a temporary.
    static const std::string empty;
    return attribute != nullptr ? attribute->value() : empty;
}

} // namespace

const KXAttributeTable<KXBaseModelScreen>& KXBaseModelScreen::attributeTable()
{
    static const KXAttributeTable<KXBaseModelScreen> table = {
        kxAttribute(&Screen::m_key, "Key"),
        kxAttribute(&Screen::m_adBanner, "Ad Banner"),
        kxAttribute(&Screen::m_adInterstitial, "Ad Interstitial"),
        kxAttribute(&Screen::m_adBannerFreq, "Ad Banner Freq."),
        kxAttribute(&Screen::m_adInterstitialsFreq, "Ad Interstitials Freq."),
        kxAttribute(&Screen::m_music, "Music"),
        kxAttribute(&Screen::m_loopMusic, "Loop Music"),
        kxAttribute(&Screen::m_stopBGMOnDeath, "Stop BGM on Death"),
        kxAttribute(&Screen::m_backgroundScene, "Background Scene"),
        kxAttribute(&Screen::m_idleAnimationLoop, "Idle Animation Loop"),
        kxAttribute(&Screen::m_openAnimationFrames, "Open Animation Frames"),
        kxAttribute(&Screen::m_idleAnimationFrames, "Idle Animation Frames"),
        kxAttribute(&Screen::m_closeAnimationFrames, "Close Animation Frames"),
        kxAttribute(&Screen::m_muted, "Muted"),
        // Defaults once every attribute exists.
        kxAdjust(&Screen::m_adBannerFreq).value(1.0f),
        kxAdjust(&Screen::m_adInterstitialsFreq).value(1.0f),
        kxAdjust(&Screen::m_loopMusic).value(true),
        kxAdjust(&Screen::m_openAnimationFrames).value(40),
        kxAdjust(&Screen::m_idleAnimationFrames).value(40),
    };
    return table;
}

KXBaseModelScreen::KXBaseModelScreen(const std::string& name)
    : KXModelCompound(name)
{
    attributeTable().create(*this);
}

KXBaseModelScreen::KXBaseModelScreen(const KXBaseModelScreen& source)
    : KXModelCompound(source)
    , m_bannerCounter(source.m_bannerCounter)
    , m_interstitialCounter(source.m_interstitialCounter)
{
    // Both counters are carried over above, so a copy continues the counts of its source, while
    // the attribute members are bound anew to the copy's own attributes.
    attributeTable().rebind(*this);
}

void KXBaseModelScreen::childAdded(const Pointer& child)
{
    KXModelCompound::childAdded(child);
    m_objects.childAdded(child);
}

void KXBaseModelScreen::childRemoved(const Pointer& child)
{
    KXModelCompound::childRemoved(child);
    m_objects.childRemoved(child);
}

void KXBaseModelScreen::allChildrenRemoved()
{
    KXModelCompound::allChildrenRemoved();
    m_objects.clear();
}

bool KXBaseModelScreen::contains(const Pointer& model) const
{
    return hasChild(model);
}

std::vector<std::shared_ptr<KXModelObject>> KXBaseModelScreen::objects() const
{
    // Returned by value, so a caller can change the screen's children while walking the result.
    return m_objects.items();
}

const std::string& KXBaseModelScreen::key() const
{
    return textOf(m_key);
}

const std::string& KXBaseModelScreen::adBanner() const
{
    return textOf(m_adBanner);
}

const std::string& KXBaseModelScreen::adInterstitial() const
{
    return textOf(m_adInterstitial);
}

int KXBaseModelScreen::adBannerFreq() const
{
    // The frequency is stored as a float and truncated, so 2.7 counts as 2.
    return kxSaturatingCast<int>(kxValueOr(m_adBannerFreq, 0.0f));
}

int KXBaseModelScreen::adInterstitialsFreq() const
{
    return kxSaturatingCast<int>(kxValueOr(m_adInterstitialsFreq, 0.0f));
}

std::shared_ptr<KXModelSound> KXBaseModelScreen::music() const
{
    return kxModelOf(m_music);
}

void KXBaseModelScreen::setMusic(const std::shared_ptr<KXModelSound>& sound)
{
    if (m_music != nullptr) {
        m_music->setValue(sound, false);
    }
}

bool KXBaseModelScreen::loopMusic() const
{
    return kxValueOr(m_loopMusic, false);
}

bool KXBaseModelScreen::stopBGMOnDeath() const
{
    return kxValueOr(m_stopBGMOnDeath, false);
}

bool KXBaseModelScreen::idleAnimationLoop() const
{
    return kxValueOr(m_idleAnimationLoop, false);
}

bool KXBaseModelScreen::muted() const
{
    return kxValueOr(m_muted, false);
}

int KXBaseModelScreen::openAnimationFrames() const
{
    // The 0 applies only when the member is null; a newly created screen starts at 40 from the
    // table.
    return kxValueOr(m_openAnimationFrames, 0);
}

int KXBaseModelScreen::idleAnimationFrames() const
{
    return kxValueOr(m_idleAnimationFrames, 0);
}

int KXBaseModelScreen::closeAnimationFrames() const
{
    return kxValueOr(m_closeAnimationFrames, 0);
}

bool KXBaseModelScreen::shouldShowBanner()
{
    // Asked first, so requests made while ads are removed leave the counter as it is.
    if (g_removeAdsQuery != nullptr && g_removeAdsQuery()) {
        return false;
    }
    // The counter stops at INT_MAX rather than wrapping.
    if (m_bannerCounter < INT_MAX) {
        ++m_bannerCounter;
    }
    // With a frequency of 3 and a counter starting at 0, the first two calls stop here and the
    // third goes on. This method does not reset the counter, so later calls pass too until it or
    // the frequency is changed elsewhere.
    if (m_bannerCounter < adBannerFreq()) {
        return false;
    }
    // Tested after the counting, so a screen set to no ads still advances its counter.
    if (adNetworkNameFromText(adBanner()) == KXAdNetworkName::kNoAds) {
        return false;
    }
    playerLog("[KXBaseModelScreen] banner will show for: %s", key().c_str());
    return true;
}

std::shared_ptr<KXModelScreen> KXBaseModelScreen::screenWithChild(const Pointer& model)
{
    for (const std::shared_ptr<KXModelScreen>& screen : KXModelController::shared()->getModels<KXModelScreen>()) {
        if (screen->hasChild(model)) {
            return screen;
        }
    }
    return std::shared_ptr<KXModelScreen>();
}

std::shared_ptr<KXModelScreen> KXBaseModelScreen::screenWithKey(const std::string& key)
{
    KXModelController* store = KXModelController::shared();
    for (const std::shared_ptr<KXModelScreen>& screen : store->getModels<KXModelScreen>()) {
        // Nothing here forces keys to be unique; the first match in the controller's order is
        // returned.
        if (screen->key() == key) {
            return screen;
        }
    }
    // A miss has a side effect: the new screen is added to the controller, where a later call with
    // the same key can find it. The key is set before addModel, so the screen enters the
    // controller already carrying it.
    std::shared_ptr<KXModelScreen> screen = KXModelScreen::create();
    if (screen->m_key != nullptr) {
        screen->m_key->setValue(key, true);
    }
    store->addModel(screen, -1);
    return screen;
}

void KXBaseModelScreen::setRemoveAdsQuery(RemoveAdsQuery query)
{
    // Replaces the previous query for all screens at once; passing null turns the ad-removal check
    // off.
    g_removeAdsQuery = query;
}

bool KXBaseModelScreen::hasRemoveAdsQuery()
{
    return static_cast<bool>(g_removeAdsQuery);
}

KXBaseModelScreen::RemoveAdsQuery KXBaseModelScreen::removeAdsQuery()
{
    return g_removeAdsQuery;
}
