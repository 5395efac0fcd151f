/*
 * Reports a rewarded video to the ad controller as finished without playing one.
 */
#include "player/services/KXAdVungle.h"

#include "player/services/KXAdController.h"

KXAdVungle* KXAdVungle::shared()
{
    static KXAdVungle* instance = new KXAdVungle();
    return instance;
}

void KXAdVungle::showRewardedVideo()
{
    KXAdController::shared()->rewardedVideoDidFinish();
}
