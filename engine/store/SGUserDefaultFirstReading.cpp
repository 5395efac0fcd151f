#include "engine/store/SGUserDefaultFirstReading.h"

#include "engine/store/SGUserDefaultFirstMend.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <limits>
#include <string_view>
#include <vector>

namespace sg {
namespace userdefaults {

bool firstEntryLayout(const std::string& bytes, std::size_t at, std::size_t limit, Span& span) {
    return firstEntryBounds(bytes, at, limit, span) == nullptr;
}

namespace {

// The last line at lastLine with its "end " and its line end read as written, whatever they hold (the
// file may end before the line end, where a space stands right before its last eight bytes).
std::string lastLineAsWritten(const std::string& bytes, std::size_t lastLine) {
    std::string line = bytes.substr(lastLine);
    line.replace(0, std::min<std::size_t>(4, line.size()), "end ");
    const std::size_t space = line.rfind(' ');
    if (space != std::string::npos && line.size() - space == 9) {
        line += '\n';
    }
    line.back() = '\n';
    return line;
}

} // namespace

bool firstFormatLastLineSum(const std::string& bytes, std::size_t lastLine, std::uint64_t& count, std::uint32_t& stored) {
    // The count's digits, a space and the checksum's digits stand between its "end " and its line end.
    return lastLine < bytes.size() && readTrailer(lastLineAsWritten(bytes, lastLine), 0, count, stored) == nullptr;
}

bool firstFormatLastLineChecksum(const std::string& bytes, std::size_t lastLine, std::uint32_t& stored) {
    if (lastLine >= bytes.size()) {
        return false;
    }
    // Its eight digits right before its line end, after its "end " (its count's digits or the space
    // after them may be deleted).
    const std::string line = lastLineAsWritten(bytes, lastLine);
    return line.size() >= 4 + 8 + 1 && readHex8(line.data() + line.size() - 9, stored);
}

namespace {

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

namespace {

// True where an entry that reads whole (rule 3: its key holds no line end, its value suits its kind)
// ends at one of the places, or the entries start there (at from), scanning back from the last of them.
std::vector<bool> wholeEntryEndsAt(const std::string& bytes, std::size_t from, const std::vector<std::size_t>& places) {
    std::vector<bool> ends(places.size(), false);
    for (std::size_t k = 0; k < places.size(); ++k) {
        ends[k] = places[k] == from;
    }
    const std::size_t limit = *std::max_element(places.begin(), places.end());
    for (std::size_t at = limit; at-- > from && std::count(ends.begin(), ends.end(), false) > 0;) {
        Span span;
        if (firstEntryLayout(bytes, at, limit, span) &&
            std::memchr(bytes.data() + span.key, '\n', span.keyLength) == nullptr &&
            valueFault(bytes[at], bytes.data() + span.key + span.keyLength, span.end - 1 - span.key - span.keyLength) == nullptr) {
            const auto place = std::find(places.begin(), places.end(), span.end);
            if (place != places.end()) {
                ends[static_cast<std::size_t>(place - places.begin())] = true;
            }
        }
    }
    return ends;
}

// True where the length bytes at at read as "end " with one byte deleted (3 bytes) or inserted (5).
bool editedEnd(const std::string& bytes, std::size_t at, std::size_t length) {
    const std::string_view end = "end ";
    if (at + length > bytes.size()) {
        return false;
    }
    const std::string_view window(bytes.data() + at, length);
    const std::string_view shorter = length == 3 ? window : end;
    const std::string_view longer = length == 3 ? end : window;
    // An inserted byte lies inside "end ": one after it stands in the count's place.
    for (std::size_t k = 0; k < end.size(); ++k) {
        if (shorter.substr(0, k) == longer.substr(0, k) && shorter.substr(k) == longer.substr(k + 1)) {
            return true;
        }
    }
    return false;
}

} // namespace

std::size_t firstFormatLastLineAt(const std::string& bytes) {
    const std::size_t longest = 4 + 20 + 1 + 8 + 1;
    const std::size_t shortest = 4 + 1 + 1 + 8 + 1;
    const std::size_t start = headerEnd(bytes);
    const std::size_t from = bytes.size() > start + longest ? bytes.size() - longest : start;
    // A last line holds no line end after its "end " but its last byte (the file may end inside it).
    const auto lineEndAfter = [&bytes](std::size_t at, std::size_t length) {
        return bytes.size() > at + length + 1 &&
               std::memchr(bytes.data() + at + length, '\n', bytes.size() - length - 1 - at) != nullptr;
    };
    // The places that may start it, each with how its "end " reads: 0 as written, 1 with one byte
    // changed, 2 with one deleted or inserted.
    std::vector<std::pair<std::size_t, int>> places;
    for (std::size_t at = bytes.size(); at-- > from;) {
        if (bytes.compare(at, 4, "end ") == 0 && !lineEndAfter(at, 4)) {
            places.emplace_back(at, 0);
            break;
        }
    }
    // With its "end " damaged, the rest of the line is as written: the count's digits, a space, the
    // checksum's eight hex digits and the line end at the file's end.
    std::uint32_t checksumRead = 0;
    if (bytes.size() >= from + shortest - 1 && bytes[bytes.size() - 10] == ' ' && bytes.back() == '\n' &&
        readHex8(bytes.data() + bytes.size() - 9, checksumRead)) {
        std::size_t digitsFrom = bytes.size() - 10;
        while (digitsFrom > from && bytes[digitsFrom - 1] >= '0' && bytes[digitsFrom - 1] <= '9') {
            --digitsFrom;
        }
        for (std::size_t at = from; at + shortest - 1 <= bytes.size(); ++at) {
            std::size_t misfits = 0;
            for (std::size_t k = 0; k < 4 && at + k < bytes.size(); ++k) {
                misfits += bytes[at + k] == "end "[k] ? 0 : 1;
            }
            // Such a line holds no line end but its last byte, and its count starts right after "end ".
            if (misfits == 1 && at + shortest <= bytes.size() && !lineEndAfter(at, 4) &&
                at + 4 >= digitsFrom && at + 4 < bytes.size() - 10) {
                places.emplace_back(at, 1);
            }
            for (const std::size_t length : {std::size_t{3}, std::size_t{5}}) {
                if (at + length == digitsFrom && digitsFrom < bytes.size() - 10 && editedEnd(bytes, at, length) &&
                    !lineEndAfter(at, length) && (places.empty() || places.back().first != at)) {
                    places.emplace_back(at, 2);
                }
            }
        }
    }
    if (places.size() <= 1) {
        return places.empty() ? std::string::npos : places[0].first;
    }
    // Of several, the reading that leaves every entry whole: the place where an entry that reads whole
    // ends (only one right after a line end can be such a place), then the one whose "end " reads as
    // written, then with one changed byte; none where two are alike by both.
    std::vector<std::size_t> rank(places.size());
    std::vector<std::size_t> afterLineEnd;
    for (std::size_t k = 0; k < places.size(); ++k) {
        rank[k] = static_cast<std::size_t>(places[k].second);
        const std::size_t at = places[k].first;
        if (at == start || bytes[at - 1] == '\n') {
            afterLineEnd.push_back(k);
        }
    }
    const auto best = [&rank] { return std::min_element(rank.begin(), rank.end()) - rank.begin(); };
    // The first by how its "end " reads wins anyway where it is the only one that may follow a whole entry.
    if (!afterLineEnd.empty() && !(afterLineEnd.size() == 1 && std::count(rank.begin(), rank.end(), rank[afterLineEnd[0]]) == 1 &&
                                   static_cast<std::size_t>(best()) == afterLineEnd[0])) {
        std::vector<std::size_t> tried;
        for (const std::size_t k : afterLineEnd) {
            tried.push_back(places[k].first);
        }
        const std::vector<bool> ends = wholeEntryEndsAt(bytes, start, tried);
        for (std::size_t k = 0; k < places.size(); ++k) {
            rank[k] += 4;
        }
        for (std::size_t t = 0; t < afterLineEnd.size(); ++t) {
            rank[afterLineEnd[t]] -= ends[t] ? 4 : 0;
        }
    }
    const std::size_t winner = static_cast<std::size_t>(best());
    return std::count(rank.begin(), rank.end(), rank[winner]) == 1 ? places[winner].first : std::string::npos;
}

FirstReading::FirstReading(const std::string& bytes)
    : m_bytes(bytes), m_integers(bytes), m_entriesStart(std::min(headerEnd(bytes), bytes.size())) {
    const std::size_t last = firstFormatLastLineAt(bytes);
    m_lastLine = std::max(m_entriesStart, last == std::string::npos ? bytes.size() : last);
    const std::size_t words = bytes.size() / 64 + 1;
    m_lineEndBits.assign(words, 0);
    for (const char* at = bytes.data(); (at = static_cast<const char*>(
                                             std::memchr(at, '\n', bytes.size() - static_cast<std::size_t>(at - bytes.data())))) != nullptr;
         ++at) {
        const std::size_t place = static_cast<std::size_t>(at - bytes.data());
        m_lineEndBits[place / 64] |= std::uint64_t{1} << (place % 64);
    }
    m_nextLineEndWord.resize(words);
    for (std::size_t word = words, next = std::string::npos; word-- > 0;) {
        next = m_lineEndBits[word] != 0 ? word : next;
        m_nextLineEndWord[word] = next;
    }
    // Counted first, so that the entries take no more room than they need.
    const auto each = [&](auto&& found) {
        for (std::size_t at = m_entriesStart; at < m_lastLine; ++at) {
            Span span;
            if (firstEntryLayout(bytes, at, m_lastLine, span) && !holdsLineEnd(span.key, span.keyLength) &&
                valueSuits(bytes[at], span.key + span.keyLength, span.end - 1 - span.key - span.keyLength)) {
                found(span);
            }
        }
    };
    std::size_t count = 0;
    each([&count](const Span&) { ++count; });
    m_whole.reserve(count);
    each([this](const Span& span) { m_whole.push_back({span.start, span.end}); });
}

bool FirstReading::valueSuits(char kind, std::size_t from, std::size_t length) {
    return kind == 'i' ? m_integers.holds(from, length)
                       : isKind(kind) && valueFault(kind, m_bytes.data() + from, length) == nullptr;
}

bool FirstReading::holdsLineEnd(std::size_t from, std::size_t length) const {
    if (length == 0 || from >= m_bytes.size()) {
        return false;
    }
    std::size_t word = from / 64;
    std::uint64_t bits = m_lineEndBits[word] & (~std::uint64_t{0} << (from % 64));
    if (bits == 0) {
        word = word + 1 < m_nextLineEndWord.size() ? m_nextLineEndWord[word + 1] : std::string::npos;
        if (word == std::string::npos) {
            return false;
        }
        bits = m_lineEndBits[word];
    }
    return word * 64 + static_cast<std::size_t>(__builtin_ctzll(bits)) - from < length;
}

std::size_t FirstReading::wholeAt(std::size_t place) const {
    const auto found = std::lower_bound(m_whole.begin(), m_whole.end(), place,
                                        [](const Whole& whole, std::size_t start) { return whole.start < start; });
    return found != m_whole.end() && found->start == place ? static_cast<std::size_t>(found - m_whole.begin())
                                                            : std::string::npos;
}

Span FirstReading::wholeSpan(std::size_t index) const {
    Span span;
    firstEntryLayout(m_bytes, m_whole[index].start, m_lastLine, span);
    return span;
}

std::size_t FirstReading::nextWholeStart(std::size_t place) const {
    const auto found = std::upper_bound(m_whole.begin(), m_whole.end(), place,
                                        [](std::size_t start, const Whole& whole) { return start < whole.start; });
    if (found != m_whole.end()) {
        return found->start;
    }
    return place < m_lastLine ? m_lastLine : std::string::npos;
}

std::vector<Span> FirstReading::taken() {
    // A place is a byte of the file, and the sums stay below three times the count of places, so below
    // 1 GiB both fit in 32 bits (a store is far smaller; the larger sizes keep 64).
    if (m_bytes.size() < (std::size_t{1} << 30)) {
        return takenIn<std::uint32_t, std::int32_t>();
    }
    return takenIn<std::size_t, long>();
}

// Per place, what is kept through the passes: 4-byte places and entry ends, two costs of 16 bytes and
// a byte of flags, 41 bytes (the cover counts, 4 more, only once the costs are freed); a line holds at
// most one place where an entry starts, at least 6 bytes long, and an entry ends where another starts
// unless its line is at least 7 bytes long, so there are at most 2 places per 7 bytes (see
// docs/progress-store.md, "What reading a damaged file costs"). What a pass needs of its neighbours is
// worked out as it goes: the next places where a whole entry starts, what taking an entry costs, and
// the running minima of the damaged states (the suffix one by blocks, from costs kept at every
// block's start).
template <typename Index, typename Count>
std::vector<Span> FirstReading::takenIn() {
    using Cost = std::array<Count, kMeasureCount>;
    const Index none = static_cast<Index>(-1);
    // The places a reading's pieces start or end at: the header's end, the last line, and where each
    // whole entry starts and ends; a stretch steps from one to the next. The starts come in order, the
    // ends are sorted, and the two merged, counted first.
    std::vector<Index> places;
    {
        std::vector<Index> ends;
        ends.reserve(m_whole.size() + 2);
        for (const Whole& whole : m_whole) {
            ends.push_back(static_cast<Index>(whole.end));
        }
        ends.push_back(static_cast<Index>(m_entriesStart));
        ends.push_back(static_cast<Index>(m_lastLine));
        std::sort(ends.begin(), ends.end());
        const auto merge = [&](auto&& put) {
            std::size_t start = 0;
            std::size_t end = 0;
            Index previous = none;
            while (start < m_whole.size() || end < ends.size()) {
                const Index place = end == ends.size() || (start < m_whole.size() && m_whole[start].start < ends[end])
                                        ? static_cast<Index>(m_whole[start++].start)
                                        : ends[end++];
                if (place != previous) {
                    put(place);
                    previous = place;
                }
            }
        };
        std::size_t count = 0;
        merge([&count](Index) { ++count; });
        places.reserve(count);
        merge([&places](Index place) { places.push_back(place); });
    }
    const Index count = static_cast<Index>(places.size());
    const Index last = count - 1;
    const auto indexOf = [&places](std::size_t place) {
        return static_cast<Index>(std::lower_bound(places.begin(), places.end(), place) - places.begin());
    };
    // Per place, flags: bit k set for each target k (the next two places where a whole entry starts,
    // then the last line: targetsOf) that a damaged stretch starting there reaches as that entry mended
    // (rule 5's explained entry; after the pass that finds the best readings, only where a best one
    // does), whether the whole entry there holds another whole entry's start, whether a best reading
    // takes it, whether a whole entry starts there (the passes count them: the n-th is m_whole's n-th),
    // and whether a best reading's damaged stretch covers it. And the place where its entry ends.
    const std::uint8_t kHoldsStart = 8;
    const std::uint8_t kUsable = 16;
    const std::uint8_t kStarts = 32;
    const std::uint8_t kInStretch = 64;
    std::vector<std::uint8_t> flags(count, 0);
    std::vector<Index> entryEnd(count, 0);
    for (std::size_t index = 0, at = 0; index < m_whole.size(); ++index) {
        while (places[at] < m_whole[index].start) {
            ++at;
        }
        flags[at] |= kStarts;
        entryEnd[at] = indexOf(m_whole[index].end);
    }
    const auto startsAt = [&](Index at) { return (flags[at] & kStarts) != 0; };
    // The next place after a place where a whole entry starts (the last line where none does): asked
    // for places in order, each found by stepping on from the one before.
    const auto startFrom = [&](Index from) {
        while (from < last && !startsAt(from)) {
            ++from;
        }
        return from;
    };
    struct NextStarts {
        Index first;
        Index second;
    };
    // The next two such places after at, from those after the place before at (forward passes).
    const auto nextStartsAfter = [&](Index at, NextStarts& next) {
        if (at == 0 || next.first <= at) {
            next.first = startFrom(at + 1);
        }
        if (next.first >= last) {
            next.second = none;
        } else if (at == 0 || next.second == none || next.second <= next.first) {
            next.second = startFrom(next.first + 1);
        }
    };
    const auto targetsOf = [&](const NextStarts& next) { return std::array<Index, 3>{next.first, next.second, last}; };
    NextStarts next{0, 0};
    for (Index at = 0, index = 0; at < last; ++at) {
        nextStartsAfter(at, next);
        if (!startsAt(at)) {
            continue;
        }
        // Another whole entry starting inside its key or value (one lying inside it whole starts there).
        const Span span = wholeSpan(index++);
        if (nextWholeStart(span.key - 1) < span.end) {
            flags[at] |= kHoldsStart;
        }
        const std::array<Index, 3> targets = targetsOf(next);
        for (std::size_t k = 0; k < 3; ++k) {
            const Index to = targets[k];
            if (to != none && to != entryEnd[at] && (k < 1 || to != targets[0]) && (k < 2 || to != targets[1]) &&
                firstFormatMendable(m_bytes, *this, places[at], places[to])) {
                flags[at] |= static_cast<std::uint8_t>(1u << k);
            }
        }
    }
    // A stretch ends where a whole entry starts or at the last line.
    const auto closes = [&](Index at) { return at == last || startsAt(at); };
    const auto costOf = [](const Piece& piece) {
        Cost cost{};
        for (std::size_t k = 0; k < kMeasureCount; ++k) {
            cost[k] = static_cast<Count>(kReadingMeasures[k].add(piece));
        }
        return cost;
    };
    const Cost takeCosts[2] = {costOf(Piece{true, true, false}), costOf(Piece{true, true, true})};
    // What taking the whole entry at at costs.
    const auto takeCost = [&](Index at) { return takeCosts[(flags[at] & kHoldsStart) != 0 ? 1 : 0]; };
    // A stretch from at mended to end at to holds a whole entry whole where the next whole entry (the
    // only one starting before the next start but one) ends inside it.
    const Cost mendCosts[2] = {costOf(Piece{false, true, false}), costOf(Piece{false, true, true})};
    const auto mendCost = [&](const NextStarts& next, Index to) {
        return mendCosts[to != next.first && entryEnd[next.first] <= to ? 1 : 0];
    };
    // Each mend of the stretch from at, with its target.
    const auto eachMend = [&](Index at, const NextStarts& next, auto&& mend) {
        const std::array<Index, 3> targets = targetsOf(next);
        for (std::size_t k = 0; k < 3; ++k) {
            if ((flags[at] & (1u << k)) != 0) {
                mend(targets[k]);
            }
        }
    };
    const Cost openCost = costOf(Piece{false, false, false});
    const Count unreached = std::numeric_limits<Count>::max() / 4;
    Cost unreachedCost;
    unreachedCost.fill(unreached);
    const auto plus = [&](const Cost& a, const Cost& b) {
        if (a[0] >= unreached || b[0] >= unreached) {
            return unreachedCost;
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
    // and explains no entry. The damaged states are running minima: from the header, the least of
    // the ready costs before plus opening a stretch; to the last line, the least of the ready costs
    // at the places after where a stretch closes.
    std::vector<Cost> fromReady(count, unreachedCost);
    fromReady[0] = Cost{};
    Cost fromDamaged = unreachedCost;
    next = NextStarts{0, 0};
    for (Index at = 0; at < count; ++at) {
        if (closes(at)) {
            lower(fromReady[at], fromDamaged);
        }
        if (at == last) {
            break;
        }
        nextStartsAfter(at, next);
        if (startsAt(at)) {
            lower(fromReady[entryEnd[at]], plus(fromReady[at], takeCost(at)));
        }
        eachMend(at, next, [&](Index to) { lower(fromReady[to], plus(fromReady[at], mendCost(next, to))); });
        lower(fromDamaged, plus(fromReady[at], openCost));
    }
    // The backward pass keeps the damaged cost at the start of every block of places, so that the
    // forward pass after it works a block's out again from its end.
    const Index block = 4096;
    std::vector<Cost> toReady(count, unreachedCost);
    std::vector<Cost> toDamagedAtBlocks(static_cast<std::size_t>(last / block) + 1, unreachedCost);
    toReady[last] = Cost{};
    Cost toDamaged = Cost{};
    {
        // The next two places where a whole entry starts, from the one after at: stepping back, the
        // first becomes the second where a whole entry starts right after at.
        NextStarts back{last, none};
        for (Index at = last; at-- > 0;) {
            if (startsAt(at + 1)) {
                back.second = back.first;
                back.first = at + 1;
            }
            if (back.first == last) {
                back.second = none;
            }
            if (startsAt(at)) {
                lower(toReady[at], plus(takeCost(at), toReady[entryEnd[at]]));
            }
            eachMend(at, back, [&](Index to) { lower(toReady[at], plus(mendCost(back, to), toReady[to])); });
            lower(toReady[at], plus(openCost, toDamaged));
            if (closes(at)) {
                lower(toDamaged, toReady[at]);
            }
            if (at % block == 0) {
                toDamagedAtBlocks[at / block] = toDamaged;
            }
        }
    }
    const Cost best = fromReady[last];
    // The pieces of some best reading, kept in the flags: the entry taken (kUsable), the mends (their
    // target bits) and the stretch's single steps (kInStretch); the costs are freed before the places
    // they cover are counted.
    m_damagedStarts.clear();
    // Where a stretch may start: pushed in order, each once, until there are more than rule 7 tries.
    const auto damagedAt = [&](Index at) {
        if ((m_damagedStarts.empty() || m_damagedStarts.back() != places[at]) &&
            m_damagedStarts.size() <= kMostDamagedStarts) {
            m_damagedStarts.push_back(places[at]);
        }
    };
    // The damaged costs to the last line from the places of the current block and the one after it.
    std::vector<Cost> toDamagedInBlock(std::min<std::size_t>(block, count) + 1);
    Index blockStart = 0;
    fromDamaged = unreachedCost;
    next = NextStarts{0, 0};
    for (Index at = 0; at < last; ++at) {
        if (at % block == 0) {
            blockStart = at;
            const Index blockEnd = std::min<Index>(at + block, last);
            toDamagedInBlock[blockEnd - at] = blockEnd == last ? Cost{} : toDamagedAtBlocks[blockEnd / block];
            for (Index place = blockEnd; place-- > at + 1;) {
                Cost& here = toDamagedInBlock[place - at];
                here = toDamagedInBlock[place - at + 1];
                if (closes(place)) {
                    lower(here, toReady[place]);
                }
            }
        }
        const Cost& toDamagedAfter = toDamagedInBlock[at + 1 - blockStart];
        nextStartsAfter(at, next);
        if (startsAt(at) && plus(plus(fromReady[at], takeCost(at)), toReady[entryEnd[at]]) == best) {
            flags[at] |= kUsable;
        }
        const std::array<Index, 3> targets = targetsOf(next);
        eachMend(at, next, [&](Index to) {
            if (plus(plus(fromReady[at], mendCost(next, to)), toReady[to]) == best) {
                damagedAt(at);
            } else {
                // The targets a stretch reaches differ (see the first pass): to names its bit.
                const std::size_t k = to == targets[0] ? 0 : to == targets[1] ? 1 : 2;
                flags[at] = static_cast<std::uint8_t>(flags[at] & ~(1u << k));
            }
        });
        const bool opens = plus(plus(fromReady[at], openCost), toDamagedAfter) == best;
        if (opens || plus(fromDamaged, toDamagedAfter) == best) {
            flags[at] |= kInStretch;
        }
        if (opens) {
            damagedAt(at);
        }
        lower(fromDamaged, plus(fromReady[at], openCost));
    }
    std::vector<Cost>().swap(fromReady);
    std::vector<Cost>().swap(toReady);
    std::vector<Cost>().swap(toDamagedInBlock);
    // Every piece of some best reading, as the places it covers: an entry is in every best reading
    // where it is the only such piece covering the place it starts at (rule 6).
    std::vector<Count> covering(static_cast<std::size_t>(count) + 1, 0);
    const auto cover = [&](Index from, Index to) {
        ++covering[from];
        --covering[to];
    };
    next = NextStarts{0, 0};
    for (Index at = 0; at < last; ++at) {
        nextStartsAfter(at, next);
        if ((flags[at] & kUsable) != 0) {
            cover(at, entryEnd[at]);
        }
        eachMend(at, next, [&](Index to) { cover(at, to); });
        if ((flags[at] & kInStretch) != 0) {
            cover(at, at + 1);
        }
    }
    // The start of an entry a best reading takes right before a damaged stretch of one (none needed
    // past kMostDamagedStarts stretches: rule 7 is not tried).
    const std::size_t stretches = m_damagedStarts.size();
    for (Index at = 0; at < last && stretches <= kMostDamagedStarts; ++at) {
        if ((flags[at] & kUsable) != 0 &&
            std::binary_search(m_damagedStarts.begin(), m_damagedStarts.begin() + static_cast<std::ptrdiff_t>(stretches),
                               static_cast<std::size_t>(places[entryEnd[at]]))) {
            m_damagedStarts.push_back(places[at]);
        }
    }
    std::inplace_merge(m_damagedStarts.begin(), m_damagedStarts.begin() + static_cast<std::ptrdiff_t>(stretches),
                       m_damagedStarts.end());
    m_damagedStarts.erase(std::unique(m_damagedStarts.begin(), m_damagedStarts.end()), m_damagedStarts.end());
    const auto eachTaken = [&](auto&& take) {
        Count covered = 0;
        for (Index at = 0, index = 0; at < last; ++at) {
            covered += covering[at];
            if ((flags[at] & kUsable) != 0 && covered == 1) {
                take(wholeSpan(index));
            }
            index += startsAt(at) ? 1 : 0;
        }
    };
    std::size_t takenCount = 0;
    eachTaken([&takenCount](const Span&) { ++takenCount; });
    std::vector<Span> taken;
    taken.reserve(takenCount);
    eachTaken([&taken](const Span& span) { taken.push_back(span); });
    return taken;
}

} // namespace userdefaults
} // namespace sg
