#pragma once

#include "player/services/KXAdObject.h"

// The Facebook network: showing and hiding only log. One instance, made on first use.
class KXAdFacebook : public KXAdObject {
public:
    static KXAdFacebook* shared();

    void showBanner() override;
    void hideBanner() override;
    void showInterstitial() override;

private:
    KXAdFacebook() = default;
};
