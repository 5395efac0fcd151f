#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "player/services/KXAdClient.h"

// The ad client of this platform: no network and no SDK. Start-up completes on the next pass of
// the main-thread queue; the banner view is a set of flags; an interstitial arrives a few frames
// after its request, and once presented it is dismissed after a delay. Failures can be injected.
// Every callback is a main-thread queue entry (one entry per frame while it waits); entries left
// over from a released interstitial or a destroyed client do nothing. Ad unit ids are never logged.
class KXSimulatedAdClient : public KXAdClient {
public:
    KXSimulatedAdClient();
    ~KXSimulatedAdClient() override;

    void start(std::function<void()> completion) override;

    bool hasBannerView() const override { return m_bannerView; }
    void createBannerView(bool landscape, const std::string& adUnitId,
                          std::shared_ptr<KXAdAdMobDelegate> delegate) override;
    void requestBanner() override;
    void addBannerToRootView() override;
    void removeBannerFromSuperview() override;
    bool isBannerVisible() const override;

    void createInterstitial(const std::string& adUnitId, std::shared_ptr<KXAdAdMobDelegate> delegate) override;
    void requestInterstitial() override;
    bool isInterstitialReady() const override;
    void presentInterstitial() override;
    void releaseInterstitial() override;
    void layoutRootView() override {}

    // Injected failures: every banner or interstitial request from now on fails (with an error
    // callback on the next pass) while set.
    void setBannerFailure(bool fail) { m_failBanners = fail; }
    void setInterstitialFailure(bool fail) { m_failInterstitials = fail; }
    // Frames from an interstitial request to its arrival (at least 1, 3 by default) and from its
    // presentation to its dismissal (at least 1, 120 by default).
    void setInterstitialReadyFrames(int frames) { m_readyFrames = frames < 1 ? 1 : frames; }
    void setInterstitialDismissFrames(int frames) { m_dismissFrames = frames < 1 ? 1 : frames; }

    bool isStarted() const { return m_started; }
    bool isInterstitialPresented() const { return m_interstitialPresented; }
    int bannerRequests() const { return m_bannerRequests; }
    int interstitialRequests() const { return m_interstitialRequests; }
    int interstitialsPresented() const { return m_interstitialsPresented; }
    bool bannerLandscape() const { return m_bannerLandscape; }

private:
    // Runs fn on the main thread after the given number of queue passes, unless the client is gone.
    void after(int frames, std::function<void()> fn);

    std::shared_ptr<bool> m_alive;
    bool m_started = false;
    bool m_failBanners = false;
    bool m_failInterstitials = false;
    int m_readyFrames = 3;
    int m_dismissFrames = 120;

    bool m_bannerView = false;
    bool m_bannerOnScreen = false;
    bool m_bannerLandscape = false;
    std::shared_ptr<KXAdAdMobDelegate> m_bannerDelegate;
    int m_bannerRequests = 0;

    // 0 while there is no interstitial object; each new object gets the next number.
    std::uint64_t m_interstitial = 0;
    std::uint64_t m_lastInterstitial = 0;
    bool m_interstitialRequested = false;
    bool m_interstitialArrived = false;
    bool m_interstitialPresented = false;
    std::shared_ptr<KXAdAdMobDelegate> m_interstitialDelegate;
    int m_interstitialRequests = 0;
    int m_interstitialsPresented = 0;
};
