// The reading of the format before by docs/progress-store.md's rules 1 to 7, from the bytes alone.
#include "tools/store_checker/lib/FirstReading.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <tuple>
#include <unordered_map>

#include "tools/store_checker/lib/DocumentShapes.h"

namespace kxcheck {
namespace reading {

std::vector<Confirmed> ruleSevenReadings(const std::string& bytes, const std::vector<std::size_t>* starts) {
    std::vector<Confirmed> confirmed;
    const std::size_t last = shapes::firstLastLine(bytes);
    const std::optional<shapes::LastLineFields> fields = shapes::lastLineFields(bytes, last);
    const std::size_t header = shapes::headerEnd(bytes);
    if (!fields || last <= header) {
        return confirmed;
    }
    const std::uint32_t target = shapes::crc32(bytes, last) ^ fields->sum;
    std::vector<std::size_t> wholeStarts;
    std::unordered_map<std::size_t, shapes::FirstEntry> whole;
    for (std::size_t at = header; at < last; ++at) {
        if (const std::optional<shapes::FirstEntry> entry = shapes::firstEntryAt(bytes, at, last)) {
            wholeStarts.push_back(at);
            whole.emplace(at, *entry);
        }
    }
    // The entries read whole one after another from a place up to the last line (absent: they do not reach it).
    std::unordered_map<std::size_t, std::size_t> toLast{{last, 0}};
    for (auto at = wholeStarts.rbegin(); at != wholeStarts.rend(); ++at) {
        const auto after = toLast.find(whole.at(*at).end);
        if (after != toLast.end()) {
            toLast[*at] = after->second + 1;
        }
    }
    const std::vector<std::uint32_t> effects = shapes::bitEffects(last);
    const auto mendsFrom = [&](std::size_t at) {
        std::vector<std::size_t> ends;
        for (auto next = std::upper_bound(wholeStarts.begin(), wholeStarts.end(), at);
             next != wholeStarts.end() && ends.size() < 2; ++next) {
            ends.push_back(*next);
        }
        ends.push_back(last);
        std::vector<shapes::FirstMend> mends;
        for (std::size_t end : ends) {
            for (shapes::FirstMend& mend : shapes::firstMends(bytes, at, end)) {
                mends.push_back(std::move(mend));
            }
        }
        return mends;
    };
    // The whole entries from `from` up to `to`, where they reach it.
    const auto wholeUpTo = [&](std::size_t from, std::size_t to, Confirmed* made) -> std::optional<std::size_t> {
        std::size_t pieces = 0;
        for (std::size_t at = from; at != to; ++pieces) {
            const auto entry = whole.find(at);
            if (at > to || entry == whole.end()) {
                return std::nullopt;
            }
            if (made != nullptr) {
                made->read[entry->second.key] = entry->second.value;
                made->spans.emplace_back(at, entry->second.end);
            }
            at = entry->second.end;
        }
        return pieces;
    };
    // Second stretches: every place a stretch may start after another (the header, whole entries'
    // starts and ends), by what their change does to the checksum.
    struct Stretch {
        std::size_t from;
        shapes::FirstMend mend;
        std::uint32_t effect;
    };
    std::vector<std::size_t> places{header};
    for (std::size_t at : wholeStarts) {
        places.push_back(at);
        places.push_back(whole.at(at).end);
    }
    std::sort(places.begin(), places.end());
    places.erase(std::unique(places.begin(), places.end()), places.end());
    std::vector<Stretch> stretches;
    std::unordered_multimap<std::uint32_t, std::size_t> byEffect;
    for (std::size_t from : places) {
        if (from >= last || (starts != nullptr && std::find(starts->begin(), starts->end(), from) == starts->end())) {
            continue;
        }
        for (shapes::FirstMend& mend : mendsFrom(from)) {
            const std::uint32_t effect = shapes::changesEffect(effects, bytes, mend.changes);
            byEffect.emplace(effect, stretches.size());
            stretches.push_back({from, std::move(mend), effect});
        }
    }
    // The reading of those stretches, where its keys increase.
    const auto reading = [&](const std::vector<const Stretch*>& pieces) {
        Confirmed made;
        std::size_t at = header;
        for (const Stretch* stretch : pieces) {
            wholeUpTo(at, stretch->from, &made);
            made.read[stretch->mend.entry.key] = stretch->mend.entry.value;
            made.spans.emplace_back(stretch->from, stretch->mend.entry.end);
            made.changes += stretch->mend.changes.size();
            at = stretch->mend.entry.end;
        }
        wholeUpTo(at, last, &made);
        std::string before;
        for (std::size_t n = 0; n < made.spans.size(); ++n) {
            const std::size_t start = made.spans[n].first;
            const auto entry = whole.find(start);
            const bool mended = entry == whole.end() || entry->second.end != made.spans[n].second;
            std::string key = entry != whole.end() && !mended ? entry->second.key : std::string();
            for (const Stretch* stretch : pieces) {
                key = stretch->from == start ? stretch->mend.entry.key : key;
            }
            if (n > 0 && !(before < key)) {
                return;
            }
            before = key;
        }
        confirmed.push_back(std::move(made));
    };
    // The places the whole entries from the header reach, with how many lie before each.
    std::unordered_map<std::size_t, std::size_t> fromHeader;
    for (std::size_t at = header, pieces = 0;; ++pieces) {
        fromHeader[at] = pieces;
        const auto entry = whole.find(at);
        if (entry == whole.end()) {
            break;
        }
        at = entry->second.end;
    }
    for (const Stretch& first : stretches) {
        const auto reached = fromHeader.find(first.from);
        if (reached == fromHeader.end()) {
            continue;
        }
        const std::optional<std::size_t> before = reached->second;
        const std::size_t end = first.mend.entry.end;
        const auto after = toLast.find(end);
        if (first.effect == target && after != toLast.end() && *before + 1 + after->second == fields->count) {
            reading({&first});
        }
        const auto [from, to] = byEffect.equal_range(target ^ first.effect);
        for (auto hit = from; hit != to; ++hit) {
            const Stretch& second = stretches[hit->second];
            const auto rest = toLast.find(second.mend.entry.end);
            if (second.from < end || rest == toLast.end()) {
                continue;
            }
            const std::optional<std::size_t> between = wholeUpTo(end, second.from, nullptr);
            if (between && *before + 1 + *between + 1 + rest->second == fields->count) {
                reading({&first, &second});
            }
        }
    }
    return confirmed;
}

std::size_t piecesBetween(const std::string& bytes, std::size_t from, std::size_t to) {
    std::size_t pieces = 0;
    for (std::size_t at = from; at < to; ++pieces) {
        const std::optional<shapes::FirstEntry> entry = shapes::firstEntryAt(bytes, at, to);
        if (!entry) {
            return std::string::npos;
        }
        at = entry->end;
    }
    return pieces;
}

namespace {

// The entries read whole one after another from the header: where each lies, up to where they stop.
std::vector<std::pair<std::size_t, std::size_t>> chainFromHeader(const std::string& bytes, std::size_t limit) {
    std::vector<std::pair<std::size_t, std::size_t>> spans;
    for (std::size_t at = shapes::headerEnd(bytes);;) {
        const std::optional<shapes::FirstEntry> entry = shapes::firstEntryAt(bytes, at, limit);
        if (!entry) {
            return spans;
        }
        spans.emplace_back(at, entry->end);
        at = entry->end;
    }
}

// Rule 1: every entry reads whole one after another from the header, and the bytes left differ in at most one
// byte from the last line those entries call for.
std::optional<std::vector<std::pair<std::size_t, std::size_t>>> ruleOneSpans(const std::string& bytes) {
    std::vector<std::pair<std::size_t, std::size_t>> spans = chainFromHeader(bytes, bytes.size());
    const std::size_t end = spans.empty() ? shapes::headerEnd(bytes) : spans.back().second;
    char sum[9];
    std::snprintf(sum, sizeof sum, "%08x", static_cast<unsigned>(shapes::crc32(bytes, end)));
    const std::string wanted = "end " + std::to_string(spans.size()) + " " + sum + "\n";
    if (bytes.size() - end != wanted.size()) {
        return std::nullopt;
    }
    std::size_t differ = 0;
    for (std::size_t n = 0; n < wanted.size(); ++n) {
        differ += bytes[end + n] != wanted[n] ? 1 : 0;
    }
    return differ <= 1 ? std::optional(spans) : std::nullopt;
}

// Rule 2: exactly one flipped bit before the last line makes the checksum whole and the file read whole,
// within kFlipReach bytes, and no other flipped bit with one other checksum digit does too.
std::optional<std::vector<std::pair<std::size_t, std::size_t>>> ruleTwoSpans(const std::string& bytes,
                                                                               std::size_t last) {
    const std::optional<shapes::LastLineFields> fields = shapes::lastLineFields(bytes, last);
    const std::size_t header = shapes::headerEnd(bytes);
    if (!fields || last > kFlipReach || last <= header) {
        return std::nullopt;
    }
    const std::uint32_t wanted = shapes::crc32(bytes, last) ^ fields->sum;
    const std::vector<std::uint32_t> effects = shapes::bitEffects(last);
    std::optional<std::vector<std::pair<std::size_t, std::size_t>>> found;
    for (std::size_t bit = header * 8; bit < effects.size(); ++bit) {
        std::size_t digits = 0;
        for (int nibble = 0; nibble < 8; ++nibble) {
            digits += (((effects[bit] ^ wanted) >> (4 * nibble)) & 0xf) != 0 ? 1 : 0;
        }
        if (digits > 1) {
            continue;
        }
        std::string repaired = bytes;
        repaired[bit / 8] = static_cast<char>(repaired[bit / 8] ^ (1 << (bit % 8)));
        if (piecesBetween(repaired, header, last) != fields->count) {
            continue;
        }
        if (digits == 1 || found) {
            return std::nullopt;
        }
        found = chainFromHeader(repaired, last);
    }
    return found;
}

// Rules 3 to 6: the best readings by rule 5's measures, found over the places where whole entries start and
// end. A reading lays whole entries and damaged stretches end to end from the header's end to the last line,
// each stretch ending where a whole entry starts or at the last line. Its measures, in order: whole entries
// left unexplained (neither taken nor starting a stretch that reads as one entry mended, ending at one of the
// next two places where a whole entry starts or at the last line), entries taken holding another whole entry
// (in their key or value; for such a mended stretch, one lying inside it whole), stretches, and entries taken
// (the more the better). `stretchStarts`: where best readings start a stretch, or take an entry right before one.
Taken bestReadings(const std::string& bytes, std::size_t last, std::vector<std::size_t>& stretchStarts) {
    struct Score {
        long unexplained = 0, holding = 0, stretches = 0, entries = 0;
        Score operator+(const Score& o) const {
            return {unexplained + o.unexplained, holding + o.holding, stretches + o.stretches, entries + o.entries};
        }
        bool operator<(const Score& o) const {
            return std::tie(unexplained, holding, stretches, entries) <
                   std::tie(o.unexplained, o.holding, o.stretches, o.entries);
        }
        bool operator==(const Score& o) const { return !(*this < o) && !(o < *this); }
    };
    constexpr std::uint64_t kModulus = (1ULL << 61) - 1;  // reading counts, to tell "every" from "some"
    const auto times = [](std::uint64_t a, std::uint64_t b) {
        return static_cast<std::uint64_t>(static_cast<unsigned __int128>(a) * b % kModulus);
    };
    std::vector<std::size_t> starts;
    std::vector<std::size_t> ends;  // of the entry starting at starts[n]
    std::vector<std::size_t> keyAt;
    const std::size_t header = shapes::headerEnd(bytes);
    for (std::size_t at = header; at < last; ++at) {
        if (const auto entry = shapes::firstEntryAt(bytes, at, last)) {
            starts.push_back(at);
            ends.push_back(entry->end);
            keyAt.push_back(bytes.find('\n', at) + 1);
        }
    }
    std::vector<std::size_t> places{header, last};
    places.insert(places.end(), starts.begin(), starts.end());
    places.insert(places.end(), ends.begin(), ends.end());
    std::sort(places.begin(), places.end());
    places.erase(std::unique(places.begin(), places.end()), places.end());
    const auto placeOf = [&](std::size_t at) {
        return static_cast<std::size_t>(std::lower_bound(places.begin(), places.end(), at) - places.begin());
    };
    const auto startIndex = [&](std::size_t at) {
        const auto found = std::lower_bound(starts.begin(), starts.end(), at);
        return found != starts.end() && *found == at ? static_cast<std::size_t>(found - starts.begin())
                                                     : std::string::npos;
    };
    const auto startsIn = [&](std::size_t from, std::size_t to) {
        return std::lower_bound(starts.begin(), starts.end(), to) -
               std::lower_bound(starts.begin(), starts.end(), from);
    };
    // The pieces: each from a place to a place, with its measures. State 0 at a place: a piece ends there.
    // States 1 to 3: inside a stretch that has passed 1, 2, or 3 and more places where a whole entry starts
    // (one ending at the third such place or later, its measures those of any stretch).
    struct Edge {
        std::size_t from, to;  // node: place * 4 + state
        Score score;
        long entry;  // the whole entry taken (its index in starts), -1 for none
        bool stretch;
    };
    std::vector<Edge> edges;
    const std::size_t nodes = places.size() * 4;
    for (std::size_t n = 0; n < starts.size(); ++n) {
        const bool holds = startsIn(keyAt[n], ends[n] - 1) != 0;
        edges.push_back({placeOf(starts[n]) * 4, placeOf(ends[n]) * 4, {-1, holds ? 1 : 0, 0, -1},
                         static_cast<long>(n), false});
    }
    for (std::size_t p = 0; p + 1 < places.size(); ++p) {
        const std::size_t from = places[p];
        const auto next = std::upper_bound(starts.begin(), starts.end(), from);
        std::vector<std::size_t> targets;
        for (auto at = next; at != starts.end() && targets.size() < 2; ++at) {
            targets.push_back(*at);
        }
        targets.push_back(last);
        for (std::size_t to : targets) {
            Score score{0, 0, 1, 0};
            if (!shapes::firstMends(bytes, from, to).empty()) {
                score.unexplained = startIndex(from) != std::string::npos ? -1 : 0;
                for (auto at = std::lower_bound(starts.begin(), starts.end(), from);
                     at != starts.end() && *at < to && score.holding == 0; ++at) {
                    score.holding = ends[static_cast<std::size_t>(at - starts.begin())] <= to ? 1 : 0;
                }
            }
            edges.push_back({p * 4, placeOf(to) * 4, score, -1, true});
        }
        if (next != starts.end()) {
            edges.push_back({p * 4, placeOf(*next) * 4 + 1, {0, 0, 1, 0}, -1, true});
        }
    }
    for (std::size_t n = 0; n < starts.size(); ++n) {
        const std::size_t here = placeOf(starts[n]);
        if (n + 1 < starts.size()) {
            const std::size_t there = placeOf(starts[n + 1]);
            edges.push_back({here * 4 + 1, there * 4 + 2, {}, -1, false});
            edges.push_back({here * 4 + 2, there * 4 + 3, {}, -1, false});
            edges.push_back({here * 4 + 3, there * 4 + 3, {}, -1, false});
        }
        edges.push_back({here * 4 + 3, here * 4, {}, -1, false});
    }
    // Nodes in order: by place, a stretch's states before the place's own (state 0).
    const auto order = [](std::size_t node) { return (node / 4) * 4 + (node % 4 == 0 ? 3 : node % 4 - 1); };
    std::sort(edges.begin(), edges.end(), [&](const Edge& a, const Edge& b) { return order(a.from) < order(b.from); });
    std::vector<std::optional<Score>> ahead(nodes), behind(nodes);
    std::vector<std::uint64_t> aheadCount(nodes, 0), behindCount(nodes, 0);
    const std::size_t source = 0, sink = placeOf(last) * 4;
    ahead[source] = Score{};
    aheadCount[source] = 1;
    const auto relax = [&](std::vector<std::optional<Score>>& best, std::vector<std::uint64_t>& counts,
                           std::size_t from, std::size_t to, const Score& score) {
        if (!best[from]) {
            return;
        }
        const Score reached = *best[from] + score;
        if (!best[to] || reached < *best[to]) {
            best[to] = reached;
            counts[to] = counts[from];
        } else if (reached == *best[to]) {
            counts[to] = (counts[to] + counts[from]) % kModulus;
        }
    };
    for (const Edge& edge : edges) {
        relax(ahead, aheadCount, edge.from, edge.to, edge.score);
    }
    behind[sink] = Score{};
    behindCount[sink] = 1;
    for (auto edge = edges.rbegin(); edge != edges.rend(); ++edge) {
        relax(behind, behindCount, edge->to, edge->from, edge->score);
    }
    Taken taken;
    if (!ahead[sink]) {
        return taken;
    }
    std::unordered_multimap<std::size_t, std::size_t> entryEnding;  // node -> edges of entries ending there
    for (std::size_t n = 0; n < edges.size(); ++n) {
        if (edges[n].entry >= 0) {
            entryEnding.emplace(edges[n].to, n);
        }
    }
    const auto onBest = [&](const Edge& edge) {
        return ahead[edge.from] && behind[edge.to] && *ahead[edge.from] + edge.score + *behind[edge.to] == *ahead[sink];
    };
    for (const Edge& edge : edges) {
        if (!onBest(edge)) {
            continue;
        }
        if (edge.entry >= 0) {
            const auto n = static_cast<std::size_t>(edge.entry);
            taken.some.emplace_back(starts[n], ends[n]);
            if (times(aheadCount[edge.from], behindCount[edge.to]) == aheadCount[sink]) {
                taken.every.emplace_back(starts[n], ends[n]);
            }
        } else if (edge.stretch) {
            const std::size_t at = places[edge.from / 4];
            stretchStarts.push_back(at);
            // An entry taken right before it, on a best reading.
            const auto [from, to] = entryEnding.equal_range(edge.from);
            for (auto before = from; before != to; ++before) {
                const Edge& entry = edges[before->second];
                if (onBest(entry) && *ahead[entry.from] + entry.score == *ahead[edge.from]) {
                    stretchStarts.push_back(starts[static_cast<std::size_t>(entry.entry)]);
                }
            }
        }
    }
    std::sort(taken.every.begin(), taken.every.end());
    std::sort(taken.some.begin(), taken.some.end());
    std::sort(stretchStarts.begin(), stretchStarts.end());
    stretchStarts.erase(std::unique(stretchStarts.begin(), stretchStarts.end()), stretchStarts.end());
    return taken;
}

} // namespace

Taken takenEntries(const std::string& bytes) {
    const std::size_t last = shapes::firstLastLine(bytes);
    Taken taken;
    std::optional<std::vector<std::pair<std::size_t, std::size_t>>> named = ruleOneSpans(bytes);
    if (!named) {
        named = ruleTwoSpans(bytes, last);
    }
    if (named) {
        taken.every = taken.some = *named;
        return taken;
    }
    std::vector<std::size_t> stretchStarts;
    taken = bestReadings(bytes, last, stretchStarts);
    if (stretchStarts.size() > 8) {
        return taken;
    }
    // Rule 7: the confirmed reading with the fewest changed bytes, where no other such differs.
    const std::vector<Confirmed> readings = ruleSevenReadings(bytes, &stretchStarts);
    const Confirmed* best = nullptr;
    for (const Confirmed& reading : readings) {
        if (best == nullptr || reading.changes < best->changes) {
            best = &reading;
        }
    }
    for (const Confirmed& reading : readings) {
        if (reading.changes == best->changes && !shapes::sameEntries(reading.read, best->read)) {
            return taken;
        }
    }
    if (best != nullptr) {
        taken.every = taken.some = best->spans;
    }
    return taken;
}

} // namespace reading
} // namespace kxcheck
