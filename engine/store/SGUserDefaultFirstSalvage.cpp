#include "engine/store/SGUserDefaultFirstSalvage.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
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
// A key read past the header: where its entry starts (its first line), and whether that entry is one
// taken (its value then reads; after rule 9, whether it is the copy kept). Its key and end are found
// again from its first line, so that a read costs 8 bytes beside the entries read (see "What reading a
// damaged file costs").
struct FirstFormatKeyRead {
    std::uint64_t start : 63;
    std::uint64_t taken : 1;
};

// The runs of bytes between the header's end and the last line that no entry taken covers, in order.
using FirstFormatRuns = std::vector<std::pair<std::size_t, std::size_t>>;

// The most changed bytes a damaged store may hold for the reading to promise that no entry is given
// another's value: a copy that only more could have made is not real.
const std::size_t kMostChangedBytes = 3;
// The keys read right after the first copy and right before the later one that weigh a pair of copies:
// text read as keys may copy one key many times over, and this bounds each pair's work.
const std::size_t kMostVotersEachSide = 32;

// What rule 9 weighs copies by: the keys read (rule 8), the uncovered runs, and the single changed bytes
// that make the last line's checksum whole (worked out when first asked for).
struct FirstKeysRead {
    const std::string& bytes;
    std::vector<FirstFormatKeyRead> reads;
    FirstFormatRuns runs;
    bool changesFound = false;
    std::vector<std::pair<std::size_t, std::uint8_t>> changes;

    // The read's entry, found again from its first line.
    Span spanOf(std::size_t index) const {
        Span span;
        firstEntryBounds(bytes, reads[index].start, bytes.size(), span);
        return span;
    }
    std::string_view keyOf(std::size_t index) const {
        const Span span = spanOf(index);
        return std::string_view(bytes).substr(span.key, span.keyLength);
    }
    // True where one changed byte of the read's key makes the checksum of the last line (rule 4) whole.
    bool keyHoldsTheChange(std::size_t index) {
        if (!changesFound) {
            changesFound = true;
            // Whatever else that line holds, its checksum's digits read.
            const std::size_t lastLine = firstFormatLastLineAt(bytes);
            std::uint32_t stored = 0;
            if (lastLine != std::string::npos && firstFormatLastLineChecksum(bytes, lastLine, stored)) {
                changes = singleByteChanges(bytes, lastLine, stored);
            }
        }
        const Span span = spanOf(index);
        return std::any_of(changes.begin(), changes.end(), [&](const std::pair<std::size_t, std::uint8_t>& change) {
            return change.first >= span.key && change.first - span.key < span.keyLength;
        });
    }
};

