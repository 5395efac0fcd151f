/*
 * Imitates an ad service by queueing its answers on the main thread, so a delegate is not called
 * from inside the request that caused the answer. An interstitial goes through create, request,
 * arrival, present and dismissal, and needs a new create before it can be shown again. Its queued
 * answers carry the number of the object they were made for and are dropped when that is no longer
 * the current one.
 */
#include "player/services/KXSimulatedAdClient.h"

#include <utility>

#include "engine/director/SGDirector.h"
#include "engine/scheduling/SGScheduler.h"
#include "player/services/KXAdAdMobDelegate.h"
#include "player/services/KXPlatformLog.h"

namespace {

// One queue entry per pass until the count is used up; the client's liveness is checked last.
void postAfter(int frames, std::weak_ptr<bool> alive, std::function<void()> fn)
{
    sg::SGDirector::sharedDirector()->getScheduler()->postToMainThread(
        [frames, alive = std::move(alive), fn = std::move(fn)]() mutable {
            // Tested on every pass before fn can run, because the queued functions hold a plain
            // pointer to the client.
            if (alive.expired()) {
                return;
            }
            // With frames at 3, the entry posts itself again with 2, then 1, and fn runs on the
            // third pass; 1 or less runs it on the first.
            if (frames > 1) {
                postAfter(frames - 1, std::move(alive), std::move(fn));
                return;
            }
            fn();
        });
}

} // namespace

// Only the ownership of this flag matters, its value is not read: queue entries hold it weakly, so
// it expires with the client.
KXSimulatedAdClient::KXSimulatedAdClient() : m_alive(std::make_shared<bool>(true)) {}

KXSimulatedAdClient::~KXSimulatedAdClient() = default;

void KXSimulatedAdClient::after(int frames, std::function<void()> fn)
{
    postAfter(frames, m_alive, std::move(fn));
}

void KXSimulatedAdClient::start(std::function<void()> completion)
{
    after(1, [this, completion = std::move(completion)]() {
        m_started = true;
        if (completion) {
            completion();
        }
    });
}

void KXSimulatedAdClient::createBannerView(bool landscape, const std::string& /*adUnitId*/,
                                           std::shared_ptr<KXAdAdMobDelegate> delegate)
{
    m_bannerView = true;
    m_bannerOnScreen = false;
    m_bannerLandscape = landscape;
    m_bannerDelegate = std::move(delegate);
}

void KXSimulatedAdClient::requestBanner()
{
    if (!m_bannerView) {
        return;
    }
    ++m_bannerRequests;
    // Fixed at the time of the request; changing the setting later does not alter an answer
    // already queued.
    const bool fail = m_failBanners;
    after(1, [this, fail]() {
        // The local copy keeps the delegate alive even if its callback leads to m_bannerDelegate
        // being replaced.
        std::shared_ptr<KXAdAdMobDelegate> delegate = m_bannerDelegate;
        if (!delegate) {
            return;
        }
        if (fail) {
            delegate->bannerFailed("simulated banner failure");
        } else {
            delegate->bannerReceived();
        }
    });
}

void KXSimulatedAdClient::addBannerToRootView()
{
    if (m_bannerView) {
        m_bannerOnScreen = true;
    }
}

void KXSimulatedAdClient::removeBannerFromSuperview()
{
    m_bannerOnScreen = false;
}

bool KXSimulatedAdClient::isBannerVisible() const
{
    return m_bannerView && m_bannerOnScreen;
}

void KXSimulatedAdClient::createInterstitial(const std::string& /*adUnitId*/,
                                             std::shared_ptr<KXAdAdMobDelegate> delegate)
{
    // Numbers come from a counter that release does not reset: after object 1 is released the next
    // one is 2, so a late answer for 1 cannot reach it.
    m_interstitial = ++m_lastInterstitial;
    m_interstitialRequested = false;
    m_interstitialArrived = false;
    m_interstitialPresented = false;
    m_interstitialDelegate = std::move(delegate);
}

void KXSimulatedAdClient::requestInterstitial()
{
    if (m_interstitial == 0 || m_interstitialRequested) {
        return;
    }
    m_interstitialRequested = true;
    ++m_interstitialRequests;
    const std::uint64_t which = m_interstitial;
    const bool fail = m_failInterstitials;
    after(fail ? 1 : m_readyFrames, [this, which, fail]() {
        if (m_interstitial != which) {
            return; // released meanwhile
        }
        std::shared_ptr<KXAdAdMobDelegate> delegate = m_interstitialDelegate;
        if (fail) {
            // Cleared before the delegate is told, so it can request the same interstitial again
            // from inside the callback.
            m_interstitialRequested = false;
            if (delegate) {
                delegate->interstitialFailed("simulated interstitial failure");
            }
            return;
        }
        m_interstitialArrived = true;
        if (delegate) {
            delegate->interstitialReceived();
        }
    });
}

bool KXSimulatedAdClient::isInterstitialReady() const
{
    // The presented flag stays set after dismissal, so one object is shown at most once.
    return m_interstitial != 0 && m_interstitialArrived && !m_interstitialPresented;
}

void KXSimulatedAdClient::presentInterstitial()
{
    if (!isInterstitialReady()) {
        return;
    }
    m_interstitialPresented = true;
    ++m_interstitialsPresented;
    kxPlatformLog("[KXSimulatedAdClient] interstitial presented");
    const std::uint64_t which = m_interstitial;
    after(m_dismissFrames, [this, which]() {
        if (m_interstitial != which) {
            return;
        }
        kxPlatformLog("[KXSimulatedAdClient] interstitial dismissed");
        std::shared_ptr<KXAdAdMobDelegate> delegate = m_interstitialDelegate;
        if (delegate) {
            delegate->interstitialDismissed();
        }
    });
}

void KXSimulatedAdClient::releaseInterstitial()
{
    // Object numbers start at 1, so 0 matches no queued arrival or dismissal, and a release while
    // the ad is showing means no dismissal callback.
    m_interstitial = 0;
    m_interstitialRequested = false;
    m_interstitialArrived = false;
    m_interstitialPresented = false;
    m_interstitialDelegate.reset();
}
