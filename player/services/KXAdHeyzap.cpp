/*
 * Completes a rewarded video inside the request itself, so the reward runs before
 * showRewardedVideo returns.
 */
#include "player/services/KXAdHeyzap.h"

#include "player/services/KXAdController.h"

KXAdHeyzap* KXAdHeyzap::shared()
{
    static KXAdHeyzap* instance = new KXAdHeyzap();
    return instance;
}

void KXAdHeyzap::showRewardedVideo()
{
    KXAdController::shared()->rewardedVideoDidFinish();
}
