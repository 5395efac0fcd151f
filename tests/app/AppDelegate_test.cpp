#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <vector>

#include <gtest/gtest.h>

#include "app/AdIntegrator.h"
#include "app/AppDelegate.h"
#include "app/ApplicationStateTracker.h"
#include "engine/director/SGApplication.h"
#include "engine/platform/SGUserDefault.h"
#include "engine/platform/SGUserDefaultStore.h"
#include "tests/support/StdoutCapture.h"
#include "tests/support/TempDir.h"

namespace {

using kx::AppDelegate;
using kx::ApplicationStateTracker;

// Records the platform's state calls, after doing what the shell's delegate does.
class RecordingDelegate : public AppDelegate {
public:
    void applicationWillResignActive() override { calls.push_back("resign"); }
    void applicationDidEnterBackground() override {
        AppDelegate::applicationDidEnterBackground();
        calls.push_back("background");
    }
    void applicationWillEnterForeground() override {
        AppDelegate::applicationWillEnterForeground();
        calls.push_back("foreground");
    }
    void applicationDidBecomeActive() override { calls.push_back("active"); }

    std::vector<std::string> calls;
};

class RecordingApplication : public sg::SGApplication {
public:
    bool applicationDidFinishLaunching() override { return true; }
    void applicationDidEnterBackground() override { calls.push_back("app background"); }
    void applicationWillEnterForeground() override { calls.push_back("app foreground"); }

    std::vector<std::string> calls;
};

TEST(ApplicationStateTracker, KeepsThePlatformOrderAndDropsRepeatedChanges) {
    RecordingDelegate delegate;
    ApplicationStateTracker states(delegate);
    EXPECT_TRUE(states.isActive());
    EXPECT_FALSE(states.isInBackground());

    states.becomeActive();
    states.enterForeground();
    EXPECT_TRUE(delegate.calls.empty());

    states.resignActive();
    states.resignActive();
    EXPECT_FALSE(states.isActive());
    states.becomeActive();
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"resign", "active"}));

    // Minimising an active window resigns first; focus coming back returns to the foreground first.
    delegate.calls.clear();
    states.enterBackground();
    states.enterBackground();
    EXPECT_TRUE(states.isInBackground());
    states.becomeActive();
    EXPECT_EQ(delegate.calls,
              (std::vector<std::string>{"resign", "background", "foreground", "active"}));

    // Restored without focus: in the foreground but not active.
    delegate.calls.clear();
    states.enterBackground();
    states.enterForeground();
    EXPECT_FALSE(states.isActive());
    EXPECT_FALSE(states.isInBackground());
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"resign", "background", "foreground"}));
}

TEST(AppDelegate, BackgroundAndForegroundReachTheSharedApplication) {
    RecordingDelegate delegate;
    EXPECT_EQ(AppDelegate::shared(), &delegate);
    ApplicationStateTracker states(delegate);

    // Without a registered application the calls reach nobody.
    states.enterBackground();
    states.enterForeground();

    RecordingApplication application;
    states.enterBackground();
    states.becomeActive();
    EXPECT_EQ(application.calls, (std::vector<std::string>{"app background", "app foreground"}));
    EXPECT_TRUE(delegate.applicationDidFinishLaunching());
}

// What a later run would read from the user-default store's file.
int storedInteger(const char* key) {
    sg::SGUserDefaultStore store(sg::SGUserDefaultStore::defaultPath());
    store.load();
    int value = -1;
    store.integerValue(key, value);
    return value;
}

TEST(AppDelegate, BackgroundAndTerminationWriteUnsavedUserDefaults) {
    kxtest::TempDir dir;
    setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);
    const std::string storePath = sg::SGUserDefaultStore::defaultPath();
    AppDelegate delegate;
    struct stat info;

    // Nothing was set: no store file appears.
    delegate.applicationDidEnterBackground();
    delegate.applicationWillTerminate();
    EXPECT_NE(stat(storePath.c_str(), &info), 0);

    sg::SGUserDefault::sharedUserDefault()->setIntegerForKey("level", 3);
    delegate.applicationDidEnterBackground();
    EXPECT_EQ(storedInteger("level"), 3);

    sg::SGUserDefault::sharedUserDefault()->setIntegerForKey("level", 4);
    delegate.applicationWillTerminate();
    EXPECT_EQ(storedInteger("level"), 4);
}

TEST(AppDelegate, SharedIsClearedWhenTheDelegateGoes) {
    {
        AppDelegate delegate;
        EXPECT_EQ(AppDelegate::shared(), &delegate);
    }
    EXPECT_EQ(AppDelegate::shared(), nullptr);
}

TEST(AdIntegrator, OneInstanceThatLogsEachRequestAndOffersEverything) {
    kx::AdIntegrator* ads = kx::AdIntegrator::shared();
    EXPECT_EQ(kx::AdIntegrator::shared(), ads);
    kxtest::StdoutCapture capture;
    ads->initAds();
    ads->showBanner();
    ads->hideBanner();
    ads->showInterstitial();
    ads->showRewardedVideo();
    ads->buttonActivated("kShop");
    EXPECT_EQ(capture.finish(),
              "[Ads] initialization\n[Ads] show banner\n[Ads] hide banner\n"
              "[Ads] show interstitial\n[Ads] show rewarded video\n");
    EXPECT_TRUE(ads->isBannerVisible());
    EXPECT_TRUE(ads->isRewardedVideoAvialable());
    EXPECT_TRUE(ads->buttonVisible("kShop"));
}

} // namespace
