#pragma once

#include "player/services/KXAdObject.h"

// The InMobi network's name only: every operation does nothing. One instance, made on first use.
class KXAdInMobi : public KXAdObject {
public:
    static KXAdInMobi* shared();

private:
    KXAdInMobi() = default;
};
