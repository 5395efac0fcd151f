#include "engine/store/SGUserDefaultFirstReading.h"

#include "engine/store/SGUserDefaultFirstMend.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace sg {
namespace userdefaults {

namespace {

// True when an entry reads whole at at (rule 3) before limit, as readSpan reads it (into span): its
// value is read only where its kind asks (an integer's through integers, sharing runs of zeros), so
// the reading tried at every place costs that place's first line, never its value's length.
bool firstReadsWholeAt(const std::string& bytes, std::size_t at, std::size_t limit, IntegerValues& integers,
                       Span& span) {
    if (limit - at < 2 || !isKind(bytes[at]) || bytes[at + 1] != ' ') {
        return false;
    }
    std::size_t cursor = at + 2;
    std::uint64_t keyLength = 0;
    std::uint64_t valueLength = 0;
    if (!readNumber(bytes.data(), limit, cursor, ' ', limit, keyLength) ||
        !readNumber(bytes.data(), limit, cursor, '\n', limit, valueLength)) {
        return false;
    }
    if (keyLength > limit - cursor || valueLength > limit - cursor - keyLength ||
        limit - cursor - keyLength - valueLength < 1 || bytes[cursor + keyLength + valueLength] != '\n') {
        return false;
    }
    const std::size_t value = cursor + keyLength;
    if (bytes[at] == 'i' ? !integers.holds(value, valueLength)
                         : valueFault(bytes[at], bytes.data() + value, valueLength) != nullptr) {
        return false;
    }
    span.start = at;
    span.key = cursor;
    span.keyLength = keyLength;
    span.end = value + valueLength + 1;
    return true;
}

// Fewest whole entries left unexplained: one taken, or one where a damaged stretch starts (its first
// line is that damaged entry's, its length changed to land on a line end), is explained.
long firstLeftUnexplained(const FirstReading::Piece& piece) {
    return piece.whole || piece.atWholeStart ? -1 : 0;
}

// Then the fewest entries taken whose key or value holds the start of another whole entry, or whose
// bytes hold one whole, and damaged stretches read as an entry mended that holds one whole: the
// player's keys and values seldom hold text that reads as an entry, a damaged length that reaches over
// one (a value's, or a key's over the next first line) often does.
long firstHoldingWholeEntries(const FirstReading::Piece& piece) {
    return piece.holdsWholeEntry ? 1 : 0;
}

// Then the fewest damaged stretches: damage is rare, and seldom in many places at once.
long firstDamagedStretches(const FirstReading::Piece& piece) {
    return piece.whole ? 0 : 1;
}

// Then the most entries taken: a whole entry is the player's rather than a damaged one's first line.
long firstEntriesTaken(const FirstReading::Piece& piece) {
    return piece.whole ? -1 : 0;
}

} // namespace

const FirstReading::Measure FirstReading::kReadingMeasures[] = {
    {"whole entries left unexplained", &firstLeftUnexplained},
    {"entries holding a whole entry", &firstHoldingWholeEntries},
    {"damaged stretches", &firstDamagedStretches},
    {"entries taken", &firstEntriesTaken},
};

std::size_t firstFormatLastLineAt(const std::string& bytes) {
    const std::size_t longest = 4 + 20 + 1 + 8 + 1;
    const std::size_t shortest = 4 + 1 + 1 + 8 + 1;
    const std::size_t from = bytes.size() > kHeaderLength + longest ? bytes.size() - longest : kHeaderLength;
    // A last line holds no line end but its last byte (the file may end inside it).
    const auto lineEndAfter = [&bytes](std::size_t at) {
        return bytes.size() > at + 1 && std::memchr(bytes.data() + at, '\n', bytes.size() - 1 - at) != nullptr;
    };
    for (std::size_t at = bytes.size(); at-- > from;) {
        if (bytes.compare(at, 4, "end ") == 0 && !lineEndAfter(at)) {
            return at;
        }
    }
    // With its "end " damaged, the rest of the line is as written: the count's digits, a space, the
    // checksum's eight hex digits and the line end at the file's end.
    if (bytes.size() < from + shortest || bytes[bytes.size() - 10] != ' ' || bytes.back() != '\n') {
        return std::string::npos;
    }
    const auto hex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); };
    if (!std::all_of(bytes.end() - 9, bytes.end() - 1, hex)) {
        return std::string::npos;
    }
    std::size_t digitsFrom = bytes.size() - 10;
    while (digitsFrom > from && bytes[digitsFrom - 1] >= '0' && bytes[digitsFrom - 1] <= '9') {
        --digitsFrom;
    }
    std::size_t found = std::string::npos;
    for (std::size_t at = from; at + shortest <= bytes.size(); ++at) {
        std::size_t misfits = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            misfits += bytes[at + k] == "end "[k] ? 0 : 1;
        }
        // Such a line holds no line end but its last byte, and its count starts right after "end ".
        if (misfits == 1 && !lineEndAfter(at) && at + 4 >= digitsFrom && at + 4 < bytes.size() - 10) {
            if (found != std::string::npos) {
                return std::string::npos;
            }
            found = at;
        }
    }
    return found;
}

