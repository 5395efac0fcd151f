#pragma once

#include <string>

// The shell's bridge to a custom advertising integration; the shell installs one (none by default,
// which the custom adapter treats as a missing integration).
class KXAdBridge {
public:
    virtual ~KXAdBridge() = default;

    virtual void initAds() = 0;
    virtual void showBanner() = 0;
    virtual void hideBanner() = 0;
    virtual void showInterstitial() = 0;
    virtual void showRewardedVideo() = 0;
    virtual bool isBannerVisible() = 0;
    virtual bool isRewardedVideoAvialable() = 0;
    virtual void buttonActivated(const std::string& buttonName) = 0;
    virtual bool buttonVisible(const std::string& buttonName) = 0;
};
