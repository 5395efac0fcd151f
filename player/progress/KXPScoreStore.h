#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

#include "player/progress/KXPScoreEntry.h"

// The process-wide table of scores by scene name; the empty name is the global entry, whose coins
// total is the wallet. Stored as one text under "KXP_Scores" by the settings controller's save:
// records "name:distance points coins" joined by ';', each value "best total 0" or
// "best total 1 copyCurrent copyBest copyTotal"; the global entry is named "<kxp_score_global>".
// Numbers are written and read in the C locale; a distance that is not finite is written as 0 and
// read as a missing figure (0, the reading going on); a name holding ':' or ';' is escaped as
// KXPStoredRecord writes it. Clearing and reading invalidate entry references. Main thread only.
class KXPScoreStore {
public:
    using Map = std::unordered_map<std::string, KXPScoreEntry>;

    // The entry of the name, made with zeros when absent.
    static KXPScoreEntry& entry(const std::string& name);
    // The entry of the current scene's name (the global entry while that name is empty).
    static KXPScoreEntry& current();
    static KXPScoreEntry& global() { return entry(std::string()); }
    static const Map& entries();

    // For every entry and each chosen value: current 0 (and best and total with the fourth flag), the
    // copy (made with zeros) current 0. Nothing unless one of the first three is set.
    static void reset(bool distance, bool points, bool coins, bool bestAndTotal);
    // Sums of current over the named entries (the global one left out): the distance as a float, points
    // and coins as whole numbers held at the int limits.
    static float sessionDistance();
    static std::int32_t sessionPoints();
    static std::int32_t sessionCoins();
    static void clear();

    static std::string serialize();
    // A non-empty version text selects the current format, an empty one the older six-number format.
    static void deserialize(const std::string& version, const std::string& text, bool resetCurrent);
    // Replace the table by the text's records; unless resetCurrent, each value keeps the session value
    // (current) of the same name from before, raising best and total to it. First record of a name wins.
    static void readCurrentFormat(const std::string& text, bool resetCurrent);
    // The older "best total" x 3 records; a record with 6 or more blanks sends the whole text to
    // readCurrentFormat instead.
    static void readOlderFormat(const std::string& text, bool resetCurrent);

private:
    static Map& map();
};
