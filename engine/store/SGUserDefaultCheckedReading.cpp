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
    read.push_back(Read{std::move(entry), runs.size() - 1, inside, afterWhole, false, false});
}

void CheckedReading::startRun() { runs.push_back(Run{false, false}); }

void CheckedReading::cutShort() {
    if (!read.empty() && read.back().run + 1 == runs.size() && read.back().entry.mended) {
        read.back().joined = read.size() > 1 && read[read.size() - 2].run == read.back().run;
        runs.push_back(Run{false, false});
        read.back().run = runs.size() - 1;
        read.back().cut = true;
    }
}

bool CheckedReading::followed(std::size_t n) const {
    if (n + 1 < read.size() && (read[n + 1].run == read[n].run || (read[n + 1].cut && read[n + 1].joined))) {
        return true;
    }
    return runs[read[n].run].linked;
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

int CheckedReading::preferred(std::size_t earlier, std::size_t later) const {
    const Read& a = read[earlier];
    const Read& b = read[later];
    const Run& first = runs[a.run];
    const Run& second = runs[b.run];
    if (first.inOrder != second.inOrder) {
        return first.inOrder ? 1 : -1;
    }
    // In the walk from the header: a copy whose check holds beats a mended one.
    if (first.inOrder && a.entry.mended != b.entry.mended) {
        return a.entry.mended ? -1 : 1;
    }
    // Text inside a value that reads as entries leads into the entries after that value, never
    // back from them: of two copies in one run, the later is the one written.
    // Inserted text (an entry's text less its last line end, then a byte that its mend makes that line
    // end) can join a run after the real entry: the keys read between, which a run of the store's own
    // entries holds in order, tell it.
    if (a.run == b.run && !first.inOrder) {
        const int order = keyOrder(earlier, later);
        return order != 0 ? order : -1;
    }
    if (a.inside != b.inside) {
        return a.inside ? -1 : 1;
    }
    // A mend that nothing after it confirms loses to a copy after which an entry reads.
    if (a.cut != b.cut && followed(a.cut ? later : earlier)) {
        return a.cut ? -1 : 1;
    }
    if (a.afterWhole != b.afterWhole) {
        return a.afterWhole ? 1 : -1;
    }
    if (const int order = keyOrder(earlier, later)) {
        return order;
    }
    if (a.run == b.run) {
        return -1;
    }
    // A run that reaches the trailer holds the store's own entries after any copies it starts with.
    if (first.linked != second.linked) {
        return first.linked ? 1 : -1;
    }
    if (a.entry.mended != b.entry.mended) {
        return a.entry.mended ? -1 : 1;
    }
    return 0;
}

int CheckedReading::keyOrder(std::size_t earlier, std::size_t later) const {
    const bool below = nextBelow[earlier] < later;
    const bool above = nextAbove[earlier] < later;
    return below == above ? 0 : below ? -1 : 1;
}

} // namespace userdefaults
} // namespace sg
