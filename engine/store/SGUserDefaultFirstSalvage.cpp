#include "engine/store/SGUserDefaultFirstSalvage.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/store/SGCrc32.h"
#include "engine/store/SGUserDefaultFormat.h"
#include "engine/store/SGUserDefaultFirstMend.h"
#include "engine/store/SGUserDefaultFirstReading.h"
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

bool firstKeyHoldsLineEnd(const std::string& bytes, std::size_t at, std::size_t length) {
    return length > 0 && std::memchr(bytes.data() + at, '\n', length) != nullptr;
}

// A key read past the header: where its entry starts (its first line) and ends as read, and whether
// that entry is one taken (its value then reads). Its key is found again from its first line
// (firstFormatKeyOf), so that a read costs no more than it must in a store of millions.
struct FirstFormatKeyRead {
    std::size_t start = 0;
    std::size_t end = 0;
    bool taken = false;
};

// The key of a read: the bytes after its first line, at the length that line gives.
std::string_view firstFormatKeyOf(const std::string& bytes, const FirstFormatKeyRead& read) {
    std::size_t cursor = read.start + 2;
    std::uint64_t keyLength = 0;
    std::uint64_t valueLength = 0;
    readNumber(bytes.data(), read.end, cursor, ' ', read.end, keyLength);
    readNumber(bytes.data(), read.end, cursor, '\n', read.end, valueLength);
    return std::string_view(bytes).substr(cursor, static_cast<std::size_t>(keyLength));
}

// The keys read in the order of the file: those of the spans taken and, in the bytes between two of
// them (or the header or the trailer), those of the entries that follow one another from where the
// one before ends, whose first line reads and whose line end stands where its lengths put it,
// whether their values read or not (a damaged length may read another key's prefix: not counted),
// then those of the untaken entries (see rule 8) that start after those or inside the span taken
// before, and before the next span taken (running on over it or not): an entry read whole and joined
// to something counts where it stands, though its value is not taken (a damaged copy of its key is
// then not read unopposed).
std::vector<FirstFormatKeyRead> firstFormatKeysRead(const std::string& bytes, const std::vector<Span>& spans,
                                                    const std::vector<Span>& untaken) {
    std::vector<FirstFormatKeyRead> reads;
    std::size_t from = kHeaderLength;
    auto other = untaken.begin();
    for (std::size_t index = 0; index <= spans.size(); ++index) {
        const std::size_t to = index < spans.size() ? spans[index].start : bytes.size();
        // Untaken entries starting inside the span taken before (its damaged length ran over their
        // first line) stand where they start, before what follows that span.
        for (; other != untaken.end() && other->start < from; ++other) {
            reads.push_back({other->start, other->end, false});
        }
        std::size_t at = from;
        while (at < to) {
            std::size_t cursor = at + 2;
            std::uint64_t keyLength = 0;
            std::uint64_t valueLength = 0;
            if (to - at < 2 || !isKind(bytes[at]) || bytes[at + 1] != ' ' ||
                !readNumber(bytes.data(), to, cursor, ' ', to, keyLength) ||
                !readNumber(bytes.data(), to, cursor, '\n', to, valueLength) || keyLength > to - cursor ||
                firstKeyHoldsLineEnd(bytes, cursor, keyLength)) {
                break;
            }
            if (valueLength >= to - cursor - keyLength || bytes[cursor + keyLength + valueLength] != '\n') {
                break;
            }
            reads.push_back({at, cursor + keyLength + valueLength + 1, false});
            at = cursor + keyLength + valueLength + 1;
        }
        for (; other != untaken.end() && other->start < to; ++other) {
            if (other->start >= at) {
                reads.push_back({other->start, other->end, false});
            }
        }
        if (index < spans.size()) {
            reads.push_back({spans[index].start, spans[index].end, true});
            from = spans[index].end;
        }
    }
    return reads;
}

// The keys read right after the first copy and right before the later one that weigh a pair of copies:
// text read as keys may copy one key many times over, and this bounds each pair's work.
const std::size_t kMostVotersEachSide = 32;
// The most changed bytes a damaged store may hold for the reading to promise that no entry is given
// another's value: a copy that only more could have made is real.
const std::size_t kMostChangedBytes = 3;

// The runs of bytes between the header's end and the last line that no entry taken covers, in order,
// but for those whose every byte some entry reading whole (of whole, sorted by start) covers: text
// inside values that read whole is bytes as written, not damage.
using FirstFormatRuns = std::vector<std::pair<std::size_t, std::size_t>>;

