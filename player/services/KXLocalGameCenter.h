#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "player/services/KXGameCenter.h"

// The game service of this platform: the player is always signed in; reported scores are kept in
// the file "leaderboards.txt" of the user's data folder (replaced atomically at every report), the
// 100 highest per leaderboard; showing a leaderboard logs its best scores.
class KXLocalGameCenter : public KXGameCenter {
public:
    static constexpr std::size_t kScoresKept = 100;

    bool isAvailable() override { return true; }
    bool isLocalPlayerAuthenticated() override { return true; }
    // Runs the handler at once, signed in without an error.
    void setAuthenticateHandler(AuthenticateHandler handler) override;
    void reportScore(const std::string& leaderboardId, std::int64_t value, ReportCompletion completion) override;
    bool showLeaderboard(const std::string& leaderboardId, std::function<void()> onFinished) override;

    static std::string filePath();
    // Every leaderboard's scores, highest first; lines that do not read are skipped.
    static std::map<std::string, std::vector<std::int64_t>> readScores();
    // The file's text of the scores; ids are written with '%', blanks, control and non-ASCII bytes
    // as %HH.
    static std::string formatScores(const std::map<std::string, std::vector<std::int64_t>>& scores);
    static std::map<std::string, std::vector<std::int64_t>> parseScores(const std::string& text);
};
