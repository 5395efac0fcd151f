/*
 * Drives the shared ad controller against a simulated AdMob client, a recording bridge for the
 * custom network and recording music. A case describes its screens and settings first, then calls
 * initNetworks, which reads them, and then steps frames, because the client's answers arrive on
 * later scheduler passes. Results are read from the client's counters, from the recorded calls in
 * their order and from the captured log. The controller, adapters and models are shared by all
 * cases, so the fixture installs new fakes before each case and clears the shared state after it.
 */
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "description/models/assets/KXModelAssetCharacter.h"
#include "description/models/objects/KXModelObjectButtonPurchase.h"
#include "description/models/screens/KXModelScreenScene.h"
#include "player/progress/KXPSettingsController.h"
#include "player/services/KXAdAdMob.h"
#include "player/services/KXAdBridge.h"
#include "player/services/KXAdController.h"
#include "player/services/KXAdCustom.h"
#include "player/services/KXAdHeyzap.h"
#include "player/services/KXMusicControl.h"
#include "player/services/KXServiceTargetGuard.h"
#include "player/services/KXSimulatedAdClient.h"
#include "tests/player/services/ServicesTestModels.h"
#include "tests/support/StdoutCapture.h"

using namespace services_test;

namespace {

// Keeps the calls in order, so a case can compare the whole sequence: a pause without its resume,
// or a doubled one, shows up as a different list.
struct RecordingMusic : KXMusicControl {
    std::vector<std::string> calls;
    void pauseBackgroundMusic() override { calls.push_back("pause"); }
    void resumeBackgroundMusic() override { calls.push_back("resume"); }
};

struct RecordingBridge : KXAdBridge {
    std::vector<std::string> calls;
    void initAds() override { calls.push_back("initAds"); }
    void showBanner() override { calls.push_back("showBanner"); }
    void hideBanner() override { calls.push_back("hideBanner"); }
    void showInterstitial() override { calls.push_back("showInterstitial"); }
    void showRewardedVideo() override { calls.push_back("showRewardedVideo"); }
    // Both answers are fixed at true, so when the controller reports no banner or no video, the
    // reason lies in its choice of network and not in this bridge.
    bool isBannerVisible() override { return true; }
    bool isRewardedVideoAvialable() override { return true; }
    void buttonActivated(const std::string& name) override { calls.push_back("buttonActivated " + name); }
    bool buttonVisible(const std::string& name) override { return name == "shown"; }
};

// A reward target that counts its rewards and, through its guard, is forgotten when it goes.
class Rewardee : public sg::SGObject {
public:
    // Static, so the count can still be read after the object that was rewarded has been
    // destroyed. SetUp puts it back to zero for each case.
    static int rewards;
    void reward()
    {
        ++rewards;
        std::printf("reward given\n");
    }

private:
    // As a member, the guard is destroyed together with its object, so the last release() is also
    // what clears the stored target.
    KXServiceTargetGuard m_guard{this};
};
int Rewardee::rewards = 0;

class AdControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        client = std::make_shared<KXSimulatedAdClient>();
        music = std::make_shared<RecordingMusic>();
        bridge = std::make_shared<RecordingBridge>();
        KXAdAdMob::setClient(client);
        KXAdAdMob::setMusicControl(music);
        KXAdCustom::setBridge(bridge);
        Rewardee::rewards = 0;
    }
    // The next case starts from no models, no settings and ads not removed (the adapters start afresh
    // with its client).
    void TearDown() override
    {
        // A last pass lets work still queued for the main thread run while the models, client,
        // music and bridge of this case are in place. The steps below take these away, so this has
        // to come first.
        runFrames(1);
        KXPSettingsController::destroy();
        KXModelGeneralSettings::resetShared();
        KXModelController::shared()->clear();
        KXAdAdMob::setClient(nullptr);
        KXAdAdMob::setMusicControl(nullptr);
        KXAdCustom::setBridge(nullptr);
    }

    // The screen's own ad step on entry: counts a showing and asks for an interstitial of the
    // screen's network once the count reaches the screen's frequency.
    static void enterScreen(KXModelScreen& screen)
    {
        screen.setInterstitialCounter(screen.interstitialCounter() + 1);
        if (screen.interstitialCounter() >= screen.adInterstitialsFreq()) {
            // With a frequency of 2, the first entry leaves the counter at 1 and shows nothing;
            // the second brings it to 2, sets it back to 0 and asks for the ad. With a frequency
            // of 1, every entry asks.
            screen.setInterstitialCounter(0);
            KXAdController::shared()->showInterstitial(screen.adInterstitial());
        }
    }

    std::shared_ptr<KXSimulatedAdClient> client;
    std::shared_ptr<RecordingMusic> music;
    std::shared_ptr<RecordingBridge> bridge;
};

