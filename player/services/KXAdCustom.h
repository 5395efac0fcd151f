#pragma once

#include <memory>
#include <string>

#include "player/services/KXAdObject.h"

class KXAdBridge;

// The custom network: forwards every request to the shell's ad bridge when one is installed.
// Without a bridge both ad questions answer false and every button counts as visible.
// One instance, made on first use.
class KXAdCustom : public KXAdObject {
public:
    static KXAdCustom* shared();

    // Installs the bridge (null: none).
    static void setBridge(std::shared_ptr<KXAdBridge> bridge);
    static KXAdBridge* bridge();

    // Once: the bridge's initAds.
    void initialize() override;
    void showBanner() override;
    void hideBanner() override;
    void showInterstitial() override;
    void showRewardedVideo() override;
    bool isBannerVisible() override;
    bool isRewardedVideoAvailable() override;

    // For interface buttons bound to the custom integration.
    void buttonActivated(const std::string& buttonName);
    bool isButtonVisible(const std::string& buttonName);

    bool isInitialised() const { return m_initialised; }

private:
    KXAdCustom() = default;

    bool m_initialised = false;
};
