/*
 * Answers each start, show or hide request with one log line on standard output and each query
 * with a constant, so callers run their usual path with no advertising behind it. The calls change
 * no state: hiding the banner leaves isBannerVisible at true.
 */
#include "app/AdIntegrator.h"

#include <cstdio>
#include <mutex>

#include "engine/base/SGLog.h"

namespace kx {

namespace {

void platformLog(const char* text) {
    sg::SGLog::line(stdout, "", text);
}

} // namespace

AdIntegrator* AdIntegrator::shared() {
    static std::mutex creation;
    // Not deleted at exit, so code that runs during static destruction can still call it.
    static AdIntegrator* instance = nullptr;
    std::lock_guard<std::mutex> lock(creation);
    if (!instance) {
        instance = new AdIntegrator();
    }
    return instance;
}

void AdIntegrator::initAds() {
    platformLog("[Ads] initialization");
}

void AdIntegrator::showBanner() {
    platformLog("[Ads] show banner");
}

void AdIntegrator::hideBanner() {
    platformLog("[Ads] hide banner");
}

void AdIntegrator::showInterstitial() {
    platformLog("[Ads] show interstitial");
}

void AdIntegrator::showRewardedVideo() {
    platformLog("[Ads] show rewarded video");
}

bool AdIntegrator::isBannerVisible() const {
    return true;
}

bool AdIntegrator::isRewardedVideoAvialable() const {
    return true;
}

void AdIntegrator::buttonActivated(const std::string& /*buttonName*/) {}

bool AdIntegrator::buttonVisible(const std::string& /*buttonName*/) const {
    return true;
}

} // namespace kx