std::size_t count(const std::string& text, const std::string& part)
{
    std::size_t found = 0;
    // The search goes on one character after the start of the last match, so overlapping matches
    // count too: "aa" is found twice in "aaa".
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++found;
    }
    return found;
}

} // namespace

TEST_F(AdControllerTest, NetworksStartOncePerNetworkInScreenOrderAndNeverLogTheAdUnits)
{
    // Both unit ids contain the word SECRET, so one search of the captured output at the end shows
    // whether either of them was printed.
    setStoreValue("adMobBanner", "ca-app-pub-SECRET-BANNER");
    setStoreValue("adMobInterstitial", "ca-app-pub-SECRET-INTERSTITIAL");
    adScreen("Menu", "kCustom", "kAdMob");
    adScreen("Game Over", "kAdMob", "kCustom");
    auto button = KXModelController::shared()->createModel<KXModelObjectButtonPurchase>();
    setText(*button, "Purchase Method", "kRewardedVideos");
    setText(*button, "Ad Network", "kCustom");

    kxtest::StdoutCapture capture;
    KXAdController* ads = KXAdController::shared();
    // Two screens and the purchase button name kCustom, and both screens name kAdMob. Starting
    // each network once therefore means the controller has to drop the repeats.
    ads->initNetworks();
    EXPECT_EQ(ads->rewarded(), KXAdHeyzap::shared());
    EXPECT_EQ(bridge->calls, std::vector<std::string>{"initAds"}) << "the custom network starts once";
    EXPECT_FALSE(client->isStarted()) << "start-up completes on the next main-queue pass";
    runFrames(1);
    EXPECT_TRUE(client->isStarted());
    EXPECT_TRUE(client->hasBannerView());
    // The single pass both completes the start-up and sends the first request for each kind of ad,
    // before any screen has asked to show one.
    EXPECT_EQ(client->bannerRequests(), 1);
    EXPECT_EQ(client->interstitialRequests(), 1);
    const std::string out = capture.finish();
    EXPECT_EQ(count(out, "[DARidevi] - [KXAdController] init Ad Networks\n"), 1u);
    EXPECT_EQ(count(out, "AdMob Initialization complete\n"), 1u);
    EXPECT_EQ(out.find("SECRET"), std::string::npos) << out;
}

TEST_F(AdControllerTest, WorldsStartTheirNetworksToo)
{
    // The banner field is set to "kNoAds", so only the world's interstitial field can be what
    // starts AdMob. The adapter counts as started directly after the call, while the client behind
    // it needs a later pass.
    auto world = KXModelController::shared()->createModel<KXModelScreenScene>();
    setText(*world, "Ad Banner", "kNoAds");
    setText(*world, "Ad Interstitial", "kAdMob");
    KXAdController::shared()->initNetworks();
    EXPECT_TRUE(KXAdAdMob::shared()->isStarted());
}

TEST_F(AdControllerTest, RemovedAdsStartOnlyTheRewardedNetwork)
{
    adScreen("Menu", "kAdMob", "kCustom");
    // Has to be set before initNetworks, which decides there which networks to start.
    KXPSettingsController::shared()->setRemoveAds(true);
    KXAdController::shared()->initNetworks();
    // Two passes are one more than a normal start-up takes, so a client that is still not started
    // was never asked to, rather than being late.
    runFrames(2);
    EXPECT_FALSE(KXAdAdMob::shared()->isStarted());
    EXPECT_FALSE(client->isStarted());
    EXPECT_TRUE(bridge->calls.empty());
    KXAdController::shared()->setRewardCallback(new Rewardee(), KX_REWARD_CALLBACK(Rewardee::reward));
    KXAdController::shared()->showRewardedVideo("kHeyzap");
    EXPECT_EQ(Rewardee::rewards, 1) << "rewarded videos through the rewarded network still reward at once";
}