FirstFormatRuns firstFormatUncovered(const std::vector<Span>& spans, const std::vector<Span>& whole,
                                     std::size_t lastLine) {
    FirstFormatRuns runs;
    // The entries reading whole cover, from covered on, up to reach without a gap.
    auto next = whole.begin();
    std::size_t covered = 0;
    std::size_t reach = 0;
    const auto add = [&](std::size_t from, std::size_t to) {
        for (; next != whole.end() && next->start <= std::max(from, reach); ++next) {
            if (next->start > reach) {
                covered = next->start;
            }
            reach = std::max(reach, next->end);
        }
        if (!(covered <= from && reach >= to)) {
            runs.emplace_back(from, to);
        }
    };
    std::size_t from = kHeaderLength;
    for (const Span& span : spans) {
        if (span.start > from) {
            add(from, span.start);
        }
        from = std::max(from, span.end);
    }
    if (lastLine > from) {
        add(from, lastLine);
    }
    return runs;
}

// The fewest changed bytes with which the copy fake was made by damage while the other copy is real:
// one for fake's key, one for each key between standing on fake's side (damage must have moved it
// there), and one for each run of uncovered bytes that touches (holds, or starts or ends at) neither
// fake's entry nor one of those keys' entries, since the bytes that made those could not have made it.
std::size_t firstFormatCostOfFake(const std::vector<FirstFormatKeyRead>& reads, const FirstFormatRuns& runs,
                                  std::size_t fake, const std::vector<std::size_t>& moved) {
    // The runs an entry touches are those from the first ending at or after its start to the last
    // starting at or before its end: a range of indexes, however far the entry reaches.
    std::vector<std::pair<std::size_t, std::size_t>> touched;
    const auto touch = [&](const FirstFormatKeyRead& read) {
        const auto from = std::lower_bound(runs.begin(), runs.end(), read.start,
                                           [](const std::pair<std::size_t, std::size_t>& r, std::size_t at) { return r.second < at; });
        const auto to = std::upper_bound(from, runs.end(), read.end,
                                         [](std::size_t at, const std::pair<std::size_t, std::size_t>& r) { return at < r.first; });
        if (from < to) {
            touched.emplace_back(static_cast<std::size_t>(from - runs.begin()), static_cast<std::size_t>(to - runs.begin()));
        }
    };
    touch(reads[fake]);
    for (const std::size_t index : moved) {
        touch(reads[index]);
    }
    std::sort(touched.begin(), touched.end());
    std::size_t distinct = 0;
    std::size_t reached = 0;
    for (const auto& [from, to] : touched) {
        distinct += to > std::max(from, reached) ? to - std::max(from, reached) : 0;
        reached = std::max(reached, to);
    }
    return 1 + moved.size() + (runs.size() - distinct);
}

// Which of two copies of one key (first < later, indexes into reads) the keys between name real: later,
// first, or npos where they do not decide. A save writes keys in order: below the key, a key between
// stands on the later copy's side; above it, on the first's. Each counts only where it stands in order
// between the keys read just before first and just after later (one out of order with those may itself
// be damaged); the header stands below every key and the last line above every key, so where no key is
// read before first (or after later) that side bounds nothing. A copy is real where a key between
// stands on its side, it being real takes at most kMostChangedBytes changed bytes and the other being
// real more (firstFormatCostOfFake); where both take more, the store is damaged beyond that, and the
// copy with more keys between on its side is real. Keys are compared by rank (their place in key
// order, one for all copies of a key), so a vote never reads a key's bytes.
std::size_t firstFormatKeysBetweenDecide(const std::vector<std::size_t>& ranks,
                                         const std::vector<FirstFormatKeyRead>& reads, const FirstFormatRuns& runs,
                                         std::size_t first, std::size_t later) {
    const std::size_t key = ranks[first];
    const bool bounded = first > 0;
    const std::size_t before = bounded ? ranks[first - 1] : 0;
    const std::size_t after = later + 1 < ranks.size() ? ranks[later + 1] : ranks.size();
    std::vector<std::size_t> forLater;
    std::vector<std::size_t> forFirst;
    const auto vote = [&](std::size_t index) {
        const std::size_t between = ranks[index];
        if ((!bounded || before < between) && between < after && between != key) {
            (between < key ? forLater : forFirst).push_back(index);
        }
    };
    const std::size_t leftEnd = std::min(later, first + 1 + kMostVotersEachSide);
    for (std::size_t index = first + 1; index < leftEnd; ++index) {
        vote(index);
    }
    for (std::size_t index = std::max(leftEnd, later > kMostVotersEachSide ? later - kMostVotersEachSide : 0);
         index < later; ++index) {
        vote(index);
    }
    // With no key on either side, nothing names a copy (nor is there a majority): no count is needed.
    if (forLater.empty() && forFirst.empty()) {
        return std::string::npos;
    }
    // Later fake: first real, and every key between on the later copy's side was moved there.
    const std::size_t laterFake = firstFormatCostOfFake(reads, runs, later, forLater);
    const std::size_t firstFake = firstFormatCostOfFake(reads, runs, first, forFirst);
    const bool firstMayBeReal = laterFake <= kMostChangedBytes;
    const bool laterMayBeReal = firstFake <= kMostChangedBytes;
    // The keys between decide only where one stands on the side of the copy they name.
    if (firstMayBeReal != laterMayBeReal) {
        return (firstMayBeReal ? forFirst : forLater).empty() ? std::string::npos : firstMayBeReal ? first : later;
    }
    // Beyond the damage the promise covers either way: the keys between decide as they stand.
    if (!firstMayBeReal && forLater.size() != forFirst.size()) {
        return forLater.size() > forFirst.size() ? later : first;
    }
    return std::string::npos;
}

