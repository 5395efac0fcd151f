#include "engine/store/SGUserDefaultFirstMend.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/store/SGCrc32.h"
#include "engine/store/SGUserDefaultFormat.h"

namespace sg {
namespace userdefaults {

namespace {

// True when bytes[from, to) read, with at most one byte of their first line changed, as an entry's
// first line "<kind> <key bytes> <value bytes>\n" alone or as a whole entry (that line, then key and
// value bytes and one more byte, to the last byte) whose key ends at keyEnd or before (npos:
// anywhere). A few tens of steps, whatever the bytes: the places that hold no digit say which lines
// and spaces can fit with one misfit, and each number is taken from running sums rather than read
// digit by digit.
bool mendReadsWithOneChange(const std::string& bytes, std::size_t from, std::size_t to,
                                   std::size_t keyEnd = std::string::npos) {
    const std::size_t length = to - from;
    // The longest first line worth trying: a kind, two 18-digit lengths, two spaces and a line end.
    const std::size_t mostDigits = 18;
    const std::size_t longestLine = 2 * mostDigits + 4;
    const std::size_t room = std::min(length, longestLine);
    const char* const at = bytes.data() + from;
    if (room < 6) {
        return false;
    }
    // Misfits of the kind and the byte after it; two, and no line fits.
    const std::size_t lead = (isKind(at[0]) ? 0 : 1) + (at[1] == ' ' ? 0 : 1);
    if (lead == 2) {
        return false;
    }
    // odd: the first three places from 2 on that hold no digit (a line past the third has two
    // misfits); numbers[k]: the bytes at places 2 to k - 1 as one decimal number, one that is no digit
    // as 0, wrapping at 2^64 (the digits of [a, b) are numbers[b] - numbers[a] * 10^(b - a), exact for
    // the at most 18 digits of a length).
    std::size_t odd[3] = {};
    std::size_t odds = 0;
    std::uint64_t numbers[longestLine + 1] = {};
    std::uint64_t tens[mostDigits + 1] = {1};
    for (std::size_t k = 1; k <= mostDigits; ++k) {
        tens[k] = tens[k - 1] * 10;
    }
    for (std::size_t place = 2; place < room; ++place) {
        const char c = at[place];
        const bool digit = c >= '0' && c <= '9';
        numbers[place + 1] = numbers[place] * 10 + (digit ? static_cast<std::uint64_t>(c - '0') : 0);
        if (!digit && odds < 3) {
            odd[odds++] = place;
        }
    }
    const auto number = [&](std::size_t first, std::size_t end) {
        return numbers[end] - numbers[first] * tens[end - first];
    };
    for (std::size_t line = 6; line <= room; ++line) {
        // The places between the kind's space and the line end that hold no digit; every one but a
        // space is a misfit, as are the kind, its space and the line end where they do not fit.
        std::size_t inner = 0;
        while (inner < odds && odd[inner] < line - 1) {
            ++inner;
        }
        if (lead + inner >= 3) {
            break;
        }
        const std::size_t outside = lead + inner + (at[line - 1] == '\n' ? 0 : 1);
        // The spaces that leave each length 1 to 18 digits.
        const std::size_t lowest = std::max<std::size_t>(3, line > 2 + mostDigits ? line - 2 - mostDigits : 0);
        const std::size_t highest = std::min(line - 3, mostDigits + 2);
        // A space on a digit adds a misfit, on a place that holds no digit takes one away where it
        // holds ' ': all spaces are tried only where nothing else misfits, else the odd places.
        std::size_t spaces[mostDigits + 1];
        std::size_t count = 0;
        if (outside == 0) {
            for (std::size_t space = lowest; space <= highest; ++space) {
                spaces[count++] = space;
            }
        } else {
            for (std::size_t k = 0; k < inner; ++k) {
                if (odd[k] >= lowest && odd[k] <= highest && outside - (at[odd[k]] == ' ' ? 1 : 0) <= 1) {
                    spaces[count++] = odd[k];
                }
            }
        }
        for (std::size_t k = 0; k < count; ++k) {
            const std::size_t space = spaces[k];
            // The one place whose byte does not fit (npos: none).
            const bool spaceFits = at[space] == ' ';
            const bool spaceOdd = !(at[space] >= '0' && at[space] <= '9');
            std::size_t misfit = std::string::npos;
            if (!isKind(at[0])) {
                misfit = 0;
            } else if (at[1] != ' ') {
                misfit = 1;
            } else if (!spaceFits) {
                misfit = space;
            } else if (at[line - 1] != '\n') {
                misfit = line - 1;
            } else if (inner > (spaceOdd ? 1u : 0u)) {
                misfit = odd[0] == space ? odd[1] : odd[0];
            }
            // A length of two digits or more is written without a leading zero: one there is a misfit.
            const bool keyLeads = space - 2 > 1;
            const bool valueLeads = line - 2 - space > 1;
            const std::size_t zeros = (keyLeads && at[2] == '0' ? 1 : 0) + (valueLeads && at[space + 1] == '0' ? 1 : 0);
            if (zeros > 0) {
                if (misfit != std::string::npos || zeros > 1) {
                    continue;
                }
                misfit = keyLeads && at[2] == '0' ? 2 : space + 1;
            }
            if (line == length) {
                // A first line alone is no entry: a mend needs its key, value and last line end.
                continue;
            }
            // The two lengths, a digit that does not fit read as 0.
            const std::uint64_t key = number(2, space);
            const std::uint64_t sum = key + number(space + 1, line - 1);
            const std::uint64_t wanted = length - line - 1;
            if (keyEnd < from + line) {
                continue;
            }
            const std::uint64_t keyRoom = keyEnd == std::string::npos ? wanted : keyEnd - from - line;
            const bool digitMisfit = misfit != std::string::npos && misfit > 1 && misfit != space && misfit != line - 1;
            if (!digitMisfit && sum == wanted && key <= keyRoom) {
                return true;
            }
            // One digit changed: the one that does not fit, else any.
            for (std::size_t place = 2; place + 1 < line && (misfit == std::string::npos || digitMisfit); ++place) {
                if (place == space || (digitMisfit && place != misfit)) {
                    continue;
                }
                const std::uint64_t value = tens[(place < space ? space : line - 1) - 1 - place];
                const std::uint64_t old = place == misfit ? 0 : value * static_cast<std::uint64_t>(at[place] - '0');
                const std::uint64_t without = sum - old;
                const bool leading = (place == 2 && keyLeads) || (place == space + 1 && valueLeads);
                if (wanted >= without && (wanted - without) % value == 0 && (wanted - without) / value < 10 &&
                    (wanted > without || !leading) &&
                    (place > space ? key : key - old + (wanted - without)) <= keyRoom) {
                    return true;
                }
            }
        }
    }
    return false;
}

// The fewest changed bytes of its first line and last line end (0, 1, or 2 for more) with which
// bytes[from, to) read as one entry ending exactly at to, its key and value bytes as they are
// (whether they suit its kind or not), its key ending at keyEnd or before (npos: anywhere).
std::size_t mendChangesToEndAt(const std::string& bytes, std::size_t from, std::size_t to,
                                      std::size_t keyEnd = std::string::npos) {
    if (to - from < 7) {
        return 2;
    }
    std::size_t cursor = from + 2;
    std::uint64_t keyLength = 0;
    std::uint64_t valueLength = 0;
    const std::size_t lineEnd = bytes[to - 1] == '\n' ? 0 : 1;
    if (isKind(bytes[from]) && bytes[from + 1] == ' ' && readNumber(bytes.data(), to, cursor, ' ', to, keyLength) &&
        readNumber(bytes.data(), to, cursor, '\n', to, valueLength) && keyLength + valueLength + 1 == to - cursor &&
        (keyEnd == std::string::npos || (keyEnd >= cursor && keyLength <= keyEnd - cursor))) {
        return lineEnd;
    }
    return lineEnd == 0 && mendReadsWithOneChange(bytes, from, to, keyEnd) ? 1 : 2;
}

// The chains of entries read whole past the header, each starting where the one before ends (one whose

// True when the length value bytes at from suit the kind.
bool mendValueSuits(const std::string& bytes, FirstReading& reading, char kind, std::size_t from, std::size_t length) {
    if (kind == 'b') {
        return length == 1 && (bytes[from] == '0' || bytes[from] == '1');
    }
    if (kind == 'i') {
        return reading.integers().holds(from, length);
    }
    return kind == 's';
}

// A digit of a first line's lengths: where, its place value, which length (0 key, 1 value), and
// whether it leads a length of two digits or more (it cannot be 0).
struct MendDigit {
    std::size_t at;
    std::int64_t place;
    int which;
    bool leads;
};

// The longest length a mend reads: more digits could not fit any file.
const std::size_t kMendDigits = 18;

bool isDigit(char byte) {
    return byte >= '0' && byte <= '9';
}

// Reads a length's place at at, up to the byte that closes it (a space or a line end): its length (0
// where none or too long) and its value, a byte that is no digit counting as 0 (a changed digit, which
// a mend must change back).
template <typename ByteAt>
std::size_t mendDigitRun(const ByteAt& byteAt, std::size_t at, std::size_t limit, std::int64_t& value) {
    std::size_t run = 0;
    value = 0;
    while (at + run < limit && byteAt(at + run) != ' ' && byteAt(at + run) != '\n') {
        if (++run > kMendDigits) {
            return 0;
        }
        const char byte = byteAt(at + run - 1);
        value = value * 10 + (isDigit(byte) ? byte - '0' : 0);
    }
    return run;
}

// Mends that keep the first line's spaces and line end: changed digits of the lengths (read as other
// digits, or as digits where the byte is none), a changed kind byte, a changed last line end; two at
// most. True when the first line's spaces and line end stand as written and its lengths are digits
// (whether a mend was found or not). A length's byte at broken (npos: none) is read as a changed digit
// whatever it holds: a digit made a space or a line end, which moves the line's layout.
bool layoutMends(const std::string& bytes, FirstReading& reading, std::size_t from, std::size_t to,
                 std::vector<FirstMend>& out, std::size_t broken = std::string::npos) {
    const auto byteAt = [&bytes, broken](std::size_t at) {
        return at == broken ? 'x' : bytes[at];
    };
    if (to - from < 7 || byteAt(from + 1) != ' ') {
        return false;
    }
    std::int64_t lengths[2] = {0, 0};
    const std::size_t keyRun = mendDigitRun(byteAt, from + 2, to, lengths[0]);
    const std::size_t valueAt = from + 2 + keyRun + 1;
    if (keyRun == 0 || valueAt >= to || byteAt(valueAt - 1) != ' ') {
        return false;
    }
    const std::size_t valueRun = mendDigitRun(byteAt, valueAt, to, lengths[1]);
    const std::size_t lineEnd = valueAt + valueRun;
    if (valueRun == 0 || lineEnd >= to || byteAt(lineEnd) != '\n' ||
        (broken != std::string::npos && (broken < from + 2 || broken >= lineEnd))) {
        return false;
    }
    // Bytes of the lengths that are no digit: every mend changes each of them.
    std::size_t forced = 0;
    for (std::size_t at = from + 2; at < lineEnd; ++at) {
        forced += at != valueAt - 1 && !isDigit(byteAt(at)) ? 1 : 0;
    }
    const bool asWritten = forced == 0 && broken == std::string::npos;
    if (lineEnd + 1 > to - 1 || forced > 2) {
        // The stretch is that line alone: no room for a key, a value and a last line end.
        return asWritten;
    }
    const std::size_t key = lineEnd + 1;
    const std::int64_t room = static_cast<std::int64_t>(to - 1 - key);
    const std::size_t endChanges = bytes[to - 1] == '\n' ? 0 : 1;
    std::vector<MendDigit> digits;
    for (int which = 0; which < 2; ++which) {
        const std::size_t first = which == 0 ? from + 2 : valueAt;
        const std::size_t run = which == 0 ? keyRun : valueRun;
        std::int64_t place = 1;
        for (std::size_t k = run; k-- > 0; place *= 10) {
            digits.push_back({first + k, place, which, k == 0 && run > 1});
        }
    }
    // Lengths of as many digits as written, without a leading zero, must be able to fill the room.
    const auto lowest = [](std::size_t run) { return run > 1 ? static_cast<std::int64_t>(std::pow(10.0, run - 1)) : 0; };
    const auto highest = [](std::size_t run) { return static_cast<std::int64_t>(std::pow(10.0, run)) - 1; };
    if (room < lowest(keyRun) + lowest(valueRun) || room > highest(keyRun) + highest(valueRun)) {
        return asWritten;
    }
    const std::int64_t difference = room - lengths[0] - lengths[1];
    // Each choice of at most two changed digits that makes the lengths fill the room exactly.
    std::vector<std::vector<std::pair<std::size_t, int>>> choices;
    if (difference == 0) {
        choices.push_back({});
    }
    const auto mustChange = [&byteAt](const MendDigit& digit) { return !isDigit(byteAt(digit.at)); };
    const auto digitOf = [&byteAt](const MendDigit& digit) { return isDigit(byteAt(digit.at)) ? byteAt(digit.at) - '0' : 0; };
    const auto fits = [](const MendDigit& digit, std::int64_t to) { return to >= 0 && to <= 9 && !(digit.leads && to == 0); };
    for (std::size_t one = 0; one < digits.size() && endChanges < 2; ++one) {
        const MendDigit& a = digits[one];
        if (difference % a.place == 0 && (difference != 0 || mustChange(a))) {
            const std::int64_t to = digitOf(a) + difference / a.place;
            if (fits(a, to)) {
                choices.push_back({{one, static_cast<int>(to)}});
            }
        }
        if (endChanges > 0) {
            continue;
        }
        for (int to = 0; to <= 9; ++to) {
            if ((to == digitOf(a) && !mustChange(a)) || !fits(a, to)) {
                continue;
            }
            const std::int64_t rest = difference - (to - digitOf(a)) * a.place;
            for (std::size_t two = one + 1; two < digits.size(); ++two) {
                const MendDigit& b = digits[two];
                if (rest % b.place != 0) {
                    continue;
                }
                const std::int64_t other = digitOf(b) + rest / b.place;
                if ((other != digitOf(b) || mustChange(b)) && fits(b, other)) {
                    choices.push_back({{one, to}, {two, static_cast<int>(other)}});
                }
            }
        }
    }
    for (const auto& choice : choices) {
        std::size_t forcedChanged = 0;
        for (const auto& [index, to] : choice) {
            forcedChanged += mustChange(digits[index]) ? 1 : 0;
        }
        if (forcedChanged != forced) {
            continue;
        }
        std::int64_t read[2] = {lengths[0], lengths[1]};
        bool leadingZero = false;
        for (const auto& [index, to] : choice) {
            read[digits[index].which] += (to - digitOf(digits[index])) * digits[index].place;
        }
        for (const MendDigit& digit : digits) {
            int now = digitOf(digit);
            for (const auto& [index, to] : choice) {
                now = &digits[index] == &digit ? to : now;
            }
            leadingZero = leadingZero || (digit.leads && now == 0);
        }
        if (leadingZero || read[0] < 0 || read[1] < 0 || read[0] > room ||
            reading.holdsLineEnd(key, static_cast<std::size_t>(read[0]))) {
            continue;
        }
        const std::size_t value = key + static_cast<std::size_t>(read[0]);
        for (const char kind : {'b', 'i', 's'}) {
            const std::size_t kindChanges = bytes[from] == kind ? 0 : 1;
            if (choice.size() + endChanges + kindChanges > 2 || choice.size() + endChanges + kindChanges == 0 ||
                !mendValueSuits(bytes, reading, kind, value, static_cast<std::size_t>(read[1]))) {
                continue;
            }
            FirstMend mend;
            mend.start = from;
            mend.end = to;
            for (const auto& [index, to2] : choice) {
                mend.changes[mend.changeCount++] = {digits[index].at, static_cast<char>('0' + to2)};
            }
            if (kindChanges > 0) {
                mend.changes[mend.changeCount++] = {from, kind};
            }
            if (endChanges > 0) {
                mend.changes[mend.changeCount++] = {to - 1, '\n'};
            }
            out.push_back(mend);
        }
    }
    return asWritten;
}

// Mends of one changed byte anywhere in the first line or at the last line end, each tried.
void oneByteMends(const std::string& bytes, FirstReading& reading, std::size_t from, std::size_t to,
                  std::vector<FirstMend>& out) {
    const std::size_t longestLine = 2 * kMendDigits + 4;
    const std::size_t lineRoom = std::min(to - 1, from + longestLine);
    static const char kTried[] = "bis \n0123456789";
    const auto tryChange = [&](std::size_t changed, char becomes) {
        const auto at = [&](std::size_t place) { return place == changed ? becomes : bytes[place]; };
        if (!isKind(at(from)) || at(from + 1) != ' ') {
            return;
        }
        std::int64_t lengths[2] = {0, 0};
        std::size_t cursor = from + 2;
        for (int which = 0; which < 2; ++which) {
            const std::size_t first = cursor;
            while (cursor < lineRoom && at(cursor) >= '0' && at(cursor) <= '9' && cursor - first < kMendDigits) {
                lengths[which] = lengths[which] * 10 + (at(cursor) - '0');
                ++cursor;
            }
            if (cursor == first || cursor >= lineRoom || at(cursor) != (which == 0 ? ' ' : '\n') ||
                (at(first) == '0' && cursor - first > 1)) {
                return;
            }
            ++cursor;
        }
        if (changed >= cursor && changed != to - 1) {
            return;
        }
        const std::size_t key = cursor;
        if (key > to - 1 || lengths[0] + lengths[1] != static_cast<std::int64_t>(to - 1 - key) || at(to - 1) != '\n' ||
            reading.holdsLineEnd(key, static_cast<std::size_t>(lengths[0])) ||
            !mendValueSuits(bytes, reading, at(from), key + static_cast<std::size_t>(lengths[0]),
                            static_cast<std::size_t>(lengths[1]))) {
            return;
        }
        for (const FirstMend& found : out) {
            if (found.changeCount == 1 && found.changes[0].first == changed && found.changes[0].second == becomes) {
                return;
            }
        }
        FirstMend mend;
        mend.start = from;
        mend.end = to;
        mend.changes[mend.changeCount++] = {changed, becomes};
        out.push_back(mend);
    };
    for (std::size_t changed = from; changed < lineRoom; ++changed) {
        for (const char* becomes = kTried; *becomes != '\0'; ++becomes) {
            if (*becomes != bytes[changed]) {
                tryChange(changed, *becomes);
            }
        }
    }
    if (bytes[to - 1] != '\n') {
        tryChange(to - 1, '\n');
    }
}

} // namespace

bool firstFormatMendable(const std::string& bytes, FirstReading& reading, std::size_t from, std::size_t to) {
    if (to <= from || to - from < 7) {
        return false;
    }
    // Where the first line's spaces and line end stand, a change of its layout (a length digit made a
    // line end) is not tried here: the reading asks this of every whole entry.
    std::vector<FirstMend> mends;
    if (!layoutMends(bytes, reading, from, to, mends) && mendChangesToEndAt(bytes, from, to) <= 1) {
        oneByteMends(bytes, reading, from, to, mends);
    }
    return !mends.empty();
}

std::vector<FirstMend> firstFormatMends(const std::string& bytes, FirstReading& reading, std::size_t from,
                                        std::size_t to, std::size_t summed) {
    std::vector<FirstMend> mends;
    if (to <= from || to - from < 7) {
        return mends;
    }
    if (!layoutMends(bytes, reading, from, to, mends) || mends.empty()) {
        // A length digit made a space or a line end moves the line's layout (or makes a shorter line
        // whose key would hold a line end): each such byte of the first line is read as that changed
        // digit in turn, beside one other change.
        const std::size_t lineRoom = std::min(to - 1, from + 2 * kMendDigits + 4);
        for (std::size_t broken = from + 2; broken < lineRoom; ++broken) {
            if (bytes[broken] == ' ' || bytes[broken] == '\n') {
                layoutMends(bytes, reading, from, to, mends, broken);
            }
        }
    }
    if (mendChangesToEndAt(bytes, from, to) <= 1) {
        oneByteMends(bytes, reading, from, to, mends);
    }
    for (FirstMend& mend : mends) {
        for (std::size_t k = 0; k < mend.changeCount; ++k) {
            const auto& [at, becomes] = mend.changes[k];
            mend.sumChange ^= SGCrc32::byteChange(static_cast<std::uint8_t>(bytes[at] ^ becomes), summed - 1 - at);
        }
    }
    return mends;
}

bool readConfirmedByTheLastLine(const std::string& bytes, FirstReading& reading, SGUserDefaultStore::Entries& out) {
    const std::size_t lastLine = reading.lastLine();
    std::uint64_t count = 0;
    std::uint32_t stored = 0;
    const std::vector<std::size_t>& suspects = reading.damagedStarts();
    if (lastLine >= bytes.size() || readTrailer(bytes, lastLine, count, stored) != nullptr || suspects.empty() ||
        suspects.size() > FirstReading::kMostDamagedStarts) {
        return false;
    }
    const std::uint32_t difference = checksum(bytes, lastLine) ^ stored;
    if (difference == 0) {
        return false;
    }
    const std::vector<Span>& whole = reading.whole();
    // The places the whole entries from the header reach one after another, each with the entries
    // before it; and per whole entry, how many whole entries from it on reach the last line (0: none).
    std::vector<std::size_t> fromHeader;
    for (std::size_t at = kHeaderLength;;) {
        fromHeader.push_back(at);
        const std::size_t index = reading.wholeAt(at);
        if (index == std::string::npos) {
            break;
        }
        at = whole[index].end;
    }
    std::vector<std::size_t> toLastLine(whole.size(), 0);
    for (std::size_t index = whole.size(); index-- > 0;) {
        const std::size_t next = reading.wholeAt(whole[index].end);
        toLastLine[index] = whole[index].end == lastLine ? 1 : next != std::string::npos && toLastLine[next] > 0 ? toLastLine[next] + 1 : 0;
    }
    const auto entriesBefore = [&fromHeader](std::size_t place) {
        const auto found = std::lower_bound(fromHeader.begin(), fromHeader.end(), place);
        return found != fromHeader.end() && *found == place ? static_cast<std::size_t>(found - fromHeader.begin())
                                                             : std::string::npos;
    };
    const auto entriesAfter = [&](std::size_t place) {
        if (place == lastLine) {
            return std::size_t{0};
        }
        const std::size_t index = reading.wholeAt(place);
        return index != std::string::npos && toLastLine[index] > 0 ? toLastLine[index] : std::string::npos;
    };
    std::vector<FirstMend> mends;
    for (const std::size_t from : suspects) {
        std::size_t to = from;
        for (int next = 0; next < 2 && to != std::string::npos && to < lastLine; ++next) {
            to = reading.nextWholeStart(to);
            const std::size_t own = reading.wholeAt(from);
            if (to != std::string::npos && (own == std::string::npos || whole[own].end != to)) {
                const std::vector<FirstMend> found = firstFormatMends(bytes, reading, from, to, lastLine);
                mends.insert(mends.end(), found.begin(), found.end());
            }
        }
        if (to != lastLine && from < lastLine) {
            const std::vector<FirstMend> found = firstFormatMends(bytes, reading, from, lastLine, lastLine);
            mends.insert(mends.end(), found.begin(), found.end());
        }
    }
    // The readings the last line confirms: one mend, or two with whole entries between them.
    std::vector<std::vector<const FirstMend*>> confirmed;
    for (const FirstMend& first : mends) {
        const std::size_t before = entriesBefore(first.start);
        if (before == std::string::npos) {
            continue;
        }
        const std::size_t after = entriesAfter(first.end);
        if (after != std::string::npos && first.sumChange == difference && before + 1 + after == count) {
            confirmed.push_back({&first});
        }
        for (const FirstMend& second : mends) {
            if (second.start < first.end || (first.sumChange ^ second.sumChange) != difference) {
                continue;
            }
            const std::size_t last = entriesAfter(second.end);
            std::size_t at = first.end;
            std::size_t between = 0;
            while (at < second.start && reading.wholeAt(at) != std::string::npos) {
                at = whole[reading.wholeAt(at)].end;
                ++between;
            }
            if (last != std::string::npos && at == second.start && before + 2 + between + last == count) {
                confirmed.push_back({&first, &second});
            }
        }
    }
    const auto changes = [](const std::vector<const FirstMend*>& mended) {
        std::size_t sum = 0;
        for (const FirstMend* mend : mended) {
            sum += mend->changeCount;
        }
        return sum;
    };
    const std::vector<const FirstMend*>* fewest = nullptr;
    bool tied = false;
    for (const auto& candidate : confirmed) {
        if (fewest == nullptr || changes(candidate) < changes(*fewest)) {
            fewest = &candidate;
            tied = false;
        } else if (changes(candidate) == changes(*fewest)) {
            tied = true;
        }
    }
    if (fewest == nullptr || tied) {
        return false;
    }
    // The store so read, its keys in order as a save writes them.
    SGUserDefaultStore::Entries entries;
    std::string lastKey;
    const auto add = [&](std::string key, SGUserDefaultStore::Value value) {
        if (!entries.empty() && key <= lastKey) {
            return false;
        }
        lastKey = key;
        entries.emplace_hint(entries.end(), std::move(key), std::move(value));
        return true;
    };
    std::size_t at = kHeaderLength;
    for (std::size_t k = 0; k <= fewest->size(); ++k) {
        const std::size_t to = k < fewest->size() ? (*fewest)[k]->start : lastLine;
        while (at < to) {
            Span span;
            SGUserDefaultStore::Value value;
            if (readSpan(bytes, at, span, &value) != nullptr ||
                !add(bytes.substr(span.key, span.keyLength), std::move(value))) {
                return false;
            }
            at = span.end;
        }
        if (k < fewest->size()) {
            const FirstMend& mend = *(*fewest)[k];
            std::string text = bytes.substr(mend.start, mend.end - mend.start);
            for (std::size_t c = 0; c < mend.changeCount; ++c) {
                text[mend.changes[c].first - mend.start] = mend.changes[c].second;
            }
            Span span;
            SGUserDefaultStore::Value value;
            if (readSpan(text, 0, span, &value) != nullptr || span.end != text.size() ||
                !add(text.substr(span.key, span.keyLength), std::move(value))) {
                return false;
            }
            at = mend.end;
        }
    }
    out = std::move(entries);
    return true;
}

} // namespace userdefaults
} // namespace sg
