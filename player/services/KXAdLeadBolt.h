#pragma once

#include "player/services/KXAdObject.h"

// The LeadBolt network: hiding an interstitial withdraws the request; nothing else happens.
// One instance, made on first use.
class KXAdLeadBolt : public KXAdObject {
public:
    static KXAdLeadBolt* shared();

    void hideInterstitial() override { m_interstitialRequested = false; }

private:
    KXAdLeadBolt() = default;
};
