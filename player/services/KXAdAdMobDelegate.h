#pragma once

#include <string>

// The ad-serving client's callbacks for the banner view and the interstitial, acting on the shared
// network adapter. A new one is handed over with every banner view and interstitial. Main thread.
class KXAdAdMobDelegate {
public:
    virtual ~KXAdAdMobDelegate() = default;

    // Nothing but clearing the adapter's banner failure.
    virtual void bannerReceived();
    // Logs the error; marks the banner as failed and, while one is meant to be shown, moves to the
    // backup network.
    virtual void bannerFailed(const std::string& error);
    // Shows the interstitial when one is still asked for.
    virtual void interstitialReceived();
    // Forgets the interstitial, asks for the next one and resumes the music unless it is muted.
    virtual void interstitialDismissed();
    // Only logs the error.
    virtual void interstitialFailed(const std::string& error);
};
