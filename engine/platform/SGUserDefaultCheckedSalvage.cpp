#include "engine/platform/SGUserDefaultCheckedSalvage.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <tuple>
#include <vector>

#include "engine/platform/SGUserDefaultFormat.h"

namespace sg {
namespace userdefaults {

namespace {

// Every byte a checked entry's first line may hold ('b' is among the hex digits).
const char kCheckedLineBytes[] = "0123456789abcdefis \n";

// Reads bytes[from, to) as one checked entry with one changed byte put back: the only single-byte
// change that makes those bytes read whole as one entry with its check holding. The byte may lie
// anywhere in it: its first line (the kind, a length, a space, a digit of the check, the line end),
// its key, its value or its last line end; with lineOnly, only its first line. Into key and value;
// false when no change or more than one does.
bool readRepairedEntry(const std::string& bytes, std::size_t from, std::size_t to, bool lineOnly, std::string& key,
                       SGUserDefaultStore::Value& value) {
    const char* data = bytes.data() + from;
    const std::size_t room = to - from;
    // The shortest entry: "s 0 0 <check>\n" and its last line end.
    if (room < 16) {
        return false;
    }
    std::vector<std::pair<std::size_t, char>> changes;
    // In the first line: each byte a line holds, in turn, at each of its places. The line must end the
    // entry exactly at to, which rules out nearly every one before its check is worked out.
    char line[kLongestCheckedLine];
    const std::size_t head = std::min(room, kLongestCheckedLine);
    std::memcpy(line, data, head);
    // A byte past the first line end it holds is no byte of a line that a change there makes.
    const void* lineEnd = std::memchr(line, '\n', head);
    const std::size_t last = lineEnd ? static_cast<std::size_t>(static_cast<const char*>(lineEnd) - line) : head - 1;
    for (std::size_t at = 0; at <= last && changes.size() < 2; ++at) {
        const char was = line[at];
        for (const char* byte = kCheckedLineBytes; *byte != '\0'; ++byte) {
            if (*byte == was) {
                continue;
            }
            line[at] = *byte;
            CheckedLine read;
            std::size_t length = 0;
            if (readCheckedLine(line, head, read) == nullptr && at < read.length && entryLength(read, room, length) &&
                length == room && data[room - 1] == '\n' &&
                valueFault(read.kind, data + read.length + read.keyLength, read.valueLength) == nullptr &&
                entryCheck(line, read.checkAt, data + read.length, room - read.length) == read.check) {
                changes.emplace_back(from + at, *byte);
            }
        }
        line[at] = was;
    }
    // In the key, the value or the last line end, under a first line that reads as it is: where the
    // check's difference is one byte's sum.
    CheckedLine read;
    std::size_t length = 0;
    if (!lineOnly && readCheckedLine(data, head, read) == nullptr && entryLength(read, room, length) && length == room) {
        std::string covered(data, read.checkAt);
        covered += '\n';
        covered.append(data + read.length, room - read.length);
        for (const auto& [at, change] : singleByteChanges(covered, covered.size(), read.check)) {
            if (at <= read.checkAt) {
                continue;
            }
            std::string body = covered.substr(read.checkAt + 1);
            const std::size_t inBody = at - read.checkAt - 1;
            body[inBody] = static_cast<char>(body[inBody] ^ static_cast<char>(change));
            if (body.back() == '\n' && valueFault(read.kind, body.data() + read.keyLength, read.valueLength) == nullptr) {
                changes.emplace_back(from + read.length + inBody, body[inBody]);
            }
        }
    }
    if (changes.size() != 1) {
        return false;
    }
    std::string entry(data, room);
    entry[changes[0].first - from] = changes[0].second;
    Span span;
    if (readCheckedSpan(entry, 0, span, &value) != nullptr || span.end != room) {
        return false;
    }
    key = entry.substr(span.key, span.keyLength);
    return true;
}

// An entry read out of a damaged checked store: its check holds, or holds with one changed byte put
// back (repaired).
struct ReadEntry {
    std::string key;
    SGUserDefaultStore::Value value;
    bool repaired = false;
};

// How far the reading of a damaged checked store trusts an entry: by the run of entries it stands in,
// each starting where the one before it ends. A run that starts at the header or ends at the trailer
// holds the store's own entries; of other runs, text inside a damaged entry's value that reads as
// entries makes short ones.
struct Trust {
    bool linked = false;
    std::size_t run = 0;
    bool repaired = false;
    bool operator>(const Trust& other) const {
        return std::make_tuple(linked, linked ? 0 : run, !repaired) >
               std::make_tuple(other.linked, other.linked ? 0 : other.run, !other.repaired);
    }
};

// The entries that the reading of a damaged checked store keeps: of a key read twice, the copy trusted
// most stays (the first of equals).
class KeptEntries {
public:
    explicit KeptEntries(SGUserDefaultStore::Entries& out) : entries(out) { entries.clear(); }