TEST_F(AdControllerTest, InterstitialFollowsEachScreensFrequencyAndPausesTheMusic)
{
    auto menu = adScreen("Menu", "kNoAds", "kAdMob", 1.0f, 2.0f);
    auto shop = adScreen("Shop", "kNoAds", "kNoAds", 1.0f, 1.0f);
    // Both delays are counted in scheduler passes, so the case can stop one pass before an event
    // and check it, then step over it.
    client->setInterstitialReadyFrames(3);
    client->setInterstitialDismissFrames(10);
    KXAdController* ads = KXAdController::shared();
    ads->initNetworks();
    runFrames(1 + 3); // start-up, then the first interstitial arrives

    kxtest::StdoutCapture capture;
    enterScreen(*menu); // 1 of 2
    enterScreen(*shop); // "kNoAds": no adapter
    EXPECT_EQ(client->interstitialsPresented(), 0);
    EXPECT_EQ(ads->interstitial(), nullptr);
    enterScreen(*menu); // 2 of 2: shown
    EXPECT_EQ(ads->interstitial(), KXAdAdMob::shared());
    EXPECT_EQ(client->interstitialsPresented(), 1);
    EXPECT_EQ(music->calls, std::vector<std::string>{"pause"});
    // Dismissal takes 10 passes: after 9 the ad is still up, and the tenth takes it down.
    runFrames(9);
    EXPECT_TRUE(client->isInterstitialPresented());
    runFrames(1); // dismissed after the delay: music back, the next one asked for at once
    EXPECT_EQ(music->calls, (std::vector<std::string>{"pause", "resume"}));
    // The flag stands for a screen waiting to show an ad, not for a load in progress: it is false
    // here although the client already has its second request.
    EXPECT_FALSE(KXAdAdMob::shared()->interstitialRequested());
    EXPECT_EQ(client->interstitialRequests(), 2);
    const std::string out = capture.finish();
    EXPECT_EQ(count(out, "[KXAdAdMob] show interstitial\n"), 1u);
    EXPECT_EQ(count(out, "[KXSimulatedAdClient] interstitial dismissed\n"), 1u);

    // Asked for before it has arrived: shown on arrival; withdrawn in between: never shown.
    enterScreen(*menu);
    // This second entry reaches the frequency of 2 while the next ad still needs its 3 passes. The
    // wish is kept, so the count stays at 1 here and becomes 2 when the ad arrives.
    enterScreen(*menu);
    EXPECT_EQ(client->interstitialsPresented(), 1);
    runFrames(3);
    EXPECT_EQ(client->interstitialsPresented(), 2);
    // Dismisses the second ad, which starts the load of the third. The two entries below then ask
    // before that one has arrived.
    runFrames(10);
    enterScreen(*menu);
    enterScreen(*menu);
    // Withdraws the wish but not the load: the ad still arrives within the next 3 passes, and the
    // count of presented ads stays at 2.
    ads->hideInterstitial();
    runFrames(3);
    EXPECT_EQ(client->interstitialsPresented(), 2);
}

TEST_F(AdControllerTest, MutedMusicStaysPausedAfterTheInterstitial)
{
    adScreen("Menu", "kNoAds", "kAdMob");
    KXPSettingsController::shared()->setMuteBackground(true);
    client->setInterstitialDismissFrames(1);
    KXAdController::shared()->initNetworks();
    runFrames(4);
    KXAdController::shared()->showInterstitial("kAdMob");
    // With a dismissal delay of one pass, this pass ends the ad. A resume call here would bring
    // back music the player has muted, so the pause stays the only call.
    runFrames(1);
    EXPECT_EQ(music->calls, std::vector<std::string>{"pause"});
}

