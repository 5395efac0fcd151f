/*
 * Turns the game's requests for links, sharing, scores and alerts into calls on replaceable
 * platform parts. The link, share, game-service and alert parts get a default on first use, while
 * shell and window hooks are skipped when null. Score requests pass through chosenScore to
 * shareValue or submitValue, and links are opened through openUrl, which applies the link policy
 * first. An alert gets a number that travels with its KXServicesDelegate, and alertAnswered
 * accepts an answer only while that number is current.
 */
#include "player/services/KXServices.h"

#include <climits>
#include <cmath>
#include <utility>

#include "description/models/KXModelGeneralSettings.h"
#include "description/store/PlayerLog.h"
#include "player/progress/KXPChoices.h"
#include "player/progress/KXPScoreStore.h"
#include "player/services/KXAlertPresenter.h"
#include "player/services/KXLinkPolicy.h"
#include "player/services/KXLocalGameCenter.h"
#include "player/services/KXLogAlertPresenter.h"
#include "player/services/KXMemoryStats.h"
#include "player/services/KXPlatformLog.h"
#include "player/services/KXServicesDelegate.h"
#include "player/services/KXShareFolder.h"
#include "player/services/KXShellHooks.h"
#include "player/services/KXWindowHooks.h"
#include "player/services/KXXdgOpenLauncher.h"

namespace {

// Kept outside shared() so that forgetTarget can see whether an instance exists without creating
// one.
KXServices* g_services = nullptr;

// A distance rounded to the nearest integer, halves away from zero, saturating at the int32 limits;
// false (value untouched) for one that is not finite, which is no score at all.
bool roundedDistance(float distance, std::int32_t* value)
{
    if (!std::isfinite(distance)) {
        return false;
    }
    // Rounded as a double because INT32_MAX has no exact float value. The limits are tested before
    // the cast, since casting an out-of-range value to int32 is undefined.
    const double rounded = std::round(static_cast<double>(distance));
    if (rounded >= static_cast<double>(INT32_MAX)) {
        *value = INT32_MAX;
    } else if (rounded <= static_cast<double>(INT32_MIN)) {
        *value = INT32_MIN;
    } else {
        *value = static_cast<std::int32_t>(rounded);
    }
    return true;
}

} // namespace

KXServices* KXServices::shared()
{
    if (!g_services) {
        g_services = new KXServices();
    }
    return g_services;
}

void KXServices::forgetTarget(const sg::SGObject* target)
{
    // The alert's number stays current, so its answer still reaches alertAnswered but finds no
    // target to call.
    if (g_services && target && g_services->m_alertTarget == target) {
        g_services->m_alertTarget = nullptr;
        g_services->m_alertCallback = nullptr;
    }
}

// Drops the services' hold on the previous launcher, so a raw pointer obtained earlier from
// linkLauncher() may no longer be valid. The same goes for the other parts that are handed out as
// raw pointers.
void KXServices::setLinkLauncher(std::shared_ptr<KXLinkLauncher> launcher)
{
    m_linkLauncher = std::move(launcher);
}

void KXServices::setShareSink(std::shared_ptr<KXShareSink> sink)
{
    m_shareSink = std::move(sink);
}

void KXServices::setGameCenter(std::shared_ptr<KXGameCenter> gameCenter)
{
    m_gameCenter = std::move(gameCenter);
}

void KXServices::setAlertPresenter(std::shared_ptr<KXAlertPresenter> presenter)
{
    m_alertPresenter = std::move(presenter);
}

void KXServices::setShellHooks(std::shared_ptr<KXShellHooks> hooks)
{
    m_shellHooks = std::move(hooks);
}

void KXServices::setWindowHooks(std::shared_ptr<KXWindowHooks> hooks)
{
    m_windowHooks = std::move(hooks);
}

void KXServices::setFullscreen(bool fullscreen)
{
    if (m_windowHooks) {
        m_windowHooks->setFullscreen(fullscreen);
    }
}

void KXServices::exitGame()
{
    if (m_windowHooks) {
        m_windowHooks->exitGame();
    }
}

KXLinkLauncher* KXServices::linkLauncher()
{
    // Made on demand, so a launcher installed before the first use means the default is not
    // created at all.
    if (!m_linkLauncher) {
        m_linkLauncher = std::make_shared<KXXdgOpenLauncher>();
    }
    return m_linkLauncher.get();
}

KXShareSink* KXServices::shareSink()
{
    if (!m_shareSink) {
        m_shareSink = std::make_shared<KXShareFolder>();
    }
    return m_shareSink.get();
}

