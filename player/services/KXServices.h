#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/base/SGObject.h"

class KXAlertPresenter;
class KXGameCenter;
class KXLinkLauncher;
class KXShareSink;
class KXShellHooks;
class KXWindowHooks;

// The answer to an alert: a member function of the target taking true for OK, false otherwise.
using KXAlertCallback = void (sg::SGObject::*)(bool);
#define KX_ALERT_CALLBACK(method) static_cast<::KXAlertCallback>(&method)

// What the runtime asks of the platform besides drawing and sound: links, the review prompt,
// sharing a score, the game service (sign-in, score reports, leaderboard), a yes/no alert, the
// memory log line and the shell's loading and screen hooks. The platform parts are replaceable;
// by default links go to xdg-open (http and https only), shares to a folder, scores to a local
// file, and alerts (until the shell installs its dialogs) are logged and answered with Cancel. The alert target is not retained: its owner
// forgets it when it goes (forgetTarget, or a KXServiceTargetGuard member), and only the answer to
// the latest alert reaches it, once. One instance, made on first use. Main thread only.
class KXServices {
public:
    static KXServices* shared();
    // Clears the stored alert answer when target is its target; nothing when no instance exists.
    static void forgetTarget(const sg::SGObject* target);

    static const char* storeName() { return "Apple iOS App Store"; }
    static bool usesKeyNavigation() { return false; }

    // The platform parts; null restores the default.
    void setLinkLauncher(std::shared_ptr<KXLinkLauncher> launcher);
    void setShareSink(std::shared_ptr<KXShareSink> sink);
    void setGameCenter(std::shared_ptr<KXGameCenter> gameCenter);
    void setAlertPresenter(std::shared_ptr<KXAlertPresenter> presenter);
    // Null: none.
    void setShellHooks(std::shared_ptr<KXShellHooks> hooks);
    bool hasShellHooks() const { return m_shellHooks != nullptr; }
    // Null: none; the fullscreen and exit hooks then do nothing.
    void setWindowHooks(std::shared_ptr<KXWindowHooks> hooks);
    KXLinkLauncher* linkLauncher();
    KXShareSink* shareSink();
    KXGameCenter* gameCenter();
    KXAlertPresenter* alertPresenter();

    // Opens an http or https link; any other is refused and logged. False when nothing was opened.
    bool openUrl(const char* url);
    void requestReview();
    void openReviewLink();
    // The social page of an all-digit id when the launcher can open it, else the web link.
    bool openFacebookPage(const char* webUrl, const char* pageId);

    void shareScore();
    void submitScore();
    // The share and the report of a given value.
    void shareValue(std::int32_t value);
    void submitValue(std::int64_t value);
    // The value "Score Type" chooses from the score store; false for an unknown type and for a distance
    // that is not finite (nothing is shared or submitted).
    static bool chosenScore(std::int32_t* value);

    void authenticateGameCenter();
    bool isGameCenterAuthenticated() const { return m_gameCenterAuthenticated; }
    void showLeaderboard();

    // Shows a Warning alert with Cancel and OK; the answer goes to the target stored now.
    void showAlert(const char* message, sg::SGObject* target, KXAlertCallback callback);
    sg::SGObject* alertTarget() const { return m_alertTarget; }

    void logMemory();
    void loadingDidComplete();
    void screenOnEnter(const char* name);
    void screenOnExit(const char* name);
    // Hooks of the fullscreen/windowed and exit buttons, passed to the window hooks.
    void setFullscreen(bool fullscreen);
    void exitGame();

    KXServices(const KXServices&) = delete;
    KXServices& operator=(const KXServices&) = delete;

private:
    KXServices() = default;

    // The per-store value; null when the store or the value is missing or empty.
    static const char* storeValue(const char* value);
    void alertAnswered(std::uint64_t alert, int buttonIndex);
    friend class KXServicesDelegate;

    bool m_gameCenterAuthenticated = false;
    sg::SGObject* m_alertTarget = nullptr;
    KXAlertCallback m_alertCallback = nullptr;
    // The number of the latest alert; answers to earlier ones are dropped.
    std::uint64_t m_alert = 0;
    std::shared_ptr<KXLinkLauncher> m_linkLauncher;
    std::shared_ptr<KXShareSink> m_shareSink;
    std::shared_ptr<KXGameCenter> m_gameCenter;
    std::shared_ptr<KXAlertPresenter> m_alertPresenter;
    std::shared_ptr<KXShellHooks> m_shellHooks;
    std::shared_ptr<KXWindowHooks> m_windowHooks;
};
