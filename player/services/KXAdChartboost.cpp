/*
 * Supplies the kChartboost adapter, which KXAdController's interstitial table alone offers.
 */
#include "player/services/KXAdChartboost.h"

KXAdChartboost* KXAdChartboost::shared()
{
    static KXAdChartboost* instance = new KXAdChartboost();
    return instance;
}