bool firstFormatHoldsChange(const std::string& bytes, const FirstFormatKeyRead& read,
                            const std::vector<std::pair<std::size_t, std::uint8_t>>& changes) {
    const std::string_view key = firstFormatKeyOf(bytes, read);
    const std::size_t at = static_cast<std::size_t>(key.data() - bytes.data());
    return std::any_of(changes.begin(), changes.end(), [&](const std::pair<std::size_t, std::uint8_t>& change) {
        return change.first >= at && change.first - at < key.size();
    });
}

// What the rules below share while a damaged store is read: the bytes, the likeliest reading once a
// rule has asked for it, and where the entries read go.
struct FirstSalvageRun {
    const std::string& bytes;
    SGUserDefaultStore::Entries& out;
    bool& exact;
    std::vector<std::string>* undecided;
    // Made by the first rule that asks for it (rules 3 to 6), with the entries it takes.
    std::unique_ptr<FirstReading> reading;
    std::vector<Span> spans;
};

// Rules 3 to 6: the likeliest reading and the entries every best one takes, worked out once.
FirstReading& firstLikeliestReading(FirstSalvageRun& run) {
    if (!run.reading) {
        run.reading = std::make_unique<FirstReading>(run.bytes);
        run.spans = run.reading->taken();
    }
    return *run.reading;
}

// Rule 8: the keys read, where they stand: those of the entries taken, those of entries one after
// another between them, and, where a likeliest reading was made, those of whole entries joined on a side
// (starting at the header's end or where another ends, or ending where another starts or at the last
// line) that it did not take. Nothing asks the reading or the spans taken afterwards (the reads hold
// where each entry starts): both go here, before the reads are laid out.
std::vector<FirstFormatKeyRead> firstKeysRead(FirstSalvageRun& run) {
    std::vector<Span> untaken;
    if (run.reading) {
        const std::vector<Span>& whole = run.reading->whole();
        std::vector<std::size_t> ends;
        for (const Span& span : whole) {
            ends.push_back(span.end);
        }
        std::sort(ends.begin(), ends.end());
        auto taken = run.spans.begin();
        for (const Span& span : whole) {
            while (taken != run.spans.end() && taken->start < span.start) {
                ++taken;
            }
            if (taken != run.spans.end() && taken->start == span.start) {
                continue;
            }
            const bool left = span.start == kHeaderLength || std::binary_search(ends.begin(), ends.end(), span.start);
            const bool right = span.end == run.reading->lastLine() || run.reading->wholeAt(span.end) != std::string::npos;
            if (left || right) {
                untaken.push_back(span);
            }
        }
    }
    run.reading.reset();
    const std::vector<Span> spans = std::move(run.spans);
    run.spans.clear();
    return firstFormatKeysRead(run.bytes, spans, untaken);
}

