/*
 * Connects the runtime's service interfaces to the shell's own objects through four small
 * adapters. A call from the runtime enters an adapter, which looks up the shared ad integrator,
 * view controller or delegate at that moment and forwards to it. The adapters have no fields, so
 * installing them needs none of those objects yet. Uninstalling puts null in the same four slots.
 */
#include "app/ShellServices.h"

#include <memory>
#include <string>

#include "app/AdIntegrator.h"
#include "app/AppDelegate.h"
#include "app/GameViewController.h"
#include "player/services/KXAdBridge.h"
#include "player/services/KXAdCustom.h"
#include "player/services/KXServices.h"
#include "player/services/KXShareSink.h"
#include "player/services/KXShellHooks.h"
#include "player/services/KXWindowHooks.h"
#include "player/progress/KXPSettingsController.h"

namespace kx {

namespace {

class AdIntegratorBridge : public KXAdBridge {
public:
    void initAds() override { AdIntegrator::shared()->initAds(); }
    void showBanner() override { AdIntegrator::shared()->showBanner(); }
    void hideBanner() override { AdIntegrator::shared()->hideBanner(); }
    void showInterstitial() override { AdIntegrator::shared()->showInterstitial(); }
    void showRewardedVideo() override { AdIntegrator::shared()->showRewardedVideo(); }
    bool isBannerVisible() override { return AdIntegrator::shared()->isBannerVisible(); }
    bool isRewardedVideoAvialable() override { return AdIntegrator::shared()->isRewardedVideoAvialable(); }
    void buttonActivated(const std::string& buttonName) override {
        AdIntegrator::shared()->buttonActivated(buttonName);
    }
    bool buttonVisible(const std::string& buttonName) override {
        return AdIntegrator::shared()->buttonVisible(buttonName);
    }
};

class ShareSheet : public KXShareSink {
public:
    void scheduleOpenShareWidget(const std::string& message) override {
        if (GameViewController* controller = GameViewController::shared()) {
            // The pointer is valid only while message lives, so anything done after this call
            // needs its own copy of the text.
            controller->scheduleOpenShareWidget(message.c_str());
        }
    }
};

// The delegate is looked up for each notice; with none present the notice is dropped, not queued.
class DelegateNotices : public KXShellHooks {
public:
    void loadingDidComplete() override {
        if (AppDelegate* delegate = AppDelegate::shared()) {
            delegate->loadingDidComplete();
        }
    }
    void screenOnEnter(const std::string& name) override {
        if (AppDelegate* delegate = AppDelegate::shared()) {
            delegate->screenOnEnter(name.c_str());
        }
    }
    void screenOnExit(const std::string& name) override {
        if (AppDelegate* delegate = AppDelegate::shared()) {
            delegate->screenOnExit(name.c_str());
        }
    }
};

// The fullscreen flag reaches the stored progress at once, so the next start opens the same way.
class WindowControl : public KXWindowHooks {
public:
    void setFullscreen(bool fullscreen) override {
        if (GameViewController* controller = GameViewController::shared()) {
            controller->setFullscreen(fullscreen);
        }
        // Runs after the controller has had the request, and also when there is no controller.
        KXPSettingsController::shared()->save();
    }
    void exitGame() override {
        if (GameViewController* controller = GameViewController::shared()) {
            controller->requestExit();
        }
    }
};

} // namespace

// Each adapter is handed over as a shared pointer and no reference stays here, so its lifetime
// rests with whoever holds that pointer.
void ShellServices::install() {
    KXAdCustom::setBridge(std::make_shared<AdIntegratorBridge>());
    KXServices::shared()->setShareSink(std::make_shared<ShareSheet>());
    KXServices::shared()->setShellHooks(std::make_shared<DelegateNotices>());
    KXServices::shared()->setWindowHooks(std::make_shared<WindowControl>());
}

// Mirrors install slot by slot: a service added there needs its null here too.
void ShellServices::uninstall() {
    KXAdCustom::setBridge(nullptr);
    KXServices::shared()->setShareSink(nullptr);
    KXServices::shared()->setShellHooks(nullptr);
    KXServices::shared()->setWindowHooks(nullptr);
}

} // namespace kx
