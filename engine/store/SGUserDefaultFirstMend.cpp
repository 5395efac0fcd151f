#include "engine/store/SGUserDefaultFirstMend.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "engine/store/SGCrc32.h"
#include "engine/store/SGUserDefaultFormat.h"

namespace sg {
namespace userdefaults {

namespace {

// The longest length a mend reads: more digits could not fit any file.
const std::size_t kMendDigits = 18;
// The furthest a first line's line end can stand from its kind: a kind, a space, two lengths of
// kMendDigits digits and the space between them.
const std::size_t kFurthestLineEnd = 2 * kMendDigits + 3;
// Powers of ten up to 10^(kMendDigits + 1).
constexpr std::array<std::uint64_t, kMendDigits + 2> kTens = [] {
    std::array<std::uint64_t, kMendDigits + 2> tens{};
    tens[0] = 1;
    for (std::size_t k = 1; k < tens.size(); ++k) {
        tens[k] = tens[k - 1] * 10;
    }
    return tens;
}();

bool isDigit(char byte) {
    return byte >= '0' && byte <= '9';
}

// One place of a first line's lengths: where, its place value, which length (0 key, 1 value), the
// digit it holds (0 where it holds no digit, which every mend must change) and whether it leads a
// length of two digits or more (it cannot be 0).
struct MendDigit {
    std::size_t at;
    std::uint64_t place;
    int which;
    int digit;
    bool forced;
    bool leads;
};

// Rule 7's mends of bytes[from, to) (firstFormatMends): each layout of the first line (where its second
// space and its line end stand) whose own change and the digits its lengths' bytes that are no digit
// force come to at most two changes (a few layouts), then its kind and lengths. Into found, or with no
// found only up to the first.
struct StretchMends {
    StretchMends(const std::string& bytes, FirstReading& reading, std::size_t from, std::size_t to,
                 std::vector<FirstMend>* found, std::size_t summed)
        : bytes(bytes), reading(reading), from(from), to(to), found(found), summed(summed) {}

    const std::string& bytes;
    FirstReading& reading;
    const std::size_t from;
    const std::size_t to;
    std::vector<FirstMend>* const found;
    const std::size_t summed;
    const char* const at = bytes.data() + from;
    const std::size_t length = to - from;
    // 1 where the last byte is no line end; per k, the bytes that are no digit among places 2 to k - 1.
    std::size_t endChanges = 0;
    std::size_t nonDigits[kFurthestLineEnd + 2];
    // The layout tried: its line end, second space and own change (0: none), the room its lengths fill,
    // the changes their bytes that are no digit force, and their places with the lengths they read.
    std::size_t lineEnd = 0;
    std::size_t space = 0;
    std::size_t layoutChange = 0;
    std::uint64_t room = 0;
    std::size_t forced = 0;
    MendDigit digits[2 * kMendDigits];
    std::size_t count = 0;
    std::uint64_t lengths[2] = {0, 0};

