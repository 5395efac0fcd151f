#pragma once

// One advertising network as the ad controller drives it. Every operation does nothing here and
// both questions answer false; each network's adapter overrides what it supports. Adapters are
// singletons made on first use and kept until the process ends. Main thread only.
class KXAdObject {
public:
    KXAdObject() = default;
    virtual ~KXAdObject() = default;
    KXAdObject(const KXAdObject&) = delete;
    KXAdObject& operator=(const KXAdObject&) = delete;

    virtual void initialize() {}
    virtual void loadBanner() {}
    virtual void loadInterstitial() {}
    virtual void showBanner() {}
    virtual void hideBanner() {}
    virtual void showInterstitial() {}
    virtual void hideInterstitial() {}
    virtual void showRewardedVideo() {}
    virtual bool isBannerVisible() { return false; }
    virtual bool isRewardedVideoAvailable() { return false; }

    bool bannerFailed() const { return m_bannerFailed; }
    void setBannerFailed(bool failed) { m_bannerFailed = failed; }
    bool bannerShown() const { return m_bannerShown; }
    bool interstitialRequested() const { return m_interstitialRequested; }
    bool bannerLoaded() const { return m_bannerLoaded; }
    bool interstitialLoaded() const { return m_interstitialLoaded; }

protected:
    // The network could not provide a banner; showing one then hands over to the backup network.
    bool m_bannerFailed = false;
    // A banner of this adapter is meant to be on screen.
    bool m_bannerShown = false;
    // An interstitial was asked for and not yet dismissed or withdrawn.
    bool m_interstitialRequested = false;
    // The banner view exists and its first request went out.
    bool m_bannerLoaded = false;
    // An interstitial object exists and its request went out.
    bool m_interstitialLoaded = false;
};
