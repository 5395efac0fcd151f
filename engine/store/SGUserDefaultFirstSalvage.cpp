#include "engine/store/SGUserDefaultFirstSalvage.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string_view>
#include <tuple>
#include <vector>

#include "engine/store/SGCrc32.h"
#include "engine/store/SGUserDefaultFormat.h"
#include "engine/store/SGUserDefaultIntegerValues.h"
#include "engine/store/SGUserDefaultWinningCopy.h"

namespace sg {
namespace userdefaults {

namespace {

// Bytes before the trailer up to which CRC-32 tells one flipped bit from any two: its Hamming distance
// is 4 up to 91,607 bits of data, so no two flipped bits give the checksum of one.
const std::size_t kMostBytesForABitRepair = 91607 / 8;

// The first-format store read whole with the bit at flip.first flipped and the checksum digits
// replaced by those of stored, into out when out is not null; false when it does not read whole.
bool firstFormatReadsWholeFlipped(const std::string& bytes, const std::pair<std::size_t, std::uint8_t>& flip,
                                  std::uint32_t stored, SGUserDefaultStore::Entries* out) {
    std::string repaired = bytes;
    repaired[flip.first] = static_cast<char>(repaired[flip.first] ^ static_cast<char>(flip.second));
    char digits[16];
    std::snprintf(digits, sizeof digits, "%08x", static_cast<unsigned>(stored));
    repaired.replace(repaired.size() - 9, 8, digits);
    SGUserDefaultStore::Entries entries;
    if (repaired.compare(0, kHeaderLength, kFirstHeader) != 0 || !readWhole(repaired, entries, nullptr)) {
        return false;
    }
    if (out) {
        *out = std::move(entries);
    }
    return true;
}

// The entries of the whole first-format store that one flipped bit before the trailer gives back,
// that bit read as it was written: the only single flipped bit that makes the checksum whole, the
// store reading whole with it, within kMostBytesForABitRepair (so that one or two flipped bits are
// never mistaken for one other). Refused where one other hex digit in one of the checksum's 8 places
// with another single flipped bit also reads the store whole: a damaged checksum digit would then
// explain the damage as well, and the checksum no longer singles the bit out. Else false (out
// untouched): a repair the checksum does not guarantee would risk changing an undamaged entry.
bool readBeforeOneFlippedBit(const std::string& bytes, SGUserDefaultStore::Entries& out) {
    std::uint32_t stored = 0;
    const std::size_t trailer = findTrailer(bytes, stored);
    if (trailer == std::string::npos || trailer > kMostBytesForABitRepair) {
        return false;
    }
    // A flipped bit explains the damage where its change to the checksum (see SGCrc32), worked out
    // from the last byte back, is the difference, and explains it with one other checksum digit where
    // the two differ in one hex digit only.
    const std::uint32_t difference = checksum(bytes, trailer) ^ stored;
    std::vector<std::pair<std::size_t, std::uint8_t>> flips;
    std::vector<std::pair<std::pair<std::size_t, std::uint8_t>, std::uint32_t>> withOtherDigit;
    std::uint32_t change[8];
    for (unsigned bit = 0; bit < 8; ++bit) {
        change[bit] = SGCrc32::lastByteChange(static_cast<std::uint8_t>(1u << bit));
    }
    for (std::size_t after = 0; after < trailer; ++after) {
        for (unsigned bit = 0; bit < 8; ++bit) {
            const std::uint32_t rest = change[bit] ^ difference;
            if (rest == 0) {
                flips.emplace_back(trailer - 1 - after, static_cast<std::uint8_t>(1u << bit));
            } else if ((rest >> (__builtin_ctz(rest) & ~3u)) <= 0xFu) {
                withOtherDigit.push_back({{trailer - 1 - after, static_cast<std::uint8_t>(1u << bit)}, stored ^ rest});
            }
            change[bit] = SGCrc32::oneByteEarlier(change[bit]);
        }
    }
    SGUserDefaultStore::Entries entries;
    if (flips.size() != 1 || !firstFormatReadsWholeFlipped(bytes, flips[0], stored, &entries)) {
        return false;
    }
    for (const auto& [flip, other] : withOtherDigit) {
        if (firstFormatReadsWholeFlipped(bytes, flip, other, nullptr)) {
            return false;
        }
    }
    out = std::move(entries);
    return true;
}

// The spans of the entries when they all read whole one after the other from the first format's
// header and the bytes left differ in at most one byte from the trailer those entries call for: only
// the trailer was damaged. False otherwise.
bool spansBeforeDamagedTrailer(const std::string& bytes, std::vector<Span>& spans) {
    if (bytes.compare(0, kHeaderLength, kFirstHeader) != 0) {
        return false;
    }
    std::vector<Span> chain;
    std::size_t at = kHeaderLength;
    while (at < bytes.size()) {
        // Its checksum is worked out only where the trailer's length fits.
        if (bytes.size() - at == trailerText(chain.size(), 0).size()) {
            const std::string trailer = trailerText(chain.size(), checksum(bytes, at));
            std::size_t differences = 0;
            for (std::size_t k = 0; k < trailer.size(); ++k) {
                differences += bytes[at + k] != trailer[k] ? 1 : 0;
            }
            if (differences <= 1) {
                spans = std::move(chain);
                return true;
            }
        }
        Span span;
        if (readSpan(bytes, at, span, nullptr) != nullptr) {
            return false;
        }
        chain.push_back(span);
        at = span.end;
    }
    return false;
}

// True when an entry reads whole at at, as readSpan reads it (into span), its value not read: the
// reading tried at every place costs that place's first line, never the length of its value.
bool firstFormatReadsWholeAt(const std::string& bytes, std::size_t at, IntegerValues& integers, Span& span) {
    if (bytes.size() - at < 2 || !isKind(bytes[at]) || bytes[at + 1] != ' ') {
        return false;
    }
    std::size_t cursor = at + 2;
    std::uint64_t keyLength = 0;
    std::uint64_t valueLength = 0;
    if (!readNumber(bytes, cursor, ' ', bytes.size(), keyLength) ||
        !readNumber(bytes, cursor, '\n', bytes.size(), valueLength)) {
        return false;
    }
    if (keyLength > bytes.size() - cursor || valueLength > bytes.size() - cursor - keyLength ||
        bytes.size() - cursor - keyLength - valueLength < 1 || bytes[cursor + keyLength + valueLength] != '\n') {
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

// Where the last line "end <entries> <checksum, 8 hex digits>\n" starts: the last place among the
// file's last bytes that reads "end ", whatever follows (the file may end inside the line), else the
// one place whose "end " has one byte changed, as far from the file's end as such a line is long, the
// file ending with the space before the checksum and the line end as written; npos where none does
// (or two places do).
std::size_t firstFormatLastLineAt(const std::string& bytes) {
    const std::size_t longest = 4 + 20 + 1 + 8 + 1;
    const std::size_t shortest = 4 + 1 + 1 + 8 + 1;
    const std::size_t from = bytes.size() > kHeaderLength + longest ? bytes.size() - longest : kHeaderLength;
    for (std::size_t at = bytes.size(); at-- > from;) {
        if (bytes.compare(at, 4, "end ") == 0) {
            return at;
        }
    }
    if (bytes.size() < from + shortest || bytes[bytes.size() - 10] != ' ' || bytes.back() != '\n') {
        return std::string::npos;
    }
    std::size_t found = std::string::npos;
    for (std::size_t at = from; at + shortest <= bytes.size(); ++at) {
        std::size_t misfits = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            misfits += bytes[at + k] == "end "[k] ? 0 : 1;
        }
        if (misfits == 1) {
            if (found != std::string::npos) {
                return std::string::npos;
            }
            found = at;
        }
    }
    return found;
}

bool holdsLineEnd(const std::string& bytes, std::size_t at, std::size_t length) {
    return length > 0 && std::memchr(bytes.data() + at, '\n', length) != nullptr;
}

// True when bytes[from, to) read, with at most one byte of their first line changed, as an entry's
// first line "<kind> <key bytes> <value bytes>\n" alone or as a whole entry (that line, then key and
// value bytes and one more byte, to the last byte) whose key ends at keyEnd or before (npos:
// anywhere). A few tens of steps, whatever the bytes: the places that hold no digit say which lines
// and spaces can fit with one misfit, and each number is taken from running sums rather than read
// digit by digit.
bool firstFormatReadsWithOneChange(const std::string& bytes, std::size_t from, std::size_t to,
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
                return true;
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
std::size_t firstFormatChangesToEndAt(const std::string& bytes, std::size_t from, std::size_t to,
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
    return lineEnd == 0 && firstFormatReadsWithOneChange(bytes, from, to, keyEnd) ? 1 : 2;
}

// The chains of entries read whole past the header, each starting where the one before ends (one whose
// key holds a line end, never taken, stands in none): where the chain from an entry stops, and whether
// it reaches a place, each answered at once. The chains form trees (each entry has at most one next,
// which starts later), numbered in one pass each way; built on the first question only.
class FirstFormatChains {
public:
    FirstFormatChains(const std::vector<Span>& readable, const std::vector<bool>& lineEndKey)
        : readable_(readable), lineEndKey_(lineEndKey) {}

    // The entry of a chain starting at place, or npos.
    std::size_t at(std::size_t place) const {
        const auto found = std::lower_bound(readable_.begin(), readable_.end(), place,
                                            [](const Span& span, std::size_t start) { return span.start < start; });
        if (found == readable_.end() || found->start != place) {
            return std::string::npos;
        }
        const std::size_t index = static_cast<std::size_t>(found - readable_.begin());
        return lineEndKey_[index] ? std::string::npos : index;
    }

    // The first entry of a chain starting after place, or npos.
    std::size_t after(std::size_t place) const {
        const auto found = std::upper_bound(readable_.begin(), readable_.end(), place,
                                            [](std::size_t start, const Span& span) { return start < span.start; });
        return found == readable_.end() ? std::string::npos : at(found->start);
    }

    std::size_t start(std::size_t index) const { return readable_[index].start; }

    // Where the chain from the entry stops: the end of its last entry.
    std::size_t stop(std::size_t index) {
        build();
        return stop_[index];
    }

    // True when the chain from the entry reaches place exactly: one of its entries starts there (so
    // that the chain goes on) or its last one ends there.
    bool reaches(std::size_t index, std::size_t place) {
        build();
        const std::size_t there = at(place);
        if (there == std::string::npos) {
            return stop_[index] == place;
        }
        return first_[there] <= first_[index] && first_[index] < first_[there] + size_[there];
    }

private:
    void build() {
        if (built_) {
            return;
        }
        built_ = true;
        const std::size_t count = readable_.size();
        std::vector<std::size_t> next(count, std::string::npos);
        size_.assign(count, 1);
        // An entry's next comes later, so sizes add up from the front.
        for (std::size_t index = 0; index < count; ++index) {
            if (!lineEndKey_[index]) {
                next[index] = at(readable_[index].end);
            }
            if (next[index] != std::string::npos) {
                size_[next[index]] += size_[index];
            }
        }
        // Each tree is numbered from its last entry back, so that the entries whose chains reach an
        // entry are numbered from its own number on, as many as its size.
        first_.assign(count, 0);
        stop_.assign(count, 0);
        std::vector<std::size_t> free(count, 0);
        std::size_t numbered = 0;
        for (std::size_t index = count; index-- > 0;) {
            const std::size_t following = next[index];
            if (following == std::string::npos) {
                first_[index] = numbered;
                numbered += size_[index];
                stop_[index] = readable_[index].end;
            } else {
                first_[index] = free[following];
                free[following] += size_[index];
                stop_[index] = stop_[following];
            }
            free[index] = first_[index] + 1;
        }
    }

    const std::vector<Span>& readable_;
    const std::vector<bool>& lineEndKey_;
    bool built_ = false;
    std::vector<std::size_t> first_;
    std::vector<std::size_t> size_;
    std::vector<std::size_t> stop_;
};

// True when the bytes [from, to) read one after another as chains of entries read whole (see
// FirstFormatChains) around one entry, or one entry's first line, read with at most one changed byte of
// its first line (see firstFormatReadsWithOneChange): the chain from from up to where it stops, that
// entry from there up to to or to the first place after it where an entry of a chain starts, and the
// chain from that place to to. Either chain may be empty.
bool firstFormatReadsAsEntriesWithOneChange(const std::string& bytes, std::size_t from, std::size_t to,
                                            FirstFormatChains& chains) {
    if (firstFormatReadsWithOneChange(bytes, from, to)) {
        return true;
    }
    const std::size_t chain = chains.at(from);
    const std::size_t broken = chain == std::string::npos ? from : chains.stop(chain);
    if (broken >= to) {
        return chain != std::string::npos && chains.reaches(chain, to);
    }
    if (broken != from && firstFormatReadsWithOneChange(bytes, broken, to)) {
        return true;
    }
    const std::size_t next = chains.after(broken);
    return next != std::string::npos && chains.start(next) < to && chains.reaches(next, to) &&
           firstFormatReadsWithOneChange(bytes, broken, chains.start(next));
}

// True when the entry read whole at span, whose value holds a line end, ends at one of those line
// ends with one other digit in one of its lengths, and the bytes after that line end read, with one
// changed byte of a first line, as an entry or as an entry's first line, alone or with chains of
// entries read whole before and after it (see firstFormatReadsAsEntriesWithOneChange): one changed
// length digit that reached over a neighbour whose first line another change broke, and over the
// whole entries beside it, explains it as well as the entry as written, and its key would be read out
// of damage. Likewise where that digit ends it at a byte that is no line end and the bytes after it
// read, up to its end, as a chain of entries read whole: one changed length digit and its own changed
// last line end explain it as well.
bool firstFormatReachesOverABrokenNeighbour(const std::string& bytes, const Span& span, FirstFormatChains& chains) {
    std::uint64_t lengths[2] = {0, 0};
    std::size_t digits[2][2] = {{0, 0}, {0, 0}};
    std::size_t cursor = span.start + 2;
    for (int which = 0; which < 2; ++which) {
        digits[which][0] = cursor;
        if (!readNumber(bytes.data(), span.key, cursor, which == 0 ? ' ' : '\n', bytes.size(), lengths[which])) {
            return false;
        }
        digits[which][1] = cursor - 1;
    }
    for (int which = 0; which < 2; ++which) {
        std::uint64_t place = 1;
        for (std::size_t digit = digits[which][1]; digit-- > digits[which][0]; place *= 10) {
            const std::uint64_t was = static_cast<std::uint64_t>(bytes[digit] - '0');
            for (std::uint64_t other = 0; other < 10; ++other) {
                // A length is written without a leading zero.
                if (other == was || (other == 0 && digit == digits[which][0] && digits[which][1] - digit > 1)) {
                    continue;
                }
                const std::uint64_t changed = lengths[which] - was * place + other * place;
                const std::uint64_t end = span.key + changed + lengths[1 - which] + 1;
                if (changed > bytes.size() || end >= span.end) {
                    continue;
                }
                const std::size_t after = static_cast<std::size_t>(end);
                if (bytes[after - 1] == '\n' ? firstFormatReadsAsEntriesWithOneChange(bytes, after, span.end, chains)
                                              : chains.at(after) != std::string::npos &&
                                                    chains.reaches(chains.at(after), span.end)) {
                    return true;
                }
            }
        }
    }
    return false;
}

// The entries that read whole anywhere past the header, chosen so that none overlaps another: the most
// plain ones, then the most joined to another one, the header or the trailer, then the most bytes covered.
// A plain entry's key and value hold no line end, and it does not end where another entry's first line ends
// (for an entry joined on its left, another entry joined to something, directly or through one damaged
// neighbour: a lone one is most likely the first entry's key and value read as a first line). A damaged
// length that reads over whole entries holds one of their line ends, or (when another change took its own
// line end away) ends where the next entry's first line ends: it is never plain, and loses to the whole
// entries it overlaps. An entry whose value holds line ends is taken only where it joins its neighbours (it
// starts at the header or where another one ends, and ends at the trailer, the file's end or where another
// one starts), directly or through one damaged entry whose own lengths end there, and not where a damaged
// length digit explains it as well (see firstFormatReachesOverABrokenNeighbour); one whose key holds a line
// end never (it is read out of damage or other entries' bytes), and a join through a damaged neighbour
// starts at its end only where the bytes from there read so. untaken: the entries read whole and joined on
// either side, whose key holds no line end, that are not taken, in the order of the file.
std::vector<Span> likeliestSpans(const std::string& bytes, std::vector<Span>& untaken) {
    IntegerValues integers(bytes);
    std::vector<Span> readable;
    // Per entry of readable, whether its key holds a line end (it is then never taken).
    std::vector<bool> lineEndKey;
    for (std::size_t at = kHeaderLength; at < bytes.size(); ++at) {
        Span span;
        if (firstFormatReadsWholeAt(bytes, at, integers, span)) {
            readable.push_back(span);
            lineEndKey.push_back(holdsLineEnd(bytes, span.key, span.keyLength));
        }
    }
    std::vector<std::size_t> ends;
    std::vector<std::size_t> firstLineEnds;
    for (std::size_t index = 0; index < readable.size(); ++index) {
        ends.push_back(readable[index].end);
        firstLineEnds.push_back(readable[index].key - 1);
    }
    std::sort(ends.begin(), ends.end());
    // The ends of those that could be taken (see damagedNeighbourBefore), filled below.
    std::vector<std::size_t> takeableEnds;
    // readable is in the order of the starts, and so of the ends of their first lines.
    auto startsAt = [&readable](std::size_t at) {
        const auto first = std::lower_bound(readable.begin(), readable.end(), at,
                                            [](const Span& span, std::size_t start) { return span.start < start; });
        return first != readable.end() && first->start == at;
    };
    // Where the last line starts, even where it is damaged (see firstFormatLastLineAt).
    const std::size_t lastLine = firstFormatLastLineAt(bytes);
    auto joinsLeft = [&ends](const Span& span) {
        return span.start == kHeaderLength || std::binary_search(ends.begin(), ends.end(), span.start);
    };
    auto joinsRight = [&bytes, &startsAt, lastLine](const Span& span) {
        return span.end == (lastLine == std::string::npos ? bytes.size() : lastLine) || startsAt(span.end);
    };
    // Joined through a damaged neighbour: the bytes from the last end of an entry read whole before it
    // (or the header) to its start, or from its end to the next start of one (or the last line), read
    // as one entry with at most one changed byte of its first line or last line end (see
    // firstFormatChangesToEndAt). The damage then lies in that neighbour, whose own lengths end
    // exactly where this entry starts or where the next one or the last line does. Changed lengths
    // may read that neighbour whole short of this entry, to a line end of its own value: where the
    // bytes after that end read as no entry, they are read from where that reading starts, when it
    // starts at the header or where an entry read whole ends (the furthest back, where several end
    // there). Before that, where that end is where the neighbour's first line ends, read from the end
    // before it (or the header) with one changed byte, and the neighbour reads from there: a length
    // grown over whole entries to a first line that another change broke ends there.
    std::vector<std::pair<std::size_t, std::size_t>> joinedStarts;
    for (const Span& span : readable) {
        if (joinsLeft(span)) {
            joinedStarts.emplace_back(span.end, span.start);
        }
    }
    std::sort(joinedStarts.begin(), joinedStarts.end());
    // Where that neighbour before span starts, with its changes, or npos where there is none: from
    // the nearest end in endsBefore (sorted) before span.
    auto neighbourFrom = [&bytes, &joinedStarts](const std::vector<std::size_t>& endsBefore, const Span& span,
                                                 std::size_t& changes) {
        const auto after = std::lower_bound(endsBefore.begin(), endsBefore.end(), span.start);
        std::size_t from = after == endsBefore.begin() ? kHeaderLength : *(after - 1);
        changes = firstFormatChangesToEndAt(bytes, from, span.start);
        if (changes > 1) {
            // A length grown over whole entries may end where the neighbour's first line ends, that
            // line broken by one changed byte: the neighbour is then read from the end before it.
            const auto before = std::lower_bound(endsBefore.begin(), after, from);
            const std::size_t lineFrom = before == endsBefore.begin() ? kHeaderLength : *(before - 1);
            if (lineFrom < from && !holdsLineEnd(bytes, lineFrom, from - 1 - lineFrom) &&
                firstFormatReadsWithOneChange(bytes, lineFrom, from)) {
                const std::size_t fromLine = firstFormatChangesToEndAt(bytes, lineFrom, span.start);
                if (fromLine <= 1) {
                    changes = fromLine;
                    return lineFrom;
                }
            }
            const auto reading = std::lower_bound(joinedStarts.begin(), joinedStarts.end(), std::make_pair(from, std::size_t{0}));
            if (reading == joinedStarts.end() || reading->first != from) {
                return std::string::npos;
            }
            from = reading->second;
            changes = firstFormatChangesToEndAt(bytes, from, span.start);
            if (changes > 1) {
                return std::string::npos;
            }
        }
        return from;
    };
    // From the nearest end of any entry read whole, else from the nearest end of one that could be
    // taken: a damaged length whose key runs on over line ends, or whose value runs on over line ends
    // to where nothing joins it on its right, may end inside the neighbour.
    auto damagedNeighbourBefore = [&ends, &takeableEnds, &neighbourFrom](const Span& span, std::size_t& changes) {
        const std::size_t from = neighbourFrom(ends, span, changes);
        if (from != std::string::npos || takeableEnds.size() == ends.size()) {
            return from;
        }
        return neighbourFrom(takeableEnds, span, changes);
    };
    auto joinsLeftPastDamage = [&bytes, &damagedNeighbourBefore](const Span& span) {
        std::size_t changes = 0;
        const std::size_t from = damagedNeighbourBefore(span, changes);
        if (from == std::string::npos) {
            return false;
        }
        // Not where as few changes would end the neighbour where this entry ends, as a string whose
        // key ends before this entry starts (no key holds a line end): its value would then hold this
        // entry's text.
        const std::size_t holding = firstFormatChangesToEndAt(bytes, from, span.end, span.start) +
                                    (isKind(bytes[from]) && bytes[from] != 's' ? 1 : 0);
        return holding > changes;
    };
    // The first-line ends of the entries joined to something (another entry, the header or the
    // trailer) on either side; a lone one is most likely text inside other bytes that looks like one.
    // joinedStartsInOrder: the starts of those whose key holds no line end. joinedDirectly: per entry
    // of readable, whether it is one of them.
    std::vector<std::size_t> joinedFirstLineEnds;
    std::vector<std::size_t> joinedStartsInOrder;
    std::vector<bool> joinedDirectly(readable.size());
    for (std::size_t index = 0; index < readable.size(); ++index) {
        const Span& span = readable[index];
        if (joinsLeft(span) || joinsRight(span)) {
            joinedDirectly[index] = true;
            joinedFirstLineEnds.push_back(span.key - 1);
            if (!lineEndKey[index]) {
                joinedStartsInOrder.push_back(span.start);
            }
        }
    }
    FirstFormatChains chains(readable, lineEndKey);
    // To the next start of any entry read whole, else to the next start of one joined directly on a
    // side: text shaped as an entry inside the damaged neighbour's value, joined to nothing, may start
    // before the entry after that neighbour. Either way, where the entry starting there is joined
    // directly on its right, to its end too: the text of an entry closing the damaged neighbour's
    // value is joined to the entry after that neighbour. And where the next entry read whole runs on
    // over the entries read whole one after another from the first start after its own up to its
    // end, to that start: text shaped as a first line inside that value may claim a length reaching
    // over the entries after it.
    auto joinsRightPastDamage = [&bytes, &readable, &joinedStartsInOrder, &joinsRight, &chains,
                                 lastLine](const Span& span) {
        const auto reachesOrCloses = [&](std::vector<Span>::const_iterator other) {
            return firstFormatChangesToEndAt(bytes, span.end, other->start) <= 1 ||
                   (joinsRight(*other) && firstFormatChangesToEndAt(bytes, span.end, other->end) <= 1);
        };
        const auto next = std::upper_bound(readable.cbegin(), readable.cend(), span.end,
                                           [](std::size_t end, const Span& other) { return end < other.start; });
        if (next != readable.cend() && reachesOrCloses(next)) {
            return true;
        }
        if (next != readable.cend()) {
            const std::size_t over = chains.after(next->start);
            if (over != std::string::npos && chains.start(over) < next->end && chains.reaches(over, next->end) &&
                firstFormatChangesToEndAt(bytes, span.end, chains.start(over)) <= 1) {
                return true;
            }
        }
        const auto joined = std::upper_bound(joinedStartsInOrder.begin(), joinedStartsInOrder.end(), span.end);
        if (joined != joinedStartsInOrder.end() && (next == readable.cend() || *joined != next->start) &&
            reachesOrCloses(std::lower_bound(readable.cbegin(), readable.cend(), *joined,
                                             [](const Span& other, std::size_t start) { return other.start < start; }))) {
            return true;
        }
        return lastLine != std::string::npos && lastLine > span.end &&
               firstFormatChangesToEndAt(bytes, span.end, lastLine) <= 1;
    };
    // Could be taken: its key holds no line end, and its value holds none or it is joined on its
    // right, directly or through one damaged entry (its left is not asked, so this stays one pass).
    for (std::size_t index = 0; index < readable.size(); ++index) {
        const Span& span = readable[index];
        const std::size_t value = span.key + span.keyLength;
        if (!lineEndKey[index] && (!holdsLineEnd(bytes, value, span.end - 1 - value) ||
                                   (joinedDirectly[index] && joinsRight(span)) || joinsRightPastDamage(span))) {
            takeableEnds.push_back(span.end);
        }
    }
    std::sort(takeableEnds.begin(), takeableEnds.end());
    // True when the entry whose first line ends at lineEnd is joined to something, directly or
    // through one damaged neighbour (asked only where a reading joined on its left ends there).
    auto joinedFirstLineEndsAt = [&](std::size_t lineEnd) {
        if (std::binary_search(joinedFirstLineEnds.begin(), joinedFirstLineEnds.end(), lineEnd)) {
            return true;
        }
        const auto other = std::lower_bound(readable.begin(), readable.end(), lineEnd,
                                            [](const Span& span, std::size_t end) { return span.key - 1 < end; });
        std::size_t changes = 0;
        return other != readable.end() && other->key - 1 == lineEnd &&
               !lineEndKey[static_cast<std::size_t>(other - readable.begin())] &&
               (damagedNeighbourBefore(*other, changes) != std::string::npos || joinsRightPastDamage(*other));
    };
    std::vector<Span> found;
    std::vector<bool> plain;
    std::vector<bool> joined;
    std::vector<Span> joinedAnywhere;
    for (std::size_t index = 0; index < readable.size(); ++index) {
        const Span& span = readable[index];
        const std::size_t value = span.key + span.keyLength;
        if (lineEndKey[index]) {
            continue;
        }
        const bool lineEndFree = !holdsLineEnd(bytes, value, span.end - 1 - value);
        const bool left = joinedDirectly[index] && joinsLeft(span);
        const bool right = joinedDirectly[index] && (!left || joinsRight(span));
        if (left || right) {
            joinedAnywhere.push_back(span);
        }
        if (lineEndFree || ((left || joinsLeftPastDamage(span)) && (right || joinsRightPastDamage(span)) &&
                            !firstFormatReachesOverABrokenNeighbour(bytes, span, chains))) {
            // An entry joined on its left is not undone by a lone one whose first line its own key
            // and value read as.
            const bool endsAtAFirstLine =
                std::binary_search(firstLineEnds.begin(), firstLineEnds.end(), span.end - 1) &&
                (!left || joinedFirstLineEndsAt(span.end - 1));
            found.push_back(span);
            plain.push_back(lineEndFree && !endsAtAFirstLine);
            joined.push_back(left || right);
        }
    }
    // best[i]: the most plain entries, then the most joined to another one, the header or the
    // trailer, then covered bytes, of a choice among found[i...];
    // next[i]: the entry after found[i] when it is taken, else found.size() + 1.
    const std::size_t count = found.size();
    std::vector<std::tuple<std::size_t, std::size_t, std::size_t>> best(count + 1);
    std::vector<std::size_t> next(count, count + 1);
    for (std::size_t i = count; i-- > 0;) {
        const std::size_t after =
            static_cast<std::size_t>(std::lower_bound(found.begin() + static_cast<std::ptrdiff_t>(i), found.end(),
                                                      found[i].end,
                                                      [](const Span& span, std::size_t end) { return span.start < end; }) -
                                     found.begin());
        const std::tuple<std::size_t, std::size_t, std::size_t> taken(
            std::get<0>(best[after]) + (plain[i] ? 1 : 0), std::get<1>(best[after]) + (joined[i] ? 1 : 0),
            std::get<2>(best[after]) + (found[i].end - found[i].start));
        best[i] = best[i + 1];
        if (taken > best[i + 1]) {
            best[i] = taken;
            next[i] = after;
        }
    }
    std::vector<Span> chosen;
    for (std::size_t i = 0; i < count;) {
        if (next[i] <= count) {
            chosen.push_back(found[i]);
            i = next[i];
        } else {
            ++i;
        }
    }
    untaken.clear();
    auto taken = chosen.begin();
    for (const Span& span : joinedAnywhere) {
        while (taken != chosen.end() && taken->start < span.start) {
            ++taken;
        }
        if (taken == chosen.end() || taken->start != span.start) {
            untaken.push_back(span);
        }
    }
    return chosen;
}


// A key read past the header: its bytes, where they start, and the span its entry reads whole as
// (an index into the spans taken), or npos when its value does not read.
struct FirstFormatKeyRead {
    std::size_t key = 0;
    std::size_t keyLength = 0;
    std::size_t span = std::string::npos;
};

// The keys read in the order of the file: those of the spans taken and, in the bytes between two of
// them (or the header or the trailer), those of the entries that follow one another from where the
// one before ends, whose first line reads and whose line end stands where its lengths put it,
// whether their values read or not (a damaged length may read another key's prefix: not counted),
// then those of the untaken entries (see likeliestSpans) that lie after those and before the next
// span taken: an entry read whole and joined to something counts where it stands, though its value
// is not taken (a damaged copy of its key is then not read unopposed).
std::vector<FirstFormatKeyRead> firstFormatKeysRead(const std::string& bytes, const std::vector<Span>& spans,
                                                    const std::vector<Span>& untaken) {
    std::vector<FirstFormatKeyRead> reads;
    std::size_t from = kHeaderLength;
    auto other = untaken.begin();
    for (std::size_t index = 0; index <= spans.size(); ++index) {
        const std::size_t to = index < spans.size() ? spans[index].start : bytes.size();
        std::size_t at = from;
        while (at < to) {
            std::size_t cursor = at + 2;
            std::uint64_t keyLength = 0;
            std::uint64_t valueLength = 0;
            if (to - at < 2 || !isKind(bytes[at]) || bytes[at + 1] != ' ' ||
                !readNumber(bytes.data(), to, cursor, ' ', to, keyLength) ||
                !readNumber(bytes.data(), to, cursor, '\n', to, valueLength) || keyLength > to - cursor ||
                holdsLineEnd(bytes, cursor, keyLength)) {
                break;
            }
            if (valueLength >= to - cursor - keyLength || bytes[cursor + keyLength + valueLength] != '\n') {
                break;
            }
            reads.push_back({cursor, keyLength, std::string::npos});
            at = cursor + keyLength + valueLength + 1;
        }
        for (; other != untaken.end() && other->start < to; ++other) {
            if (other->start >= at && other->end <= to) {
                reads.push_back({other->key, other->keyLength, std::string::npos});
            }
        }
        if (index < spans.size()) {
            reads.push_back({spans[index].key, spans[index].keyLength, index});
            from = spans[index].end;
        }
    }
    return reads;
}

// The vote of the keys between two copies of one key (first < later, indexes into reads) on which is
// real: positive for later, negative for first. A save writes keys in order: below the key, they
// stand before the real copy; above it, after it. The 32 nearest on each side vote, each only where
// it stands in order between the keys read just before first and just after later (one out of
// order with those may itself be damaged; where there is no such key, none votes). Keys are compared
// by rank (their place in key order, one for all copies of a key), so a vote never reads a key's bytes.
std::ptrdiff_t firstFormatVotes(const std::vector<std::size_t>& ranks, std::size_t first, std::size_t later) {
    if (first == 0 || later + 1 >= ranks.size()) {
        return 0;
    }
    const std::size_t key = ranks[first];
    const std::size_t before = ranks[first - 1];
    const std::size_t after = ranks[later + 1];
    std::ptrdiff_t votes = 0;
    const auto vote = [&](std::size_t index) {
        const std::size_t between = ranks[index];
        if (before < between && between < after) {
            votes += between < key ? 1 : key < between ? -1 : 0;
        }
    };
    const std::size_t nearest = 32;
    const std::size_t leftEnd = std::min(later, first + 1 + nearest);
    for (std::size_t index = first + 1; index < leftEnd; ++index) {
        vote(index);
    }
    for (std::size_t index = std::max(leftEnd, later > nearest ? later - nearest : 0); index < later; ++index) {
        vote(index);
    }
    return votes;
}

bool firstFormatHoldsChange(const FirstFormatKeyRead& read,
                            const std::vector<std::pair<std::size_t, std::uint8_t>>& changes) {
    return std::any_of(changes.begin(), changes.end(), [&read](const std::pair<std::size_t, std::uint8_t>& change) {
        return change.first >= read.key && change.first - read.key < read.keyLength;
    });
}

} // namespace

std::size_t salvageFirstFormat(const std::string& bytes, SGUserDefaultStore::Entries& out, bool& exact,
                               std::vector<std::string>* undecided) {
    out.clear();
    if (undecided) {
        undecided->clear();
    }
    // Where the entries were written: known exactly when only the trailer is damaged (looked at
    // first, so that damaged checksum digits never point at an entry) or one flipped bit that the
    // checksum singles out explains it (that bit then reads as it was written), else the likeliest
    // reading of what is there.
    std::vector<Span> spans;
    std::vector<Span> untaken;
    exact = true;
    if (!spansBeforeDamagedTrailer(bytes, spans)) {
        if (readBeforeOneFlippedBit(bytes, out)) {
            return out.size();
        }
        exact = false;
        spans = likeliestSpans(bytes, untaken);
    }
    // Every key read counts where it stands, whether its value reads or not; of a key read more than
    // once, a copy is taken where it is the real one against every other copy, and none where nothing
    // decides (the undamaged entry is then lost, never given another's value).
    const std::vector<FirstFormatKeyRead> reads = firstFormatKeysRead(bytes, spans, untaken);
    std::map<std::string_view, std::vector<std::size_t>> copies;
    for (std::size_t index = 0; index < reads.size(); ++index) {
        copies[std::string_view(bytes).substr(reads[index].key, reads[index].keyLength)].push_back(index);
    }
    // Each read's key by its place in key order: the keys' bytes are compared once, here.
    std::vector<std::size_t> ranks(reads.size());
    std::size_t rank = 0;
    for (const auto& entry : copies) {
        for (std::size_t index : entry.second) {
            ranks[index] = rank;
        }
        ++rank;
    }
    // The single changed bytes that make the checksum whole, worked out once, for the first key read
    // twice that the keys between do not settle.
    bool changesFound = false;
    std::vector<std::pair<std::size_t, std::uint8_t>> changes;
    // Which of two copies is real: the keys between decide; where they do not, the one copy whose key
    // one changed byte makes the checksum whole is the damaged one; else npos.
    const auto realCopy = [&](std::size_t first, std::size_t later) {
        const std::ptrdiff_t votes = firstFormatVotes(ranks, first, later);
        if (votes != 0) {
            return votes > 0 ? later : first;
        }
        if (!changesFound) {
            changesFound = true;
            std::uint32_t stored = 0;
            const std::size_t trailer = findTrailer(bytes, stored);
            if (trailer != std::string::npos) {
                changes = singleByteChanges(bytes, trailer, stored);
            }
        }
        const bool inFirst = firstFormatHoldsChange(reads[first], changes);
        const bool inLater = firstFormatHoldsChange(reads[later], changes);
        return inFirst == inLater ? std::string::npos : inFirst ? later : first;
    };
    for (const auto& [key, at] : copies) {
        const std::size_t taken = copyBeatingEveryOther(at, std::string::npos, realCopy);
        if (taken != std::string::npos && reads[taken].span != std::string::npos) {
            SGUserDefaultStore::Value value;
            Span read;
            readSpan(bytes, spans[reads[taken].span].start, read, &value);
            out.emplace_hint(out.end(), std::string(key), std::move(value));
        } else if (taken == std::string::npos && undecided) {
            undecided->emplace_back(key);
        }
    }
    return out.size();
}

} // namespace userdefaults
} // namespace sg