    // Keeps the entries of one run.
    void keepRun(std::vector<ReadEntry>& run, bool linked) {
        for (ReadEntry& entry : run) {
            keep(std::move(entry.key), std::move(entry.value), Trust{linked, run.size(), entry.repaired});
        }
        run.clear();
    }

private:
    void keep(std::string key, SGUserDefaultStore::Value value, const Trust& trust) {
        // The keys come in order but where damage changed one.
        if (entries.empty() || entries.rbegin()->first < key) {
            noteTrust(key, trust);
            entries.emplace_hint(entries.end(), std::move(key), std::move(value));
            return;
        }
        const auto found = entries.find(key);
        if (found == entries.end()) {
            noteTrust(key, trust);
            entries.emplace(std::move(key), std::move(value));
            return;
        }
        const auto noted = trusts.find(key);
        if (trust > (noted == trusts.end() ? Trust{true, 0, false} : noted->second)) {
            found->second = std::move(value);
            noteTrust(key, trust);
        }
    }

    // The trust of the entries not trusted most, as most are.
    void noteTrust(const std::string& key, const Trust& trust) {
        if (trust.linked && !trust.repaired) {
            trusts.erase(key);
        } else {
            trusts[key] = trust;
        }
    }

    SGUserDefaultStore::Entries& entries;
    std::map<std::string, Trust> trusts;
};

// The damaged bytes [from, to) between two places the reading trusts (the header, an entry whose check
// holds, the trailer, the file's end), read as entries each with one changed byte put back: all of
// them as one entry, else, one after the other, the entry that the first line of each, read as it is,
// ends before to. Into read; true when every byte was read so.
bool readDamagedEntries(const std::string& bytes, std::size_t from, std::size_t to, std::vector<ReadEntry>& read) {
    while (from < to) {
        ReadEntry entry;
        entry.repaired = true;
        if (readRepairedEntry(bytes, from, to, false, entry.key, entry.value)) {
            read.push_back(std::move(entry));
            return true;
        }
        CheckedLine line;
        std::size_t length = 0;
        if (readCheckedLine(bytes.data() + from, std::min(to - from, kLongestCheckedLine), line) != nullptr ||
            !entryLength(line, to - from - 1, length) ||
            !readRepairedEntry(bytes, from, from + length, false, entry.key, entry.value)) {
            return false;
        }
        read.push_back(std::move(entry));
        from += length;
    }
    return true;
}

// True when an entry whose check holds starts at at.
bool checkedEntryAt(const std::string& bytes, std::size_t at) {
    const char kind = at < bytes.size() ? bytes[at] : '\0';
    Span span;
    return (kind == 'b' || kind == 'i' || kind == 's') && at + 1 < bytes.size() && bytes[at + 1] == ' ' &&
           readCheckedSpan(bytes, at, span, nullptr) == nullptr;
}

// True when the damaged entry at at, read by its own first line as it is, ends at end past next (the
// first place after at where an entry whose check holds starts), where an entry whose check holds or
// the trailer starts, and no entry whose check holds starting in between ends there too: those are
// text inside its value. (Whole entries that a damaged length reaches over lead up to where it ends.)
bool holdsOnlyEntryText(const std::string& bytes, std::size_t at, std::size_t next, std::size_t& end) {
    CheckedLine line;
    std::size_t length = 0;
    if (readCheckedLine(bytes.data() + at, bytes.size() - at, line) != nullptr ||
        !entryLength(line, bytes.size() - at, length) || at + length <= next) {
        return false;
    }
    end = at + length;
    if (!trailerAt(bytes, end) && !checkedEntryAt(bytes, end)) {
        return false;
    }
    for (std::size_t start = next; start < end; ++start) {
        Span span;
        if (checkedEntryAt(bytes, start) && readCheckedSpan(bytes, start, span, nullptr) == nullptr && span.end == end) {
            return false;
        }
    }
    return true;
}

// The first place from at on where an entry whose check holds or the trailer starts; the end of the
// bytes when there is none.
std::size_t nextTrustedPlace(const std::string& bytes, std::size_t at) {
    while (at < bytes.size() && !checkedEntryAt(bytes, at) && !trailerAt(bytes, at)) {
        ++at;
    }
    return at;
}

// True when at starts an entry whose check holds and that leads on: another one or the trailer starts
// where it ends.
bool leadsOn(const std::string& bytes, std::size_t at) {
    Span span;
    return readCheckedSpan(bytes, at, span, nullptr) == nullptr &&
           (trailerAt(bytes, span.end) || (span.end < bytes.size() && checkedEntryAt(bytes, span.end)));
}

// The damaged entry at at read whole with one changed byte put back, past next (the first place the
// reading trusts after at) where what starts there is text inside its value: ended by its own first
// line, as it is (holdsOnlyEntryText), or by that line with the changed byte put back in it at a later
// place the reading trusts, past entries whose checks hold but that lead on to none (whole entries
// lead on). Into key and value; returns its end, 0 when it does not read so.
std::size_t readEntryAroundEntryText(const std::string& bytes, std::size_t at, std::size_t next, std::string& key,
                                     SGUserDefaultStore::Value& value) {
    std::size_t end = 0;
    if (holdsOnlyEntryText(bytes, at, next, end) && readRepairedEntry(bytes, at, end, false, key, value)) {
        return end;
    }
    // A few places on at most: text inside one value holds few entries that lead nowhere.
    std::size_t place = next;
    for (int step = 0; step < 4 && place < bytes.size() && !trailerAt(bytes, place) && !leadsOn(bytes, place); ++step) {
        place = nextTrustedPlace(bytes, place + 1);
        if (readRepairedEntry(bytes, at, place, true, key, value)) {
            return place;
        }
    }
    return 0;
}


} // namespace

std::size_t salvageChecked(const std::string& bytes, SGUserDefaultStore::Entries& out) {
    KeptEntries kept(out);
    // The run read so far, and whether it started at the header.
    std::vector<ReadEntry> run;
    bool linked = true;
    std::size_t at = kHeaderLength;
    while (at < bytes.size() && !trailerAt(bytes, at)) {
        Span span;
        ReadEntry entry;
        if (readCheckedSpan(bytes, at, span, &entry.value) == nullptr) {
            entry.key = bytes.substr(span.key, span.keyLength);
            run.push_back(std::move(entry));
            at = span.end;
            continue;
        }
        // Damage: the reading picks up again at the next entry whose check holds, or the trailer,
        // unless that entry is text inside the damaged entry's value.
        const std::size_t next = nextTrustedPlace(bytes, at + 1);
        entry.repaired = true;
        if (const std::size_t end = readEntryAroundEntryText(bytes, at, next, entry.key, entry.value)) {
            run.push_back(std::move(entry));
            at = end;
            continue;
        }
        if (!readDamagedEntries(bytes, at, next, run)) {
            kept.keepRun(run, linked);
            linked = false;
        }
        at = next;
    }
    kept.keepRun(run, linked || at < bytes.size());
    return out.size();
}

} // namespace userdefaults
} // namespace sg