KXGameCenter* KXServices::gameCenter()
{
    if (!m_gameCenter) {
        m_gameCenter = std::make_shared<KXLocalGameCenter>();
    }
    return m_gameCenter.get();
}

KXAlertPresenter* KXServices::alertPresenter()
{
    if (!m_alertPresenter) {
        m_alertPresenter = std::make_shared<KXLogAlertPresenter>();
    }
    return m_alertPresenter.get();
}

const char* KXServices::storeValue(const char* value)
{
    const char* text = KXModelGeneralSettings::shared()->platformSpecificValue(storeName(), value);
    // Folds an empty text into null, so callers need just one test for a missing value.
    return text && *text ? text : nullptr;
}

bool KXServices::openUrl(const char* url)
{
    if (!url) {
        return false;
    }
    const std::string link(url);
    if (!KXLinkPolicy::isOpenable(link)) {
        // A refused link can have any length and content, so only its shortened form is logged.
        kxPlatformLog("open url refused: %s", KXLinkPolicy::printable(link).c_str());
        return false;
    }
    kxPlatformLog("open url: %s", link.c_str());
    return linkLauncher()->open(link);
}

void KXServices::requestReview()
{
    playerLog("review prompt requested");
}

void KXServices::openReviewLink()
{
    if (const char* link = storeValue("reviewLink")) {
        openUrl(link);
    }
}

bool KXServices::openFacebookPage(const char* webUrl, const char* pageId)
{
    // A null or malformed id gives an empty page link, which leads to the web link below.
    const std::string page = KXLinkPolicy::socialPageLink(pageId ? pageId : "");
    if (!page.empty() && linkLauncher()->canOpen(page)) {
        return openUrl(page.c_str());
    }
    return openUrl(webUrl);
}

// Writes value only when it returns true. Distances are floats and go through roundedDistance,
// which can refuse them; coins and points are taken over as they are.
bool KXServices::chosenScore(std::int32_t* value)
{
    const KXPScoreEntry& global = KXPScoreStore::global();
    switch (scoreFieldFromText(KXModelGeneralSettings::shared()->scoreType())) {
    case KXPScoreField::kSessionDistance:
        return roundedDistance(KXPScoreStore::sessionDistance(), value);
    case KXPScoreField::kSessionCoins:
        *value = KXPScoreStore::sessionCoins();
        break;
    case KXPScoreField::kSessionPoints:
        *value = KXPScoreStore::sessionPoints();
        break;
    case KXPScoreField::kBestDistance:
        return roundedDistance(global.distance.best, value);
    case KXPScoreField::kBestCoins:
        *value = global.coins.best;
        break;
    case KXPScoreField::kBestPoints:
        *value = global.points.best;
        break;
    case KXPScoreField::kTotalDistance:
        return roundedDistance(global.distance.total, value);
    case KXPScoreField::kTotalCoins:
        *value = global.coins.total;
        break;
    case KXPScoreField::kTotalPoints:
        *value = global.points.total;
        break;
    case KXPScoreField::kNone:
        return false;
    }
    return true;
}

void KXServices::shareScore()
{
    std::int32_t value = 0;
    if (chosenScore(&value)) {
        shareValue(value);
    }
}

void KXServices::submitScore()
{
    std::int32_t value = 0;
    if (chosenScore(&value)) {
        submitValue(value);
    }
}

void KXServices::shareValue(std::int32_t value)
{
    playerLog("Sharing Score stage 2: %d", value);
    // Asks the settings directly instead of through storeValue, so only a null template stops the
    // share here, not an empty one.
    const char* stored = KXModelGeneralSettings::shared()->platformSpecificValue(storeName(), "shareMessageTemplate");
    if (!stored) {
        playerLog("sharing Score mnessage is EMPTY");
        return;
    }
    playerLog("sharing Score mnessage is not empty");
    // The template is game text: it is only ever substituted into, never used as a format.
    std::string message(stored);
    const std::string placeholder = "[[SCORE]]";
    if (message.find(placeholder) == std::string::npos) {
        playerLog("[[SCORE]] - not found ignoring");
    } else {
        const std::string number = std::to_string(value);
        std::string::size_type at = 0;
        while ((at = message.find(placeholder, at)) != std::string::npos) {
            message.replace(at, placeholder.size(), number);
            at += number.size();
        }
    }
    playerLog("sending share message: %s", message.c_str());
    shareSink()->scheduleOpenShareWidget(message);
}