FirstReading::FirstReading(const std::string& bytes) : m_bytes(bytes), m_integers(bytes) {
    const std::size_t last = firstFormatLastLineAt(bytes);
    m_lastLine = std::max(kHeaderLength, last == std::string::npos ? bytes.size() : last);
    for (const char* at = bytes.data(); (at = static_cast<const char*>(
                                             std::memchr(at, '\n', bytes.size() - static_cast<std::size_t>(at - bytes.data())))) != nullptr;
         ++at) {
        m_lineEnds.push_back(static_cast<std::size_t>(at - bytes.data()));
    }
    for (std::size_t at = kHeaderLength; at < m_lastLine; ++at) {
        Span span;
        if (firstReadsWholeAt(bytes, at, m_lastLine, m_integers, span) && !holdsLineEnd(span.key, span.keyLength)) {
            m_whole.push_back(span);
        }
    }
}

bool FirstReading::holdsLineEnd(std::size_t from, std::size_t length) const {
    const auto found = std::lower_bound(m_lineEnds.begin(), m_lineEnds.end(), from);
    return found != m_lineEnds.end() && *found - from < length;
}

std::size_t FirstReading::wholeAt(std::size_t place) const {
    const auto found = std::lower_bound(m_whole.begin(), m_whole.end(), place,
                                        [](const Span& span, std::size_t start) { return span.start < start; });
    return found != m_whole.end() && found->start == place ? static_cast<std::size_t>(found - m_whole.begin())
                                                            : std::string::npos;
}

std::size_t FirstReading::nextWholeStart(std::size_t place) const {
    const auto found = std::upper_bound(m_whole.begin(), m_whole.end(), place,
                                        [](std::size_t start, const Span& span) { return start < span.start; });
    if (found != m_whole.end()) {
        return found->start;
    }
    return place < m_lastLine ? m_lastLine : std::string::npos;
}

