// The first format's sentences of docs/progress-store.md ("Reading the format before": its promise and
// what its limits say text shaped like an entry never does), and those of any damaged file (a file cut
// short, a zeroed run, a header one byte off) in both formats. Each judges the bytes as written and as damaged and what the player
// read, by the document's words alone; each exception is a sentence of the document checked the same
// way.
#include <algorithm>
#include <cstdio>
#include <iterator>
#include <map>
#include <optional>
#include <tuple>
#include <unordered_map>

#include "tools/store_checker/lib/DocumentShapes.h"
#include "tools/store_checker/lib/FirstReading.h"
#include "tools/store_checker/lib/Sentence.h"

namespace kxcheck {

namespace {

using reading::Confirmed;
using reading::kFlipReach;
using reading::piecesBetween;
using reading::ruleSevenReadings;
using reading::Taken;
using reading::takenEntries;
using shapes::describe;
using shapes::sameValue;


std::size_t count(const CaseView& view) {
    return view.places.size();
}

const std::string& keyOf(const CaseView& view, std::size_t index) {
    return view.store->entries[index].first;
}

const Value& valueOf(const CaseView& view, std::size_t index) {
    return view.store->entries[index].second;
}

bool isNote(const CaseView& view, std::size_t index) {
    return shapes::valueText(valueOf(view, index)).find('\n') != std::string::npos;
}

// Whether the damage is one byte of the last line deleted or inserted, beside changed bytes before it:
// the promise counts that byte as one changed byte of the last line.
bool lastLineEdited(const CaseView& view) {
    const std::size_t n = count(view);
    if (view.store->damage != Damage::LastLineEdit ||
        (view.damaged.size() != view.written.size() + 1 && view.damaged.size() + 1 != view.written.size())) {
        return false;
    }
    std::size_t edits = 0;
    for (const DamageOp& op : view.store->ops) {
        const std::size_t base = op.anchor < 0 ? 0 : static_cast<std::size_t>(op.anchor) >= n ? view.lastLine
                                                                                            : view.places[static_cast<std::size_t>(op.anchor)].start;
        if (op.type != DamageOp::Type::Change) {
            edits += static_cast<std::size_t>(op.anchor) == n ? 1 : 2;
        } else if (base + op.offset >= view.lastLine) {
            return false;
        }
    }
    return edits == 1;
}

// The places where the damaged bytes differ from the written ones, where damage only changed bytes
// (no insertion, zeroed run nor cut): nullopt otherwise. One byte of the last line deleted or inserted
// counts as one changed byte there (at the last line's start).
std::optional<std::vector<std::size_t>> changedPlaces(const CaseView& view) {
    const bool edited = lastLineEdited(view);
    if (view.damaged.size() != view.written.size() && !edited) {
        return std::nullopt;
    }
    for (std::size_t index = 0; index < view.touches.size(); ++index) {
        if (view.touches[index].other && !(edited && index == count(view) + 1)) {
            return std::nullopt;
        }
    }
    std::vector<std::size_t> places;
    for (std::size_t at = 0; at < (edited ? view.lastLine : view.written.size()); ++at) {
        if (view.written[at] != view.damaged[at]) {
            places.push_back(at);
        }
    }
    if (edited) {
        places.push_back(view.lastLine);
    }
    return places;
}

// Keys and values holding no text shaped like an entry, an entry's first line or the last line (the
// promise's premise).
bool firstClean(const CaseView& view) {
    for (const Placed& place : view.places) {
        if (shapes::holdsFirstShapes(view.written.substr(place.key, place.end - place.key))) {
            return false;
        }
    }
    return true;
}

// The same, nor a line after a line end that reads as a first line with one changed byte: the stores
// of the damaged-file sentence, whose premise stays as it was judged.
bool firstCleanOfNearLines(const CaseView& view) {
    for (const Placed& place : view.places) {
        if (shapes::holdsNearFirstLine(view.written.substr(place.key, place.end - place.key))) {
            return false;
        }
    }
    return firstClean(view);
}

// Keys and values holding no text shaped like a current-format entry's first line.
bool currentClean(const CaseView& view) {
    for (const Placed& place : view.places) {
        if (shapes::holdsCurrentShapes(view.written.substr(place.key, place.end - place.key))) {
            return false;
        }
    }
    return true;
}

// The promise's premises: the format before, up to three changed bytes, text shaped like no entry.
bool firstPromise(const CaseView& view) {
    if (view.store->format != Format::First) {
        return false;
    }
    const auto changed = changedPlaces(view);
    return changed && !changed->empty() && changed->size() <= 3 && firstClean(view);
}

// Up to three changed bytes, whatever the values hold (the limits' sentences).
bool firstChangedBytes(const CaseView& view) {
    if (view.store->format != Format::First) {
        return false;
    }
    const auto changed = changedPlaces(view);
    return changed && !changed->empty() && changed->size() <= 3;
}

std::size_t changesBetween(const std::vector<std::size_t>& changed, std::size_t from, std::size_t to) {
    return static_cast<std::size_t>(std::lower_bound(changed.begin(), changed.end(), to) -
                                    std::lower_bound(changed.begin(), changed.end(), from));
}

// Changed bytes of an entry's first line and its last line end.
std::size_t lineAndEndChanges(const CaseView& view, const std::vector<std::size_t>& changed, std::size_t index) {
    const Placed& place = view.places[index];
    return changesBetween(changed, place.start, place.key) + changesBetween(changed, place.end - 1, place.end);
}

// The first-format file read whole up to a last line at `lastLine`: entries one after another from the
// header, as many as its count, whose CRC-32 is its checksum.
std::optional<Entries> wholeFile(const std::string& bytes, std::size_t lastLine) {
    const std::optional<shapes::LastLineFields> fields = shapes::lastLineFields(bytes, lastLine);
    if (bytes.compare(0, shapes::kHeader, "KXUserDefaults 1\n") != 0 || bytes.compare(lastLine, 4, "end ") != 0 ||
        !fields || fields->sum != shapes::crc32(bytes, lastLine)) {
        return std::nullopt;
    }
    Entries read;
    std::size_t pieces = 0;
    for (std::size_t at = shapes::kHeader; at < lastLine; ++pieces) {
        const std::optional<shapes::FirstEntry> entry = shapes::firstEntryAt(bytes, at, lastLine);
        if (!entry) {
            return std::nullopt;
        }
        read[entry->key] = entry->value;
        at = entry->end;
    }
    return pieces == fields->count ? std::optional<Entries>(read) : std::nullopt;
}

// The chance the promise names: with two or more changed bytes, one flipped bit that no damage made
// makes the checksum whole and the file read whole; it is taken as a repair. Empty where none does;
// else the repair, where the player read the file so repaired.
std::string chanceRepair(const CaseView& view) {
    const auto changed = changedPlaces(view);
    if (view.store->format != Format::First || !changed || changed->size() < 2) {
        return {};
    }
    const std::optional<shapes::LastLineFields> fields = shapes::lastLineFields(view.damaged, view.lastLine);
    if (!fields) {
        return {};
    }
    const std::uint32_t wanted = shapes::crc32(view.damaged, view.lastLine) ^ fields->sum;
    const std::vector<std::uint32_t> effects = shapes::bitEffects(view.lastLine);
    for (std::size_t bit = 0; bit < effects.size(); ++bit) {
        if (effects[bit] != wanted) {
            continue;
        }
        std::string repaired = view.damaged;
        repaired[bit / 8] = static_cast<char>(repaired[bit / 8] ^ (1 << (bit % 8)));
        const std::optional<Entries> whole = wholeFile(repaired, view.lastLine);
        if (whole && shapes::sameEntries(*whole, view.read)) {
            return "a flipped bit no damage made (byte " + std::to_string(bit / 8) +
                   ") makes the checksum whole and the file read whole: taken as a repair";
        }
    }
    return {};
}

// Rule 7's chance: another choice of changes that rule 7 tries is confirmed by the last line. Empty
// where none is; else the chance, where the player's reading is what rule 7 then reads (the one
// confirmed reading with the fewest changed bytes), or two of those differ (rules 5 and 6 decide).
std::string ruleSevenChance(const CaseView& view) {
    const Entries written = view.store->asEntries();
    const std::vector<Confirmed> readings = ruleSevenReadings(view.damaged);
    std::size_t fewest = std::string::npos;
    bool other = false;
    for (const Confirmed& reading : readings) {
        fewest = std::min(fewest, reading.changes);
        other = other || !shapes::sameEntries(reading.read, written);
    }
    if (!other) {
        return {};
    }
    const Confirmed* best = nullptr;
    for (const Confirmed& reading : readings) {
        if (reading.changes != fewest) {
            continue;
        }
        if (best != nullptr && !shapes::sameEntries(best->read, reading.read)) {
            return "rule 7's chance: two readings of " + std::to_string(fewest) +
                   " changed bytes that the last line confirms differ (rules 5 and 6 decide)";
        }
        best = &reading;
    }
    if (!shapes::sameEntries(best->read, written) && shapes::sameEntries(best->read, view.read)) {
        return "rule 7's chance: another reading of " + std::to_string(fewest) +
               " changed bytes is confirmed by the last line, and read";
    }
    return {};
}

// The first two chances the promise's bullet "No other value" names: the chance repair, and rule 7's
// chance (rule 9's, the third, is judged per entry).
std::string promiseChance(const CaseView& view) {
    const std::string repair = chanceRepair(view);
    return repair.empty() ? ruleSevenChance(view) : repair;
}

// The index of the written entry of a key (npos: none).
std::size_t writtenIndex(const CaseView& view, const std::string& key) {
    const auto& entries = view.store->entries;
    const auto found = std::lower_bound(entries.begin(), entries.end(), key,
                                        [](const auto& entry, const std::string& wanted) { return entry.first < wanted; });
    return found != entries.end() && found->first == key ? static_cast<std::size_t>(found - entries.begin())
                                                         : std::string::npos;
}

// The places where a key never written may start in a damaged entry's bytes, by the promise's words:
// in its first line or its key, or right after a line end of its value.
std::vector<std::size_t> keyPlaces(const CaseView& view, std::size_t index) {
    const Placed& place = view.places[index];
    std::vector<std::size_t> places;
    for (std::size_t at = place.start; at < place.value; ++at) {
        places.push_back(at);
    }
    for (std::size_t at = place.value; at + 1 < place.end; ++at) {
        if (view.damaged[at] == '\n') {
            places.push_back(at + 1);
        }
    }
    return places;
}

bool damagedEntry(const std::vector<std::size_t>& changed, const Placed& place) {
    return changesBetween(changed, place.start, place.end) != 0;
}

// The key length a damaged entry's first line gives as damaged (npos where its lengths do not read).
std::size_t damagedKeyLength(const CaseView& view, std::size_t index) {
    const Placed& place = view.places[index];
    const std::string& bytes = view.damaged;
    std::size_t at = place.start + 2;
    while (at < place.value && bytes[at] >= '0' && bytes[at] <= '9') {
        ++at;
    }
    if (bytes[place.start + 1] != ' ' || at == place.start + 2 || at - place.start > 11 || bytes[at] != ' ') {
        return std::string::npos;
    }
    return std::stoull(bytes.substr(place.start + 2, at - place.start - 2));
}

// A key of `length` bytes read from a damaged entry at `at`, one of its keyPlaces: at its own key's
// place, only at its own key's length or the one its first line gives as damaged (a key is matched
// whole, never as a part of another).
bool keyReadAt(const CaseView& view, std::size_t index, std::size_t at, std::size_t length) {
    const Placed& place = view.places[index];
    return at != place.key || length == place.value - place.key || length == damagedKeyLength(view, index);
}

// A copy of a key that damage made: the damaged entry whose bytes give it, and where its key starts.
struct MadeCopy {
    std::size_t index = 0;
    std::size_t at = 0;
    std::size_t start = 0;  // its first line's start
};

// "A damaged entry's bytes read a copy of its key": in a damaged entry other than the key's own, bytes as
// damaged giving exactly the key: its own key at its length as written or as damaged, the key after a first
// line read as damaged from a place of its first line or key, or the key starting right after a line end of
// its value, that line end closing a first line read as damaged from a place of the entry; always at the
// line's key length, so never a part of a longer key. Nullopt where it gives none.
std::optional<MadeCopy> keyMadeIn(const CaseView& view, std::size_t index, const std::string& key) {
    const Placed& place = view.places[index];
    if (view.damaged.compare(place.key, key.size(), key) == 0 && keyReadAt(view, index, place.key, key.size())) {
        return MadeCopy{index, place.key, place.start};
    }
    // A first line read as damaged from a place of its first line or key, its key after it.
    for (std::size_t start = place.start; start < place.value; ++start) {
        for (const shapes::LineReading& line : shapes::firstLinesNear(view.damaged, start, 0, "bis")) {
            const std::size_t at = start + line.length;
            if (at <= place.value && line.keyLength == key.size() && view.damaged.compare(at, key.size(), key) == 0) {
                return MadeCopy{index, at, start};
            }
        }
    }
    // A key starting right after a line end of its value, that line end closing a first line read as damaged.
    for (std::size_t at = place.value + 1; at < place.end; ++at) {
        if (view.damaged[at - 1] != '\n' || view.damaged.compare(at, key.size(), key) != 0) {
            continue;
        }
        for (std::size_t start = place.start; start < at; ++start) {
            for (const shapes::LineReading& line : shapes::firstLinesNear(view.damaged, start, 0, "bis")) {
                if (start + line.length == at && line.keyLength == key.size()) {
                    return MadeCopy{index, at, start};
                }
            }
        }
    }
    return std::nullopt;
}

// Every copy of a key that damage made, one per damaged entry whose bytes read it (rule 9 settles three or
// more copies pair by pair: the one real against each other is kept).
std::vector<MadeCopy> keysMadeByDamage(const CaseView& view, const std::vector<std::size_t>& changed,
                                       const std::string& key) {
    std::vector<MadeCopy> copies;
    const std::size_t own = writtenIndex(view, key);
    for (std::size_t index = 0; index < count(view); ++index) {
        if (index == own || !damagedEntry(changed, view.places[index])) {
            continue;
        }
        if (const std::optional<MadeCopy> copy = keyMadeIn(view, index, key)) {
            copies.push_back(*copy);
        }
    }
    return copies;
}

// An entry whose changed bytes all lie inside its value bytes (its first line, key and last line end as
// written), its key and value as damaged holding no text shaped like a first line or the last line: a
// changed value byte never moves where its lengths put its line end, so its first line still reads with
// that line end in place, and its bytes can give no key but its own. Where a changed value byte makes such
// text, a key never written may be read right after a line end of it and stand in order between the
// copies, deciding wrongly (rule 9): not counted.
bool damagedInValueOnly(const CaseView& view, const std::vector<std::size_t>& changed, std::size_t index) {
    const Placed& place = view.places[index];
    const std::size_t inside = changesBetween(changed, place.start, place.end);
    return inside != 0 && changesBetween(changed, place.value, place.end - 1) == inside &&
           !shapes::holdsFirstShapes(view.damaged.substr(place.key, place.end - place.key));
}

// Untouched, or damaged only inside its value bytes: the entry's bytes give its own key or none.
bool ownKeyOnly(const CaseView& view, const std::vector<std::size_t>& changed, std::size_t index) {
    return view.touches[index].untouched() || damagedInValueOnly(view, changed, index);
}

// The entry reads whole where it was written, as damaged, and ends where it was written (rule 3).
bool wholeAsWritten(const CaseView& view, std::size_t index) {
    const Placed& place = view.places[index];
    const auto entry = shapes::firstEntryAt(view.damaged, place.start, shapes::firstLastLine(view.damaged));
    return entry && entry->end == place.end;
}

// Whether an entry's own key is surely read where it stands (rule 8). One that gives only its own key
// and reads whole is taken as the player's, as an untouched one is. One damaged only in its value that
// no longer reads whole (a bool's or an integer's value changed to no number) has its key read by rule
// 8's second clause where it follows, over entries likewise damaged, from where an entry that reads
// whole ends, and an entry that reads whole comes after it: that clause names only the keys of entries
// following one another from where one ends, between the entries taken, so a run from the header's end,
// one after an entry (the copy with a changed length, say) whose reading's end the bytes do not make
// sure, or one running up to the last line with no whole entry after it, is not sure.
bool keySurelyRead(const CaseView& view, const std::vector<std::size_t>& changed, std::size_t index) {
    if (!ownKeyOnly(view, changed, index)) {
        return false;
    }
    if (wholeAsWritten(view, index)) {
        return true;
    }
    std::size_t first = index;
    while (first > 0 && damagedInValueOnly(view, changed, first - 1) && !wholeAsWritten(view, first - 1)) {
        --first;
    }
    if (first == 0 || !wholeAsWritten(view, first - 1)) {
        return false;
    }
    for (std::size_t after = index + 1; after < count(view); ++after) {
        if (wholeAsWritten(view, after)) {
            return true;
        }
    }
    return false;
}

// Text that rule 8 may read as a key: where its first line starts and the key it gives.
struct TextKey {
    std::size_t at = 0;
    std::string key;
};

// Every place of the damaged bytes but the store's own entries' starts where text that rule 8 may read as a
// key starts: an entry's shape there (its first line, a key holding no line end, and a line end where its
// lengths put its last one) that reads whole, so that a reading may take it, or that starts where such a shape ends (entries
// following one another from where one ends). The store's own entries' starts are its own keys, not such
// text; they still start the entries that follow them.
std::vector<TextKey> textKeys(const CaseView& view) {
    const std::string& bytes = view.damaged;
    const std::size_t last = shapes::firstLastLine(bytes);
    std::vector<std::size_t> own;
    for (const Placed& place : view.places) {
        own.push_back(place.start);
    }
    std::vector<TextKey> keys;
    std::vector<bool> followed(last + 1, false);  // where a shape read as a key ends
    for (std::size_t at = shapes::kHeader; at < last; ++at) {
        const std::size_t end = shapes::firstShapeEnd(bytes, at, last);
        if (end == std::string::npos || (!followed[at] && !shapes::firstEntryAt(bytes, at, last))) {
            continue;
        }
        if (!std::binary_search(own.begin(), own.end(), at)) {
            const std::vector<shapes::LineReading> lines = shapes::firstLinesNear(bytes, at, 0, "bis");
            keys.push_back({at, lines.empty() ? std::string() : bytes.substr(at + lines[0].length, lines[0].keyLength)});
        }
        followed[std::min(end, last)] = true;
    }
    return keys;
}

// How many of the text keys start in [from, to).
std::size_t textKeysIn(const std::vector<TextKey>& keys, std::size_t from, std::size_t to) {
    const auto below = [](const TextKey& key, std::size_t at) { return key.at < at; };
    return from >= to ? 0
                      : static_cast<std::size_t>(std::lower_bound(keys.begin(), keys.end(), to, below) -
                                                 std::lower_bound(keys.begin(), keys.end(), from, below));
}

// Whether text in a key or value of the damaged bytes that rule 8 may read as a key starts in [from, to).
bool textReadAsKey(const CaseView& view, std::size_t from, std::size_t to) {
    return textKeysIn(textKeys(view), from, to) != 0;
}

// A damaged entry whose bytes give no key: no entry's shape (a first line, a key holding no line end, and a
// line end where its lengths put its last one) starts in them, as every key read has (rule 8; a mend is read only where rule 7 confirms
// it, which a key read twice does not but by chance).
bool givesNoKey(const CaseView& view, std::size_t index) {
    const Placed& place = view.places[index];
    const std::size_t last = shapes::firstLastLine(view.damaged);
    for (std::size_t at = place.start; at < place.end && at < last; ++at) {
        if (shapes::firstShapeEnd(view.damaged, at, last) != std::string::npos) {
            return false;
        }
    }
    return true;
}

// Whether every key that text in an entry's bytes may give (rule 8: one at each place where an entry's shape
// starts, its first line read as it stands) sorts beyond `bound`: below it stepping back (-1), above it
// stepping on (+1).
bool shapeKeysBeyond(const CaseView& view, const Placed& place, const std::string& bound, long step) {
    const std::size_t last = shapes::firstLastLine(view.damaged);
    for (std::size_t at = place.start; at < place.end && at < last; ++at) {
        if (shapes::firstShapeEnd(view.damaged, at, last) == std::string::npos) {
            continue;
        }
        const std::vector<shapes::LineReading> lines = shapes::firstLinesNear(view.damaged, at, 0, "bis");
        if (lines.empty()) {
            return false;
        }
        const std::string key = view.damaged.substr(at + lines[0].length, lines[0].keyLength);
        if (step < 0 ? !(key < bound) : !(bound < key)) {
            return false;
        }
    }
    return true;
}

// Whether the first key read beyond the pair, stepping from `from` by `step` (-1 before it, +1 after
// it), surely stands beyond every key between (the header below, the last line above every key): entries
// that give their own key or none, or whose key bytes are as written and whose text that may be read as a
// key all sorts beyond the pair's entries' written keys, or damaged ones that give no key, up to one whose
// key is surely read, or up to the header or the last line. Every key the store holds before the pair stands
// below the keys between, and every one after it above them (a mend of a first line, read only where rule 7
// confirms it, reads the key as written but for rule 7's chance).
bool ownBeyond(const CaseView& view, const std::vector<std::size_t>& changed, const std::vector<TextKey>& texts,
               std::size_t from, long step) {
    const std::string& bound = keyOf(view, from);
    for (long index = static_cast<long>(from) + step; index >= 0 && index < static_cast<long>(count(view));
         index += step) {
        const auto at = static_cast<std::size_t>(index);
        const Placed& place = view.places[at];
        if (!view.touches[at].untouched() && givesNoKey(view, at)) {
            continue;
        }
        const bool keysBeyond = ownKeyOnly(view, changed, at)
                                    ? textKeysIn(texts, place.start, place.end) == 0 ||
                                          shapeKeysBeyond(view, place, bound, step)
                                    : changesBetween(changed, place.key, place.value) == 0 &&
                                          shapeKeysBeyond(view, place, bound, step);
        if (!keysBeyond) {
            return false;
        }
        if (wholeAsWritten(view, at)) {
            return true;
        }
    }
    return true;
}

// The keys rule 9 counts on each side of a pair: the 32 read right after the first copy, and the 32 read
// right before the later one.
constexpr std::size_t kVotersEachSide = 32;
// Rule 9's bound: a copy with a key between on its side is real where the other being real takes more than
// this many changed bytes (up to three, the promise's damage), and it being real at most this many or, past
// it both ways, more keys between stand on its side than on the other's.
constexpr std::size_t kPromisedChanges = 3;

// An uncovered run of rule 9: bytes between the header's end and the last line that no entry taken covers,
// some byte of which no entry that reads whole covers.
struct Run {
    std::size_t from = 0, to = 0;
    // Rule 9's touch: it holds some of [start, end), or starts or ends where that ends or starts.
    bool touches(std::size_t start, std::size_t end) const {
        return (from < end && to > start) || to == start || from == end;
    }
};

// The uncovered runs of the damaged bytes beside the entries taken (takenEntries, rules 1 to 7, never the
// player's reading). A run whose every byte some entry reading whole anywhere before the last line (rule 3)
// covers is no run, however many entries cover it together: text inside values that read whole is bytes as
// written, not damage.
std::vector<Run> uncoveredRuns(const std::string& bytes,
                               const std::vector<std::pair<std::size_t, std::size_t>>& taken) {
    const std::size_t last = shapes::firstLastLine(bytes);
    // bare[n]: how many of the bytes from the header's end up to n past it no entry reading whole covers.
    const std::size_t span = last > shapes::kHeader ? last - shapes::kHeader : 0;
    std::vector<std::size_t> bare(span + 1, 0);
    std::size_t furthest = shapes::kHeader;  // the furthest end of an entry reading whole that starts before here
    for (std::size_t at = shapes::kHeader; at < last; ++at) {
        const auto entry = shapes::firstEntryAt(bytes, at, last);
        furthest = std::max(furthest, entry ? entry->end : 0);
        bare[at - shapes::kHeader + 1] = bare[at - shapes::kHeader] + (furthest > at ? 0 : 1);
    }
    std::vector<Run> runs;
    const auto add = [&](std::size_t from, std::size_t to) {
        if (bare[to - shapes::kHeader] != bare[from - shapes::kHeader]) {
            runs.push_back({from, to});
        }
    };
    std::size_t at = shapes::kHeader;
    for (const auto& [start, end] : taken) {
        if (start > at && at < last) {
            add(at, std::min(start, last));
        }
        at = std::max(at, end);
    }
    if (at < last) {
        add(at, last);
    }
    return runs;
}

// A copy of a key that damage or text made, and the untouched entry whose key it copies.
struct Pair {
    MadeCopy copy;
    std::size_t own = 0;
};

// What rule 9 counts on a pair, bounded from the bytes alone (the runs beside the entries the document's
// reading takes, never the player's).
// `ownSide`: keys of the store's own, surely read (rule 8) among the keys rule 9 counts; every one stands in
// order on the untouched copy's side where the first key read beyond the pair on each side is the store's
// own or none (`inOrder`). `copySide`: the most keys that can stand on the made copy's side, one for each
// changed byte of the entries between (and of the copy's entry beyond the one that makes the copy), as a
// changed byte moves at most one key, and each text between that may be read as a key and sorts on that side;
// `copySideText` of them such text. `runsIfCopyReal`: the uncovered runs that surely touch neither the
// untouched copy's entry nor a key's between (they lie beyond the pair); `runsIfOwnReal`: those that may
// touch neither the made copy's entry nor a key's between on its side (all but those touching its entry);
// `holderRunsIfOwnReal` of them runs of the bytes of an entry holding text shaped like an entry that does not
// read whole ("Keys between copies").
struct PairCount {
    std::size_t ownSide = 0, copySide = 0, copySideText = 0;
    bool inOrder = false;
    std::size_t runsIfCopyReal = 0, runsIfOwnReal = 0, holderRunsIfOwnReal = 0;
    // The fewest changed bytes the made copy being real takes, and the most the untouched one being real does.
    std::size_t copyRealLeast() const { return 1 + (inOrder ? ownSide : 0) + runsIfCopyReal; }
    std::size_t ownRealMost() const { return 1 + copySide + runsIfOwnReal; }
    // The fewest keys between that surely count on the untouched copy's side (none where they may stand out of order).
    std::size_t ownSideLeast() const { return inOrder ? ownSide : 0; }
};

// Rule 9's count on a pair. An entry between that gives its own key or none gives one key at most, and one
// more for each text in it that may be read as a key; a damaged one, one more for each of its changed bytes
// too, where its bytes give a key at all. A surely read key counts where, so bounded, it lies among the 32 keys read right after the first copy
// or the 32 right before the later one.
PairCount ruleNineCount(const CaseView& view, const std::vector<std::size_t>& changed, const Pair& pair) {
    const MadeCopy& made = pair.copy;
    const std::size_t copy = made.index, own = pair.own;
    const std::size_t low = std::min(copy, own), high = std::max(copy, own);
    const std::string& key = keyOf(view, own);
    const std::vector<TextKey> texts = textKeys(view);
    PairCount votes;
    const std::size_t between = high > low ? high - low - 1 : 0;
    std::vector<std::size_t> mostKeys(between), sure(between);
    const Placed& copyPlace = view.places[copy];
    const Placed& ownPlace = view.places[own];
    const std::size_t copyChanges = changesBetween(changed, copyPlace.start, copyPlace.end);
    // The copy's entry may give a key between besides the copy: its own, before a copy after its value's line end.
    const std::size_t copySlack = copyChanges;
    votes.copySide = copyChanges > 0 ? copyChanges - 1 : 0;
    for (std::size_t n = 0; n < between; ++n) {
        const std::size_t index = low + 1 + n;
        const Placed& place = view.places[index];
        mostKeys[n] = 1 + textKeysIn(texts, place.start, place.end);
        if (ownKeyOnly(view, changed, index)) {
            sure[n] = keySurelyRead(view, changed, index) ? 1 : 0;
        } else if (givesNoKey(view, index)) {
            mostKeys[n] = 0;
        } else {
            const std::size_t changes = changesBetween(changed, place.start, place.end);
            mostKeys[n] += changes;
            votes.copySide += changes;
        }
    }
    std::vector<bool> counted(between, false);
    for (std::size_t n = 0, keys = copy == low ? copySlack : 0; n < between; ++n) {
        keys += mostKeys[n];
        counted[n] = counted[n] || keys <= kVotersEachSide;
    }
    for (std::size_t n = between, keys = copy == high ? copySlack : 0; n-- > 0;) {
        keys += mostKeys[n];
        counted[n] = counted[n] || keys <= kVotersEachSide;
    }
    for (std::size_t n = 0; n < between; ++n) {
        votes.ownSide += counted[n] ? sure[n] : 0;
    }
    // Text between the copies that may be read as a key, on the made copy's side: above the key where the
    // copy comes first, below it where it comes last.
    const bool copyFirst = made.start < ownPlace.start;
    const std::size_t from = copyFirst ? made.start + 1 : ownPlace.start + 1;
    const std::size_t to = copyFirst ? ownPlace.start : made.start;
    for (const TextKey& text : texts) {
        if (text.at >= from && text.at < to && (copyFirst ? text.key > key : text.key < key)) {
            ++votes.copySideText;
        }
    }
    votes.copySide += votes.copySideText;
    // A first copy read after a line end of its entry's value follows that entry's own key, the key read
    // just before the pair: the store's own only where its first line and key are untouched and no text
    // before the copy may be read as a key. Text after the later copy in its entry may be the key read just
    // after the pair.
    const bool ownBefore = copy != low || ((made.at < copyPlace.value ||
                                            changesBetween(changed, copyPlace.start, copyPlace.value) == 0) &&
                                           textKeysIn(texts, copyPlace.start, made.start) == 0);
    const Placed& highPlace = view.places[high];
    const std::size_t highCopy = copy == high ? made.start : highPlace.start;
    votes.inOrder = ownBefore && textKeysIn(texts, highCopy + 1, highPlace.end) == 0 &&
                    ownBeyond(view, changed, texts, low, -1) && ownBeyond(view, changed, texts, high, 1);
    // The runs: beyond the pair's entries, touching the untouched one's not; and all but those touching the
    // made copy's entry where it reads whole from its first line.
    const std::size_t lowStart = view.places[low].start, highEnd = view.places[high].end;
    const std::size_t last = shapes::firstLastLine(view.damaged);
    const auto copyEntry = shapes::firstEntryAt(view.damaged, made.start, last);
    std::vector<std::pair<std::size_t, std::size_t>> holders;  // entries holding such text, not reading whole
    for (std::size_t index = 0; index < count(view); ++index) {
        const Placed& place = view.places[index];
        if (!wholeAsWritten(view, index) &&
            (shapes::holdsFirstShapes(view.written.substr(place.key, place.end - place.key)) ||
             shapes::holdsFirstShapes(view.damaged.substr(place.key, place.end - place.key)))) {
            holders.emplace_back(place.start, place.end);
        }
    }
    // Where best readings tie (rule 6), the runs beside the entries every one takes and beside those some one
    // takes bound the count.
    const Taken taken = takenEntries(view.damaged);
    bool firstSet = true;
    for (const auto* spans : {&taken.every, &taken.some}) {
        std::size_t ifCopyReal = 0, ifOwnReal = 0, holderRuns = 0;
        for (const Run& run : uncoveredRuns(view.damaged, *spans)) {
            const bool before = run.to < lowStart || (run.to == lowStart && low != own);
            const bool after = run.from > highEnd || (run.from == highEnd && high != own);
            ifCopyReal += before || after ? 1 : 0;
            if (copyEntry && run.touches(made.start, copyEntry->end)) {
                continue;
            }
            ++ifOwnReal;
            const bool inHolder = std::any_of(holders.begin(), holders.end(), [&](const auto& holder) {
                return run.from < holder.second && run.to > holder.first;
            });
            holderRuns += inHolder ? 1 : 0;
        }
        votes.runsIfCopyReal = firstSet ? ifCopyReal : std::min(votes.runsIfCopyReal, ifCopyReal);
        votes.runsIfOwnReal = std::max(votes.runsIfOwnReal, ifOwnReal);
        votes.holderRunsIfOwnReal = std::max(votes.holderRunsIfOwnReal, holderRuns);
        firstSet = false;
    }
    return votes;
}

std::string costs(const PairCount& votes) {
    return "the made copy being real takes at the fewest " + std::to_string(votes.copyRealLeast()) +
           " changed bytes, the untouched one at the most " + std::to_string(votes.ownRealMost());
}

// Whether the keys read between an untouched entry and the copy of its key that damage made surely name it
// real (rule 9): at least one key between surely stands in order on its side, the made copy being real
// takes more than three changed bytes, and the untouched one being real at most three or, past three both
// ways (whatever it takes), more keys between surely stand on its side than can on the made copy's. Empty
// where they do not surely name it.
std::string keysBetweenDecide(const CaseView& view, const std::vector<std::size_t>& changed, const MadeCopy& copy,
                              std::size_t own) {
    const PairCount votes = ruleNineCount(view, changed, Pair{copy, own});
    if (votes.ownSideLeast() == 0 || votes.copyRealLeast() <= kPromisedChanges ||
        (votes.ownRealMost() > kPromisedChanges && votes.ownSideLeast() <= votes.copySide)) {
        return {};
    }
    return std::to_string(votes.ownSide) + " of the store's own keys, surely read, stand in order on the real "
           "copy's side, at most " + std::to_string(votes.copySide) + " on the made copy's: " + costs(votes) +
           ", so the keys between name it real";
}

// Whether rule 9's comparison can name the made copy real: a key between can stand on its side, the
// untouched copy being real can take more than three changed bytes, and the made one being real can take
// at most three or, past three both ways, more keys between can stand on its side than on the untouched
// copy's.
bool keysCanNameCopyReal(const PairCount& votes) {
    return votes.copySide != 0 && votes.ownRealMost() > kPromisedChanges &&
           (votes.copyRealLeast() <= kPromisedChanges || votes.copySide > votes.ownSideLeast());
}

// Whether rule 9 can decide for the copy that damage or text made, text read as a key between the two
// standing on its side, or a run of unread bytes of an entry holding such text that does not read whole,
// counted ("Keys between copies"), where the comparison can name that copy real. Empty where it cannot.
std::string textKeysCanDecideForCopy(const CaseView& view, const std::vector<std::size_t>& changed,
                                     const Pair& pair) {
    const PairCount votes = ruleNineCount(view, changed, pair);
    if ((votes.copySideText != 0 || votes.holderRunsIfOwnReal != 0) && keysCanNameCopyReal(votes)) {
        return std::to_string(votes.copySideText) + " texts read as keys between the copies stand on the made "
               "copy's side, " + std::to_string(votes.holderRunsIfOwnReal) + " runs of unread bytes of entries "
               "holding such text count: " + costs(votes) + ", so it can count as real";
    }
    return {};
}

// Whether one changed byte of the key at `at` (`length` bytes) makes whole the checksum of the last line that
// rule 4 finds in the damaged bytes.
bool keyByteMakesWhole(const CaseView& view, std::size_t at, std::size_t length) {
    const std::size_t last = shapes::firstLastLine(view.damaged);
    const std::optional<std::uint32_t> sum = shapes::lastLineChecksum(view.damaged, last);
    if (!sum || at + length > last) {
        return false;
    }
    const std::uint32_t wanted = shapes::crc32(view.damaged, last) ^ *sum;
    const std::vector<std::uint32_t> effects = shapes::bitEffects(last);
    for (std::size_t place = at; place < at + length; ++place) {
        for (unsigned mask = 1; mask < 256; ++mask) {
            std::uint32_t effect = 0;
            for (std::size_t bit = 0; bit < 8; ++bit) {
                effect ^= (mask >> bit) & 1u ? effects[place * 8 + bit] : 0u;
            }
            if (effect == wanted) {
                return true;
            }
        }
    }
    return false;
}

// Whether something surely tells an untouched entry from the copy of its key that damage made (rule 9): the
// keys between name it real, each standing in order (the first key read beyond the pair on each side the
// store's own or none: the header stands below every key where none is read before the pair, and the last
// line above every key where none is read after it); else, where they cannot name the made copy real, one
// changed byte of the made copy's key, and none of the untouched one's, makes the checksum whole. Empty where
// nothing surely does.
std::string toldApart(const CaseView& view, const std::vector<std::size_t>& changed, const MadeCopy& copy,
                      std::size_t own) {
    const std::string& key = keyOf(view, own);
    const std::string decided = keysBetweenDecide(view, changed, copy, own);
    if (!decided.empty()) {
        return decided;
    }
    if (!keysCanNameCopyReal(ruleNineCount(view, changed, Pair{copy, own})) &&
        keyByteMakesWhole(view, copy.at, key.size()) && !keyByteMakesWhole(view, view.places[own].key, key.size())) {
        return "one changed byte of the made copy's key, and none of the untouched one's, makes the checksum whole";
    }
    return {};
}

// The loss of an untouched entry that damage explains: a damaged entry's bytes read a copy of its key and
// nothing tells the two copies apart (of three or more, it is kept only where real against each other).
// Empty where none does.
std::string lostToMadeCopy(const CaseView& view, const std::vector<std::size_t>& changed, std::size_t index) {
    for (const MadeCopy& copy : keysMadeByDamage(view, changed, keyOf(view, index))) {
        if (toldApart(view, changed, copy, index).empty()) {
            return "the damaged bytes of " + keyOf(view, copy.index) + " read the key " + keyOf(view, index) +
                   " (byte " + std::to_string(copy.at) + ") and nothing tells the two copies apart";
        }
    }
    return {};
}

// Rule 9's chance: an untouched entry's key read again from a damaged entry's bytes, the keys between not
// surely naming the untouched copy real, where one changed byte in the untouched entry's key, and none of the
// made copy's, makes the last line's checksum whole: the reader may take the untouched copy for the damaged
// one and keep the other. Each value such a copy reads with (a whole entry of the key starting in that damaged
// entry's bytes); none where no such chance is.
std::vector<Value> ruleNineChanceValues(const CaseView& view, std::size_t own) {
    std::vector<Value> values;
    const auto changed = changedPlaces(view);
    if (!changed || !view.touches[own].untouched()) {
        return values;
    }
    const std::string& key = keyOf(view, own);
    const std::size_t last = shapes::firstLastLine(view.damaged);
    for (const MadeCopy& copy : keysMadeByDamage(view, *changed, key)) {
        if (!keysBetweenDecide(view, *changed, copy, own).empty() ||
            !keyByteMakesWhole(view, view.places[own].key, key.size()) ||
            keyByteMakesWhole(view, copy.at, key.size())) {
            continue;
        }
        const Placed& made = view.places[copy.index];
        for (std::size_t at = made.start; at < made.end; ++at) {
            const std::optional<shapes::FirstEntry> entry = shapes::firstEntryAt(view.damaged, at, last);
            if (entry && entry->key == key) {
                values.push_back(entry->value);
            }
        }
    }
    return values;
}

// Rule 9's chance taken for an untouched entry: it is read with the value of the copy damage made, the
// chance holding on the bytes. Empty where it is not.
std::string ruleNineChanceTaken(const CaseView& view, std::size_t own) {
    const auto found = view.read.find(keyOf(view, own));
    if (found == view.read.end() || sameValue(found->second, valueOf(view, own))) {
        return {};
    }
    for (const Value& value : ruleNineChanceValues(view, own)) {
        if (sameValue(value, found->second)) {
            return "rule 9's chance: the keys between do not decide, and one changed byte in " + keyOf(view, own) +
                   " makes the checksum whole: it was taken for the damaged copy";
        }
    }
    return {};
}

// The whole entries of the copied key that the holder's value holds, as written or as damaged: where
// each starts and ends.
std::vector<std::pair<std::size_t, std::size_t>> copiesInHolder(const CaseView& view) {
    std::vector<std::pair<std::size_t, std::size_t>> copies;
    const Placed& holder = view.places[static_cast<std::size_t>(view.store->holder)];
    for (std::size_t at = holder.value; at < holder.end; ++at) {
        for (const std::string* bytes : {&view.written, &view.damaged}) {
            const auto entry = shapes::firstEntryAt(*bytes, at, bytes->size());
            if (entry && entry->key == view.store->copyKey) {
                copies.emplace_back(at, entry->end);
                break;
            }
        }
    }
    return copies;
}

// "Keys between copies": an untouched entry read with the value of a copy of its key that damage or text
// made (a whole entry of its key elsewhere with that value), text read as a key between the two standing on
// the copy's side where rule 9, so counted, can decide for the copy. Empty where it cannot.
std::string readWithCopyOverTextKeys(const CaseView& view, std::size_t own) {
    const auto changed = changedPlaces(view);
    const std::string& key = keyOf(view, own);
    const auto found = view.read.find(key);
    if (!changed || found == view.read.end() || sameValue(found->second, valueOf(view, own))) {
        return {};
    }
    const std::size_t last = shapes::firstLastLine(view.damaged);
    const auto readsWithIt = [&](std::size_t at) {
        const auto entry = shapes::firstEntryAt(view.damaged, at, last);
        return entry && entry->key == key && sameValue(entry->value, found->second);
    };
    std::vector<MadeCopy> copies = keysMadeByDamage(view, *changed, key);
    for (std::size_t at = shapes::kHeader; at < last; ++at) {
        const std::vector<shapes::LineReading> lines = shapes::firstLinesNear(view.damaged, at, 0, "bis");
        if (at == view.places[own].start || lines.empty() || !readsWithIt(at)) {
            continue;
        }
        const auto holder = std::upper_bound(view.places.begin(), view.places.end(), at,
                                             [](std::size_t place, const Placed& entry) { return place < entry.start; });
        if (holder != view.places.begin()) {
            copies.push_back(MadeCopy{static_cast<std::size_t>(holder - view.places.begin()) - 1,
                                      at + lines[0].length, at});
        }
    }
    for (const MadeCopy& copy : copies) {
        if (copy.index == own || !readsWithIt(copy.start)) {
            continue;
        }
        const std::string decided = textKeysCanDecideForCopy(view, *changed, Pair{copy, own});
        if (!decided.empty()) {
            return key + " read with the value of its copy at byte " + std::to_string(copy.start) + ": " + decided;
        }
    }
    return {};
}

// One judged failure: the entry it concerns and what the player read.
struct Failure {
    std::size_t index;
    std::string text;
};

std::string joined(const std::vector<Failure>& failures) {
    std::string text;
    for (const Failure& failure : failures) {
        text += (text.empty() ? "" : "; ") + failure.text;
        if (text.size() > 400) {
            return text + "; ...";
        }
    }
    return text;
}

// A sentence over entries: its failures, and each one's exception (empty: none).
Sentence perEntry(const char* name, const char* text, Format format, std::size_t minimum,
                  std::function<bool(const CaseView&)> premise,
                  std::function<std::vector<Failure>(const CaseView&)> failures,
                  std::function<std::string(const CaseView&, const Failure&)> exception) {
    Sentence sentence{name, text, format, minimum, std::move(premise), nullptr, nullptr};
    sentence.broken = [failures](const CaseView& view) { return joined(failures(view)); };
    sentence.excuse = [failures, exception](const CaseView& view) {
        std::string all;
        for (const Failure& failure : failures(view)) {
            const std::string reason = exception(view, failure);
            if (reason.empty()) {
                return std::string();
            }
            all += (all.empty() ? "" : "; ") + reason;
        }
        return all;
    };
    return sentence;
}

std::vector<Failure> lostOrChanged(const CaseView& view, const std::function<bool(std::size_t)>& judged, bool lost,
                                   bool changed) {
    std::vector<Failure> failures;
    for (std::size_t index = 0; index < count(view); ++index) {
        if (!view.touches[index].untouched() || !judged(index)) {
            continue;
        }
        const auto found = view.read.find(keyOf(view, index));
        if (found == view.read.end()) {
            if (lost) {
                failures.push_back({index, "untouched " + keyOf(view, index) + " lost"});
            }
        } else if (changed && !sameValue(found->second, valueOf(view, index))) {
            failures.push_back({index, "untouched " + keyOf(view, index) + " read as " + describe(found->second) +
                                           ", written " + describe(valueOf(view, index))});
        }
    }
    return failures;
}

std::vector<Failure> keysWithLineEnd(const CaseView& view) {
    std::vector<Failure> failures;
    for (const auto& entry : view.read) {
        if (entry.first.find('\n') != std::string::npos) {
            failures.push_back({0, "a key holding a line end read"});
        }
    }
    return failures;
}

std::string readAsWritten(const CaseView& view) {
    const Entries written = view.store->asEntries();
    if (shapes::sameEntries(written, view.read)) {
        return {};
    }
    for (const auto& [key, value] : written) {
        const auto found = view.read.find(key);
        if (found == view.read.end()) {
            return key + " lost";
        }
        if (!sameValue(found->second, value)) {
            return key + " read as " + describe(found->second) + ", written " + describe(value);
        }
    }
    for (const auto& [key, value] : view.read) {
        if (written.count(key) == 0) {
            return "key never written read: " + key;
        }
    }
    return "read otherwise than written";
}

// The single flipped bit of a one-bit change before the last line (npos: not such a case).
std::size_t flippedBit(const CaseView& view) {
    const auto changed = changedPlaces(view);
    if (!changed || changed->size() != 1 || (*changed)[0] >= view.lastLine) {
        return std::string::npos;
    }
    const std::size_t at = (*changed)[0];
    const unsigned mask = static_cast<unsigned char>(view.written[at] ^ view.damaged[at]);
    if ((mask & (mask - 1)) != 0) {
        return std::string::npos;
    }
    std::size_t bit = 0;
    while ((1u << bit) != mask) {
        ++bit;
    }
    return at * 8 + bit;
}

// "Another flipped bit together with one other hex digit of the checksum also reads the file whole".
std::string otherBitReadsWhole(const CaseView& view) {
    const std::size_t flipped = flippedBit(view);
    const std::vector<std::uint32_t> effects = shapes::bitEffects(view.lastLine);
    for (std::size_t bit = 0; bit < effects.size(); ++bit) {
        const std::uint32_t apart = effects[bit] ^ effects[flipped];
        std::size_t digits = 0;
        for (int nibble = 0; nibble < 8; ++nibble) {
            digits += ((apart >> (4 * nibble)) & 0xf) != 0 ? 1 : 0;
        }
        if (bit == flipped || digits != 1) {
            continue;
        }
        std::string other = view.damaged;
        other[bit / 8] = static_cast<char>(other[bit / 8] ^ (1 << (bit % 8)));
        if (bit < shapes::kHeader * 8 || piecesBetween(other, shapes::kHeader, view.lastLine) != count(view)) {
            continue;
        }
        // "The file is read as it is": where its bytes read whole as they stand, they are what is read.
        const std::string found = "bit " + std::to_string(bit % 8) + " of byte " + std::to_string(bit / 8) +
                                  " with one other checksum digit also reads the file whole";
        if (piecesBetween(view.damaged, shapes::kHeader, view.lastLine) != count(view)) {
            return found + ": the file is read by the other rules";
        }
        const auto asItIs = shapes::firstEntriesBetween(view.damaged, shapes::kHeader, view.lastLine);
        return shapes::sameEntries(*asItIs, view.read) ? found + ": read as it is" : std::string();
    }
    return {};
}

// A damaged file of either format cut short or with a zeroed run, in a store whose values hold no text
// shaped like entries.
bool cutOrZeroed(const CaseView& view, Format format) {
    if (view.store->format != format || view.store->ops.empty()) {
        return false;
    }
    for (const DamageOp& op : view.store->ops) {
        if (op.type != DamageOp::Type::Cut && op.type != DamageOp::Type::Zero) {
            return false;
        }
    }
    return format == Format::First ? firstCleanOfNearLines(view) : currentClean(view);
}

// In the format before, a note beside the damage is kept only as its own sentence says.
bool besideDamage(const CaseView& view, std::size_t index) {
    const std::size_t n = count(view);
    const bool before = index == 0 ? !view.touches[n].untouched() : !view.touches[index - 1].untouched();
    const bool after = index + 1 == n ? !view.touches[n + 1].untouched() : !view.touches[index + 1].untouched();
    return before || after;
}

// Damage the format before's promise covers: up to three changed bytes, the file's length as written (a zeroed
// run of up to three bytes).
bool promiseDamage(const CaseView& view) {
    if (view.damaged.size() != view.written.size()) {
        return false;
    }
    std::size_t changes = 0;
    for (std::size_t at = 0; at < view.written.size() && changes <= 3; ++at) {
        changes += view.written[at] != view.damaged[at] ? 1 : 0;
    }
    return changes <= 3;
}

// "What a damaged file keeps", judged on a file cut short or with a zeroed run: an untouched entry is kept with its own
// value; in the format before, a note next to a cut or a run longer than three bytes (damage its promise does not
// cover) may be lost, but never read with another value.
Sentence keptAfterCut(const char* name, Format format, std::size_t minimum) {
    return perEntry(
        name,
        "a file cut short keeps every entry that ends before the cut, and one with a run of zeroed bytes every "
        "entry outside that run, each with its own value. In the format before, a note (a value holding a line "
        "end) next to the cut or the run may be lost, unless the run is at most three bytes long (damage that "
        "format's promise below covers)",
        format, minimum, [format](const CaseView& view) { return cutOrZeroed(view, format); },
        [format](const CaseView& view) {
            std::vector<Failure> failures = lostOrChanged(
                view,
                [&](std::size_t index) {
                    return format == Format::Current || !isNote(view, index) || !besideDamage(view, index) ||
                           promiseDamage(view);
                },
                true, false);
            for (Failure& failure : lostOrChanged(view, [](std::size_t) { return true; }, false, true)) {
                failures.push_back(std::move(failure));
            }
            return failures;
        },
        [](const CaseView&, const Failure&) { return std::string(); });
}

// The only damage one byte of the header deleted or changed, in a store whose values hold no text shaped like
// entries of its format.
bool headerOneByteOff(const CaseView& view, Format format) {
    const std::vector<DamageOp>& ops = view.store->ops;
    if (view.store->format != format || ops.size() != 1 || ops[0].anchor != -1 || ops[0].offset >= shapes::kHeader ||
        view.damaged == view.written) {
        return false;
    }
    const bool deleted = ops[0].type == DamageOp::Type::Delete && ops[0].length == 1;
    if (!deleted && ops[0].type != DamageOp::Type::Change) {
        return false;
    }
    return format == Format::First ? firstClean(view) : currentClean(view);
}

// The chance the promise names, met with a header one byte off (the checksum covers the header): one flipped bit
// past the header makes the checksum whole and the file read whole, and is taken as a repair (rule 2). Empty where
// none does, or the player read otherwise.
std::string headerChanceRepair(const CaseView& view) {
    const std::string& bytes = view.damaged;
    const std::size_t last = shapes::firstLastLine(bytes), header = shapes::headerEnd(bytes);
    const std::optional<shapes::LastLineFields> fields = shapes::lastLineFields(bytes, last);
    if (view.store->format != Format::First || !fields || last > kFlipReach || last <= header) {
        return {};
    }
    const std::uint32_t wanted = shapes::crc32(bytes, last) ^ fields->sum;
    const std::vector<std::uint32_t> effects = shapes::bitEffects(last);
    for (std::size_t bit = header * 8; bit < effects.size(); ++bit) {
        if (effects[bit] != wanted) {
            continue;
        }
        std::string repaired = bytes;
        repaired[bit / 8] = static_cast<char>(repaired[bit / 8] ^ (1 << (bit % 8)));
        const auto read = shapes::firstEntriesBetween(repaired, header, last);
        if (read && read->size() == fields->count && shapes::sameEntries(*read, view.read)) {
            return "a flipped bit no damage made (byte " + std::to_string(bit / 8) +
                   ") makes the checksum whole and the file read whole: taken as a repair";
        }
    }
    return {};
}

// "File and format": a first line one byte from a header is still the header, in both formats; the first entry
// starts after it (after the header's other bytes where its line end is deleted). Judged on a header one byte
// off and nothing else: every entry is read as written.
Sentence headerStillHeader(const char* name, Format format, std::size_t minimum) {
    return Sentence{
        name,
        "a first line that differs from a header by one deleted or changed byte is still the header, in both "
        "formats: the first entry starts after its line end, or after the byte in its place where that line end is "
        "changed; where it is deleted, right after the header's other bytes",
        format, minimum, [format](const CaseView& view) { return headerOneByteOff(view, format); }, readAsWritten,
        headerChanceRepair};
}

// The exception of "No other value" for an untouched entry read with another value, and of the limits'
// sentences on entries (each holds but for the promise's chances): the chance repair, rule 7's chance,
// or rule 9's chance taken for that entry.
std::string valueChances(const CaseView& view, const Failure& failure) {
    const std::string chance = promiseChance(view);
    return chance.empty() ? ruleNineChanceTaken(view, failure.index) : chance;
}

// The exception of the sentences on keys read (no key holding a line end, keys never written, text that
// brings no such key): the chance repair, rule 7's chance, or rule 9's chance taken for some untouched entry.
std::string keyChances(const CaseView& view, const Failure&) {
    const std::string chance = promiseChance(view);
    for (std::size_t own = 0; chance.empty() && own < count(view); ++own) {
        const std::string taken = ruleNineChanceTaken(view, own);
        if (!taken.empty()) {
            return taken;
        }
    }
    return chance;
}

// The second bullet's premises: every changed byte in the first lines and last line ends of at most two
// entries, no two of them next to each other, with at most two changed bytes in each (two only among
// its lengths' digits, its kind byte and its last line end), each such entry then reading whole nowhere
// (no whole entry starts in its bytes), and the last line as written.
bool mendedByLastLine(const CaseView& view) {
    if (!firstPromise(view)) {
        return false;
    }
    const std::vector<std::size_t> changed = *changedPlaces(view);
    const std::size_t n = count(view);
    if (!view.touches[n].untouched() || !view.touches[n + 1].untouched()) {
        return false;
    }
    std::vector<std::size_t> damaged;
    for (std::size_t index = 0; index < n; ++index) {
        if (view.touches[index].untouched()) {
            continue;
        }
        if (!damaged.empty() && damaged.back() + 1 == index) {
            return false;
        }
        damaged.push_back(index);
    }
    if (damaged.size() > 2) {
        return false;
    }
    for (std::size_t index : damaged) {
        const Placed& place = view.places[index];
        const std::size_t inside = changesBetween(changed, place.start, place.end);
        if (inside > 2 || lineAndEndChanges(view, changed, index) != inside) {
            return false;
        }
        if (inside == 2) {
            const std::size_t space = view.written.find(' ', place.start + 2);
            for (std::size_t at : changed) {
                const bool digit = at >= place.start + 2 && at < place.lengthsEnd && at != space;
                if (at >= place.start && at < place.end && at != place.start && !digit && at + 1 != place.end) {
                    return false;
                }
            }
        }
        for (std::size_t at = place.start; at < place.end; ++at) {
            if (shapes::firstEntryAt(view.damaged, at, view.lastLine)) {
                return false;
            }
        }
    }
    return true;
}

// The minimums are about half of what CI's run (seed 90, 20,000 stores of both formats) meets.
std::vector<Sentence> makeSentences() {
    std::vector<Sentence> sentences;
    sentences.push_back(Sentence{
        "first.flip-read-as-written",
        "one flipped bit alone is read as written while the bytes before the last line are at most 11,450, unless "
        "another flipped bit together with one other hex digit of the checksum also reads the file whole",
        Format::First, 330,
        [](const CaseView& view) {
            return firstPromise(view) && view.lastLine <= kFlipReach && flippedBit(view) != std::string::npos;
        },
        readAsWritten, otherBitReadsWhole});
    sentences.push_back(Sentence{
        "first.last-line-alone", "one changed, deleted or inserted byte of the last line alone reads every entry as written",
        Format::First, 340,
        [](const CaseView& view) {
            const auto changed = changedPlaces(view);
            return firstPromise(view) && changed->size() == 1 && (*changed)[0] >= view.lastLine;
        },
        readAsWritten, [](const CaseView&) { return std::string(); }});
    // One byte of the last line deleted or inserted: drawn to test this sentence and the two on values and
    // untouched entries.
    sentences.back().damageMinimums = {{Damage::LastLineEdit, 190}};
    sentences.push_back(Sentence{
        "first.lines-and-ends-mended",
        "where every changed byte lies in the first lines and last line ends of at most two entries, no two next to "
        "each other, at most two in each (one anywhere, or two among lengths' digits, kind and last line end), that "
        "entry reading whole nowhere and the last line as written, every entry is read as written (rule 7), but for "
        "rule 7's chance",
        Format::First, 390, mendedByLastLine, readAsWritten, ruleSevenChance});
    sentences.push_back(perEntry(
        "first.no-other-value",
        "no untouched entry is read with another value (but for the chance repair, rule 7's chance and rule 9's: one "
        "changed byte in the real copy's key makes the checksum whole where the keys between do not decide)",
        Format::First, 1600, firstPromise,
        [](const CaseView& view) { return lostOrChanged(view, [](std::size_t) { return true; }, false, true); },
        valueChances));
    // Keys between a made copy and its key moved to the copy's side (rule 9): drawn to test this sentence.
    sentences.back().damageMinimums = {{Damage::CopyVoters, 280}, {Damage::LastLineEdit, 390}};
    sentences.push_back(perEntry(
        "first.no-key-with-line-end", "no key holding a line end is read", Format::First, 1600, firstPromise,
        keysWithLineEnd, keyChances));
    sentences.push_back(perEntry(
        "first.unwritten-key-from-damaged-entry",
        "a key that was never written is read only where it starts inside a damaged entry's bytes, in its first line "
        "or its key, or right after a line end of its value",
        Format::First, 1600, firstPromise,
        [](const CaseView& view) {
            const auto changed = *changedPlaces(view);
            std::vector<Failure> failures;
            for (const auto& [key, value] : view.read) {
                if (writtenIndex(view, key) != std::string::npos) {
                    continue;
                }
                bool explained = false;
                for (std::size_t index = 0; index < count(view) && !explained; ++index) {
                    if (!damagedEntry(changed, view.places[index])) {
                        continue;
                    }
                    for (std::size_t at : keyPlaces(view, index)) {
                        explained = explained || (view.damaged.compare(at, key.size(), key) == 0 &&
                                                  keyReadAt(view, index, at, key.size()));
                    }
                }
                if (!explained) {
                    failures.push_back(
                        {0, "key never written read, starting in no damaged entry where a key may: " + key});
                }
            }
            return failures;
        },
        keyChances));
    sentences.push_back(perEntry(
        "first.untouched-entry-kept",
        "every untouched entry is kept, a note as well as one whose value holds none, unless a damaged entry's bytes "
        "read a copy of its key (another entry's key changed into it, or a key read where a key never written may "
        "start) and nothing tells the two copies apart",
        Format::First, 1600, firstPromise,
        [](const CaseView& view) { return lostOrChanged(view, [](std::size_t) { return true; }, true, false); },
        [](const CaseView& view, const Failure& failure) {
            const std::string made = lostToMadeCopy(view, *changedPlaces(view), failure.index);
            return made.empty() ? chanceRepair(view) : made;
        }));
    sentences.back().damageMinimums = {{Damage::CopyVoters, 280}, {Damage::LastLineEdit, 390}};
    sentences.push_back(perEntry(
        "first.copy-value-never-given",
        "the entry that text reading as a whole entry copies is never given the text's value where the text lies in "
        "another entry's value and no damaged key, nor other such text read as a key, stands between the two copies "
        "(but for the promise's chances)",
        Format::First, 330,
        [](const CaseView& view) {
            const StoreCase& store = *view.store;
            if (store.shape != Shape::EntryText || store.holder < 0 || !firstChangedBytes(view)) {
                return false;
            }
            const std::size_t copied = writtenIndex(view, store.copyKey);
            const std::size_t holder = static_cast<std::size_t>(store.holder);
            if (copied == std::string::npos || copied == holder || !view.touches[copied].untouched()) {
                return false;
            }
            for (std::size_t index = std::min(copied, holder) + 1; index < std::max(copied, holder); ++index) {
                if (!view.touches[index].untouched()) {
                    return false;
                }
            }
            // The holder's key stands between the copies where it comes after the entry copied.
            const Placed& place = view.places[holder];
            if (holder > copied && changesBetween(*changedPlaces(view), place.start, place.value) != 0) {
                return false;
            }
            // Nor other such text read as a key: in the holder's value after the copy where the holder
            // comes first, before it where the holder comes after.
            const Placed& real = view.places[copied];
            for (const auto& [start, end] : copiesInHolder(view)) {
                if (holder < copied ? textReadAsKey(view, end, real.start) : textReadAsKey(view, real.end, start)) {
                    return false;
                }
            }
            return true;
        },
        [](const CaseView& view) {
            std::vector<Failure> failures;
            const std::size_t copied = writtenIndex(view, view.store->copyKey);
            const auto found = view.read.find(view.store->copyKey);
            if (found == view.read.end() || sameValue(found->second, valueOf(view, copied))) {
                return failures;
            }
            // The value of each whole entry of that key the holder's value holds, as written and as damaged.
            const Placed& holder = view.places[static_cast<std::size_t>(view.store->holder)];
            for (const std::string* bytes : {&view.written, &view.damaged}) {
                for (std::size_t at = holder.value; at < holder.end; ++at) {
                    const auto entry = shapes::firstEntryAt(*bytes, at, bytes->size());
                    if (entry && entry->key == view.store->copyKey && sameValue(entry->value, found->second)) {
                        failures.push_back({copied, view.store->copyKey + " given the value of its copy in " +
                                                        keyOf(view, static_cast<std::size_t>(view.store->holder))});
                        return failures;
                    }
                }
            }
            return failures;
        },
        valueChances));
    sentences.push_back(perEntry(
        "first.first-lines-take-no-whole-entry",
        "lines shaped as first lines whose lengths reach over whole entries never take them: each costs at most the "
        "entry whose key or value holds it, and every whole entry they reach over is read as written, but where such "
        "text read as a key between two copies, or a run of unread bytes of an entry holding such text that does not "
        "read whole, makes a copy count as real (rule 9), and but for the promise's chances",
        Format::First, 800,
        [](const CaseView& view) { return view.store->shape == Shape::FirstLines && firstChangedBytes(view); },
        [](const CaseView& view) {
            return lostOrChanged(
                view,
                [&](std::size_t index) {
                    const Placed& place = view.places[index];
                    return !shapes::holdsFirstShapes(view.written.substr(place.key, place.end - place.key));
                },
                true, true);
        },
        [](const CaseView& view, const Failure& failure) {
            const std::string& key = keyOf(view, failure.index);
            if (view.read.count(key) == 0) {
                const std::string made = lostToMadeCopy(view, *changedPlaces(view), failure.index);
                if (!made.empty()) {
                    return made;
                }
                // Text that reads as a whole entry of the same key elsewhere: the key read twice. An entry's
                // own start is no such text: a copy damage made there is judged above.
                for (std::size_t at = shapes::kHeader; at < view.lastLine; ++at) {
                    const auto entry = shapes::firstEntryAt(view.damaged, at, view.damaged.size());
                    const bool entryStart = std::any_of(view.places.begin(), view.places.end(),
                                                        [&](const Placed& place) { return place.start == at; });
                    if (entry && entry->key == key && !entryStart) {
                        return "text in a key or value reads as a whole entry of " + key + ": the key read twice";
                    }
                }
            }
            const std::string copied = readWithCopyOverTextKeys(view, failure.index);
            return copied.empty() ? valueChances(view, failure) : copied;
        }));
    sentences.push_back(perEntry(
        "first.text-brings-no-key-with-line-end",
        "text inside a key or value shaped like an entry never brings a key holding a line end (but for the promise's "
        "chances)",
        Format::First, 3100, firstChangedBytes, keysWithLineEnd, keyChances));
    sentences.push_back(keptAfterCut("first.damaged-file-keeps-entries", Format::First, 600));
    sentences.push_back(keptAfterCut("current.damaged-file-keeps-entries", Format::Current, 600));
    // Met mostly by `header` damage, drawn to test them (a flipped bit of the header meets them too).
    sentences.push_back(headerStillHeader("first.header-one-byte-off", Format::First, 260));
    sentences.push_back(headerStillHeader("current.header-one-byte-off", Format::Current, 250));
    return sentences;
}

} // namespace

const std::vector<Sentence>& firstSentences() {
    static const std::vector<Sentence> sentences = makeSentences();
    return sentences;
}

} // namespace kxcheck

