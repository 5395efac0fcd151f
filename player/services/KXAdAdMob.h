#pragma once

#include <memory>

#include "player/services/KXAdObject.h"

class KXAdClient;
class KXMusicControl;

// The network adapter that drives the ad-serving client for banners and interstitials. The client
// (by default the simulated one) and the music control (by default the audio facade) can be
// replaced, before the networks start. Ad unit ids come from the game's per-store values and are
// never logged. Main thread only.
class KXAdAdMob : public KXAdObject {
public:
    static KXAdAdMob* shared();

    // Replaces the client (null restores a new simulated one); the adapter starts afresh with it.
    static void setClient(std::shared_ptr<KXAdClient> client);
    static KXAdClient* client();
    // Replaces the music control (null restores the audio facade's).
    static void setMusicControl(std::shared_ptr<KXMusicControl> control);
    static KXMusicControl* musicControl();

    ~KXAdAdMob() override;

    // Once per client: starts it; when that completes, loads the banner and the interstitial.
    void initialize() override;
    void loadBanner() override;
    void loadInterstitial() override;
    // With a failed banner, hands over to the backup network instead.
    void showBanner() override;
    void hideBanner() override;
    // Presents a ready interstitial (pausing the music), else waits for it to arrive.
    void showInterstitial() override;
    void hideInterstitial() override;
    bool isBannerVisible() override;

    bool isStarted() const { return m_started; }
    // Called by the client's delegate when the interstitial was dismissed.
    void interstitialDismissed();

private:
    KXAdAdMob() = default;

    bool m_started = false;
};
