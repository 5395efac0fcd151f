// The current format's sentences of docs/progress-store.md ("Reading the current format": its promise
// and what text shaped like entries never does), each judged from the bytes as written and as damaged
// and from what was read. Every exception taken is a sentence of the document too, checked on the bytes:
// a chance mend is a single changed byte, found here from the entry's own check, that makes the
// damaged entry's check hold, and whose key and value are the ones read.
#include <algorithm>
#include <cstdio>
#include <map>
#include <string>

#include "tools/store_checker/lib/CurrentEntry.h"
#include "tools/store_checker/lib/Sentence.h"

namespace kxcheck {

namespace {

constexpr std::size_t kNoEntry = static_cast<std::size_t>(-1);

// One thing a reading breaks: the entry it concerns (kNoEntry for a key never written) and what.
struct Fault {
    std::size_t entry = kNoEntry;
    std::string key;
    std::string what;
};
using Faults = std::vector<Fault>;

std::size_t count(const CaseView& view) {
    return view.places.size();
}

const std::string& keyOf(const CaseView& view, std::size_t entry) {
    return view.store->entries[entry].first;
}

const Value& writtenValue(const CaseView& view, std::size_t entry) {
    return view.store->entries[entry].second;
}

std::size_t changesOf(const CaseView& view, std::size_t entry) {
    return view.touches[entry].changes;
}

bool untouched(const CaseView& view, std::size_t entry) {
    return view.touches[entry].untouched();
}

// Every op of the damage changes bytes in place.
bool onlyChanges(const CaseView& view) {
    return std::all_of(view.store->ops.begin(), view.store->ops.end(),
                       [](const DamageOp& op) { return op.type == DamageOp::Type::Change; }) &&
           view.damaged.size() == view.written.size();
}

bool headerUntouched(const CaseView& view) {
    return view.touches[count(view)].untouched();
}

// Changed bytes after the header: in the entries and the last line.
std::size_t changesAfterHeader(const CaseView& view) {
    std::size_t total = view.touches[count(view) + 1].changes;
    for (std::size_t entry = 0; entry < count(view); ++entry) {
        total += changesOf(view, entry);
    }
    return total;
}

std::size_t entriesWith(const CaseView& view, std::size_t changes) {
    std::size_t found = 0;
    for (std::size_t entry = 0; entry < count(view); ++entry) {
        found += changesOf(view, entry) == changes ? 1 : 0;
    }
    return found;
}

bool someUntouched(const CaseView& view) {
    for (std::size_t entry = 0; entry < count(view); ++entry) {
        if (untouched(view, entry)) {
            return true;
        }
    }
    return false;
}

// Text shaped like an entry's first line: a kind, a space, digits, a space, digits.
bool holdsFirstLineShape(const std::string& text) {
    for (std::size_t at = 0; at + 5 <= text.size(); ++at) {
        const char kind = text[at];
        if ((kind != 'b' && kind != 'i' && kind != 's') || text[at + 1] != ' ') {
            continue;
        }
        std::size_t place = at + 2;
        bool shaped = true;
        for (int field = 0; field < 2 && shaped; ++field) {
            const std::size_t from = place;
            while (place < text.size() && text[place] >= '0' && text[place] <= '9') {
                ++place;
            }
            shaped = place > from && (field == 1 || (place < text.size() && text[place++] == ' '));
        }
        if (shaped) {
            return true;
        }
    }
    return false;
}

// The promise's store: keys and values hold no text shaped like entries (values drawn plain or as
// notes, none holding a first line's shape).
bool plainStore(const CaseView& view) {
    if (view.store->shape != Shape::Plain && view.store->shape != Shape::Notes) {
        return false;
    }
    for (const auto& [key, value] : view.store->entries) {
        if (holdsFirstLineShape(key) || holdsFirstLineShape(valueText(value))) {
            return false;
        }
    }
    return true;
}

bool noLineEnds(const CaseView& view) {
    for (const auto& [key, value] : view.store->entries) {
        if (key.find('\n') != std::string::npos || valueText(value).find('\n') != std::string::npos) {
            return false;
        }
    }
    return true;
}

std::string shown(const Value& value) {
    std::string text = std::string(1, static_cast<char>(value.kind)) + " \"" + valueText(value) + "\"";
    return text.size() > 60 ? text.substr(0, 57) + "...\"" : text;
}

std::string named(const CaseView& view, std::size_t entry) {
    return keyOf(view, entry) + " (entry " + std::to_string(entry) + ", " + std::to_string(changesOf(view, entry)) +
           " changed)";
}

enum class Reading { AsWritten, Lost, Other };

Reading readingOf(const CaseView& view, std::size_t entry) {
    const auto found = view.read.find(keyOf(view, entry));
    if (found == view.read.end()) {
        return Reading::Lost;
    }
    return sameValue(found->second, writtenValue(view, entry)) ? Reading::AsWritten : Reading::Other;
}

Fault faultOf(const CaseView& view, std::size_t entry, Reading reading) {
    Fault fault;
    fault.entry = entry;
    fault.key = keyOf(view, entry);
    fault.what = named(view, entry) + (reading == Reading::Lost ? " lost"
                                                                : " read as " + shown(view.read.at(fault.key)) +
                                                                      ", written " + shown(writtenValue(view, entry)));
    return fault;
}

// The entries the filter picks that do not read as written (`which`: lost, another value, or both).
template <typename Filter>
Faults notAsWritten(const CaseView& view, Filter filter, bool lost, bool other) {
    Faults faults;
    for (std::size_t entry = 0; entry < count(view); ++entry) {
        if (!filter(entry)) {
            continue;
        }
        const Reading reading = readingOf(view, entry);
        if ((reading == Reading::Lost && lost) || (reading == Reading::Other && other)) {
            faults.push_back(faultOf(view, entry, reading));
        }
    }
    return faults;
}

// Keys read that the store never held.
Faults unwrittenKeys(const CaseView& view) {
    Faults faults;
    std::size_t next = 0;
    for (const auto& [key, value] : view.read) {
        // Both in key order: a key matches whole or not at all.
        while (next < count(view) && keyOf(view, next) < key) {
            ++next;
        }
        if (next < count(view) && keyOf(view, next) == key) {
            continue;
        }
        Fault fault;
        fault.key = key;
        fault.what = "key never written read: \"" + key + "\" = " + shown(value);
        faults.push_back(fault);
    }
    return faults;
}

Faults whollyAsWritten(const CaseView& view) {
    Faults faults = notAsWritten(view, [](std::size_t) { return true; }, true, true);
    const Faults unwritten = unwrittenKeys(view);
    faults.insert(faults.end(), unwritten.begin(), unwritten.end());
    return faults;
}

std::string listed(const Faults& faults) {
    std::string text;
    for (std::size_t n = 0; n < faults.size() && n < 3; ++n) {
        text += (n > 0 ? "; " : "") + faults[n].what;
    }
    if (faults.size() > 3) {
        text += "; and " + std::to_string(faults.size() - 3) + " more";
    }
    return text;
}

// Every fault's own exception, or none where one fault has none.
template <typename Excuse>
std::string excusedAll(const Faults& faults, Excuse excuse) {
    std::string all;
    for (const Fault& fault : faults) {
        const std::string one = excuse(fault);
        if (one.empty()) {
            return std::string();
        }
        all += (all.empty() ? "" : "; ") + one;
    }
    return all;
}

// --- Chance mends, found on the damaged bytes ------------------------------------------------------

// The single changes that make the damaged entry's check hold at its written start (with changed
// bytes only, it starts there in the damaged bytes too), ending before the last line.
std::vector<CurrentEntry> mendsOf(const CaseView& view, std::size_t entry) {
    return CurrentEntry::mends(view.damaged, view.places[entry].start, view.lastLine);
}

// The mend's key and value are read as such.
bool mendRead(const CaseView& view, const CurrentEntry& mend, std::string* keyOut = nullptr) {
    std::string key;
    Value value;
    if (!mend.pair(view.damaged, key, value)) {
        return false;
    }
    const auto found = view.read.find(key);
    if (keyOut != nullptr) {
        *keyOut = key;
    }
    return found != view.read.end() && sameValue(found->second, value);
}

std::string mendShown(const CaseView& view, std::size_t entry, const CurrentEntry& mend) {
    char text[160];
    std::snprintf(text, sizeof text, "entry %zu mended by chance: byte %zu changed to 0x%02x, ending at %zu",
                  entry, mend.changeAt, static_cast<unsigned>(static_cast<unsigned char>(mend.changeTo)), mend.end);
    (void)view;
    return text;
}

// The entry (index) whose written bytes hold the place, or kNoEntry.
std::size_t entryHolding(const CaseView& view, std::size_t place) {
    const auto after = std::upper_bound(view.places.begin(), view.places.end(), place,
                                        [](std::size_t at, const Placed& entry) { return at < entry.start; });
    if (after == view.places.begin()) {
        return kNoEntry;
    }
    const std::size_t entry = static_cast<std::size_t>(after - view.places.begin()) - 1;
    return place < view.places[entry].end ? entry : kNoEntry;
}

// "an entry with two or more changed bytes is lost, or ... mended by a chance match of its check: it is
// then read with every changed byte that the mend does not put back still wrong, and with the mend's
// own byte wrong too where it puts none back": the pair read is the damaged bytes with one byte changed,
// whose check holds, at that entry's start.
std::string chanceMendReading(const CaseView& view, const std::string& key, const Value& value) {
    for (std::size_t entry = 0; entry < count(view); ++entry) {
        if (changesOf(view, entry) < 2) {
            continue;
        }
        for (const CurrentEntry& mend : mendsOf(view, entry)) {
            std::string mendedKey;
            Value mendedValue;
            if (mend.pair(view.damaged, mendedKey, mendedValue) && mendedKey == key && sameValue(mendedValue, value)) {
                return mendShown(view, entry, mend) + ", read as \"" + key + "\"";
            }
        }
    }
    return std::string();
}

// "an entry whose changed lengths reach over the entries after it, with another of its own bytes
// changed too, may be mended by a chance single change that makes its check hold ... That change lies
// in its own bytes, in an entry it reaches over that another change damaged, or in the last entry it
// reaches over where its lengths end where that entry ends and no untouched entry it reaches over
// comes right before it; and its lengths end where an entry ends or inside one that another change
// damaged. The entries its lengths reach over are then lost". `changes`: the changed bytes the
// reaching entry holds (0: two or more).
std::string reachedOverByChance(const CaseView& view, std::size_t lost, std::size_t changes = 0) {
    const std::size_t start = view.places[lost].start;
    for (std::size_t entry = 0; entry < lost; ++entry) {
        const Touch& touch = view.touches[entry];
        if (touch.lengthChanges == 0 || touch.changes < 2 || (changes != 0 && touch.changes != changes)) {
            continue;
        }
        const Placed& own = view.places[entry];
        for (const CurrentEntry& mend : mendsOf(view, entry)) {
            if (mend.end <= start || !mendRead(view, mend)) {
                continue;
            }
            // Where its lengths end: an entry's end, or inside an entry another change damaged.
            const std::size_t endsIn = entryHolding(view, mend.end - 1);
            if (endsIn == kNoEntry || endsIn == entry) {
                continue;
            }
            const bool atEnd = view.places[endsIn].end == mend.end;
            if (!atEnd && changesOf(view, endsIn) == 0) {
                continue;
            }
            // Where the change lies.
            const std::size_t changedIn = entryHolding(view, mend.changeAt);
            bool placed = mend.changeAt >= own.start && mend.changeAt < own.end;
            if (!placed && changedIn != kNoEntry && changedIn > entry && view.places[changedIn].start < mend.end) {
                placed = changesOf(view, changedIn) > 0 ||
                         (atEnd && changedIn == endsIn && (changedIn - 1 == entry || !untouched(view, changedIn - 1)));
            }
            if (placed) {
                return named(view, lost) + " reached over: " + mendShown(view, entry, mend);
            }
        }
    }
    return std::string();
}

// The first sentence of "with up to three changed bytes": "every entry with one changed byte reads as
// written, whatever its neighbours hold, but for two chances where one other entry holds the two other
// changed bytes and a chance single change makes that entry's check hold ...: where that entry stands
// before it, one of the two changed bytes in its lengths (their digits or the spaces between them) so
// that they reach over it, the chance mend (the case the third bullet here states) loses it, with every
// entry those lengths reach over; and where that entry is the next one, one of the two changed bytes
// making its key this entry's key, the chance mend (the last bullet here) reads that key again right
// after it, and the later copy is kept (rule 5): it is read with that entry's value as the chance mend
// reads it".

// The first chance: an entry before it with two changed bytes, one in its lengths, mended by chance
// as the third bullet states, reaching over it.
std::string lostToReachingChance(const CaseView& view, std::size_t entry) {
    return reachedOverByChance(view, entry, 2);
}

// The second chance: the next entry, with two changed bytes, mended by chance to this entry's key (its
// changed bytes or the mend's own giving that key), and this entry read with the mend's value.
std::string readWithNextKeyChance(const CaseView& view, std::size_t entry) {
    const std::size_t next = entry + 1;
    const auto found = view.read.find(keyOf(view, entry));
    if (next >= count(view) || changesOf(view, next) != 2 || found == view.read.end()) {
        return std::string();
    }
    for (const CurrentEntry& mend : mendsOf(view, next)) {
        std::string key;
        Value value;
        if (mend.pair(view.damaged, key, value) && key == found->first && sameValue(value, found->second)) {
            return named(view, entry) + " read as the next one's: " + mendShown(view, next, mend) + ", read as \"" +
                   key + "\" = " + shown(value);
        }
    }
    return std::string();
}

// The sentence's last chance: "and where a chance single change of its own bytes makes its own check
// hold too, at the same odds (L its length in bytes as the lengths that change leaves it), ending it
// past the entry that holds the two other changed bytes, it is lost". A one-change entry with a second mend of its own past its end, an entry with two changed
// bytes between its two ends.
std::string lostToSecondEnd(const CaseView& view, std::size_t entry) {
    const Placed& place = view.places[entry];
    for (const CurrentEntry& mend : mendsOf(view, entry)) {
        if (mend.end <= place.end) {
            continue;
        }
        // "ending it past the entry that holds the two other changed bytes": past that entry's end.
        for (std::size_t other = entry + 1; other < count(view) && view.places[other].end < mend.end; ++other) {
            if (changesOf(view, other) == 2) {
                return named(view, entry) + " ends at two places: " + mendShown(view, entry, mend) + ", over entry " +
                       std::to_string(other) + " with 2 changed";
            }
        }
    }
    return std::string();
}

// --- The sentences ---------------------------------------------------------------------------------

bool currentFormat(const CaseView& view) {
    return view.store->format == Format::Current;
}

// The promise's premises: changed bytes after the header, in a store holding no text shaped like entries.
bool promiseStore(const CaseView& view) {
    return currentFormat(view) && onlyChanges(view) && headerUntouched(view) && plainStore(view);
}

bool upToThree(const CaseView& view) {
    return promiseStore(view) && changesAfterHeader(view) <= 3;
}

Faults oneChangeNotAsWritten(const CaseView& view) {
    return notAsWritten(view, [&](std::size_t entry) { return changesOf(view, entry) == 1; }, true, true);
}

// The chance of an entry's own: "where its lengths, as changed or as a chance single change leaves them,
// end it short of its own end and that change makes its check hold there, it ends at two places and is
// lost". A lost entry with a mend of its own ending short of its end.
std::string lostToShortEnd(const CaseView& view, std::size_t entry) {
    if (readingOf(view, entry) != Reading::Lost) {
        return std::string();
    }
    for (const CurrentEntry& mend : mendsOf(view, entry)) {
        if (mend.end < view.places[entry].end) {
            return named(view, entry) + " ends at two places: " + mendShown(view, entry, mend) + ", short of its end";
        }
    }
    return std::string();
}

std::string shortEndExcuse(const Faults& faults, const CaseView& view) {
    return excusedAll(faults, [&](const Fault& fault) {
        return fault.entry == kNoEntry ? std::string() : lostToShortEnd(view, fault.entry);
    });
}

std::string oneChangeExcuse(const CaseView& view) {
    return excusedAll(oneChangeNotAsWritten(view), [&](const Fault& fault) {
        if (readingOf(view, fault.entry) == Reading::Other) {
            return readWithNextKeyChance(view, fault.entry);
        }
        std::string chance = lostToReachingChance(view, fault.entry);
        if (chance.empty()) {
            chance = lostToSecondEnd(view, fault.entry);
        }
        return chance.empty() ? lostToShortEnd(view, fault.entry) : chance;
    });
}

std::string unwrittenKeyExcuse(const CaseView& view) {
    return excusedAll(unwrittenKeys(view),
                      [&](const Fault& fault) { return chanceMendReading(view, fault.key, view.read.at(fault.key)); });
}

// The value holding a copy of an entry's text (its key one of the store's: text of a key never written
// is among the limits, "a key never written read, from such text"), whole and ending inside it, and the
// line after it if any, whose lengths end where no entry starts, nor the last line, none of its bytes
// changed.
bool copyInsideStore(const CaseView& view) {
    const StoreCase& store = *view.store;
    if (!currentFormat(view) || store.shape != Shape::EntryText || !store.copyInside || store.holder < 0 ||
        !onlyChanges(view) || !headerUntouched(view) || changesAfterHeader(view) > 3) {
        return false;
    }
    if (std::none_of(store.entries.begin(), store.entries.end(),
                     [&](const auto& entry) { return entry.first == store.copyKey; })) {
        return false;
    }
    if (store.lineAfterAt == std::string::npos) {
        return true;
    }
    const std::size_t at = view.places[static_cast<std::size_t>(store.holder)].value + store.lineAfterAt;
    for (std::size_t place = at; place < at + store.lineAfterLength; ++place) {
        if (view.written[place] != view.damaged[place]) {
            return false;
        }
    }
    // The line's own lengths: "<kind> <key bytes> <value bytes> <check>".
    unsigned long keyLength = 0, valueLength = 0;
    char kind = 0;
    if (std::sscanf(view.written.c_str() + at, "%c %lu %lu", &kind, &keyLength, &valueLength) != 3) {
        return false;
    }
    const std::size_t end = at + store.lineAfterLength + keyLength + valueLength + 1;
    if (end == view.lastLine) {
        return false;
    }
    return std::none_of(view.places.begin(), view.places.end(), [&](const Placed& entry) { return entry.start == end; });
}

std::string copyText(const CaseView& view) {
    return view.store->copyText;
}

std::vector<Sentence> build() {
    std::vector<Sentence> all;
    // CI's run (seed 90, 20,000 cases) must meet each sentence's premises at least this often: about
    // half of what it meets. A sentence missing here gets none, which the checker's tests refuse: a
    // premise CI never meets would pass unjudged.
    static const std::map<std::string, std::size_t> minimums = {
        {"current.one-change-each", 900},       {"current.last-line-byte", 300},
        {"current.one-change-reads", 800},      {"current.untouched-value", 1300},
        {"current.own-keys", 1300},             {"current.untouched-kept", 700},
        {"current.two-changes", 300},           {"current.text.one-change", 1500},
        {"current.text.copy-mend", 25},         {"current.text.copy-inside.value", 120},
        {"current.text.copy-inside.one-change", 80}, {"current.text.copy-inside.keys", 120},
        {"current.text.inserted", 120},
    };
    const auto add = [&](const char* name, const char* text, auto premise, auto faults, auto excuse) {
        Sentence sentence;
        sentence.name = name;
        sentence.text = text;
        sentence.format = Format::Current;
        const auto minimum = minimums.find(name);
        sentence.ciMinimum = minimum == minimums.end() ? 0 : minimum->second;
        sentence.premise = premise;
        sentence.broken = [faults](const CaseView& view) { return listed(faults(view)); };
        sentence.excuse = excuse;
        all.push_back(std::move(sentence));
    };
    const auto noExcuse = [](const CaseView&) { return std::string(); };

    add("current.one-change-each",
        "Any number of entries, each with one changed byte wherever it lies ..., read as written, at any store size",
        [](const CaseView& view) {
            if (!promiseStore(view) || view.touches[count(view) + 1].changes > 1 || entriesWith(view, 1) == 0) {
                return false;
            }
            for (std::size_t entry = 0; entry < count(view); ++entry) {
                if (changesOf(view, entry) > 1) {
                    return false;
                }
            }
            return true;
        },
        whollyAsWritten, [](const CaseView& view) { return shortEndExcuse(whollyAsWritten(view), view); });

    add("current.last-line-byte", "a changed byte of the last line costs nothing",
        [](const CaseView& view) {
            return promiseStore(view) && changesAfterHeader(view) == 1 && view.touches[count(view) + 1].changes == 1;
        },
        whollyAsWritten, noExcuse);

    add("current.one-change-reads",
        "up to three changed bytes: every entry with one changed byte reads as written, whatever its neighbours hold, "
        "but for two chances (an entry before it whose changed lengths reach over it, chance-mended; the next entry "
        "whose changed key is its key, chance-mended, whose value it is read with) and a second end of its own "
        "over an entry with two changed bytes, or short of its own end",
        [](const CaseView& view) { return upToThree(view) && entriesWith(view, 1) > 0; }, oneChangeNotAsWritten,
        oneChangeExcuse);

    add("current.untouched-value", "up to three changed bytes: no untouched entry is read with another value",
        [](const CaseView& view) { return upToThree(view) && someUntouched(view); },
        [](const CaseView& view) {
            return notAsWritten(view, [&](std::size_t entry) { return untouched(view, entry); }, false, true);
        },
        noExcuse);

    add("current.own-keys",
        "up to three changed bytes: no key is read but the store's own (or a damaged entry's own key with its "
        "changed bytes, where a chance mend reads it)",
        upToThree, unwrittenKeys, unwrittenKeyExcuse);

    add("current.untouched-kept",
        "where no key or value holds a line end either, no untouched entry is lost, but for one case (a chance mend "
        "of an entry whose changed lengths reach over it)",
        [](const CaseView& view) { return upToThree(view) && noLineEnds(view) && someUntouched(view); },
        [](const CaseView& view) {
            return notAsWritten(view, [&](std::size_t entry) { return untouched(view, entry); }, true, false);
        },
        [](const CaseView& view) {
            return excusedAll(
                notAsWritten(view, [&](std::size_t entry) { return untouched(view, entry); }, true, false),
                [&](const Fault& fault) { return reachedOverByChance(view, fault.entry); });
        });

    const auto twoChangesRead = [](const CaseView& view) {
        Faults faults;
        for (std::size_t entry = 0; entry < count(view); ++entry) {
            if (changesOf(view, entry) >= 2 && readingOf(view, entry) != Reading::Lost) {
                Fault fault;
                fault.entry = entry;
                fault.key = keyOf(view, entry);
                fault.what = named(view, entry) + " read as " + shown(view.read.at(fault.key));
                faults.push_back(fault);
            }
        }
        return faults;
    };
    add("current.two-changes",
        "an entry with two or more changed bytes is lost, or ... mended by a chance match of its check: read with every "
        "changed byte the mend does not put back still wrong",
        [](const CaseView& view) { return upToThree(view) && entriesWith(view, 2) + entriesWith(view, 3) > 0; },
        twoChangesRead,
        [twoChangesRead](const CaseView& view) {
            return excusedAll(twoChangesRead(view), [&](const Fault& fault) {
                return chanceMendReading(view, fault.key, view.read.at(fault.key));
            });
        });

    add("current.text.one-change",
        "With one changed byte anywhere after the header, text inside values ... never keeps an entry from reading "
        "as written",
        [](const CaseView& view) {
            return currentFormat(view) && onlyChanges(view) && headerUntouched(view) && changesAfterHeader(view) == 1;
        },
        [](const CaseView& view) { return notAsWritten(view, [](std::size_t) { return true; }, true, true); },
        [](const CaseView& view) {
            return shortEndExcuse(notAsWritten(view, [](std::size_t) { return true; }, true, true), view);
        });

    add("current.text.copy-mend",
        "The text of one entry inside a value ... never stops the mend of that value's entry with one changed byte "
        "... and costs no other entry, where another entry has one changed byte too",
        [](const CaseView& view) {
            const StoreCase& store = *view.store;
            if (!currentFormat(view) || store.shape != Shape::EntryText || store.holder < 0 ||
                store.lineAfterAt != std::string::npos || !onlyChanges(view) || !headerUntouched(view) ||
                !view.touches[count(view) + 1].untouched() || changesOf(view, static_cast<std::size_t>(store.holder)) != 1) {
                return false;
            }
            std::size_t others = 0;
            for (std::size_t entry = 0; entry < count(view); ++entry) {
                if (changesOf(view, entry) > 1) {
                    return false;
                }
                others += changesOf(view, entry);
            }
            return others <= 2;
        },
        [](const CaseView& view) { return notAsWritten(view, [](std::size_t) { return true; }, true, true); },
        noExcuse);

    add("current.text.copy-inside.value",
        "Where a value holds a copy of one of the store's entries' text ending inside it ..., with up to three changed bytes no "
        "untouched entry is read with the copy's value",
        copyInsideStore,
        [](const CaseView& view) {
            Faults faults;
            for (const Fault& fault :
                 notAsWritten(view, [&](std::size_t entry) { return untouched(view, entry); }, false, true)) {
                if (valueText(view.read.at(fault.key)) == copyText(view)) {
                    faults.push_back(fault);
                }
            }
            return faults;
        },
        noExcuse);

    add("current.text.copy-inside.one-change",
        "Where a value holds a copy of one of the store's entries' text ending inside it ..., every entry with one changed byte reads "
        "as written (but for the chance above)",
        [](const CaseView& view) { return copyInsideStore(view) && entriesWith(view, 1) > 0; }, oneChangeNotAsWritten,
        oneChangeExcuse);

    add("current.text.copy-inside.keys",
        "Where a value holds a copy of one of the store's entries' text ending inside it ..., no key is read that was not written "
        "(but a chance mend's own)",
        copyInsideStore, unwrittenKeys, unwrittenKeyExcuse);

    add("current.text.inserted",
        "Bytes inserted between or into entries, up to three runs of random bytes, or one run alone of an entry's "
        "text less its last line end followed by two or more bytes ..., never lose an untouched entry nor give it "
        "another value",
        [](const CaseView& view) {
            const StoreCase& store = *view.store;
            if (!currentFormat(view) || store.ops.empty() || store.ops.size() > 3) {
                return false;
            }
            for (const DamageOp& op : store.ops) {
                if (op.type != DamageOp::Type::Insert) {
                    return false;
                }
                if (op.entryText && (store.ops.size() != 1 || op.textTail < 2 ||
                                     op.bytes[op.bytes.size() - op.textTail] == '\n')) {
                    return false;
                }
            }
            return plainStore(view);
        },
        [](const CaseView& view) {
            return notAsWritten(view, [&](std::size_t entry) { return untouched(view, entry); }, true, true);
        },
        noExcuse);
    return all;
}

} // namespace

const std::vector<Sentence>& currentSentences() {
    static const std::vector<Sentence> sentences = build();
    return sentences;
}

} // namespace kxcheck
