#pragma once

#include "player/services/KXAdObject.h"

// The Chartboost network's name only: every operation does nothing. One instance, made on first use.
class KXAdChartboost : public KXAdObject {
public:
    static KXAdChartboost* shared();

private:
    KXAdChartboost() = default;
};
