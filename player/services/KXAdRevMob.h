#pragma once

#include "player/services/KXAdObject.h"

// The RevMob network's name only: every operation does nothing. One instance, made on first use.
class KXAdRevMob : public KXAdObject {
public:
    static KXAdRevMob* shared();

private:
    KXAdRevMob() = default;
};