    // Every layout that the bytes allow; false as soon as a mend is found with no found to keep it.
    bool search() {
        if (to <= from || length < 7) {
            return true;
        }
        // The key starts right after the line end and the last line end closes the stretch.
        const std::size_t lastLineEnd = std::min(length - 2, kFurthestLineEnd);
        endChanges = at[length - 1] == '\n' ? 0 : 1;
        nonDigits[2] = 0;
        for (std::size_t place = 2; place <= lastLineEnd; ++place) {
            nonDigits[place + 1] = nonDigits[place] + (isDigit(at[place]) ? 0 : 1);
        }
        // Lengths of as many digits as a layout gives them, without a leading zero, must be able to fill
        // the room.
        const auto lowest = [](std::size_t run) { return run > 1 ? kTens[run - 1] : 0; };
        for (lineEnd = 5; lineEnd <= lastLineEnd; ++lineEnd) {
            // Besides the space between the lengths, at most two bytes among them are no digit.
            if (nonDigits[lineEnd] > 3) {
                break;
            }
            room = length - 2 - lineEnd;
            const std::size_t highestSpace = std::min(lineEnd - 2, kMendDigits + 2);
            for (space = std::max<std::size_t>(3, lineEnd > kMendDigits + 1 ? lineEnd - kMendDigits - 1 : 0);
                 space <= highestSpace; ++space) {
                // A space on a digit leaves every other place a digit, or it is two changes with one more.
                const bool spaceOnDigit = isDigit(at[space]);
                if (spaceOnDigit && nonDigits[lineEnd] > 0) {
                    continue;
                }
                forced = nonDigits[lineEnd] - (spaceOnDigit ? 0 : 1);
                const std::size_t layoutChanges = (at[1] == ' ' ? 0 : 1) + (at[space] == ' ' ? 0 : 1) +
                                                  (at[lineEnd] == '\n' ? 0 : 1);
                const std::size_t keyRun = space - 2;
                const std::size_t valueRun = lineEnd - space - 1;
                if (layoutChanges > 1 ||
                    (layoutChanges == 1 && (forced > 0 || endChanges > 0)) || forced + endChanges > 2 ||
                    room < lowest(keyRun) + lowest(valueRun) || room > kTens[keyRun] - 1 + kTens[valueRun] - 1) {
                    continue;
                }
                layoutChange = layoutChanges == 0 ? 0 : at[1] != ' ' ? 1 : at[space] != ' ' ? space : lineEnd;
                if (!layout()) {
                    return false;
                }
            }
        }
        return true;
    }
    // The mends of the layout at lineEnd and space: its own change alone, or two among its lengths'
    // places, its kind byte and its last line end.
    bool layout() {
        // The lengths' places as they stand, and the lengths they read (a place holding no digit read as 0).
        count = 0;
        lengths[0] = lengths[1] = 0;
        for (int which = 0; which < 2; ++which) {
            const std::size_t first = which == 0 ? 2 : space + 1;
            const std::size_t end = which == 0 ? space : lineEnd;
            std::uint64_t place = 1;
            for (std::size_t k = end; k-- > first; place *= 10) {
                const int digit = isDigit(at[k]) ? at[k] - '0' : 0;
                digits[count++] = {k, place, which, digit, !isDigit(at[k]), k == first && end - first > 1};
                lengths[which] += place * static_cast<std::uint64_t>(digit);
            }
        }
        // One change anywhere in the first line, the layout's: everything else stands as written.
        return layoutChange != 0 ? mended(at[0], nullptr, 0, nullptr, 0) : twoChanges();
    }
    // Two changes among the lengths' places, the kind byte and the last line end: none, one or two of
    // those places (every one holding no digit among them), solved for the lengths to fill the room.
    bool twoChanges() {
        const std::uint64_t sum = lengths[0] + lengths[1];
        // The digit place d needs for the lengths to fill the room, the others as they are (-1: none).
        const auto solve = [&](const MendDigit& d, std::uint64_t others) {
            const bool fits = room >= others && (room - others) % d.place == 0 && (room - others) / d.place <= 9;
            return fits ? static_cast<int>((room - others) / d.place) : -1;
        };
        for (const char kind : {'b', 'i', 's'}) {
            const std::size_t kindChanges = at[0] == kind ? 0 : 1;
            if (kindChanges + forced + endChanges > 2) {
                continue;
            }
            const std::size_t digitChanges = 2 - kindChanges - endChanges;
            if (forced == 0 && sum == room && !mended(kind, nullptr, 0, nullptr, 0)) {
                return false;
            }
            for (std::size_t one = 0; one < count && digitChanges >= 1; ++one) {
                const MendDigit& a = digits[one];
                const std::uint64_t withoutA = sum - a.place * static_cast<std::uint64_t>(a.digit);
                if (forced <= (a.forced ? 1u : 0u)) {
                    const int to1 = solve(a, withoutA);
                    if (to1 >= 0 && (to1 != a.digit || a.forced) && !mended(kind, &a, to1, nullptr, 0)) {
                        return false;
                    }
                }
                for (std::size_t two = one + 1; two < count && digitChanges >= 2; ++two) {
                    const MendDigit& b = digits[two];
                    if (forced > (a.forced ? 1u : 0u) + (b.forced ? 1u : 0u)) {
                        continue;
                    }
                    const std::uint64_t withoutBoth = withoutA - b.place * static_cast<std::uint64_t>(b.digit);
                    for (int toA = 0; toA <= 9; ++toA) {
                        if (toA == a.digit && !a.forced) {
                            continue;
                        }
                        const int toB = solve(b, withoutBoth + a.place * static_cast<std::uint64_t>(toA));
                        if (toB >= 0 && (toB != b.digit || b.forced) && !mended(kind, &a, toA, &b, toB)) {
                            return false;
                        }
                    }
                }
            }
        }
        return true;
    }
    // The mend of the layout's change, the kind, the last line end and the places a and b (where not null)
    // read as toA and toB, where one: a byte changed, its lengths filling the stretch without leading
    // zeros, its key holding no line end and its value suiting its kind. Into found, else false.
    bool mended(char kind, const MendDigit* a, int toA, const MendDigit* b, int toB) {
        std::uint64_t read[2] = {lengths[0], lengths[1]};
        for (const auto& [digit, becomes] : {std::pair(a, toA), std::pair(b, toB)}) {
            if (digit != nullptr) {
                read[digit->which] += digit->place * static_cast<std::uint64_t>(becomes);
                read[digit->which] -= digit->place * static_cast<std::uint64_t>(digit->digit);
            }
        }
        if ((layoutChange == 0 && a == nullptr && at[0] == kind && endChanges == 0) || read[0] + read[1] != room) {
            return true;
        }
        for (const MendDigit* lead : {&digits[space - 3], &digits[count - 1]}) {
            if (lead->leads && (lead == a ? toA : lead == b ? toB : lead->digit) == 0) {
                return true;
            }
        }
        const std::size_t keyAt = from + lineEnd + 1;
        const std::size_t keyLength = static_cast<std::size_t>(read[0]);
        if (reading.holdsLineEnd(keyAt, keyLength) ||
            !reading.valueSuits(kind, keyAt + keyLength, static_cast<std::size_t>(read[1]))) {
            return true;
        }
        if (found == nullptr) {
            return false;
        }
        FirstMend mend{from, to, {}, keyLength, 0, static_cast<std::uint8_t>(lineEnd + 1)};
        const auto change = [&](std::size_t place, char byte) {
            mend.changes[mend.changeCount++] = {from + place, byte};
            mend.sumChange ^= SGCrc32::byteChange(static_cast<std::uint8_t>(at[place] ^ byte), summed - 1 - from - place);
        };
        if (layoutChange != 0) {
            change(layoutChange, layoutChange == lineEnd ? '\n' : ' ');
        }
        for (const auto& [digit, becomes] : {std::pair(a, toA), std::pair(b, toB)}) {
            if (digit != nullptr) {
                change(digit->at, static_cast<char>('0' + becomes));
            }
        }
        if (at[0] != kind) {
            change(0, kind);
        }
        if (endChanges > 0) {
            change(length - 1, '\n');
        }
        found->push_back(mend);
        return true;
    }
};

// Rule 7 in a store whose bytes do not give its last line's checksum: the readings of one mended
// stretch or two, whole entries around them, that the last line confirms.
struct ConfirmedReadings {
    const std::string& bytes;
    FirstReading& reading;
    const std::vector<FirstReading::Whole>& whole = reading.whole();
    const std::size_t lastLine = reading.lastLine();
    // The places the whole entries from the header reach one after another, each with the entries
    // before it; and per whole entry, how many whole entries from it on reach the last line (0: none).
    std::vector<std::size_t> fromHeader{};
    std::vector<std::size_t> toLastLine{};
    std::vector<FirstMend> mends{};
    // The keys as a save writes them, increasing: per place the whole entries from the header reach,
    // whether theirs do up to it; per whole entry that reaches the last line, whether those from it on
    // do. Worked out at the first reading confirmed (most damaged files have none).
    std::vector<bool> risingFromHeader{};
    std::vector<bool> risingToLastLine{};
    // The readings the last line confirms, weighed (their keys' order worked out for those alone).
    std::vector<FirstConfirmed> weighed{};

