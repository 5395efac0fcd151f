#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/store/SGCrc32Spans.h"
#include "engine/store/SGUserDefaultCheckedReading.h"
#include "engine/store/SGUserDefaultFormat.h"
#include "engine/store/SGUserDefaultIntegerValues.h"

namespace sg {
namespace userdefaults {

// The places in a damaged checked store's bytes where the walk finds entries: whole, mended by their
// own check, or landed on by a step over a damaged entry. Each place is tried at most once: what was
// found there is kept, the sums of long spans come from running sums, and the questions over a range
// of places (does an entry starting inside reach past here?) are answered from summaries of blocks of
// places, each summed once; so a walk costs time near linear in the size of the bytes, whatever they
// hold. Holds the bytes by reference: they must outlive it and stay unchanged. One thread.
class CheckedPlaces {
public:
    explicit CheckedPlaces(const std::string& file);
    ~CheckedPlaces();
    CheckedPlaces(const CheckedPlaces&) = delete;
    CheckedPlaces& operator=(const CheckedPlaces&) = delete;

    // The entry at at mended by its own check (the only single-byte change, in its first line, key,
    // value or last line end, that makes it read whole with its check holding) into entry (when not
    // null) and its end into end, where the entry ends before the last line (the header lies before
    // every entry), no entry starting inside it that holds, or at or before the change that another
    // change mends, ends past it further than the entries read from its end, and no chain of entries
    // that hold passes the change to its end but that of the entry ending furthest, at its end or past
    // it: text closing its value or running on (see reachedPast and chainedOver).
    bool mend(std::size_t at, CheckedReadEntry* entry, std::size_t& end) const;

    // The entry at at whose check holds, into entry and its end into end; its check comes from the
    // running sums, as every other.
    bool whole(std::size_t at, CheckedReadEntry& entry, std::size_t& end) const;

    // True when an entry whose check holds or that is mended starts at at (its end into end).
    bool readsAt(std::size_t at, std::size_t& end) const;

    // The end the lengths of the entry at at give as its first line reads; 0 when it does not read or
    // the lengths lead past the bytes.
    std::size_t lengthsEnd(std::size_t at) const;

    // The end of the damaged entry at at stepped over by its own lengths as they read, where they land
    // on an entry whose check holds or that is mended, or on the trailer, and no such entry starting
    // inside the step, nor a chain of them each starting where the one before ends, reaches the landing
    // or beyond (a damaged length reaching over whole entries or into a value would lose them); 0 when
    // not.
    std::size_t stepOver(std::size_t at) const;

    // The first place from at on where an entry whose check holds or that is mended starts, or the
    // trailer; the end of the bytes when there is none.
    std::size_t search(std::size_t at) const;

private:
    // The one change that mends an entry on its own check: the file position it puts a byte back at,
    // that byte, and the byte after the mended entry.
    struct Mend {
        std::size_t at = 0;
        char byte = 0;
        std::size_t end = 0;
    };
    // What was found at one place, kept for places where anything was.
    struct Found {
        // The end of the entry whose check holds there; 0 when none.
        std::size_t whole = 0;
        // The first change that mends the entry on its own check, whatever follows it, and how many do
        // (0, 1 or 2: the second kept in m_secondMends; more than two count as none).
        Mend ownMend;
        std::uint8_t ownMends = 0;
        // The end of the entry read there (whole, or mended where nothing inside forbids it).
        std::size_t readEnd = 0;
        // Where the chain of entries read from there, each starting where the one before ends, stops.
        std::size_t reach = 0;
        // Where the chain of entries whose checks hold from there stops.
        std::size_t wholeReach = 0;
        // Where the chain of entries from there, each whole or mended on its own check, stops.
        std::size_t ownReach = 0;
        // Where the chain of entries from there, each whole or mended by the only change that makes its
        // check hold, stops.
        std::size_t soleReach = 0;
    };
    // The single-byte changes found that make one entry whole: at most two are kept, as a third already
    // says that its check singles none out (of two, one may still be chosen: see chooseMend).
    struct Changes {
        struct Change {
            std::size_t at;
            char byte;
        };
        Change found[2] = {};
        std::size_t count = 0;

        bool ambiguous() const { return count > 2; }
        void add(std::size_t at, char byte) {
            if (count < 2) {
                found[count] = Change{at, byte};
            }
            ++count;
        }
    };
    // Summaries of places by blocks, kept lazily (defined with the places' code).
    class Summaries;