TEST_F(AdControllerTest, FailedBannerMovesToTheBackupNetwork)
{
    setStoreValue("bannersOrder", "kAdMob,kCustom");
    KXAdController* ads = KXAdController::shared();
    // The backup is the entry that follows the given name in the order "kAdMob,kCustom". The last
    // entry and names not in the list have none, which is returned as the text "NULL" and not as
    // an empty string.
    const struct {
        const char* name;
        const char* backup;
    } order[] = {{"kAdMob", "kCustom"}, {"kCustom", "NULL"}, {"kHeyzap", "NULL"}, {"", "NULL"}};
    for (const auto& c : order) {
        EXPECT_EQ(ads->backupBannerNetwork(c.name), c.backup) << c.name;
    }

    adScreen("Menu", "kAdMob", "kNoAds");
    // Set before initNetworks, because the banner is already requested during start-up, before any
    // call of showBanner.
    client->setBannerFailure(true);
    ads->initNetworks();
    runFrames(1);
    // Capturing begins after start-up, so the expected text below covers the failure and the move
    // to the backup without the start-up lines.
    kxtest::StdoutCapture capture;
    ads->showBanner("kAdMob");
    EXPECT_EQ(ads->banner(), KXAdAdMob::shared());
    runFrames(1); // the injected failure arrives
    EXPECT_TRUE(KXAdAdMob::shared()->bannerFailed());
    EXPECT_EQ(ads->banner(), KXAdCustom::shared());
    EXPECT_FALSE(KXAdAdMob::shared()->bannerShown());
    // The failure is remembered by the adapter, so this call goes to the backup without waiting
    // for another answer from the client. It accounts for the second "show backup" line and the
    // second showBanner on the bridge.
    ads->showBanner("kAdMob"); // a failed network hands over at once
    EXPECT_EQ(ads->banner(), KXAdCustom::shared());
    const std::string out = capture.finish();
    const std::string expected = "[KXAdAdMobDelegate] banner error: simulated banner failure\n"
                                 "[DARidevi] - [KXAdController] banner did fail for kAdMob\n"
                                 "[DARidevi] - [KXAdController] banner loading backup kCustom\n"
                                 "[DARidevi] - [KXAdController] banner show backup kCustom\n"
                                 "[KXAdAdMob] hide banner\n";
    EXPECT_NE(out.find(expected), std::string::npos) << out;
    EXPECT_EQ(count(out, "banner show backup kCustom"), 2u);
    // No initAds comes before these, since the only screen of this case names kAdMob and kNoAds;
    // the backup is shown without having been started by initNetworks.
    EXPECT_EQ(bridge->calls, (std::vector<std::string>{"showBanner", "showBanner"}));
    EXPECT_TRUE(ads->isBannerVisible());
}

TEST_F(AdControllerTest, BackupOrderThatLoopsBackEnds)
{
    // Here kAdMob is its own backup. The failed network is tried, hands over to itself and is
    // tried once more, which gives the two log lines; then the search has to stop with no banner
    // shown. Without an end to it, the call would never return.
    setStoreValue("bannersOrder", "kAdMob,kAdMob");
    KXAdAdMob::shared()->setBannerFailed(true);
    kxtest::StdoutCapture capture;
    KXAdController::shared()->showBanner("kAdMob");
    const std::string out = capture.finish();
    EXPECT_EQ(count(out, "banner did fail for kAdMob"), 2u) << out;
    EXPECT_FALSE(KXAdController::shared()->isBannerVisible());
}

