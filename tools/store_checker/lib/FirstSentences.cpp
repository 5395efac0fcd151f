// The first format's sentences of docs/progress-store.md ("Reading the format before": its promise and
// what text shaped like an entry never does), and those of any damaged file (a file cut short, a
// zeroed run) in both formats. Each judges the bytes as written and as damaged and what the player
// read, by the document's words alone; each exception is a sentence of the document checked the same
// way.
#include <algorithm>
#include <map>
#include <optional>

#include "tools/store_checker/lib/DocumentShapes.h"
#include "tools/store_checker/lib/Sentence.h"

namespace kxcheck {

namespace {

using shapes::describe;
using shapes::sameValue;

// The most bytes before the last line at which CRC-32 never takes two flipped bits for one.
constexpr std::size_t kFlipReach = 11450;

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

// The places where the damaged bytes differ from the written ones, where damage only changed bytes
// (no insertion, zeroed run nor cut): nullopt otherwise.
std::optional<std::vector<std::size_t>> changedPlaces(const CaseView& view) {
    if (view.damaged.size() != view.written.size()) {
        return std::nullopt;
    }
    for (const Touch& touch : view.touches) {
        if (touch.other) {
            return std::nullopt;
        }
    }
    std::vector<std::size_t> places;
    for (std::size_t at = 0; at < view.written.size(); ++at) {
        if (view.written[at] != view.damaged[at]) {
            places.push_back(at);
        }
    }
    return places;
}

// Keys and values holding no text shaped like an entry, an entry's first line or the last line, nor a
// line after a line end that reads as a first line with one changed byte.
bool firstClean(const CaseView& view) {
    for (const Placed& place : view.places) {
        const std::string body = view.written.substr(place.key, place.end - place.key);
        if (shapes::holdsFirstShapes(body) || shapes::holdsNearFirstLine(body)) {
            return false;
        }
    }
    return true;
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

// The chance the promise names: with two or more changed bytes, one flipped bit that no damage made
// makes the checksum whole and the file read whole; it is taken as a repair. Empty where none does;
// else the repair, where the player read the file so repaired.
std::string chanceRepair(const CaseView& view) {
    const auto changed = changedPlaces(view);
    if (view.store->format != Format::First || !changed || changed->size() < 2) {
        return {};
    }
    const std::optional<std::uint32_t> sum = shapes::lastLineSum(view.damaged, view.lastLine);
    if (!sum) {
        return {};
    }
    const std::uint32_t wanted = shapes::crc32(view.damaged, view.lastLine) ^ *sum;
    const std::vector<std::uint32_t> effects = shapes::bitEffects(view.lastLine);
    for (std::size_t bit = 0; bit < effects.size(); ++bit) {
        if (effects[bit] != wanted) {
            continue;
        }
        std::string repaired = view.damaged;
        repaired[bit / 8] = static_cast<char>(repaired[bit / 8] ^ (1 << (bit % 8)));
        const std::optional<Entries> whole = shapes::firstWhole(repaired);
        if (whole && shapes::sameEntries(*whole, view.read)) {
            return "a flipped bit no damage made (byte " + std::to_string(bit / 8) +
                   ") makes the checksum whole and the file read whole: taken as a repair";
        }
    }
    return {};
}

// The index of the written entry of a key (npos: none).
std::size_t writtenIndex(const CaseView& view, const std::string& key) {
    const auto& entries = view.store->entries;
    const auto found = std::lower_bound(entries.begin(), entries.end(), key,
                                        [](const auto& entry, const std::string& wanted) { return entry.first < wanted; });
    return found != entries.end() && found->first == key ? static_cast<std::size_t>(found - entries.begin())
                                                         : std::string::npos;
}

// Places in a damaged entry's bytes where its first line may start: its start, or after any line end
// inside it (its first line's line end changed, the line runs on); never the next entry's start.
std::vector<std::size_t> lineStarts(const CaseView& view, std::size_t index) {
    const Placed& place = view.places[index];
    std::vector<std::size_t> starts{place.start};
    for (std::size_t at = place.start; at + 1 < place.end && at < view.damaged.size(); ++at) {
        if (view.damaged[at] == '\n') {
            starts.push_back(at + 1);
        }
    }
    return starts;
}

// "A changed byte made another entry's key its key": a damaged entry other than the key's own whose
// bytes as damaged give exactly the key, at its key's place and length or read from one of its lines
// as a first line at that line's key length. Empty where none does.
std::string keyMadeByDamage(const CaseView& view, const std::vector<std::size_t>& changed, const std::string& key) {
    const std::size_t own = writtenIndex(view, key);
    for (std::size_t index = 0; index < count(view); ++index) {
        const Placed& place = view.places[index];
        if (index == own || changesBetween(changed, place.start, place.end) == 0) {
            continue;
        }
        if (view.damaged.compare(place.key, place.value - place.key, key) == 0) {
            return "a changed byte made " + keyOf(view, index) + "'s key " + key;
        }
        for (std::size_t start : lineStarts(view, index)) {
            for (const shapes::LineReading& line : shapes::firstLinesNear(view.damaged, start, 0, "bis")) {
                if (line.keyLength == key.size() && view.damaged.compare(start + line.length, key.size(), key) == 0) {
                    return "a changed byte made " + keyOf(view, index) + " read with the key " + key;
                }
            }
        }
    }
    return {};
}

// Rule 7: the damaged entry before a note, with no more changed bytes of its first line and last line
// end than it needs to end where the note starts (its kind made `s` counting as one), would end where
// the note ends as a string whose key ends before the note starts. Empty where it would not.
std::string noteHeldByEntryBefore(const CaseView& view, std::size_t note) {
    if (note == 0) {
        return {};
    }
    const Placed& before = view.places[note - 1];
    const Placed& held = view.places[note];
    const std::string& bytes = view.damaged;
    // What it needs to end where the note starts: changed bytes of its first line and its last line end
    // alone (the note's premise leaves at most one), whatever its key and value hold.
    std::size_t needs = 2;
    for (const shapes::LineReading& line : shapes::firstLinesNear(bytes, before.start, 1, "bis")) {
        if (before.start + line.length + line.keyLength + line.valueLength + 1 != held.start) {
            continue;
        }
        needs = std::min(needs, line.changes + (bytes[held.start - 1] != '\n' ? 1 : 0));
    }
    for (const shapes::LineReading& line : shapes::firstLinesNear(bytes, before.start, 1, "s")) {
        const std::size_t keyEnd = before.start + line.length + line.keyLength;
        if (line.changes <= needs && keyEnd <= held.start && keyEnd + line.valueLength + 1 == held.end) {
            return "the damaged " + keyOf(view, note - 1) + " reads, with " + std::to_string(line.changes) +
                   " changed bytes of its first line (it needs " + std::to_string(needs) +
                   " to end where the note starts), as a string holding the note (rule 7)";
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
        if (shapes::firstEntriesBetween(other, shapes::kHeader, view.lastLine)) {
            return "bit " + std::to_string(bit % 8) + " of byte " + std::to_string(bit / 8) +
                   " with one other checksum digit also reads the file whole: read as it is";
        }
    }
    return {};
}

// Rule 2 comes before the rest: one flipped bit alone within 11,450 bytes, that no other flipped bit
// with one other checksum digit matches, is read as written.
bool flipReadAsWritten(const CaseView& view) {
    return view.lastLine <= kFlipReach && flippedBit(view) != std::string::npos && otherBitReadsWhole(view).empty();
}

// A note's side, by the note sentence: the damage between it and the nearest untouched entry (the
// header, the last line) lies in the one entry next to it, with at most one changed byte in that
// entry's first line and last line end.
bool sideKept(const CaseView& view, const std::vector<std::size_t>& changed, std::size_t note, bool left) {
    const std::size_t n = count(view);
    std::vector<std::size_t> damagedBetween;
    bool reachedEdge = true;
    for (std::size_t step = 1; step <= n; ++step) {
        if (left ? step > note : note + step >= n) {
            break;
        }
        const std::size_t index = left ? note - step : note + step;
        if (view.touches[index].untouched()) {
            reachedEdge = false;
            break;
        }
        damagedBetween.push_back(index);
    }
    if (reachedEdge && left && !view.touches[n].untouched()) {
        return false;
    }
    if (damagedBetween.empty()) {
        return true;
    }
    return damagedBetween.size() == 1 && lineAndEndChanges(view, changed, damagedBetween[0]) <= 1;
}

// The last line keeps its `end `, or has one byte of it changed while the space before its checksum
// and its line end are as written.
bool lastLineKept(const CaseView& view, const std::vector<std::size_t>& changed) {
    const std::size_t inEnd = changesBetween(changed, view.lastLine, view.lastLine + 4);
    const std::size_t size = view.written.size();
    return inEnd == 0 ||
           (inEnd == 1 && changesBetween(changed, size - 10, size - 9) == 0 && changesBetween(changed, size - 1, size) == 0);
}

// The untouched notes the note sentence keeps: each side's damage in the one entry next to it, with at
// most one changed byte of that entry's first line and last line end, and the last line's `end ` kept.
std::vector<std::size_t> judgedNotes(const CaseView& view) {
    std::vector<std::size_t> notes;
    const auto changed = changedPlaces(view);
    if (!changed || !lastLineKept(view, *changed)) {
        return notes;
    }
    for (std::size_t index = 0; index < count(view); ++index) {
        if (view.touches[index].untouched() && isNote(view, index) && sideKept(view, *changed, index, true) &&
            sideKept(view, *changed, index, false)) {
            notes.push_back(index);
        }
    }
    return notes;
}

// The notes the note sentence judges that rule 7 gives to the entry before them.
std::vector<std::size_t> notesRuleSevenTakes(const CaseView& view) {
    std::vector<std::size_t> taken;
    for (std::size_t index : judgedNotes(view)) {
        if (index > 0 && !view.touches[index - 1].untouched() && !noteHeldByEntryBefore(view, index).empty()) {
            taken.push_back(index);
        }
    }
    return taken;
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
    return format == Format::First ? firstClean(view) : currentClean(view);
}

// In the format before, a note beside the damage is kept only as its own sentence says.
bool besideDamage(const CaseView& view, std::size_t index) {
    const std::size_t n = count(view);
    const bool before = index == 0 ? !view.touches[n].untouched() : !view.touches[index - 1].untouched();
    const bool after = index + 1 == n ? !view.touches[n + 1].untouched() : !view.touches[index + 1].untouched();
    return before || after;
}

Sentence keptAfterCut(const char* name, Format format, std::size_t minimum) {
    return perEntry(
        name,
        "a damaged file (a file cut short, a zeroed run): the player starts with every entry the file still "
        "holds, each with its own value (in the format before, a note beside the damage only as its own sentence says)",
        format, minimum, [format](const CaseView& view) { return cutOrZeroed(view, format); },
        [format](const CaseView& view) {
            return lostOrChanged(
                view,
                [&](std::size_t index) {
                    return format == Format::Current || !isNote(view, index) || !besideDamage(view, index);
                },
                true, true);
        },
        [](const CaseView&, const Failure&) { return std::string(); });
}

// The exception of the sentences whose only one is the chance repair.
std::string onlyChance(const CaseView& view, const Failure&) {
    return chanceRepair(view);
}

// The minimums are about half of what CI's run (seed 90, 20,000 stores) meets; the sentence of rule 7's
// loss has none, its shape being too rare in CI's draws (long runs judge it).
std::vector<Sentence> makeSentences() {
    std::vector<Sentence> sentences;
    sentences.push_back(Sentence{
        "first.flip-read-as-written",
        "one flipped bit alone is read as written while the bytes before the last line are at most 11,450, unless "
        "another flipped bit with one other hex digit of the checksum also reads the file whole",
        Format::First, 300,
        [](const CaseView& view) {
            return firstPromise(view) && view.lastLine <= kFlipReach && flippedBit(view) != std::string::npos;
        },
        readAsWritten, otherBitReadsWhole});
    sentences.push_back(Sentence{
        "first.last-line-alone", "one changed byte of the last line alone reads every entry as written", Format::First,
        300,
        [](const CaseView& view) {
            const auto changed = changedPlaces(view);
            return firstPromise(view) && changed->size() == 1 && (*changed)[0] >= view.lastLine;
        },
        readAsWritten, [](const CaseView&) { return std::string(); }});
    sentences.push_back(perEntry(
        "first.no-other-value", "no untouched entry is read with another value (but for the chance repair)",
        Format::First, 1500, firstPromise,
        [](const CaseView& view) { return lostOrChanged(view, [](std::size_t) { return true; }, false, true); },
        onlyChance));
    sentences.push_back(perEntry(
        "first.no-key-with-line-end", "no key holding a line end is read", Format::First, 1500, firstPromise,
        keysWithLineEnd,
        onlyChance));
    sentences.push_back(perEntry(
        "first.unwritten-key-from-damaged-entry",
        "a key that was never written is read only out of a damaged entry: its own key with a changed byte, or "
        "read to another length",
        Format::First, 1500, firstPromise,
        [](const CaseView& view) {
            const auto changed = *changedPlaces(view);
            std::vector<Failure> failures;
            for (const auto& [key, value] : view.read) {
                if (writtenIndex(view, key) != std::string::npos) {
                    continue;
                }
                bool explained = false;
                for (std::size_t index = 0; index < count(view) && !explained; ++index) {
                    const Placed& place = view.places[index];
                    if (changesBetween(changed, place.start, place.end) == 0) {
                        continue;
                    }
                    std::vector<std::size_t> starts = lineStarts(view, index);
                    starts.push_back(place.key);
                    for (std::size_t start : starts) {
                        explained = explained || view.damaged.compare(start, key.size(), key) == 0;
                    }
                }
                if (!explained) {
                    failures.push_back({0, "key never written read, out of no damaged entry: " + key});
                }
            }
            return failures;
        },
        onlyChance));
    sentences.push_back(perEntry(
        "first.plain-entry-kept",
        "an untouched entry whose value holds no line end is kept, unless a changed byte made another entry's key "
        "its key",
        Format::First, 1500, firstPromise,
        [](const CaseView& view) {
            return lostOrChanged(view, [&](std::size_t index) { return !isNote(view, index); }, true, false);
        },
        [](const CaseView& view, const Failure& failure) {
            const std::string made = keyMadeByDamage(view, *changedPlaces(view), keyOf(view, failure.index));
            return made.empty() ? chanceRepair(view) : made;
        }));
    sentences.push_back(perEntry(
        "first.note-kept",
        "an untouched note is kept where, on each side, the damage up to the nearest untouched entry lies in the one "
        "entry next to it with at most one changed byte in its first line and last line end, and the last line keeps "
        "its `end ` (lost where rule 7 holds, or a changed byte made another entry's key its key)",
        Format::First, 700, [](const CaseView& view) { return firstPromise(view) && !judgedNotes(view).empty(); },
        [](const CaseView& view) {
            const std::vector<std::size_t> notes = judgedNotes(view);
            return lostOrChanged(
                view, [&](std::size_t index) { return std::binary_search(notes.begin(), notes.end(), index); }, true,
                true);
        },
        [](const CaseView& view, const Failure& failure) {
            if (view.read.count(keyOf(view, failure.index)) != 0) {
                return chanceRepair(view);  // read with another value: only the chance repair explains it
            }
            const std::string held = noteHeldByEntryBefore(view, failure.index);
            if (!held.empty()) {
                return held;
            }
            const std::string made = keyMadeByDamage(view, *changedPlaces(view), keyOf(view, failure.index));
            return made.empty() ? chanceRepair(view) : made;
        }));
    sentences.push_back(perEntry(
        "first.note-lost-by-rule-7",
        "a note is lost where the entry before it, with no more changed bytes of its first line and last line end "
        "than it needs to end where the note starts, reads as a string whose value holds the note (rule 7)",
        Format::First, 0,
        [](const CaseView& view) {
            return firstPromise(view) && !flipReadAsWritten(view) && !notesRuleSevenTakes(view).empty();
        },
        [](const CaseView& view) {
            std::vector<Failure> failures;
            for (std::size_t index : notesRuleSevenTakes(view)) {
                if (view.read.count(keyOf(view, index)) != 0) {
                    failures.push_back({index, "note " + keyOf(view, index) + " read, though " +
                                                   noteHeldByEntryBefore(view, index)});
                }
            }
            return failures;
        },
        onlyChance));
    sentences.push_back(perEntry(
        "first.text-brings-no-key-with-line-end",
        "text inside a value shaped like an entry never brings a key holding a line end", Format::First, 3000,
        firstChangedBytes,
        keysWithLineEnd,
        onlyChance));
    sentences.push_back(perEntry(
        "first.first-lines-take-no-whole-entry",
        "lines shaped as first lines whose lengths reach over whole entries never take them: every whole entry as "
        "written",
        Format::First, 800,
        [](const CaseView& view) { return view.store->shape == Shape::FirstLines && firstChangedBytes(view); },
        [](const CaseView& view) {
            return lostOrChanged(view, [&](std::size_t index) { return !isNote(view, index); }, true, true);
        },
        [](const CaseView& view, const Failure& failure) {
            const std::string& key = keyOf(view, failure.index);
            if (view.read.count(key) == 0) {
                const std::string made = keyMadeByDamage(view, *changedPlaces(view), key);
                if (!made.empty()) {
                    return made;
                }
                // Text that reads as a whole entry of the same key elsewhere: the key read twice.
                for (std::size_t at = shapes::kHeader; at < view.lastLine; ++at) {
                    const auto entry = shapes::firstEntryAt(view.damaged, at, view.damaged.size());
                    if (entry && entry->key == key && at != view.places[failure.index].start) {
                        return "text in a value reads as a whole entry of " + key + ": the key read twice";
                    }
                }
            }
            return chanceRepair(view);
        }));
    sentences.push_back(perEntry(
        "first.copy-value-never-given",
        "the entry that text reading as a whole entry copies is never given the text's value where the text lies in "
        "another entry's value and no damaged key stands between the two copies",
        Format::First, 300,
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
        onlyChance));
    sentences.push_back(keptAfterCut("first.damaged-file-keeps-entries", Format::First, 600));
    sentences.push_back(keptAfterCut("current.damaged-file-keeps-entries", Format::Current, 600));
    return sentences;
}

} // namespace

const std::vector<Sentence>& firstSentences() {
    static const std::vector<Sentence> sentences = makeSentences();
    return sentences;
}

} // namespace kxcheck