// Rule 9, over the keys of rule 8: each key read once is read with its entry's value where that reads;
// of a key read twice, the keys read between decide, else the copy whose key one changed byte makes the
// checksum whole is the damaged one, else neither is kept (undecided names it).
void firstSettleKeys(FirstSalvageRun& run) {
    const std::string& bytes = run.bytes;
    const FirstFormatRuns runs =
        run.reading ? firstFormatUncovered(run.spans, run.reading->whole(), run.reading->lastLine()) : FirstFormatRuns{};
    const std::vector<FirstFormatKeyRead> reads = firstKeysRead(run);
    std::map<std::string_view, std::vector<std::size_t>> copies;
    for (std::size_t index = 0; index < reads.size(); ++index) {
        copies[firstFormatKeyOf(bytes, reads[index])].push_back(index);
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
    const auto realCopy = [&](std::size_t first, std::size_t later) {
        const std::size_t decided = firstFormatKeysBetweenDecide(ranks, reads, runs, first, later);
        if (decided != std::string::npos) {
            return decided;
        }
        if (!changesFound) {
            changesFound = true;
            std::uint32_t stored = 0;
            const std::size_t trailer = findTrailer(bytes, stored);
            if (trailer != std::string::npos) {
                changes = singleByteChanges(bytes, trailer, stored);
            }
        }
        const bool inFirst = firstFormatHoldsChange(bytes, reads[first], changes);
        const bool inLater = firstFormatHoldsChange(bytes, reads[later], changes);
        return inFirst == inLater ? std::string::npos : inFirst ? later : first;
    };
    for (const auto& [key, at] : copies) {
        const std::size_t taken = copyBeatingEveryOther(at, std::string::npos, realCopy);
        if (taken != std::string::npos && reads[taken].taken) {
            SGUserDefaultStore::Value value;
            Span read;
            readSpan(bytes, reads[taken].start, read, &value);
            run.out.emplace_hint(run.out.end(), std::string(key), std::move(value));
        } else if (taken == std::string::npos && run.undecided) {
            run.undecided->emplace_back(key);
        }
    }
}

// Rule 1: only the last line damaged; every entry read as written (its keys settled by rules 8 and 9).
bool firstOnlyTheLastLine(FirstSalvageRun& run) {
    if (!spansBeforeDamagedTrailer(run.bytes, run.spans)) {
        return false;
    }
    run.exact = true;
    firstSettleKeys(run);
    return true;
}

// Rule 2: the one flipped bit that the checksum singles out, read as written.
bool firstOneFlippedBit(FirstSalvageRun& run) {
    if (!readBeforeOneFlippedBit(run.bytes, run.out)) {
        return false;
    }
    run.exact = true;
    return true;
}

// Rule 7: a reading the last line's count and checksum confirm, its mended entries as mended.
bool firstConfirmedByTheLastLine(FirstSalvageRun& run) {
    if (!readConfirmedByTheLastLine(run.bytes, firstLikeliestReading(run), run.out)) {
        return false;
    }
    run.exact = true;
    return true;
}

// Rules 3 to 6, then 8 and 9: the entries every best reading takes, their keys settled.
bool firstBestReading(FirstSalvageRun& run) {
    firstLikeliestReading(run);
    firstSettleKeys(run);
    return true;
}

// A rule of the reading of a damaged first-format store (docs/progress-store.md, "Reading the format
// before"): its name, and what it does: true where it read the store, false where it passes it on to
// the next row untouched (a reading it asked for is kept for the rows after it).
struct FirstFormatRule {
    const char* name;
    bool (*decide)(FirstSalvageRun& run);
};

// In the document's order of precedence; the last row always reads the store.
const FirstFormatRule kFirstFormatRules[] = {
    {"only the last line damaged", &firstOnlyTheLastLine},
    {"one flipped bit", &firstOneFlippedBit},
    {"confirmed by the last line", &firstConfirmedByTheLastLine},
    {"the likeliest reading", &firstBestReading},
};

} // namespace

std::size_t salvageFirstFormat(const std::string& bytes, SGUserDefaultStore::Entries& out, bool& exact,
                               std::vector<std::string>* undecided) {
    out.clear();
    if (undecided) {
        undecided->clear();
    }
    exact = false;
    FirstSalvageRun run{bytes, out, exact, undecided, nullptr, {}};
    for (const FirstFormatRule& rule : kFirstFormatRules) {
        if (rule.decide(run)) {
            break;
        }
    }
    return out.size();
}

} // namespace userdefaults
} // namespace sg