TEST_F(AdControllerTest, RewardedVideoRewardsOnceAfterRefreshingTheBanner)
{
    adScreen("Menu", "kAdMob", "kNoAds");
    KXAdController* ads = KXAdController::shared();
    ads->initNetworks();
    runFrames(2);
    ads->showBanner("kAdMob");
    Rewardee* owner = new Rewardee();
    ads->setRewardCallback(owner, KX_REWARD_CALLBACK(Rewardee::reward));

    kxtest::StdoutCapture capture;
    ads->showRewardedVideo("kHeyzap");
    const std::string out = capture.finish();
    // The reward comes after the banner has been taken down and shown again. Because the target
    // prints a line of its own, one search for the joined text proves the order of all four steps.
    EXPECT_NE(out.find("[DARidevi] - [KXAdController] Updating current banner\n"
                       "[KXAdAdMob] hide banner\n"
                       "[KXAdAdMob] show banner\n"
                       "reward given\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(Rewardee::rewards, 1);
    // The first answer used up the pending reward, so this one finds nothing to give, although the
    // target is still stored. The next showing makes a reward pending again, which brings the
    // count to 2.
    ads->rewardedVideoDidFinish(); // a second answer for the same video
    EXPECT_EQ(Rewardee::rewards, 1);
    EXPECT_EQ(ads->rewardTarget(), owner) << "the target stays stored";
    ads->showRewardedVideo("kHeyzap");
    EXPECT_EQ(Rewardee::rewards, 2);

    // Networks without a completion never reward; names outside the table select nothing.
    ads->showRewardedVideo("kCustom");
    // The custom network passes the call on to the bridge, which reports no end of the video, so
    // the count of rewards stays at 2.
    EXPECT_EQ(bridge->calls.back(), "showRewardedVideo");
    EXPECT_EQ(Rewardee::rewards, 2);
    EXPECT_TRUE(ads->isRewardedVideoAvailable("kCustom"));
    EXPECT_FALSE(ads->isRewardedVideoAvailable("kAdMob"));
    // After the query for kAdMob, which has no rewarded videos here, no rewarded network is
    // current any more.
    EXPECT_EQ(ads->rewarded(), nullptr);
    KXAdCustom::setBridge(nullptr);
    EXPECT_FALSE(ads->isRewardedVideoAvailable("kCustom"));
    EXPECT_TRUE(KXAdCustom::shared()->isButtonVisible("any")) << "without a bridge every button shows";
    owner->release();
}

TEST_F(AdControllerTest, RewardTargetIsForgottenWhenItsOwnerGoes)
{
    KXAdController* ads = KXAdController::shared();
    Rewardee* owner = new Rewardee();
    ads->setRewardCallback(owner, KX_REWARD_CALLBACK(Rewardee::reward));
    // The custom network is used because nothing answers for it by itself, so the reward is still
    // pending when the owner goes.
    ads->showRewardedVideo("kCustom"); // pending: the answer would come later
    EXPECT_TRUE(ads->isRewardPending());
    // The controller keeps the target without holding a reference, so this release destroys the
    // owner. Its guard then clears the target and the pending reward together; a late answer would
    // otherwise call into a destroyed object.
    owner->release();
    EXPECT_EQ(ads->rewardTarget(), nullptr);
    EXPECT_FALSE(ads->isRewardPending());
    ads->rewardedVideoDidFinish(); // the late answer reaches nothing
    EXPECT_EQ(Rewardee::rewards, 0);

    // Another object going leaves a stored target alone.
    Rewardee* kept = new Rewardee();
    ads->setRewardCallback(kept, KX_REWARD_CALLBACK(Rewardee::reward));
    (new Rewardee())->release();
    // A guard clears the stored target only when it is its own object. Had the short-lived object
    // above cleared it regardless, this would be null.
    EXPECT_EQ(ads->rewardTarget(), kept);
    kept->release();
}

TEST_F(AdControllerTest, UnknownNetworkHidesTheCurrentBanner)
{
    adScreen("Menu", "kAdMob", "kNoAds");
    KXAdController* ads = KXAdController::shared();
    ads->initNetworks();
    runFrames(2);
    ads->showBanner("kAdMob");
    EXPECT_TRUE(ads->isBannerVisible());
    kxtest::StdoutCapture capture;
    ads->hideBanner();
    EXPECT_FALSE(ads->isBannerVisible());
    EXPECT_EQ(ads->banner(), KXAdAdMob::shared()) << "hiding keeps the adapter current";
    ads->showBanner("kAdMob");
    // The name matches no adapter, yet the call still has an effect: the AdMob banner on screen is
    // hidden first, and then no network is current.
    ads->showBanner("kSomethingElse");
    EXPECT_EQ(ads->banner(), nullptr);
    EXPECT_FALSE(ads->isBannerVisible());
    ads->showInterstitial("kSomethingElse");
    EXPECT_EQ(ads->interstitial(), nullptr);
    // The comparison is exact, so unknown names may print nothing of their own. The controller's
    // line appears once, for the direct hideBanner call; the hide caused by the unknown name shows
    // only the adapter's line.
    EXPECT_EQ(capture.finish(), "[DARidevi] - [KXAdController] hide banner\n"
                                "[KXAdAdMob] hide banner\n"
                                "[KXAdAdMob] show banner\n"
                                "[KXAdAdMob] hide banner\n");
}