    // The entry whose check holds at at, into its end; kept for the place once found.
    bool wholeAt(std::size_t at, std::size_t& end) const;
    // The same worked out, not kept.
    bool findWhole(std::size_t at, std::size_t& end) const;
    // The key and value of the entry at at that reads whole, with the change (when not null) put back.
    void readEntry(std::size_t at, const Mend* change, CheckedReadEntry& entry) const;
    // The mend on the entry's own check at at into mend: the only single change that makes its check
    // hold, or of two the one chooseMend chooses; false when none, or two and neither chosen, or more.
    // The changes are kept for the place once found.
    bool mendOnOwnCheck(std::size_t at, Mend& mend) const;
    // The changes that make the entry at at whole on its own check, each checked as the mended bytes
    // read, into found: their count (0, 1 or 2; 3 standing for more). Not kept.
    std::size_t findOwnMends(std::size_t at, Mend (&found)[2]) const;
    // The same, kept for the place once found.
    std::size_t ownMends(std::size_t at, Mend (&found)[2]) const;
    // Of count changes that mend one entry on its own check, the mend: the only one; of two ending at
    // different places, the one ending nearer where the entries read from its end, each whole or mended
    // by its only change, reach the other's end (or the last line): the other change then lies in
    // bytes that those entries hold, a chance match of the check over a damaged length's span (odds of
    // about its length x 255 / 2^32, against a few in 2^32 for a chance change of a first line).
    bool chooseMend(std::size_t count, const Mend (&found)[2], Mend& mend) const;
    // The change (at a place from the entry's start) as a mend of the entry at at, into mend, checked
    // once more as the mended bytes read: the line as changed, its lengths, its last line end, its value
    // and its check. False when they do not read whole.
    bool mendReads(std::size_t at, const Changes::Change& change, Mend& mend) const;
    // Whether an entry that starts after at and at most at last is mended by a change other than the
    // one given, and ends past both its end and where the chain of entries from its end, each whole or
    // mended on its own check, stops.
    bool reachedPast(std::size_t at, std::size_t last, const Mend& mend) const;
    // Where the chain of places from at stops, each place's end given by reads (0 where it does not
    // read there: the chain stops at it); every place of the chain keeps that stop in its field, marked
    // known, so no place is followed twice.
    template <typename Reads>
    std::size_t chainStop(std::size_t at, std::uint8_t known, std::size_t Found::*stopAt, Reads reads) const;
    // Where the chain of entries read from at stops (at reads).
    std::size_t reachFrom(std::size_t at) const;
    // Where the chain of entries whose checks hold from at stops (at when none holds there).
    std::size_t wholeReachFrom(std::size_t at) const;
    // Where the chain of entries from at, each whole or mended on its own check before the last line,
    // stops (at when none reads so there).
    std::size_t ownReachFrom(std::size_t at) const;
    // The same with each entry whole or mended by the only change that makes its check hold (no choice
    // between two asked, so chooseMend may ask it).
    std::size_t soleReachFrom(std::size_t at) const;
    // Whether an entry whose check holds starts inside the entry at at (as the mend reads it) and ends
    // past both its end and where the chain of entries from its end, each whole or mended on its own
    // check, stops; or a chain of entries whose checks hold starts inside at or before the change and
    // reaches its end or beyond, but for the chain of the entry starting there that ends furthest, where
    // that one ends at the end or past it.
    bool chainedOver(std::size_t at, const Mend& mend) const;
    // Whether the length bytes from from hold a value of the kind, with the byte at changedAt (when
    // inside them) read as changedByte.
    bool valueFits(char kind, std::size_t from, std::size_t length, std::size_t changedAt = SIZE_MAX,
                   char changedByte = 0) const;
    // The check an entry's bytes give: its first line's first checkAt bytes (at line), a line end, and
    // the file's bytes from bodyFrom to bodyTo.
    std::uint32_t entrySum(const char* line, std::size_t checkAt, std::size_t bodyFrom, std::size_t bodyTo) const;

    // The changes that make the entry at at whole under its first line as it reads (read), and when that
    // line does not read.
    void changesUnderReadLine(std::size_t at, const CheckedLine& read, Changes& changes) const;
    void changesInBrokenLine(std::size_t at, Changes& changes) const;

    const std::string& m_bytes;
    const std::size_t m_lastLine;
    // Integer values, read past their leading zeros.
    mutable IntegerValues m_integers;
    // The running sums, made at the first long span summed.
    mutable std::unique_ptr<SGCrc32Spans> m_spans;
    // Per place: what is known there (flags in the code); what was found, for places where anything was.
    mutable std::vector<std::uint8_t> m_known;
    mutable std::unordered_map<std::size_t, Found> m_found;
    // The second change that mends the entry at a place on its own check, where two do.
    mutable std::unordered_map<std::size_t, Mend> m_secondMends;
    std::unique_ptr<Summaries> m_summaries;
};

} // namespace userdefaults
} // namespace sg
