#pragma once

#include "player/services/KXAdObject.h"

// The AppLovin network's name only: every operation does nothing. One instance, made on first use.
class KXAdAppLovin : public KXAdObject {
public:
    static KXAdAppLovin* shared();

private:
    KXAdAppLovin() = default;
};
