#include "engine/store/SGUserDefaultFirstReading.h"

#include "engine/store/SGUserDefaultFirstMend.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string_view>
#include <vector>

namespace sg {
namespace userdefaults {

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

// True where an entry that reads whole (firstReadsWholeAt) ends at one of the places, or the entries
// start there (at from), scanning back from the last of them; its key and value asked of the bytes.
std::vector<bool> wholeEntryEndsAt(const std::string& bytes, std::size_t from, const std::vector<std::size_t>& places) {
    std::vector<bool> ends(places.size(), false);
    for (std::size_t k = 0; k < places.size(); ++k) {
        ends[k] = places[k] == from;
    }
    const auto keyBreaks = [&bytes](std::size_t at, std::size_t n) { return std::memchr(bytes.data() + at, '\n', n) != nullptr; };
    const auto suits = [&bytes](char kind, std::size_t at, std::size_t n) { return !valueFault(kind, bytes.data() + at, n); };
    const std::size_t limit = *std::max_element(places.begin(), places.end());
    for (std::size_t at = limit; at-- > from && std::count(ends.begin(), ends.end(), false) > 0;) {
        Span span;
        if (firstReadsWholeAt(bytes, at, limit, span, keyBreaks, suits)) {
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

// Rule 4, the places from from on that may start the last line, each with how its "end " reads: 0 as
// written, 1 with one byte changed, 2 with one deleted or inserted.
std::vector<std::pair<std::size_t, int>> lastLinePlaces(const std::string& bytes, std::size_t from) {
    const std::size_t shortest = 4 + 1 + 1 + 8 + 1;
    // A last line holds no line end after its "end " but its last byte (the file may end inside it).
    const auto lineEndAfter = [&bytes](std::size_t at, std::size_t length) {
        return bytes.size() > at + length + 1 &&
               std::memchr(bytes.data() + at + length, '\n', bytes.size() - length - 1 - at) != nullptr;
    };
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
    return places;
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

std::size_t firstFormatLastLineAt(const std::string& bytes) {
    const std::size_t longest = 4 + 20 + 1 + 8 + 1;
    const std::size_t start = headerEnd(bytes);
    const auto places = lastLinePlaces(bytes, bytes.size() > start + longest ? bytes.size() - longest : start);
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

// Rule 5's measures, in their order.
const FirstReading::Measure FirstReading::kReadingMeasures[] = {
    // Fewest whole entries left unexplained: one taken, or one where a damaged stretch starts (its first
    // line is that damaged entry's, its length changed to land on a line end), is explained.
    {"whole entries left unexplained", [](const Piece& piece) -> long { return piece.whole || piece.atWholeStart ? -1 : 0; }},
    // Then the fewest entries taken whose key or value holds the start of another whole entry, or whose
    // bytes hold one whole, and damaged stretches read as an entry mended that holds one whole: the
    // player's keys and values seldom hold text that reads as an entry, a damaged length that reaches
    // over one (a value's, or a key's over the next first line) often does.
    {"entries holding a whole entry", [](const Piece& piece) -> long { return piece.holdsWholeEntry ? 1 : 0; }},
    // Then the fewest damaged stretches: damage is rare, and seldom in many places at once.
    {"damaged stretches", [](const Piece& piece) -> long { return piece.whole ? 0 : 1; }},
    // Then the most entries taken: a whole entry is the player's rather than a damaged one's first line.
    {"entries taken", [](const Piece& piece) -> long { return piece.whole ? -1 : 0; }},
};

FirstReading::FirstReading(const std::string& bytes)
    : m_bytes(bytes), m_integers(bytes), m_entriesStart(std::min(headerEnd(bytes), bytes.size())) {
    const std::size_t last = firstFormatLastLineAt(bytes);
    m_lastLine = std::max(m_entriesStart, last == std::string::npos ? bytes.size() : last);
    const std::size_t words = bytes.size() / 64 + 1;
    m_lineEndBits.assign(words, 0);
    const std::string_view view(bytes);
    for (std::size_t place = view.find('\n'); place != std::string::npos; place = view.find('\n', place + 1)) {
        m_lineEndBits[place / 64] |= std::uint64_t{1} << (place % 64);
    }
    m_nextLineEndWord.resize(words);
    for (std::size_t word = words, next = std::string::npos; word-- > 0;) {
        next = m_lineEndBits[word] != 0 ? word : next;
        m_nextLineEndWord[word] = next;
    }
    // Rule 3: the entries that read whole, counted first so that they take no more room than they need.
    m_whole = countedFirst<Whole>([&](auto&& put) {
        for (std::size_t at = m_entriesStart; at < m_lastLine; ++at) {
            Span span;
            if (firstReadsWholeAt(bytes, at, m_lastLine, span, [this](std::size_t key, std::size_t n) { return holdsLineEnd(key, n); },
                                  [this](char kind, std::size_t value, std::size_t n) { return valueSuits(kind, value, n); })) {
                put(Whole{span.start, span.end});
            }
        }
    });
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
    firstEntryBounds(m_bytes, m_whole[index].start, m_lastLine, span);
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

// Rules 5 and 6, step by step. Per place, what is kept through the passes: 4-byte places and entry
// ends, two costs of 16 bytes and a byte of flags, 41 bytes (the cover counts, 4 more, only once the
// costs are freed); a line holds at most one place where an entry starts, at least 6 bytes long, and an
// entry ends where another starts unless its line is at least 7 bytes long, so there are at most 2
// places per 7 bytes (see docs/progress-store.md, "What reading a damaged file costs"). What a pass
// needs of its neighbours is worked out as it goes: the next places where a whole entry starts, what
// taking an entry costs, and the running minima of the damaged states (the suffix one by blocks, from
// costs kept at every block's start).
template <typename Index, typename Count>
struct FirstReading::BestReadings {
    using Cost = std::array<Count, kMeasureCount>;
    static constexpr Index none = static_cast<Index>(-1);
    // Per place, flags: bit k set for each target k (the next two places where a whole entry starts,
    // then the last line) that a damaged stretch starting there reaches as that entry mended (rule 5's
    // explained entry; after the pass that finds the best readings, only where a best one does),
    // whether the whole entry there holds another whole entry's start, whether a best reading takes it,
    // whether a whole entry starts there (the passes count them: the n-th is m_whole's n-th), and
    // whether a best reading's damaged stretch covers it.
    static constexpr std::uint8_t kHoldsStart = 8;
    static constexpr std::uint8_t kUsable = 16;
    static constexpr std::uint8_t kStarts = 32;
    static constexpr std::uint8_t kInStretch = 64;
    // The backward pass keeps the damaged cost at the start of every block of places, so that the
    // forward pass after it works a block's out again from its end.
    static constexpr Index kBlock = 4096;
    static constexpr Count unreached = std::numeric_limits<Count>::max() / 4;

    FirstReading& reading;
    // The places (placesOf), their flags, and per place where a whole entry starts, the place it ends.
    std::vector<Index> places;
    const Index last;
    std::vector<std::uint8_t> flags;
    std::vector<Index> entryEnd;
    // What a piece adds to the measures: a whole entry taken, a stretch mended into one (each holding
    // another whole entry or not), and a damaged stretch's first step.
    const Cost takeCosts[2] = {costOf(Piece{true, true, false}), costOf(Piece{true, true, true})};
    const Cost mendCosts[2] = {costOf(Piece{false, true, false}), costOf(Piece{false, true, true})};
    const Cost openCost = costOf(Piece{false, false, false});
    Cost unreachedCost;
    // The least sums of the measures from the header's end to each place, where a piece starts, and
    // from there to the last line (its damaged state kept at each block's start).
    std::vector<Cost> fromReady;
    std::vector<Cost> toReady;
    std::vector<Cost> toDamagedAtBlocks;
    // Per place, how many pieces of the best readings start there less how many end there.
    std::vector<Count> covering;

    explicit BestReadings(FirstReading& read)
        : reading(read), places(placesOf(read)), last(static_cast<Index>(places.size() - 1)), flags(places.size(), 0),
          entryEnd(places.size(), 0) {
        unreachedCost.fill(unreached);
        markWholeEntries();
        markEntriesMended();
        measuresFromTheHeader();
        measuresToTheLastLine();
        keepTheBestPieces();
        coverTheBestPieces();
        addEntriesBeforeDamagedStretches();
    }

    // The places a reading's pieces start or end at: the header's end, the last line, and where each
    // whole entry starts and ends; a stretch steps from one to the next. The starts come in order, the
    // ends are sorted, and the two merged, counted first.
    static std::vector<Index> placesOf(const FirstReading& read) {
        const std::vector<Whole>& whole = read.m_whole;
        std::vector<Index> ends;
        ends.reserve(whole.size() + 2);
        for (const Whole& entry : whole) {
            ends.push_back(static_cast<Index>(entry.end));
        }
        ends.push_back(static_cast<Index>(read.m_entriesStart));
        ends.push_back(static_cast<Index>(read.m_lastLine));
        std::sort(ends.begin(), ends.end());
        return countedFirst<Index>([&](auto&& put) {
            std::size_t start = 0;
            std::size_t end = 0;
            Index previous = none;
            while (start < whole.size() || end < ends.size()) {
                const Index place = end == ends.size() || (start < whole.size() && whole[start].start < ends[end])
                                        ? static_cast<Index>(whole[start++].start)
                                        : ends[end++];
                if (place != previous) {
                    put(place);
                    previous = place;
                }
            }
        });
    }

    static Cost costOf(const Piece& piece) {
        Cost cost{};
        for (std::size_t k = 0; k < kMeasureCount; ++k) {
            cost[k] = static_cast<Count>(kReadingMeasures[k].add(piece));
        }
        return cost;
    }
    Cost plus(const Cost& a, const Cost& b) const {
        if (a[0] >= unreached || b[0] >= unreached) {
            return unreachedCost;
        }
        Cost sum;
        for (std::size_t k = 0; k < kMeasureCount; ++k) {
            sum[k] = a[k] + b[k];
        }
        return sum;
    }
    static void lower(Cost& to, const Cost& cost) {
        if (cost < to) {
            to = cost;
        }
    }
    bool startsAt(Index at) const { return (flags[at] & kStarts) != 0; }
    // A stretch ends where a whole entry starts or at the last line.
    bool closes(Index at) const { return at == last || startsAt(at); }
    // The next place after a place where a whole entry starts (the last line where none does): asked
    // for places in order, each found by stepping on from the one before.
    Index startFrom(Index from) const {
        while (from < last && !startsAt(from)) {
            ++from;
        }
        return from;
    }
    struct NextStarts {
        Index first;
        Index second;
    };
    // The next two such places after at, from those after the place before at (forward passes).
    void nextStartsAfter(Index at, NextStarts& next) const {
        if (at == 0 || next.first <= at) {
            next.first = startFrom(at + 1);
        }
        if (next.first >= last) {
            next.second = none;
        } else if (at == 0 || next.second == none || next.second <= next.first) {
            next.second = startFrom(next.first + 1);
        }
    }
    // What taking the whole entry at at costs.
    const Cost& takeCost(Index at) const { return takeCosts[(flags[at] & kHoldsStart) != 0 ? 1 : 0]; }
    // A stretch from at mended to end at to holds a whole entry whole where the next whole entry (the
    // only one starting before the next start but one) ends inside it.
    const Cost& mendCost(const NextStarts& next, Index to) const {
        return mendCosts[to != next.first && entryEnd[next.first] <= to ? 1 : 0];
    }
    // Each mend of the stretch from at: its target, and the bit that names it (the targets differ).
    template <typename Mend>
    void eachMend(Index at, const NextStarts& next, Mend&& mend) const {
        const std::array<Index, 3> targets{next.first, next.second, last};
        for (std::size_t k = 0; k < 3; ++k) {
            if ((flags[at] & (1u << k)) != 0) {
                mend(targets[k], k);
            }
        }
    }

    // Rule 3's entries among the places: where each starts and ends, and rule 5's entries holding
    // another, one starting inside its key or value (one lying inside it whole starts there).
    void markWholeEntries() {
        for (std::size_t index = 0, at = 0; index < reading.m_whole.size(); ++index) {
            while (places[at] < reading.m_whole[index].start) {
                ++at;
            }
            flags[at] |= kStarts;
            entryEnd[at] = static_cast<Index>(std::lower_bound(places.begin(), places.end(), reading.m_whole[index].end) - places.begin());
            const Span span = reading.wholeSpan(index);
            if (reading.nextWholeStart(span.key - 1) < span.end) {
                flags[at] |= kHoldsStart;
            }
        }
    }

    // Rule 5's explained entries: the targets that a damaged stretch starting where a whole entry starts
    // reaches as that entry mended (rule 7's mends), each target once.
    void markEntriesMended() {
        NextStarts next{0, 0};
        for (Index at = 0; at < last; ++at) {
            nextStartsAfter(at, next);
            if (!startsAt(at)) {
                continue;
            }
            const std::array<Index, 3> targets{next.first, next.second, last};
            for (std::size_t k = 0; k < 3; ++k) {
                const Index to = targets[k];
                if (to != none && to != entryEnd[at] && (k < 1 || to != targets[0]) && (k < 2 || to != targets[1]) &&
                    firstFormatMendable(reading.m_bytes, reading, places[at], places[to])) {
                    flags[at] |= static_cast<std::uint8_t>(1u << k);
                }
            }
        }
    }

    // Rule 5's measures summed from the header's end. ready: at a place where the next piece starts;
    // damaged: inside a stretch that started before it and explains no entry. The damaged states are
    // running minima: from the header, the least of the ready costs before plus opening a stretch; to
    // the last line, the least of the ready costs at the places after where a stretch closes.
    void measuresFromTheHeader() {
        fromReady.assign(places.size(), unreachedCost);
        fromReady[0] = Cost{};
        Cost fromDamaged = unreachedCost;
        NextStarts next{0, 0};
        for (Index at = 0; at < last; ++at) {
            if (closes(at)) {
                lower(fromReady[at], fromDamaged);
            }
            nextStartsAfter(at, next);
            if (startsAt(at)) {
                lower(fromReady[entryEnd[at]], plus(fromReady[at], takeCost(at)));
            }
            eachMend(at, next, [&](Index to, std::size_t) { lower(fromReady[to], plus(fromReady[at], mendCost(next, to))); });
            lower(fromDamaged, plus(fromReady[at], openCost));
        }
        lower(fromReady[last], fromDamaged);
    }

    // Rule 5's measures summed to the last line, stepping back.
    void measuresToTheLastLine() {
        toReady.assign(places.size(), unreachedCost);
        toDamagedAtBlocks.assign(static_cast<std::size_t>(last / kBlock) + 1, unreachedCost);
        toReady[last] = Cost{};
        Cost toDamaged = Cost{};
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
            eachMend(at, back, [&](Index to, std::size_t) { lower(toReady[at], plus(mendCost(back, to), toReady[to])); });
            lower(toReady[at], plus(openCost, toDamaged));
            if (closes(at)) {
                lower(toDamaged, toReady[at]);
            }
            if (at % kBlock == 0) {
                toDamagedAtBlocks[at / kBlock] = toDamaged;
            }
        }
    }

    // Where a stretch may start: pushed in order, each once, until there are more than rule 7 tries.
    void damagedAt(Index at) {
        std::vector<std::size_t>& starts = reading.m_damagedStarts;
        if ((starts.empty() || starts.back() != places[at]) && starts.size() <= kMostDamagedStarts) {
            starts.push_back(places[at]);
        }
    }

    // The pieces of some best reading, kept in the flags: the entry taken (kUsable), the mends (their
    // target bits) and the stretch's single steps (kInStretch), and where its damaged stretches start;
    // the costs are freed before the places they cover are counted.
    void keepTheBestPieces() {
        const Cost best = fromReady[last];
        reading.m_damagedStarts.clear();
        // The damaged costs to the last line from the places of the current block and the one after it.
        std::vector<Cost> toDamagedInBlock(std::min<std::size_t>(kBlock, places.size()) + 1);
        Index blockStart = 0;
        Cost fromDamaged = unreachedCost;
        NextStarts next{0, 0};
        for (Index at = 0; at < last; ++at) {
            if (at % kBlock == 0) {
                blockStart = at;
                const Index blockEnd = std::min<Index>(at + kBlock, last);
                toDamagedInBlock[blockEnd - at] = blockEnd == last ? Cost{} : toDamagedAtBlocks[blockEnd / kBlock];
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
            eachMend(at, next, [&](Index to, std::size_t k) {
                if (plus(plus(fromReady[at], mendCost(next, to)), toReady[to]) == best) {
                    damagedAt(at);
                } else {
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
    }

    // Rule 6: every piece of some best reading, as the places it covers: an entry is in every best
    // reading where it is the only such piece covering the place it starts at.
    void coverTheBestPieces() {
        covering.assign(places.size() + 1, 0);
        const auto cover = [&](Index from, Index to) {
            ++covering[from];
            --covering[to];
        };
        NextStarts next{0, 0};
        for (Index at = 0; at < last; ++at) {
            nextStartsAfter(at, next);
            if ((flags[at] & kUsable) != 0) {
                cover(at, entryEnd[at]);
            }
            eachMend(at, next, [&](Index to, std::size_t) { cover(at, to); });
            if ((flags[at] & kInStretch) != 0) {
                cover(at, at + 1);
            }
        }
    }

    // For rule 7, the start of an entry a best reading takes right before a damaged stretch of one
    // (none needed past kMostDamagedStarts stretches: rule 7 is not tried).
    void addEntriesBeforeDamagedStretches() {
        std::vector<std::size_t>& starts = reading.m_damagedStarts;
        const std::size_t stretches = starts.size();
        for (Index at = 0; at < last && stretches <= kMostDamagedStarts; ++at) {
            if ((flags[at] & kUsable) != 0 &&
                std::binary_search(starts.begin(), starts.begin() + static_cast<std::ptrdiff_t>(stretches),
                                   static_cast<std::size_t>(places[entryEnd[at]]))) {
                starts.push_back(places[at]);
            }
        }
        std::inplace_merge(starts.begin(), starts.begin() + static_cast<std::ptrdiff_t>(stretches), starts.end());
        starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
    }

    // Rule 6: the entries every best reading takes, in the order of the file.
    std::vector<Span> takenByEveryBest() const {
        return countedFirst<Span>([&](auto&& take) {
            Count covered = 0;
            for (Index at = 0, index = 0; at < last; ++at) {
                covered += covering[at];
                if ((flags[at] & kUsable) != 0 && covered == 1) {
                    take(reading.wholeSpan(index));
                }
                index += startsAt(at) ? 1 : 0;
            }
        });
    }
};

std::vector<Span> FirstReading::taken() {
    // A place is a byte of the file, and the sums stay below three times the count of places, so below
    // 1 GiB both fit in 32 bits (a store is far smaller; the larger sizes keep 64).
    if (m_bytes.size() < (std::size_t{1} << 30)) {
        return BestReadings<std::uint32_t, std::int32_t>(*this).takenByEveryBest();
    }
    return BestReadings<std::size_t, long>(*this).takenByEveryBest();
}

} // namespace userdefaults
} // namespace sg
