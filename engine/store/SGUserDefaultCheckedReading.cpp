#include "engine/store/SGUserDefaultCheckedReading.h"

#include <map>
#include <utility>

#include "engine/store/SGUserDefaultWinningCopy.h"

namespace sg {
namespace userdefaults {

CheckedReading::CheckedReading() {
    runs.push_back(Run{true, false});
}

void CheckedReading::add(CheckedReadEntry entry, bool inside) {
    const bool afterWhole = runs.back().inOrder ||
                            (!read.empty() && read.back().run + 1 == runs.size() && !read.back().entry.mended);
    read.push_back(Read{std::move(entry), runs.size() - 1, inside, afterWhole, false});
}

void CheckedReading::startRun() { runs.push_back(Run{false, false}); }

void CheckedReading::cutShort() {
    if (!read.empty() && read.back().run + 1 == runs.size() && read.back().entry.mended) {
        read.back().cut = true;
    }
}

bool CheckedReading::followed(std::size_t n) const {
    return (n + 1 < read.size() && read[n + 1].run == read[n].run) || runs[read[n].run].linked;
}

bool CheckedReading::fromHeader(std::size_t n) const { return runs[read[n].run].inOrder && !read[n].cut; }

bool CheckedReading::oneRun(const Pair& pair) const {
    const Read& a = read[pair.earlier];
    const Read& b = read[pair.later];
    return a.run == b.run && !a.cut && !b.cut;
}

void CheckedReading::reachTrailer() { runs.back().linked = true; }

std::size_t CheckedReading::keep(SGUserDefaultStore::Entries& out, std::vector<std::string>* undecided) {
    out.clear();
    bool increasing = true;
    for (std::size_t n = 1; n < read.size() && increasing; ++n) {
        increasing = read[n - 1].entry.key < read[n].entry.key;
    }
    if (increasing) {
        for (Read& entry : read) {
            out.emplace_hint(out.end(), std::move(entry.entry.key), std::move(entry.entry.value));
        }
        return out.size();
    }
    // nextBelow and nextAbove in one pass each: a stack holds the entries still waiting for a key below
    // (above) their own.
    for (const bool below : {true, false}) {
        std::vector<std::size_t>& next = below ? nextBelow : nextAbove;
        next.assign(read.size(), read.size());
        std::vector<std::size_t> waiting;
        for (std::size_t n = 0; n < read.size(); ++n) {
            const std::string& key = read[n].entry.key;
            while (!waiting.empty() && (below ? key < read[waiting.back()].entry.key
                                              : read[waiting.back()].entry.key < key)) {
                next[waiting.back()] = n;
                waiting.pop_back();
            }
            waiting.push_back(n);
        }
    }
    std::map<std::string, std::vector<std::size_t>> copies;
    for (std::size_t n = 0; n < read.size(); ++n) {
        copies[read[n].entry.key].push_back(n);
    }
    for (const auto& [key, places] : copies) {
        const std::size_t kept = keptCopy(places);
        if (kept == read.size()) {
            if (undecided) {
                undecided->push_back(key);
            }
            continue;
        }
        out.emplace_hint(out.end(), key, std::move(read[kept].entry.value));
    }
    return out.size();
}

std::size_t CheckedReading::keptCopy(const std::vector<std::size_t>& places) const {
    const std::size_t none = read.size();
    return copyBeatingEveryOther(places, none, [this, none](std::size_t earlier, std::size_t later) {
        const int prefer = preferred(earlier, later);
        return prefer > 0 ? earlier : prefer < 0 ? later : none;
    });
}

const CheckedReading::TieBreak CheckedReading::kTieBreaks[] = {
    {"read from the header", &CheckedReading::readFromTheHeader},
    {"whole, from the header", &CheckedReading::wholeFromTheHeader},
    {"outside a damaged entry's lengths", &CheckedReading::outsideADamagedEntrysLengths},
    {"keys between, in one run", &CheckedReading::keysBetweenInOneRun},
    {"later, in one run", &CheckedReading::laterInOneRun},
    {"confirmed, before one cut short", &CheckedReading::confirmedBeforeCutShort},
    {"after a whole entry", &CheckedReading::afterAWholeEntry},
    {"keys between", &CheckedReading::keysBetween},
    {"in the run to the trailer", &CheckedReading::inTheRunToTheTrailer},
    {"whole", &CheckedReading::whole},
};

int CheckedReading::preferred(std::size_t earlier, std::size_t later) const {
    const Pair pair{earlier, later};
    for (const TieBreak& tieBreak : kTieBreaks) {
        if (const int decided = (this->*tieBreak.decide)(pair)) {
            return decided;
        }
    }
    return 0;
}

// The walk from the header reads the store's own entries: a copy read there beats any other.
int CheckedReading::readFromTheHeader(const Pair& pair) const {
    const bool first = fromHeader(pair.earlier);
    return first != fromHeader(pair.later) ? (first ? 1 : -1) : 0;
}

// Of two copies the walk from the header read, the one whose check holds beats a mended one.
int CheckedReading::wholeFromTheHeader(const Pair& pair) const {
    return fromHeader(pair.earlier) && fromHeader(pair.later) ? whole(pair) : 0;
}

// A copy inside the bytes a damaged entry's lengths give (where they land on an entry that reads or on
// the trailer) loses to one outside them, in one run or two.
int CheckedReading::outsideADamagedEntrysLengths(const Pair& pair) const {
    const bool first = read[pair.earlier].inside;
    return first != read[pair.later].inside ? (first ? -1 : 1) : 0;
}

// A run of the store's own entries holds its keys in order: inserted text (an entry's text less its
// last line end, then a byte that its mend makes that line end) that joins a run after the real entry
// is told by the keys read between.
int CheckedReading::keysBetweenInOneRun(const Pair& pair) const {
    return oneRun(pair) ? keyOrder(pair.earlier, pair.later) : 0;
}

// Text inside a value that reads as entries leads into the entries after that value, never back from
// them: of two copies in one run, the later is the one written.
int CheckedReading::laterInOneRun(const Pair& pair) const { return oneRun(pair) ? -1 : 0; }

// A mend that nothing after it confirms (cut short) loses to a copy after which an entry reads.
int CheckedReading::confirmedBeforeCutShort(const Pair& pair) const {
    const Read& a = read[pair.earlier];
    const Read& b = read[pair.later];
    return a.cut != b.cut && followed(a.cut ? pair.later : pair.earlier) ? (a.cut ? -1 : 1) : 0;
}

// A copy read right after an entry whose check holds beats one that only a step or a search reached.
int CheckedReading::afterAWholeEntry(const Pair& pair) const {
    const bool first = read[pair.earlier].afterWhole;
    return first != read[pair.later].afterWhole ? (first ? 1 : -1) : 0;
}

// The keys read between the two copies (see keyOrder).
int CheckedReading::keysBetween(const Pair& pair) const { return keyOrder(pair.earlier, pair.later); }

// A run that reaches the trailer holds the store's own entries after any copies it starts with.
int CheckedReading::inTheRunToTheTrailer(const Pair& pair) const {
    const bool first = runs[read[pair.earlier].run].linked && !read[pair.earlier].cut;
    return first != (runs[read[pair.later].run].linked && !read[pair.later].cut) ? (first ? 1 : -1) : 0;
}

// A copy whose check holds beats a mended one.
int CheckedReading::whole(const Pair& pair) const {
    const bool first = read[pair.earlier].entry.mended;
    return first != read[pair.later].entry.mended ? (first ? -1 : 1) : 0;
}

int CheckedReading::keyOrder(std::size_t earlier, std::size_t later) const {
    const bool below = nextBelow[earlier] < later;
    const bool above = nextAbove[earlier] < later;
    return below == above ? 0 : below ? -1 : 1;
}

} // namespace userdefaults
} // namespace sg
