#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tools/store_checker/lib/StoreCase.h"

namespace kxcheck {

// The shapes docs/progress-store.md names, read from bytes by its words alone: the checker's judges
// use these, never the player's reading.
namespace shapes {

// The header's length (`KXUserDefaults 1` or `2` and its line end).
constexpr std::size_t kHeader = 17;

// Where the first entry starts after a first line that is a header of either format or differs from one by
// one deleted or changed byte: after its line end, or after the byte in its place where that line end is
// changed; where the line end is deleted (another byte in its place, a space after that), right after the
// header's other bytes. kHeader where the first line is no such header.
std::size_t headerEnd(const std::string& bytes);

// CRC-32 (the zlib one) of bytes [0, length).
std::uint32_t crc32(const std::string& bytes, std::size_t length);

// What the bytes of a value read as, by its kind: `0`/`1`, a decimal number, the string's bytes.
std::string valueText(const Value& value);
bool sameValue(const Value& a, const Value& b);
// Two readings hold the same keys with the same values.
bool sameEntries(const Entries& a, const Entries& b);
std::string describe(const Value& value);

// One first-format entry read at a place: its first line "<kind> <key bytes> <value bytes>", its
// line end, the key, the value at those lengths and a line end (a bool's value `0` or `1`, an
// integer's a whole number; no key holding a line end; no length written with a leading zero).
struct FirstEntry {
    std::string key;
    Value value;
    std::size_t end = 0;  // the byte after its last line end
};
std::optional<FirstEntry> firstEntryAt(const std::string& bytes, std::size_t at, std::size_t limit);

// The end of an entry's shape at a place, as the keys read between the entries a reading takes are
// (rule 8): its first line "<kind> <key bytes> <value bytes>" and its line end, a key holding no line
// end, and a line end where those lengths put its last one, before `limit`, whether its value reads or
// not. npos where the bytes there have no such shape.
std::size_t firstShapeEnd(const std::string& bytes, std::size_t at, std::size_t limit);

// First-format entries read one after another from `from`, ending exactly at `to`.
std::optional<Entries> firstEntriesBetween(const std::string& bytes, std::size_t from, std::size_t to);

// A first-format file read whole: the header, entries one after another, the last line whose
// checksum is the CRC-32 of every byte before it.
std::optional<Entries> firstWhole(const std::string& bytes);

// The checksum the last line at `at` gives (`end <entries> <8 hex digits>` and a line end closing the
// bytes), if it reads so.
std::optional<std::uint32_t> lastLineSum(const std::string& bytes, std::size_t at);

// What flipping bit `bit` of byte `at` changes in the CRC-32 of `length` bytes (the same for every
// content): one table for every bit, last byte first.
std::vector<std::uint32_t> bitEffects(std::size_t length);

// One way to read the bytes at a place as a first line, with how many of its bytes differ.
struct LineReading {
    char kind = 0;
    std::size_t keyLength = 0, valueLength = 0;
    std::size_t length = 0;  // the first line's bytes, its line end included
    std::size_t changes = 0; // bytes of it that differ from the bytes there (a leading zero counts one)
};
// Every first-format first line within `most` (0 or 1) changed bytes of the bytes at `at`; `kinds`
// the kinds allowed (a kind other than the byte there counts as one change).
std::vector<LineReading> firstLinesNear(const std::string& bytes, std::size_t at, std::size_t most,
                                        const std::string& kinds);

// The last line of a first-format file, found from its end (rule 4): the last place among its last 34
// bytes that reads `end ` with no line end after it but the file's last byte, and each place whose
// `end ` has one byte changed, deleted or inserted (before its space) where the rest of the line reads
// as a last line's: the count's digits (one or more) right after it, a space, the checksum's eight hex
// digits (`0`-`9`, `a`-`f`) and the line end at the file's end. Of several, the one where an entry that
// reads whole ends (or the header's), then the one whose `end ` is as written, then one changed; the
// file's end where none is found, or two are alike.
std::size_t firstLastLine(const std::string& bytes);

// The entry count and checksum of a last line at `at` (its `end ` as it stands), if they read so:
// `<digits> <8 hex digits>` and a line end closing the bytes.
struct LastLineFields {
    std::size_t count = 0;
    std::uint32_t sum = 0;
};
std::optional<LastLineFields> lastLineFields(const std::string& bytes, std::size_t at);
// Rule 9's checksum of a last line at `at`: its eight hex digits right before its line end (or the
// file's end, where the file ends before that line end), after its `end `, whatever its count's digits
// and the space after them hold.
std::optional<std::uint32_t> lastLineChecksum(const std::string& bytes, std::size_t at);

// One way the bytes [from, to) read as one first-format entry with changed bytes of its first line and
// last line end only: one anywhere in that line or at its end, or two among its lengths' digits, its
// kind byte and its last line end. Bytes that read whole give none (they need no change).
struct FirstMend {
    std::vector<std::pair<std::size_t, char>> changes;  // each place and the byte put there
    FirstEntry entry;
};
std::vector<FirstMend> firstMends(const std::string& bytes, std::size_t from, std::size_t to);

// What changing the bytes at the given places (each XOR-ed by its mask) does to the CRC-32 of the
// bytes before them, from a table of bitEffects.
std::uint32_t changesEffect(const std::vector<std::uint32_t>& effects, const std::string& bytes,
                            const std::vector<std::pair<std::size_t, char>>& changes);

// Text shaped like a first-format entry's first line anywhere in the bytes ("<kind> <digits>
// <digits>" and a line end), or like the last line (`end `).
bool holdsFirstShapes(const std::string& text);
// A line after a line end of the text that reads, with at most one changed byte, as a first line.
bool holdsNearFirstLine(const std::string& text);
// Text shaped like a current-format first line ("<kind> <digits> <digits> <8 hex digits>").
bool holdsCurrentShapes(const std::string& text);

} // namespace shapes
} // namespace kxcheck