    // The whole entries that follow one another from the header, and those that do to the last line.
    void followWholeEntries() {
        fromHeader.push_back(reading.entriesStart());
        for (std::size_t index; (index = reading.wholeAt(fromHeader.back())) != std::string::npos;) {
            fromHeader.push_back(whole[index].end);
        }
        toLastLine.assign(whole.size(), 0);
        for (std::size_t index = whole.size(); index-- > 0;) {
            const std::size_t next = reading.wholeAt(whole[index].end);
            toLastLine[index] = whole[index].end == lastLine ? 1 : next != std::string::npos && toLastLine[next] > 0 ? toLastLine[next] + 1 : 0;
        }
    }
    // The mends of each stretch from where a best reading of rule 5 has a damaged stretch (or the entry
    // before one) to one of the next two places where a whole entry starts, or to the last line.
    void mendStretches() {
        for (const std::size_t from : reading.damagedStarts()) {
            std::size_t to = from;
            for (int next = 0; next < 2 && to != std::string::npos && to < lastLine; ++next) {
                to = reading.nextWholeStart(to);
                const std::size_t own = reading.wholeAt(from);
                if (to != std::string::npos && (own == std::string::npos || whole[own].end != to)) {
                    StretchMends(bytes, reading, from, to, &mends, lastLine).search();
                }
            }
            if (to != lastLine && from < lastLine) {
                StretchMends(bytes, reading, from, lastLine, &mends, lastLine).search();
            }
        }
    }
    // How many whole entries lead one after another from the header to place, npos where none do.
    std::size_t entriesBefore(std::size_t place) const {
        const auto found = std::lower_bound(fromHeader.begin(), fromHeader.end(), place);
        return found != fromHeader.end() && *found == place ? static_cast<std::size_t>(found - fromHeader.begin())
                                                             : std::string::npos;
    }
    // How many whole entries lead one after another from place to the last line, npos where none do.
    std::size_t entriesAfter(std::size_t place) const {
        if (place == lastLine) {
            return 0;
        }
        const std::size_t index = reading.wholeAt(place);
        return index != std::string::npos && toLastLine[index] > 0 ? toLastLine[index] : std::string::npos;
    }
    // The readings of one mend or two whose entries number the last line's count and whose changed bytes
    // make up the difference between its checksum and theirs, weighed.
    void confirmReadings(std::uint64_t count, std::uint32_t difference) {
        for (const FirstMend& first : mends) {
            const std::size_t before = entriesBefore(first.start);
            if (before == std::string::npos) {
                continue;
            }
            const std::size_t after = entriesAfter(first.end);
            if (after != std::string::npos && first.sumChange == difference && before + 1 + after == count) {
                weighed.push_back({first.changeCount, keysIncrease(first, nullptr), {{first}, 1}});
            }
            for (const FirstMend& second : mends) {
                if (second.start < first.end || (first.sumChange ^ second.sumChange) != difference) {
                    continue;
                }
                // Whole entries lead one after another from the one mend to the other.
                const std::size_t last = entriesAfter(second.end);
                std::size_t at = first.end;
                std::size_t between = 0;
                for (; at < second.start && reading.wholeAt(at) != std::string::npos; ++between) {
                    at = whole[reading.wholeAt(at)].end;
                }
                if (last != std::string::npos && at == second.start && before + 2 + between + last == count) {
                    const std::size_t changes = first.changeCount + second.changeCount;
                    weighed.push_back({changes, keysIncrease(first, &second), {{first, second}, 2}});
                }
            }
        }
    }
    std::string_view keyOf(std::size_t index) const {
        const Span span = reading.wholeSpan(index);
        return std::string_view(bytes).substr(span.key, span.keyLength);
    }
    // Whether the keys of the reading of one mend or two, whole entries around them, increase. A mend's
    // key is as it stands: its changes lie in its first line and at its end.
    bool keysIncrease(const FirstMend& first, const FirstMend* second) {
        if (risingFromHeader.empty()) {
            risingFromHeader.assign(fromHeader.size(), true);
            for (std::size_t k = 2; k < fromHeader.size(); ++k) {
                risingFromHeader[k] = risingFromHeader[k - 1] &&
                                      keyOf(reading.wholeAt(fromHeader[k - 2])) < keyOf(reading.wholeAt(fromHeader[k - 1]));
            }
            risingToLastLine.assign(whole.size(), false);
            for (std::size_t index = whole.size(); index-- > 0;) {
                const std::size_t next = reading.wholeAt(whole[index].end);
                risingToLastLine[index] = whole[index].end == lastLine ||
                                          (next != std::string::npos && toLastLine[next] > 0 && risingToLastLine[next] &&
                                           keyOf(index) < keyOf(next));
            }
        }
        const std::size_t before = entriesBefore(first.start);
        if (!risingFromHeader[before]) {
            return false;
        }
        std::string_view previous = before > 0 ? keyOf(reading.wholeAt(fromHeader[before - 1])) : std::string_view();
        bool any = before > 0;
        const auto follows = [&](std::string_view key) {
            const bool rises = !any || previous < key;
            previous = key;
            any = true;
            return rises;
        };
        const auto mendedKey = [&](const FirstMend& m) { return std::string_view(bytes).substr(m.start + m.keyAt, m.keyLength); };
        if (!follows(mendedKey(first))) {
            return false;
        }
        std::size_t at = first.end;
        if (second != nullptr) {
            for (; at < second->start; at = whole[reading.wholeAt(at)].end) {
                if (!follows(keyOf(reading.wholeAt(at)))) {
                    return false;
                }
            }
            if (!follows(mendedKey(*second))) {
                return false;
            }
            at = second->end;
        }
        return at == lastLine || (follows(keyOf(reading.wholeAt(at))) && risingToLastLine[reading.wholeAt(at)]);
    }
};

} // namespace

bool firstFormatMendable(const std::string& bytes, FirstReading& reading, std::size_t from, std::size_t to) {
    return !StretchMends(bytes, reading, from, to, nullptr, 0).search();
}

std::vector<FirstMend> firstFormatMends(const std::string& bytes, FirstReading& reading, std::size_t from,
                                        std::size_t to, std::size_t summed) {
    std::vector<FirstMend> mends;
    StretchMends(bytes, reading, from, to, &mends, summed).search();
    return mends;
}

std::size_t firstConfirmedChoice(const std::vector<FirstConfirmed>& readings) {
    std::size_t chosen = std::string::npos;
    bool tied = false;
    for (std::size_t k = 0; k < readings.size(); ++k) {
        if (!readings[k].keysIncrease) {
            continue;
        }
        if (chosen == std::string::npos || readings[k].changes < readings[chosen].changes) {
            chosen = k;
            tied = false;
        } else if (readings[k].changes == readings[chosen].changes) {
            tied = true;
        }
    }
    return tied ? std::string::npos : chosen;
}

bool mendsConfirmedByTheLastLine(const std::string& bytes, FirstReading& reading, FirstConfirmedMends& found) {
    std::uint64_t count = 0;
    std::uint32_t stored = 0;
    const std::size_t damaged = reading.damagedStarts().size();
    if (!firstFormatLastLineSum(bytes, reading.lastLine(), count, stored) || damaged == 0 ||
        damaged > FirstReading::kMostDamagedStarts) {
        return false;
    }
    const std::uint32_t difference = checksum(bytes, reading.lastLine()) ^ stored;
    if (difference == 0) {
        return false;
    }
    ConfirmedReadings readings{bytes, reading};
    readings.followWholeEntries();
    readings.mendStretches();
    readings.confirmReadings(count, difference);
    const std::size_t chosen = firstConfirmedChoice(readings.weighed);
    if (chosen == std::string::npos) {
        return false;
    }
    found = readings.weighed[chosen].mends;
    return readWithConfirmedMends(bytes, reading.entriesStart(), reading.lastLine(), found, nullptr);
}

bool readWithConfirmedMends(const std::string& bytes, std::size_t entriesStart, std::size_t lastLine,
                            const FirstConfirmedMends& confirmed, SGUserDefaultStore::Entries* out) {
    // The store so read, its keys increasing as a save writes them: the whole entries, and each mended
    // stretch with its changes made. Returns where the entry read ends, npos where it does not read so.
    std::array<std::string, 2> texts;
    std::string_view previous;
    bool any = false;
    auto hint = out ? out->end() : SGUserDefaultStore::Entries::iterator();
    const auto add = [&](const std::string& text, std::size_t at) {
        Span span;
        SGUserDefaultStore::Value value;
        if (readSpan(text, at, span, out ? &value : nullptr) != nullptr ||
            (any && std::string_view(text).substr(span.key, span.keyLength) <= previous)) {
            return std::string::npos;
        }
        previous = std::string_view(text).substr(span.key, span.keyLength);
        any = true;
        if (out) {
            hint = out->emplace_hint(hint, previous, std::move(value));
        }
        return span.end;
    };
    std::size_t at = entriesStart;
    for (std::size_t m = 0; m <= confirmed.count; ++m) {
        const FirstMend* mend = m < confirmed.count ? &confirmed.mends[m] : nullptr;
        for (const std::size_t to = mend ? mend->start : lastLine; at < to;) {
            at = add(bytes, at);
        }
        if (mend != nullptr && at == mend->start) {
            std::string& text = texts[m];
            text = bytes.substr(mend->start, mend->end - mend->start);
            for (std::size_t c = 0; c < mend->changeCount; ++c) {
                text[mend->changes[c].first - mend->start] = mend->changes[c].second;
            }
            at = add(text, 0) == text.size() ? mend->end : std::string::npos;
        }
    }
    return at == lastLine;
}

} // namespace userdefaults
} // namespace sg
