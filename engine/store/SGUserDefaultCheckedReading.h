#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "engine/store/SGUserDefaultStore.h"

namespace sg {
namespace userdefaults {

// An entry read out of a damaged checked store: its check holds, or holds with one changed byte put
// back (mended).
struct CheckedReadEntry {
    std::string key;
    SGUserDefaultStore::Value value;
    bool mended = false;
};

// The entries a walk of a damaged checked store read, in the file's order, in runs: each entry of a
// run starts where the one before it ends. The first run starts at the header (in order); every
// other one where a step over or a search landed. Decides which copy of a key read twice is kept.
class CheckedReading {
public:
    CheckedReading();

    // An entry read after the ones before; inside: it starts inside the bytes the lengths of a damaged
    // entry before it give, where they land on an entry that reads or on the trailer.
    void add(CheckedReadEntry entry, bool inside);
    // The next entry starts a run of its own, where a step over or a search landed.
    void startRun();
    // No entry reads where the last one read ends (the walk searches on from there). Where that one was
    // mended, nothing after it confirms its mend, as nothing does the mend of an entry's text less its
    // last line end, inserted, whose next byte the mend makes that line end: it stands as a run of its
    // own (not of the walk from the header), and loses to a copy of its key after which an entry reads.
    void cutShort();
    // The last run reached the trailer.
    void reachTrailer();

    // The entries kept into out, their count returned; undecided (when not null): the keys read twice
    // of which nothing tells which copy is real, so that neither is kept, in key order.
    std::size_t keep(SGUserDefaultStore::Entries& out, std::vector<std::string>* undecided);

private:
    struct Run {
        bool inOrder;
        bool linked;
    };
    struct Read {
        CheckedReadEntry entry;
        // The run it was read in; a cut entry keeps it, though it stands apart from it (see oneRun).
        std::size_t run;
        bool inside;
        bool afterWhole;
        // Mended, and no entry reads where it ends (see cutShort).
        bool cut;
    };
    // Two copies of one key, earlier and later in the file's order.
    struct Pair {
        std::size_t earlier;
        std::size_t later;
    };
    // One of the tie-breaks between two copies of a key: 1 keeps the earlier, -1 the later, 0 leaves
    // the pair to the next tie-break.
    struct TieBreak {
        const char* name;
        int (CheckedReading::*decide)(const Pair&) const;
    };
    // The tie-breaks in the order they are asked (the document's rule 5); where none decides, neither
    // copy is kept.
    static const TieBreak kTieBreaks[];

    // Of the copies of one key at places (in the file's order), the one preferred to every other; the
    // count of entries read when there is none. Linear in the copies.
    std::size_t keptCopy(const std::vector<std::size_t>& places) const;
    // Of the copies of one key read at earlier and later: 1 keeps the earlier, -1 the later, 0 neither
    // (the first tie-break of kTieBreaks that decides).
    int preferred(std::size_t earlier, std::size_t later) const;
    // What the keys read between two copies of one key say: a save writes the keys in strictly
    // increasing order, so a key below it after the earlier copy says that copy is not where a save
    // wrote it (-1), and one above it before the later copy the same of the later (1); 0 when they
    // say both or neither. Needs nextBelow and nextAbove.
    int keyOrder(std::size_t earlier, std::size_t later) const;
    // Whether an entry reads right after the one read at n: the next one read is of its run (cut short
    // or not), or its run reached the trailer there.
    bool followed(std::size_t n) const;
    // Whether the entry read at n is of the walk from the header (a cut one never is).
    bool fromHeader(std::size_t n) const;
    // Whether the entries read at earlier and later are of one run, neither cut short.
    bool oneRun(const Pair& pair) const;

    // The tie-breaks, each named as in kTieBreaks.
    int readFromTheHeader(const Pair& pair) const;
    int wholeFromTheHeader(const Pair& pair) const;
    int outsideADamagedEntrysLengths(const Pair& pair) const;
    int keysBetweenInOneRun(const Pair& pair) const;
    int laterInOneRun(const Pair& pair) const;
    int confirmedBeforeCutShort(const Pair& pair) const;
    int afterAWholeEntry(const Pair& pair) const;
    int keysBetween(const Pair& pair) const;
    int inTheRunToTheTrailer(const Pair& pair) const;
    int whole(const Pair& pair) const;

    std::vector<Run> runs;
    std::vector<Read> read;
    // For each entry read, the next one read whose key is below (above) its own; the count read when
    // none is. Filled by keep.
    std::vector<std::size_t> nextBelow;
    std::vector<std::size_t> nextAbove;
};

} // namespace userdefaults
} // namespace sg
