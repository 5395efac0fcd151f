/*
 * Keeps scores in a text file with one "id value" line per score. Nothing is cached: a report
 * reads the whole file, adds its value, trims that board and writes everything back, and showing a
 * board reads the file again. formatScores and parseScores share the line format, so a change to
 * one needs the matching change in the other. Handlers and completions run before the call that
 * was given them returns.
 */
#include "player/services/KXLocalGameCenter.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>

#include "engine/platform/AtomicFileWrite.h"
#include "engine/platform/SGSystemPaths.h"
#include "player/services/KXLinkPolicy.h"
#include "player/services/KXPlatformLog.h"

namespace {

// A blank ends the id and a newline ends the record, so neither may appear raw in an id; '%' is
// escaped too so that decoding is unambiguous. "my board" becomes "my%20board".
std::string encodeId(const std::string& id)
{
    std::string result;
    for (unsigned char byte : id) {
        if (byte <= 0x20 || byte >= 0x7f || byte == '%') {
            // Room for '%', two hex digits and the terminating zero.
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", byte);
            result += escaped;
        } else {
            result += static_cast<char>(byte);
        }
    }
    return result;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Fails on a '%' without two hex digits after it, as in "a%2", and then leaves the part decoded so
// far in id; use id only after true.
bool decodeId(const std::string& text, std::string* id)
{
    id->clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            *id += text[i];
            continue;
        }
        const int high = i + 1 < text.size() ? hexDigit(text[i + 1]) : -1;
        const int low = i + 2 < text.size() ? hexDigit(text[i + 2]) : -1;
        if (high < 0 || low < 0) {
            return false;
        }
        *id += static_cast<char>(high * 16 + low);
        // Skips the two digits; the loop's own step skips the '%'.
        i += 2;
    }
    return true;
}

bool parseValue(const std::string& text, std::int64_t* value)
{
    if (text.empty()) {
        return false;
    }
    // strtoll reports overflow only through errno and does not clear it on success, so an old
    // error must be wiped first.
    errno = 0;
    char* end = nullptr;
    const long long parsed = std::strtoll(text.c_str(), &end, 10);
    // end must reach the end of the text, which turns down trailing characters such as "12x".
    if (errno != 0 || end != text.c_str() + text.size()) {
        return false;
    }
    *value = parsed;
    return true;
}

// Sorting in descending order first makes the resize drop the lowest scores. Equal scores are kept
// as separate entries.
void keepHighest(std::vector<std::int64_t>& scores)
{
    std::sort(scores.begin(), scores.end(), std::greater<std::int64_t>());
    if (scores.size() > KXLocalGameCenter::kScoresKept) {
        scores.resize(KXLocalGameCenter::kScoresKept);
    }
}

} // namespace

std::string KXLocalGameCenter::filePath()
{
    return sg::SGSystemPaths::dataPath() + "/leaderboards.txt";
}

std::string KXLocalGameCenter::formatScores(const std::map<std::string, std::vector<std::int64_t>>& scores)
{
    std::string text;
    for (const auto& board : scores) {
        for (std::int64_t value : board.second) {
            text += encodeId(board.first) + " " + std::to_string(value) + "\n";
        }
    }
    return text;
}

std::map<std::string, std::vector<std::int64_t>> KXLocalGameCenter::parseScores(const std::string& text)
{
    std::map<std::string, std::vector<std::int64_t>> scores;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        // The first blank is the separator, since encodeId leaves none inside an id.
        const std::string::size_type blank = line.find(' ');
        std::string id;
        std::int64_t value = 0;
        if (blank == std::string::npos || !decodeId(line.substr(0, blank), &id) ||
            !parseValue(line.substr(blank + 1), &value)) {
            continue;
        }
        scores[id].push_back(value);
    }
    // The text may list scores in any order and number, so order and limit are restored once all
    // lines are in.
    for (auto& board : scores) {
        keepHighest(board.second);
    }
    return scores;
}

std::map<std::string, std::vector<std::int64_t>> KXLocalGameCenter::readScores()
{
    std::ifstream file(filePath(), std::ios::binary);
    // A file that cannot be opened counts as no scores, as before the first report.
    if (!file) {
        return {};
    }
    std::ostringstream text;
    text << file.rdbuf();
    return parseScores(text.str());
}

void KXLocalGameCenter::setAuthenticateHandler(AuthenticateHandler handler)
{
    if (handler) {
        handler(false, std::string());
    }
}

void KXLocalGameCenter::reportScore(const std::string& leaderboardId, std::int64_t value,
                                    ReportCompletion completion)
{
    std::map<std::string, std::vector<std::int64_t>> scores = readScores();
    // Creates an empty board when this id has no scores yet.
    std::vector<std::int64_t>& board = scores[leaderboardId];
    board.push_back(value);
    keepHighest(board);
    const std::string text = formatScores(scores);
    std::string error;
    if (!sg::SGSystemPaths::makeDirectories(sg::SGSystemPaths::dataPath())) {
        error = "no data folder";
    } else if (!sg::writeFileAtomically(filePath(), text.data(), text.size(), 0600, &error) && error.empty()) {
        // Completions take an empty error as success, so a failed write that gave no text gets one
        // here.
        error = "write failed";
    }
    if (completion) {
        completion(error);
    }
}

bool KXLocalGameCenter::showLeaderboard(const std::string& leaderboardId, std::function<void()> onFinished)
{
    const std::map<std::string, std::vector<std::int64_t>> scores = readScores();
    const auto board = scores.find(leaderboardId);
    std::string best;
    if (board != scores.end()) {
        // readScores returns each board highest first, so the first ten entries are the best ten.
        for (std::size_t i = 0; i < board->second.size() && i < 10; ++i) {
            best += (i ? ", " : "") + std::to_string(board->second[i]);
        }
    }
    kxPlatformLog("show leaderboard %s: %s", KXLinkPolicy::printable(leaderboardId).c_str(),
                  best.empty() ? "no scores" : best.c_str());
    // Nothing stays on screen to be closed, so the board counts as finished at once.
    if (onFinished) {
        onFinished();
    }
    return true;
}
