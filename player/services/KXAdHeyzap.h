#pragma once

#include "player/services/KXAdObject.h"

// The rewarded-video network: a video ends as soon as it is asked for, and one is always
// available. One instance, made on first use.
class KXAdHeyzap : public KXAdObject {
public:
    static KXAdHeyzap* shared();

    // Tells the ad controller at once that the video finished.
    void showRewardedVideo() override;
    bool isRewardedVideoAvailable() override { return true; }

private:
    KXAdHeyzap() = default;
};
