#pragma once

#include <cstdint>
#include <functional>
#include <string>

// The game-service platform behind the services: sign-in, score reports and the leaderboard.
// Handlers and completions run on the main thread.
class KXGameCenter {
public:
    // A sign-in answer: whether a sign-in view was offered, and the error text (empty: none).
    using AuthenticateHandler = std::function<void(bool signInViewOffered, const std::string& error)>;
    // A report's answer: the error text, empty on success.
    using ReportCompletion = std::function<void(const std::string& error)>;

    virtual ~KXGameCenter() = default;

    // Whether the platform has a game service at all.
    virtual bool isAvailable() = 0;
    // Whether a player is signed in now.
    virtual bool isLocalPlayerAuthenticated() = 0;
    // Installs the handler; the platform runs it now or later, possibly more than once.
    virtual void setAuthenticateHandler(AuthenticateHandler handler) = 0;
    virtual void reportScore(const std::string& leaderboardId, std::int64_t value, ReportCompletion completion) = 0;
    // Shows the leaderboard; onFinished runs once it is closed (false when none could be shown).
    virtual bool showLeaderboard(const std::string& leaderboardId, std::function<void()> onFinished) = 0;
};
