#pragma once

#include <functional>
#include <memory>
#include <string>

class KXAdAdMobDelegate;

// The ad-serving client behind the network adapter: its start, its one banner view and its one
// interstitial at a time. Callbacks (start completion and the delegate's) arrive on the main thread,
// never inside the call that caused them. Main thread only.
class KXAdClient {
public:
    virtual ~KXAdClient() = default;

    // Starts the client; completion runs once, on a later main-thread pass.
    virtual void start(std::function<void()> completion) = 0;

    // The banner view: made once, with the full-width size for the orientation.
    virtual bool hasBannerView() const = 0;
    virtual void createBannerView(bool landscape, const std::string& adUnitId,
                                  std::shared_ptr<KXAdAdMobDelegate> delegate) = 0;
    // A new ad request for the banner view; nothing without one.
    virtual void requestBanner() = 0;
    // Puts the banner view on screen at the bottom of the root view; nothing without one.
    virtual void addBannerToRootView() = 0;
    virtual void removeBannerFromSuperview() = 0;
    // The banner view exists, is on screen and is not hidden.
    virtual bool isBannerVisible() const = 0;

    // A new interstitial object (replacing any earlier one) and its ad request.
    virtual void createInterstitial(const std::string& adUnitId, std::shared_ptr<KXAdAdMobDelegate> delegate) = 0;
    virtual void requestInterstitial() = 0;
    // An interstitial object exists, has arrived and was not presented yet.
    virtual bool isInterstitialReady() const = 0;
    virtual void presentInterstitial() = 0;
    // Forgets the interstitial object; its late callbacks are dropped.
    virtual void releaseInterstitial() = 0;
    // Lays the root view out again after a full-screen ad.
    virtual void layoutRootView() = 0;
};
