#include "engine/platform/SGUserDefaultFirstSalvage.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <tuple>
#include <vector>

#include "engine/platform/SGUserDefaultFormat.h"

namespace sg {
namespace userdefaults {

namespace {

// Bytes before the trailer up to which CRC-32 tells one flipped bit from any two: its Hamming distance
// is 4 up to 91,607 bits of data, so no two flipped bits give the checksum of one.
const std::size_t kMostBytesForABitRepair = 91607 / 8;

// The entries of the whole first-format store that one flipped bit before the trailer gives back,
// that bit read as it was written: the only single flipped bit that makes the checksum whole, the
// store reading whole with it, within kMostBytesForABitRepair (so that one or two flipped bits are
// never mistaken for one other). Else false (out untouched): a repair the checksum does not
// guarantee would risk changing an undamaged entry.
bool readBeforeOneFlippedBit(const std::string& bytes, SGUserDefaultStore::Entries& out) {
    std::uint32_t stored = 0;
    const std::size_t trailer = findTrailer(bytes, stored);
    if (trailer == std::string::npos || trailer > kMostBytesForABitRepair) {
        return false;
    }
    std::vector<std::pair<std::size_t, std::uint8_t>> flips;
    for (const auto& change : singleByteChanges(bytes, trailer, stored)) {
        if ((change.second & (change.second - 1)) == 0) {
            flips.push_back(change);
        }
    }
    if (flips.size() != 1) {
        return false;
    }
    std::string repaired = bytes;
    repaired[flips[0].first] = static_cast<char>(repaired[flips[0].first] ^ static_cast<char>(flips[0].second));
    SGUserDefaultStore::Entries entries;
    if (repaired.compare(0, kHeaderLength, kFirstHeader) != 0 || !readWhole(repaired, entries, nullptr)) {
        return false;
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

bool holdsLineEnd(const std::string& bytes, std::size_t at, std::size_t length) {
    return length > 0 && std::memchr(bytes.data() + at, '\n', length) != nullptr;
}

// The entries that read whole anywhere past the header, chosen so that none overlaps another: the
// most plain ones, then the most joined to another one, the header or the trailer, then the most bytes
// covered. A plain entry's key and value hold no line end, and it does not end where another entry's
// first line ends (for an entry joined on its left, another entry joined to something: a lone one
// is most likely the first entry's key and value read as a first line). A damaged length that reads
// over whole entries holds one of their line ends, or (when another change took its own line end
// away) ends where the next entry's first line ends: it is never plain, and loses to the whole
// entries it overlaps. An entry whose value holds line ends is taken only where it joins its
// neighbours (it starts at the header or where another one ends, and ends at the trailer, the file's
// end or where another one starts); one whose key holds a line end never (it is read out of damage
// or other entries' bytes).
std::vector<Span> likeliestSpans(const std::string& bytes) {
    std::vector<Span> readable;
    for (std::size_t at = kHeaderLength; at < bytes.size(); ++at) {
        Span span;
        if (readSpan(bytes, at, span, nullptr) == nullptr) {
            readable.push_back(span);
        }
    }
    std::vector<std::size_t> ends;
    std::vector<std::size_t> firstLineEnds;
    for (const Span& span : readable) {
        ends.push_back(span.end);
        firstLineEnds.push_back(span.key - 1);
    }
    std::sort(ends.begin(), ends.end());
    // readable is in the order of the starts, and so of the ends of their first lines.
    auto startsAt = [&readable](std::size_t at) {
        const auto first = std::lower_bound(readable.begin(), readable.end(), at,
                                            [](const Span& span, std::size_t start) { return span.start < start; });
        return first != readable.end() && first->start == at;
    };
    auto joinsLeft = [&ends](const Span& span) {
        return span.start == kHeaderLength || std::binary_search(ends.begin(), ends.end(), span.start);
    };
    auto joinsRight = [&bytes, &startsAt](const Span& span) {
        return span.end == bytes.size() || bytes.compare(span.end, 4, "end ") == 0 || startsAt(span.end);
    };
    // The first-line ends of the entries joined to something (another entry, the header or the
    // trailer) on either side; a lone one is most likely text inside other bytes that looks like one.
    std::vector<std::size_t> joinedFirstLineEnds;
    for (const Span& span : readable) {
        if (joinsLeft(span) || joinsRight(span)) {
            joinedFirstLineEnds.push_back(span.key - 1);
        }
    }
    std::vector<Span> found;
    std::vector<bool> plain;
    std::vector<bool> joined;
    for (const Span& span : readable) {
        const std::size_t value = span.key + span.keyLength;
        if (holdsLineEnd(bytes, span.key, span.keyLength)) {
            continue;
        }
        const bool lineEndFree = !holdsLineEnd(bytes, value, span.end - 1 - value);
        const bool left = joinsLeft(span);
        const bool right = joinsRight(span);
        if (lineEndFree || (left && right)) {
            // An entry joined on its left is not undone by a lone one whose first line its own key
            // and value read as.
            const std::vector<std::size_t>& against = left ? joinedFirstLineEnds : firstLineEnds;
            found.push_back(span);
            plain.push_back(lineEndFree && !std::binary_search(against.begin(), against.end(), span.end - 1));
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
    return chosen;
}


} // namespace

std::size_t salvageFirstFormat(const std::string& bytes, SGUserDefaultStore::Entries& out, bool& exact) {
    out.clear();
    // Where the entries were written: known exactly when only the trailer is damaged (looked at
    // first, so that damaged checksum digits never point at an entry) or one flipped bit that the
    // checksum singles out explains it (that bit then reads as it was written), else the likeliest
    // reading of what is there.
    std::vector<Span> spans;
    exact = true;
    if (!spansBeforeDamagedTrailer(bytes, spans)) {
        if (readBeforeOneFlippedBit(bytes, out)) {
            return out.size();
        }
        exact = false;
        spans = likeliestSpans(bytes);
    }
    std::vector<std::string> keys;
    keys.reserve(spans.size());
    for (const Span& span : spans) {
        keys.push_back(bytes.substr(span.key, span.keyLength));
    }
    // A save writes the keys in order, so of a key read twice (damage turned one key into another) the
    // keys between the two copies tell which is real: below the key, they stand in order before the
    // later copy; above it, after the earlier one. The most of the nearest ones on each side decide,
    // so one damaged neighbour cannot; a tie keeps the first.
    const std::size_t nearest = 32;
    std::map<std::string, std::size_t> chosen;
    for (std::size_t at = 0; at < spans.size(); ++at) {
        const auto [place, added] = chosen.emplace(keys[at], at);
        if (added) {
            continue;
        }
        const std::size_t first = place->second;
        std::ptrdiff_t later = 0;
        const auto vote = [&](std::size_t k) {
            later += keys[k] < keys[at] ? 1 : keys[at] < keys[k] ? -1 : 0;
        };
        const std::size_t leftEnd = std::min(at, first + 1 + nearest);
        for (std::size_t k = first + 1; k < leftEnd; ++k) {
            vote(k);
        }
        for (std::size_t k = std::max(leftEnd, at > nearest ? at - nearest : 0); k < at; ++k) {
            vote(k);
        }
        if (later > 0) {
            place->second = at;
        }
    }
    for (const auto& [key, at] : chosen) {
        SGUserDefaultStore::Value value;
        Span read;
        readSpan(bytes, spans[at].start, read, &value);
        out.emplace_hint(out.end(), key, std::move(value));
    }
    return out.size();
}

} // namespace userdefaults
} // namespace sg