void KXServices::submitValue(std::int64_t value)
{
    const char* stored = storeValue("leaderboardId");
    if (!stored) {
        return;
    }
    // The completion captures its own copy of the id, because a game service may answer after this
    // call has returned.
    const std::string id(stored);
    kxPlatformLog("Submitting score for identifier: %s", KXLinkPolicy::printable(id).c_str());
    gameCenter()->reportScore(id, value, [id](const std::string& error) {
        if (!error.empty()) {
            kxPlatformLog("Submitting score error: %s", error.c_str());
        } else {
            kxPlatformLog("Submitting score success [%s]", KXLinkPolicy::printable(id).c_str());
        }
    });
}

void KXServices::authenticateGameCenter()
{
    KXGameCenter* service = gameCenter();
    // Without a leaderboard id there is nothing to report to or show, so no sign-in is started.
    if (!service->isAvailable() || !storeValue("leaderboardId")) {
        return;
    }
    // The handler may run more than once, and each run overwrites the flag, so the latest answer
    // counts. KXLocalGameCenter runs it before setAuthenticateHandler returns, with no error, so
    // the flag is already true afterwards.
    service->setAuthenticateHandler([](bool signInViewOffered, const std::string& error) {
        KXServices* services = KXServices::shared();
        if (signInViewOffered && !services->gameCenter()->isLocalPlayerAuthenticated()) {
            kxPlatformLog("Game Center sign-in view presented");
        }
        if (!error.empty()) {
            services->m_gameCenterAuthenticated = false;
            kxPlatformLog("Authenticate local player Error: %s", error.c_str());
        } else {
            services->m_gameCenterAuthenticated = true;
        }
    });
}

void KXServices::showLeaderboard()
{
    const char* stored = storeValue("leaderboardId");
    if (!stored) {
        return;
    }
    // The sign-in answer is not awaited: the request to show the board goes out either way.
    if (!m_gameCenterAuthenticated) {
        authenticateGameCenter();
    }
    auto delegate = std::make_shared<KXServicesDelegate>();
    // Capturing the shared pointer keeps the delegate alive until the game service lets go of the
    // closing handler.
    gameCenter()->showLeaderboard(stored, [delegate]() { delegate->leaderboardViewControllerDidFinish(); });
}

void KXServices::showAlert(const char* message, sg::SGObject* target, KXAlertCallback callback)
{
    // Target, callback and number are all set before the presenter is called, so one that answers
    // from inside show still finds them. Raising the number also retires any earlier alert that is
    // still open.
    m_alertTarget = target;
    m_alertCallback = callback;
    const std::uint64_t alert = ++m_alert;
    auto delegate = std::make_shared<KXServicesDelegate>(alert);
    alertPresenter()->show("Warning", message ? message : "", "Cancel", "OK",
                           [delegate](int buttonIndex) { delegate->alertViewClickedButtonAtIndex(buttonIndex); });
}

void KXServices::alertAnswered(std::uint64_t alert, int buttonIndex)
{
    // If alert 2 is shown while alert 1 is open, m_alert is 2 and the answer to 1 ends here.
    if (alert != m_alert) {
        return; // a later alert replaced this one, or it was answered already
    }
    // Must come before the callback, which may show another alert. Answering alert 3 moves the
    // number to 4 and a new alert then gets 5; raising it afterwards would make that new alert's
    // answer look outdated.
    ++m_alert;
    // The target may have been forgotten while the alert was open. Only index 1, the OK button, is
    // passed on as true.
    if (m_alertTarget && m_alertCallback) {
        (m_alertTarget->*m_alertCallback)(buttonIndex == 1);
    }
}

void KXServices::logMemory()
{
    KXMemoryStats stats;
    // A failed read does not end the call: the memory line still follows, with both figures at 0.
    if (!stats.read()) {
        kxPlatformLog("Failed to fetch vm statistics");
    }
    playerLog("[ mem ] used %.03f free:%.03f", stats.usedMegabytes, stats.freeMegabytes);
}

void KXServices::loadingDidComplete()
{
    playerLog("loading complete");
    if (m_shellHooks) {
        m_shellHooks->loadingDidComplete();
    }
}

void KXServices::screenOnEnter(const char* name)
{
    // A null name becomes an empty text, since "%s" must not be given a null pointer; the hook
    // gets the same replacement.
    playerLog("Screen On Enter: %s", name ? name : "");
    if (m_shellHooks) {
        m_shellHooks->screenOnEnter(name ? name : "");
    }
}

void KXServices::screenOnExit(const char* name)
{
    playerLog("Screen On Exit: %s", name ? name : "");
    if (m_shellHooks) {
        m_shellHooks->screenOnExit(name ? name : "");
    }
}
