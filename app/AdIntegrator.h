#pragma once

#include <string>

namespace kx {

// The bridge a custom advertising integration attaches to. This one only logs each request and
// answers that ads are available. One instance, made on first use and kept until the process ends.
class AdIntegrator {
public:
    // The single instance; its creation is guarded by a lock.
    static AdIntegrator* shared();

    // Each logs one line: "[Ads] initialization", "[Ads] show banner", "[Ads] hide banner",
    // "[Ads] show interstitial", "[Ads] show rewarded video".
    void initAds();
    void showBanner();
    void hideBanner();
    void showInterstitial();
    void showRewardedVideo();

    // True.
    bool isBannerVisible() const;
    bool isRewardedVideoAvialable() const;
    // Nothing.
    void buttonActivated(const std::string& buttonName);
    // True for every button.
    bool buttonVisible(const std::string& buttonName) const;

    AdIntegrator(const AdIntegrator&) = delete;
    AdIntegrator& operator=(const AdIntegrator&) = delete;

private:
    AdIntegrator() = default;
};

} // namespace kx