// The uncovered runs: the bytes from start to lastLine that no span taken covers, as far as they go,
// but for runs whose every byte some entry reading whole (of whole, sorted by start) covers: text
// inside values that read whole is bytes as written, not damage.
FirstFormatRuns firstFormatUncovered(const std::vector<Span>& spans, const std::vector<FirstReading::Whole>& whole,
                                     std::size_t start, std::size_t lastLine) {
    // At most one before each span and one after the last.
    FirstFormatRuns runs;
    runs.reserve(spans.size() + 1);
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
    std::size_t from = start;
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

// Rule 9 for two copies of a key (first before later, indexes into the reads): the real one, or npos.
std::size_t firstRealCopy(FirstKeysRead& keys, std::size_t first, std::size_t later) {
    const std::size_t copies[2] = {first, later};
    const std::string_view key = keys.keyOf(first);
    // The keys between on each copy's side ([0] the first's, above the key; [1] the later's, below it)
    // that sort between the keys read just before and just after the pair, of those read right after
    // the first copy and right before the later one.
    const std::string_view below = first > 0 ? keys.keyOf(first - 1) : std::string_view();
    const std::string_view above = later + 1 < keys.reads.size() ? keys.keyOf(later + 1) : std::string_view();
    std::vector<std::size_t> sides[2];
    const auto vote = [&](std::size_t index) {
        const std::string_view between = keys.keyOf(index);
        if ((first == 0 || below < between) && (later + 1 == keys.reads.size() || between < above) && between != key) {
            sides[between < key ? 1 : 0].push_back(index);
        }
    };
    for (std::size_t index = first + 1; index < later; ++index) {
        // Past those right after the first copy, on to those right before the later one.
        if (index - first > kMostVotersEachSide && later - index > kMostVotersEachSide) {
            index = later - kMostVotersEachSide;
        }
        vote(index);
    }
    // What the copy real being real takes at the fewest: one changed byte for the other copy's key, one
    // for each key between on the other's side, and one for each uncovered run touching none of those
    // entries. The runs an entry touches (holds, or starts or ends at) are a range of indexes.
    const auto takes = [&](int real) {
        const int fake = 1 - real;
        std::vector<std::pair<std::size_t, std::size_t>> touched;
        const auto touch = [&](std::size_t index) {
            const Span read = keys.spanOf(index);
            const auto from = std::lower_bound(keys.runs.begin(), keys.runs.end(), read.start,
                                               [](const std::pair<std::size_t, std::size_t>& r, std::size_t at) { return r.second < at; });
            const auto to = std::upper_bound(from, keys.runs.end(), read.end,
                                             [](std::size_t at, const std::pair<std::size_t, std::size_t>& r) { return at < r.first; });
            touched.emplace_back(static_cast<std::size_t>(from - keys.runs.begin()), static_cast<std::size_t>(to - keys.runs.begin()));
        };
        touch(copies[fake]);
        for (const std::size_t index : sides[fake]) {
            touch(index);
        }
        std::sort(touched.begin(), touched.end());
        std::size_t distinct = 0;
        std::size_t reached = 0;
        for (const auto& [from, to] : touched) {
            distinct += to > std::max(from, reached) ? to - std::max(from, reached) : 0;
            reached = std::max(reached, to);
        }
        return 1 + sides[fake].size() + (keys.runs.size() - distinct);
    };
    // A copy with a key between on its side is real where the other being real takes more than three
    // changed bytes, and it being real at most three or, past three both ways, more keys between stand
    // on its side.
    for (int real = 0; real < 2; ++real) {
        if (!sides[real].empty() && takes(1 - real) > kMostChangedBytes &&
            (takes(real) <= kMostChangedBytes || sides[real].size() > sides[1 - real].size())) {
            return copies[real];
        }
    }
    // Else the copy whose key one changed byte, and none of the other's, makes the checksum whole is
    // the damaged one.
    const bool inFirst = keys.keyHoldsTheChange(first);
    const bool inLater = keys.keyHoldsTheChange(later);
    return inFirst == inLater ? std::string::npos : inFirst ? later : first;
}

// What the rules below share while a damaged store is read: the bytes, the likeliest reading once a
// rule has asked for it, and where the entries read go.
struct FirstSalvageRun {
    const std::string& bytes;
    SGUserDefaultStore::Entries& out;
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

// Rule 8: the keys read, in the order of the file: those of the spans taken and, in the bytes between
// two of them (or the header or the last line), those of the entries that follow one another from
// where the one before ends, whose first line reads, whose key holds no line end and whose line end
// stands where its lengths put it, whether their values read or not; then, where a likeliest reading
// was made, those of whole entries it did not take that are joined on a side (starting at the header's
// end or where another ends, or ending where another starts or at the last line) and start after those
// or inside the span taken before, and before the next span taken. The reading and the spans go here.
FirstKeysRead firstReadKeys(FirstSalvageRun& run) {
    FirstKeysRead keys{run.bytes, {}, {}, false, {}};
    const FirstReading* reading = run.reading.get();
    const std::vector<Span>& spans = run.spans;
    // Rule 1 makes no reading: its spans follow one another from the header to the last line, and no
    // bytes lie between them.
    const std::size_t start = reading ? reading->entriesStart() : kHeaderLength;
    const std::size_t lastLine = reading ? reading->lastLine() : spans.empty() ? start : spans.back().end;
    // The whole entries not taken that are joined on a side, as indexes into the reading's.
    std::vector<std::size_t> untaken;
    if (reading) {
        const std::vector<FirstReading::Whole>& whole = reading->whole();
        // Room for every whole entry, so that neither grows past it.
        untaken.reserve(whole.size());
        std::vector<std::size_t> ends;
        ends.reserve(whole.size());
        for (const FirstReading::Whole& span : whole) {
            ends.push_back(span.end);
        }
        std::sort(ends.begin(), ends.end());
        auto taken = spans.begin();
        for (std::size_t index = 0; index < whole.size(); ++index) {
            const FirstReading::Whole& span = whole[index];
            while (taken != spans.end() && taken->start < span.start) {
                ++taken;
            }
            if (taken != spans.end() && taken->start == span.start) {
                continue;
            }
            const bool left = span.start == start || std::binary_search(ends.begin(), ends.end(), span.start);
            const bool right = span.end == lastLine || reading->wholeAt(span.end) != std::string::npos;
            if (left || right) {
                untaken.push_back(index);
            }
        }
        keys.runs = firstFormatUncovered(spans, whole, start, lastLine);
    }
    // The reads, each to put, in the order of the file: counted first (countedFirst), so that they take
    // no more room than they need beside the entries read from them.
    const auto eachRead = [&](auto&& put) {
        std::size_t from = start;
        std::size_t other = 0;
        const auto readUntaken = [&](std::size_t before, std::size_t notBefore) {
            for (; other < untaken.size() && reading->whole()[untaken[other]].start < before; ++other) {
                const FirstReading::Whole& span = reading->whole()[untaken[other]];
                if (span.start >= notBefore) {
                    put(FirstFormatKeyRead{span.start, 0u});
                }
            }
        };
        for (std::size_t index = 0; index <= spans.size(); ++index) {
            const std::size_t to = index < spans.size() ? spans[index].start : lastLine;
            // Untaken entries starting inside the span taken before (its damaged length ran over their
            // first line) stand where they start, before what follows that span.
            readUntaken(from, 0);
            std::size_t at = from;
            for (Span span; at < to && firstEntryBounds(run.bytes, at, to, span) == nullptr &&
                            !reading->holdsLineEnd(span.key, span.keyLength); at = span.end) {
                put(FirstFormatKeyRead{at, 0u});
            }
            readUntaken(to, at);
            if (index < spans.size()) {
                put(FirstFormatKeyRead{spans[index].start, 1u});
                from = spans[index].end;
            }
        }
    };
    keys.reads = countedFirst<FirstFormatKeyRead>(eachRead);
    run.reading.reset();
    std::vector<Span>().swap(run.spans);
    return keys;
}

// Rules 8 and 9: each key read once is read with its entry's value where that reads; of a key read
// more than once, the copy real against each other (firstRealCopy), else none (undecided names it).
void firstSettleKeys(FirstSalvageRun& run) {
    FirstKeysRead keys = firstReadKeys(run);
    const std::size_t count = keys.reads.size();
    // The reads in key order, a key's copies in the file's order: as they stand where their keys
    // increase, as a save writes them, else sorted.
    std::vector<std::pair<std::string_view, std::size_t>> order;
    for (std::size_t index = 1; index < count && order.empty(); ++index) {
        if (!(keys.keyOf(index - 1) < keys.keyOf(index))) {
            order.reserve(count);
            for (std::size_t read = 0; read < count; ++read) {
                order.emplace_back(keys.keyOf(read), read);
            }
            std::sort(order.begin(), order.end());
        }
    }
    const auto readAt = [&](std::size_t k) { return order.empty() ? k : order[k].second; };
    const auto keyAt = [&](std::size_t k) { return order.empty() ? keys.keyOf(k) : order[k].first; };
    // Each key's copies settled first, the copy kept marked taken and every other not; the entries
    // are read after what settling them needed is freed, so that the result shares the heap with the
    // reads alone.
    std::vector<std::size_t> copies;
    for (std::size_t k = 0; k < count;) {
        const std::string_view key = keyAt(k);
        copies.clear();
        for (; k < count && keyAt(k) == key; ++k) {
            copies.push_back(readAt(k));
        }
        const std::size_t real = copyBeatingEveryOther(
            copies, std::string::npos, [&](std::size_t first, std::size_t later) { return firstRealCopy(keys, first, later); });
        for (const std::size_t copy : copies) {
            keys.reads[copy].taken = keys.reads[copy].taken && copy == real ? 1u : 0u;
        }
        if (real == std::string::npos && run.undecided) {
            run.undecided->emplace_back(key);
        }
    }
    std::vector<std::pair<std::string_view, std::size_t>>().swap(order);
    std::vector<std::size_t>().swap(copies);
    FirstFormatRuns().swap(keys.runs);
    std::vector<std::pair<std::size_t, std::uint8_t>>().swap(keys.changes);
    // Each put beside the one before (after it where the keys increase, as stores do; before it where
    // they decrease), the hint then naming the place it goes.
    auto previous = run.out.end();
    for (const FirstFormatKeyRead& read : keys.reads) {
        if (read.taken) {
            SGUserDefaultStore::Value value;
            Span span;
            readSpan(run.bytes, read.start, span, &value);
            const bool after = previous != run.out.end() &&
                               previous->first.compare(0, std::string::npos, run.bytes, span.key, span.keyLength) < 0;
            previous = run.out.emplace_hint(after ? std::next(previous) : previous, std::piecewise_construct,
                                            std::forward_as_tuple(run.bytes, span.key, span.keyLength),
                                            std::forward_as_tuple(std::move(value)));
        }
    }
}

// Rule 1, only the last line damaged: where the entries all read whole one after the other from the
// first format's header and the bytes left differ in at most one byte from the trailer those entries
// call for, only the trailer was damaged (one changed byte never makes it read as an entry): every
// entry is read as written, its keys settled by rules 8 and 9. False otherwise.
bool firstOnlyTheLastLine(FirstSalvageRun& run) {
    const std::string& bytes = run.bytes;
    if (bytes.compare(0, kHeaderLength, kFirstHeader) != 0) {
        return false;
    }
    std::vector<Span> chain;
    std::size_t at = kHeaderLength;
    for (Span span; readSpan(bytes, at, span, nullptr) == nullptr; at = span.end) {
        chain.push_back(span);
    }
    {
        // Freed before the keys are settled.
        const std::string trailer = trailerText(chain.size(), checksum(bytes, at));
        if (bytes.size() - at != trailer.size()) {
            return false;
        }
        std::size_t differences = 0;
        for (std::size_t k = 0; k < trailer.size(); ++k) {
            differences += bytes[at + k] != trailer[k] ? 1 : 0;
        }
        if (differences > 1) {
            return false;
        }
    }
    run.spans = std::move(chain);
    firstSettleKeys(run);
    return true;
}

// Bytes before the trailer up to which CRC-32 tells one flipped bit from any two: its Hamming distance
// is 4 up to 91,607 bits of data, so no two flipped bits give the checksum of one.
const std::size_t kMostBytesForABitRepair = 91607 / 8;

// The first-format store read whole (into out) with the bit at flip.first flipped and the checksum
// digits replaced by those of stored; false (out then empty) when it does not read whole.
bool firstFormatReadsWholeFlipped(const std::string& bytes, const std::pair<std::size_t, std::uint8_t>& flip,
                                  std::uint32_t stored, SGUserDefaultStore::Entries& out) {
    std::string repaired = bytes;
    repaired[flip.first] = static_cast<char>(repaired[flip.first] ^ static_cast<char>(flip.second));
    char digits[16];
    std::snprintf(digits, sizeof digits, "%08x", static_cast<unsigned>(stored));
    repaired.replace(repaired.size() - 9, 8, digits);
    return repaired.compare(0, kHeaderLength, kFirstHeader) == 0 && readWhole(repaired, out, nullptr);
}

// Rule 2: the entries of the whole first-format store that one flipped bit before the trailer gives
// back, that bit read as it was written: the only single flipped bit that makes the checksum whole, the
// store reading whole with it, within kMostBytesForABitRepair (so that one or two flipped bits are
// never mistaken for one other). Refused where one other hex digit in one of the checksum's 8 places
// with another single flipped bit also reads the store whole: a damaged checksum digit would then
// explain the damage as well, and the checksum no longer singles the bit out. Else false (out
// untouched): a repair the checksum does not guarantee would risk changing an undamaged entry.
bool firstOneFlippedBit(FirstSalvageRun& run) {
    const std::string& bytes = run.bytes;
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
    SGUserDefaultStore::Entries other;
    if (flips.size() != 1 || !firstFormatReadsWholeFlipped(bytes, flips[0], stored, entries) ||
        std::any_of(withOtherDigit.begin(), withOtherDigit.end(),
                    [&](const auto& flip) { return firstFormatReadsWholeFlipped(bytes, flip.first, flip.second, other); })) {
        return false;
    }
    run.out = std::move(entries);
    return true;
}

// Rule 7: a reading the last line's count and checksum confirm, its mended entries as mended.
bool firstConfirmedByTheLastLine(FirstSalvageRun& run) {
    FirstReading& reading = firstLikeliestReading(run);
    FirstConfirmedMends confirmed;
    if (!mendsConfirmedByTheLastLine(run.bytes, reading, confirmed)) {
        return false;
    }
    // The reading is not needed once its mends are known: freed before the entries are read.
    const std::size_t entriesStart = reading.entriesStart();
    const std::size_t lastLine = reading.lastLine();
    run.reading.reset();
    std::vector<Span>().swap(run.spans);
    return readWithConfirmedMends(run.bytes, entriesStart, lastLine, confirmed, &run.out);
}

// Rules 3 to 6, then 8 and 9: the entries every best reading takes, their keys settled.
bool firstBestReading(FirstSalvageRun& run) {
    firstLikeliestReading(run);
    firstSettleKeys(run);
    return true;
}

// A rule of the reading of a damaged first-format store (docs/progress-store.md, "Reading the format
// before"): its name, what it does (true where it read the store, false where it passes it on to the
// next row untouched, a reading it asked for kept for the rows after it), and whether a store it reads
// is known to be read where its entries were written.
struct FirstFormatRule {
    const char* name;
    bool (*decide)(FirstSalvageRun& run);
    bool exact;
};

// In the document's order of precedence (rules 1, 2, 7, then 3 to 6); the last row always reads the store.
const FirstFormatRule kFirstFormatRules[] = {
    {"only the last line damaged", &firstOnlyTheLastLine, true},
    {"one flipped bit", &firstOneFlippedBit, true},
    {"confirmed by the last line", &firstConfirmedByTheLastLine, true},
    {"the likeliest reading", &firstBestReading, false},
};

} // namespace

std::size_t salvageFirstFormat(const std::string& bytes, SGUserDefaultStore::Entries& out, bool& exact,
                               std::vector<std::string>* undecided) {
    out.clear();
    if (undecided) {
        undecided->clear();
    }
    FirstSalvageRun run{bytes, out, undecided, nullptr, {}};
    for (const FirstFormatRule& rule : kFirstFormatRules) {
        if (rule.decide(run)) {
            exact = rule.exact;
            break;
        }
    }
    return out.size();
}

} // namespace userdefaults
} // namespace sg