std::vector<Span> FirstReading::taken() {
    // The places a reading's pieces start or end at: the header's end, the last line, and where each
    // whole entry starts and ends; a stretch steps from one to the next.
    std::vector<std::size_t> places{kHeaderLength, m_lastLine};
    for (const Span& span : m_whole) {
        places.push_back(span.start);
        places.push_back(span.end);
    }
    std::sort(places.begin(), places.end());
    places.erase(std::unique(places.begin(), places.end()), places.end());
    const std::size_t count = places.size();
    const std::size_t last = count - 1;
    const auto indexOf = [&places](std::size_t place) {
        return static_cast<std::size_t>(std::lower_bound(places.begin(), places.end(), place) - places.begin());
    };
    // Per place, the whole entry starting there (npos: none), the place where it ends, and the places
    // (up to the next two where a whole entry starts, or the last line) that a damaged stretch
    // starting there reaches as that entry mended (rule 5's explained entry; npos: none).
    std::vector<std::size_t> entry(count, std::string::npos);
    std::vector<std::size_t> entryEnd(count, 0);
    std::vector<std::array<std::size_t, 3>> mended(count);
    for (std::size_t index = 0; index < m_whole.size(); ++index) {
        const std::size_t at = indexOf(m_whole[index].start);
        entry[at] = index;
        entryEnd[at] = indexOf(m_whole[index].end);
    }
    // Per place, the next place after it where a whole entry starts (the last line where none does).
    std::vector<std::size_t> nextStart(count, last);
    for (std::size_t at = last; at-- > 0;) {
        nextStart[at] = entry[at + 1] != std::string::npos ? at + 1 : nextStart[at + 1];
    }
    for (std::size_t at = 0; at < last; ++at) {
        mended[at].fill(std::string::npos);
        if (entry[at] == std::string::npos) {
            continue;
        }
        const std::size_t first = nextStart[at];
        const std::size_t second = first < last ? nextStart[first] : std::string::npos;
        std::size_t found = 0;
        for (const std::size_t to : {first, second, last}) {
            if (to != std::string::npos && to != entryEnd[at] &&
                std::find(mended[at].begin(), mended[at].end(), to) == mended[at].end() &&
                firstFormatMendable(m_bytes, *this, places[at], places[to])) {
                mended[at][found++] = to;
            }
        }
    }
    // A stretch ends where a whole entry starts or at the last line.
    const auto closes = [&](std::size_t at) { return at == last || entry[at] != std::string::npos; };
    const auto costOf = [](const Piece& piece) {
        Cost cost{};
        for (std::size_t k = 0; k < kMeasureCount; ++k) {
            cost[k] = kReadingMeasures[k].add(piece);
        }
        return cost;
    };
    // Per place, what taking the whole entry there costs.
    std::vector<Cost> take(count);
    for (std::size_t at = 0; at < last; ++at) {
        if (entry[at] != std::string::npos) {
            // Another whole entry starting inside its key or value (one lying inside it whole starts there).
            const Span& span = m_whole[entry[at]];
            take[at] = costOf(Piece{true, true, nextWholeStart(span.key - 1) < span.end});
        }
    }
    // A stretch from at mended to end at to holds a whole entry whole where the next whole entry (the
    // only one starting before the next start but one) ends inside it.
    const Cost mendCosts[2] = {costOf(Piece{false, true, false}), costOf(Piece{false, true, true})};
    const auto mendCost = [&](std::size_t at, std::size_t to) {
        return mendCosts[to != nextStart[at] && entryEnd[nextStart[at]] <= to ? 1 : 0];
    };
    const Cost openCost = costOf(Piece{false, false, false});
    const long unreached = LONG_MAX / 4;
    Cost none;
    none.fill(unreached);
    const auto plus = [&](const Cost& a, const Cost& b) {
        if (a[0] >= unreached || b[0] >= unreached) {
            return none;
        }
        Cost sum;
        for (std::size_t k = 0; k < kMeasureCount; ++k) {
            sum[k] = a[k] + b[k];
        }
        return sum;
    };
    const auto lower = [](Cost& to, const Cost& cost) {
        if (cost < to) {
            to = cost;
        }
    };
    // ready: at a place where the next piece starts; damaged: inside a stretch that started before it
    // and explains no entry.
    std::vector<Cost> fromReady(count, none), fromDamaged(count, none), toReady(count, none), toDamaged(count, none);
    fromReady[0] = Cost{};
    for (std::size_t at = 0; at < count; ++at) {
        if (closes(at)) {
            lower(fromReady[at], fromDamaged[at]);
        }
        if (at == last) {
            break;
        }
        if (entry[at] != std::string::npos) {
            lower(fromReady[entryEnd[at]], plus(fromReady[at], take[at]));
        }
        for (const std::size_t to : mended[at]) {
            if (to != std::string::npos) {
                lower(fromReady[to], plus(fromReady[at], mendCost(at, to)));
            }
        }
        lower(fromDamaged[at + 1], plus(fromReady[at], openCost));
        lower(fromDamaged[at + 1], fromDamaged[at]);
    }
    toReady[last] = Cost{};
    toDamaged[last] = Cost{};
    for (std::size_t at = last; at-- > 0;) {
        if (entry[at] != std::string::npos) {
            lower(toReady[at], plus(take[at], toReady[entryEnd[at]]));
        }
        for (const std::size_t to : mended[at]) {
            if (to != std::string::npos) {
                lower(toReady[at], plus(mendCost(at, to), toReady[to]));
            }
        }
        lower(toReady[at], plus(openCost, toDamaged[at + 1]));
        lower(toDamaged[at], toDamaged[at + 1]);
        if (closes(at)) {
            lower(toDamaged[at], toReady[at]);
        }
    }
    const Cost best = fromReady[last];
    // Every piece of some best reading, as the places it covers: an entry is in every best reading
    // where it is the only such piece covering the place it starts at (rule 6).
    std::vector<long> covering(count + 1, 0);
    std::vector<bool> usable(count, false);
    m_damagedStarts.clear();
    const auto cover = [&](std::size_t from, std::size_t to) {
        ++covering[from];
        --covering[to];
    };
    for (std::size_t at = 0; at < last; ++at) {
        if (entry[at] != std::string::npos && plus(plus(fromReady[at], take[at]), toReady[entryEnd[at]]) == best) {
            usable[at] = true;
            cover(at, entryEnd[at]);
        }
        for (const std::size_t to : mended[at]) {
            if (to != std::string::npos && plus(plus(fromReady[at], mendCost(at, to)), toReady[to]) == best) {
                cover(at, to);
                m_damagedStarts.push_back(places[at]);
            }
        }
        const bool opens = plus(plus(fromReady[at], openCost), toDamaged[at + 1]) == best;
        if (opens || plus(fromDamaged[at], toDamaged[at + 1]) == best) {
            cover(at, at + 1);
        }
        if (opens) {
            m_damagedStarts.push_back(places[at]);
        }
    }
    // The start of an entry a best reading takes right before a damaged stretch of one.
    std::vector<std::size_t> before;
    for (std::size_t at = 0; at < last; ++at) {
        if (usable[at] && std::binary_search(m_damagedStarts.begin(), m_damagedStarts.end(), places[entryEnd[at]])) {
            before.push_back(places[at]);
        }
    }
    m_damagedStarts.insert(m_damagedStarts.end(), before.begin(), before.end());
    std::sort(m_damagedStarts.begin(), m_damagedStarts.end());
    m_damagedStarts.erase(std::unique(m_damagedStarts.begin(), m_damagedStarts.end()), m_damagedStarts.end());
    std::vector<Span> taken;
    long covered = 0;
    for (std::size_t at = 0; at < last; ++at) {
        covered += covering[at];
        if (usable[at] && covered == 1) {
            taken.push_back(m_whole[entry[at]]);
        }
    }
    return taken;
}

} // namespace userdefaults
} // namespace sg
