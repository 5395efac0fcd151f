#pragma once

#include <string>

#include "engine/base/SGObject.h"

class KXAdObject;

// The reward of a rewarded video: a member function of the target taking no argument.
using KXRewardCallback = void (sg::SGObject::*)();
#define KX_REWARD_CALLBACK(method) static_cast<::KXRewardCallback>(&method)

// Turns ad network names into adapter calls: the banner, interstitial and rewarded-video tables,
// the start of the networks the game uses, the backup banner and the reward of a finished video.
// Holds the adapters of the current banner, the last interstitial and the last rewarded video (not
// owned). The reward target is not retained: its owner forgets it when it goes (forgetTarget, or a
// KXServiceTargetGuard member), and each requested video rewards at most once. One instance, made
// on first use. Main thread only.
class KXAdController {
public:
    static KXAdController* shared();
    // Clears the stored reward when target is its target; nothing when no controller exists.
    static void forgetTarget(const sg::SGObject* target);

    // The adapter each table gives for a network name, or null.
    static KXAdObject* bannerAdapter(const std::string& name);
    static KXAdObject* interstitialAdapter(const std::string& name);
    static KXAdObject* rewardedAdapter(const std::string& name);

    // Starts the networks that the screens, purchase buttons and characters name (always the
    // rewarded-video network); called once when loading ends.
    void initNetworks();

    void showBanner(const std::string& name);
    void hideBanner();
    bool isBannerVisible();
    void showInterstitial(const std::string& name);
    void hideInterstitial();

    // Stores the reward; it stays stored after use, until replaced or its target is forgotten.
    void setRewardCallback(sg::SGObject* target, KXRewardCallback callback);
    void showRewardedVideo(const std::string& name);
    bool isRewardedVideoAvailable(const std::string& name);
    // A video ended: refreshes a shown banner, then rewards once per requested video.
    void rewardedVideoDidFinish();

    // The network after name in the per-store "bannersOrder", or "NULL".
    std::string backupBannerNetwork(const std::string& name);
    // Loads the backup network's banner and, while a banner is meant to be shown, switches to it.
    void bannerDidFail(const std::string& name);

    KXAdObject* banner() const { return m_banner; }
    KXAdObject* interstitial() const { return m_interstitial; }
    KXAdObject* rewarded() const { return m_rewarded; }
    sg::SGObject* rewardTarget() const { return m_rewardTarget; }
    bool isRewardPending() const { return m_rewardPending; }

    KXAdController(const KXAdController&) = delete;
    KXAdController& operator=(const KXAdController&) = delete;

private:
    KXAdController() = default;

    KXAdObject* m_banner = nullptr;
    KXAdObject* m_interstitial = nullptr;
    KXAdObject* m_rewarded = nullptr;
    sg::SGObject* m_rewardTarget = nullptr;
    KXRewardCallback m_rewardCallback = nullptr;
    // A rewarded video was asked for and has not rewarded yet.
    bool m_rewardPending = false;
    // A backup switch is running: a failure inside it does not start another one.
    bool m_inBannerFailure = false;
};
