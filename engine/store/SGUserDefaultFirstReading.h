#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/store/SGUserDefaultFormat.h"
#include "engine/store/SGUserDefaultIntegerValues.h"

namespace sg {
namespace userdefaults {

// The likeliest reading of a damaged store of the first format (see docs/progress-store.md, "Reading
// the format before", rules 3 to 6): the entries that read whole anywhere before the last line, and of
// the readings that lay those entries and damaged stretches end to end from the header to the last
// line, the ones best by the measures of kReadingMeasures, in one pass each way over the places where
// an entry reads whole. Holds the bytes by reference: they must outlive it. One thread.
class FirstReading {
public:
    explicit FirstReading(const std::string& bytes);

    // What a piece of a reading is: an entry that reads whole, or a damaged stretch (a mended one
    // starting where a whole entry starts, or the first step of one that is not; its other steps
    // count for nothing).
    struct Piece {
        bool whole = false;
        bool atWholeStart = false;
        // A whole entry taken: another whole entry starts inside its key or value, or lies inside its
        // bytes whole (a mended stretch: one lies inside it whole).
        bool holdsWholeEntry = false;
    };
    // A measure of readings: what one piece adds to it; a reading whose sum is lower is better. The
    // measures are compared in the table's order, each only where those before it tie.
    struct Measure {
        const char* name;
        long (*add)(const Piece& piece);
    };
    static const Measure kReadingMeasures[];
    static const std::size_t kMeasureCount = 4;

    // Where an entry that reads whole starts and ends (its key found again from its first line, by
    // firstEntryBounds): 16 bytes of the reading's most per place (see docs/progress-store.md, "What
    // reading a damaged file costs").
    struct Whole {
        std::size_t start = 0;
        std::size_t end = 0;
    };
    // The entries that read whole (rule 3), in the order of the file.
    const std::vector<Whole>& whole() const { return m_whole; }
    // Where the entries start (headerEnd) and where the last line starts (the file's end when none is
    // found).
    std::size_t entriesStart() const { return m_entriesStart; }
    std::size_t lastLine() const { return m_lastLine; }
    // The entry of whole() starting at place, or npos.
    std::size_t wholeAt(std::size_t place) const;
    // The layout of whole()[index], its key among it, found again from its first line.
    Span wholeSpan(std::size_t index) const;
    // The first place after place where an entry of whole() starts, else the last line (npos past it).
    std::size_t nextWholeStart(std::size_t place) const;
    // True when a line end lies among the length bytes at from.
    bool holdsLineEnd(std::size_t from, std::size_t length) const;
    // True when the length value bytes at from suit the kind (a bool "0" or "1", an integer a whole
    // number, read through runs of zeros shared by every entry that reads it, so that trying every
    // place costs its first line, never its value's length), false for a byte that is no kind.
    bool valueSuits(char kind, std::size_t from, std::size_t length);

    // The entries of whole() that every best reading takes (rules 5 and 6), in the order of the file.
    std::vector<Span> taken();
    // After taken(): where a damaged stretch of a best reading starts, or the entry before one, in
    // order: where rule 7 looks for mends. Past kMostDamagedStarts of them, rule 7 is not tried (and
    // only the first kMostDamagedStarts + 1 stretches are kept).
    const std::vector<std::size_t>& damagedStarts() const { return m_damagedStarts; }
    static const std::size_t kMostDamagedStarts = 8;

private:
    // The steps of taken(), with places and entries counted in Index and the measures summed in Count:
    // 32-bit ones for any store (see taken()), 64-bit ones past that size.
    template <typename Index, typename Count>
    struct BestReadings;

    const std::string& m_bytes;
    IntegerValues m_integers;
    std::size_t m_entriesStart;
    std::size_t m_lastLine = 0;
    // Reserved exactly: counted in a first pass.
    std::vector<Whole> m_whole;
    // One bit per byte, set at a line end; and per 64-byte word, the first word from it on holding
    // one (npos: none), so that a line end is found at once however far it lies.
    std::vector<std::uint64_t> m_lineEndBits;
    std::vector<std::size_t> m_nextLineEndWord;
    std::vector<std::size_t> m_damagedStarts;
};

// Rule 3's one test, for FirstReading's entries and rule 4's last line alike: true where an entry reads
// whole at at, before limit (its layout put in span): its first line and lengths read, keyBreaks(from,
// length) is false for its key and suits(kind, from, length) true for its value (each caller asks them
// its own way: FirstReading through its line ends and integers found once, the last line of the bytes).
template <typename KeyBreaks, typename Suits>
bool firstReadsWholeAt(const std::string& bytes, std::size_t at, std::size_t limit, Span& span, KeyBreaks&& keyBreaks,
                       Suits&& suits) {
    return firstEntryBounds(bytes, at, limit, span) == nullptr && !keyBreaks(span.key, span.keyLength) &&
           suits(bytes[at], span.key + span.keyLength, span.end - 1 - span.key - span.keyLength);
}

// Rule 4: where the last line "end <entries> <checksum, 8 hex digits>\n" starts. Its places, among the
// file's last 34 bytes, with no line end after their "end " but the file's last byte: the last that
// reads "end " (the file may end inside the line), and each whose "end " has one byte changed (to a
// line end too), deleted or inserted, the rest as written: count, space, checksum, last byte "\n". Of
// several, the one where an entry that reads whole ends (or the entries start), then by how its
// "end " reads (as written, one byte changed, one deleted or inserted); npos where none is, or two
// are alike by both.
std::size_t firstFormatLastLineAt(const std::string& bytes);
// Rule 7's count and checksum of the last line at lastLine (firstFormatLastLineAt), its first four
// bytes read as "end " and its last as its line end, whatever they hold (the file may end before that
// line end); false where the rest does not read. An "end " with a byte deleted loses the count's first
// digit to those four bytes (`nd 13 …` and `end13 …` read count 3, a count of one digit none), and one
// with a byte inserted does not read.
bool firstFormatLastLineSum(const std::string& bytes, std::size_t lastLine, std::uint64_t& count, std::uint32_t& stored);
// The checksum of that line alone: its eight hex digits right before its line end (or the file's end,
// where it ends before that line end), whatever its count's digits and the space after them hold;
// false where those eight bytes are no hex digits.
bool firstFormatLastLineChecksum(const std::string& bytes, std::size_t lastLine, std::uint32_t& stored);

// The items each(put) puts, counted in a first run so that they take no more room than they need: each
// run puts the same items.
template <typename Item, typename Each>
std::vector<Item> countedFirst(Each&& each) {
    std::size_t count = 0;
    each([&count](const Item&) { ++count; });
    std::vector<Item> items;
    items.reserve(count);
    each([&items](const Item& item) { items.push_back(item); });
    return items;
}

} // namespace userdefaults
} // namespace sg
