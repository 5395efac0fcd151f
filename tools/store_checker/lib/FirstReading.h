#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "tools/store_checker/lib/StoreCase.h"

namespace kxcheck {

// The reading of a file of the format before that docs/progress-store.md describes (its rules 1 to 7), from
// the bytes by its words alone: what the judges count on, never the player's reading.
namespace reading {

// The most bytes before the last line at which CRC-32 never takes two flipped bits for one.
constexpr std::size_t kFlipReach = 11450;

// A reading rule 7 confirms: what it reads, how many bytes it changes, and where each entry it takes (whole
// or mended) starts and ends.
struct Confirmed {
    Entries read;
    std::size_t changes = 0;
    std::vector<std::pair<std::size_t, std::size_t>> spans;
};

// Every reading of the bytes that rule 7 confirms: whole entries end to end from the header to the
// last line (found from the file's end) but for one or two damaged stretches, each read as one entry
// with at most two changed bytes of its first line and last line end (one anywhere in that line or at
// its end, or two among its lengths' digits, its kind byte and its last line end) and ending at one of
// the next two places where a whole entry starts or at the last line; its entries as many as the last
// line's count, its bytes so changed giving its checksum, and its keys increasing, as a save writes them.
// `starts`: where set, the only places a stretch may start.
std::vector<Confirmed> ruleSevenReadings(const std::string& bytes, const std::vector<std::size_t>* starts = nullptr);

// Where the entries a reading of the format before takes lie, by the document's rules 1 to 7 applied to the
// bytes: `every` those that every best reading takes (rule 6: those read), `some` those that some best reading
// takes. Rules 1, 2 and 7 name one reading, both the same there.
struct Taken {
    std::vector<std::pair<std::size_t, std::size_t>> every, some;
};

// The entries the reading of the damaged bytes takes, by the document's rules 1 to 7, from the header's end
// (shapes::headerEnd: a first line one byte from a header is the header).
Taken takenEntries(const std::string& bytes);

// The entries read whole one after another from `from` up to `to` exactly (npos where they do not).
std::size_t piecesBetween(const std::string& bytes, std::size_t from, std::size_t to);

} // namespace reading
} // namespace kxcheck
