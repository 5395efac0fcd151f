#pragma once

#include "player/services/KXAdObject.h"

// An interstitial network whose rewarded videos end at once (the ad controller never routes
// rewarded videos to it). One instance, made on first use.
class KXAdVungle : public KXAdObject {
public:
    static KXAdVungle* shared();

    void showRewardedVideo() override;
    bool isRewardedVideoAvailable() override { return true; }

private:
    KXAdVungle() = default;
};
