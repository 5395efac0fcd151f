#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "engine/store/SGUserDefaultFormat.h"
#include "engine/store/SGUserDefaultStore.h"
#include "tests/support/SameUserDefaultEntries.h"

namespace kxtest {

// Where an entry of a serialized store lies: its first byte, its key's first byte, the byte after it.
struct PlacedEntry {
    std::size_t start, key, end;
    std::string name;
};

// The entries' places in the file that write makes of them (serialize, or another format's writer),
// in the file's order.
inline std::vector<PlacedEntry> placedEntries(const sg::SGUserDefaultStore::Entries& entries,
                                              std::string (*write)(const sg::SGUserDefaultStore::Entries&) =
                                                  &sg::SGUserDefaultStore::serialize) {
    const std::string whole = write(entries);
    const std::size_t header = whole.find('\n') + 1;
    std::vector<PlacedEntry> placed;
    std::size_t at = header;
    for (const auto& entry : entries) {
        const std::size_t end = at + write({entry}).rfind("end ") - header;
        placed.push_back({at, whole.find('\n', at) + 1, end, entry.first});
        at = end;
    }
    return placed;
}

// The bytes of a store (placed: its entries' places) with one byte of every entry changed, each at
// another kind of place in turn: its kind, a length digit, a check digit, its first line end, its
// key's first byte, its value's last byte (the key's last when the value is empty), its last line end.
// The places are those of the format a save writes.
inline std::string withEveryEntryChanged(std::string bytes, const std::vector<PlacedEntry>& placed) {
    std::size_t index = 0;
    for (const PlacedEntry& entry : placed) {
        const std::size_t places[] = {entry.start, entry.start + 2, entry.key - 5, entry.key - 1,
                                      entry.key,   entry.end - 2,   entry.end - 1};
        const std::size_t place = places[index % 7];
        bytes[place] = static_cast<char>(bytes[place] ^ (index % 2 == 0 ? 0x01 : 0x5a));
        ++index;
    }
    return bytes;
}

// What a salvage of the damaged bytes of a store got wrong, empty when nothing: an entry none of whose
// bytes changed (changed: the positions changed) and that the bytes still hold whole lost or given
// another value, a key holding a line end, or a key of no entry other than a damaged entry's own key
// with its changed byte (or, for an entry changed twice, other bytes of its own; in the first format,
// whose damaged lengths may read a key to another length, bytes starting in the damaged entry's first
// line or key, or right after a line end of its value).
inline std::string salvageFault(const sg::SGUserDefaultStore::Entries& entries, const std::vector<PlacedEntry>& placed,
                                const std::string& bytes, const std::vector<std::size_t>& changed) {
    sg::SGUserDefaultStore::Entries salvaged;
    sg::SGUserDefaultStore::salvage(bytes, salvaged);
    const bool firstFormat = bytes.compare(0, 17, "KXUserDefaults 1\n") == 0;
    // The damaged entries, each with the number of changes in it.
    std::vector<std::pair<const PlacedEntry*, std::size_t>> damaged;
    for (const PlacedEntry& entry : placed) {
        std::size_t hits = entry.end > bytes.size() ? 1 : 0;
        for (std::size_t position : changed) {
            hits += position >= entry.start && position < entry.end ? 1 : 0;
        }
        const auto kept = salvaged.find(entry.name);
        if (hits > 0) {
            damaged.emplace_back(&entry, hits);
        } else if (kept == salvaged.end() || !sameEntries({*kept}, {*entries.find(entry.name)})) {
            return entry.name + (kept == salvaged.end() ? " lost" : " given another value");
        }
    }
    for (const auto& [key, value] : salvaged) {
        if (key.find('\n') != std::string::npos) {
            return "a key holding a line end: " + key;
        }
        bool own = entries.count(key) != 0;
        for (const auto& [entry, hits] : damaged) {
            if (own) {
                break;
            }
            // Two changes in one entry (both its lengths, say) may read its bytes whole another way.
            const std::size_t at = hits > 1 ? bytes.find(key, entry->start) : std::string::npos;
            const bool ownBytes = at != std::string::npos && at + key.size() <= std::min(entry->end, bytes.size());
            own = key == bytes.substr(entry->key, entry->name.size()) || ownBytes;
            for (std::size_t at = entry->start; firstFormat && !own && at < std::min(entry->end, bytes.size()); ++at) {
                const bool opens = at <= entry->key + entry->name.size() || bytes[at - 1] == '\n';
                own = opens && bytes.compare(at, key.size(), key) == 0;
            }
        }
        if (!own) {
            return "a key of no entry: " + key;
        }
    }
    return "";
}

// True when the changed byte at lies in a key that it turns into another entry's key: two entries then
// read whole under one key, and only the checksum could tell which is real.
inline bool changesKeyIntoAnother(const sg::SGUserDefaultStore::Entries& entries,
                                  const std::vector<PlacedEntry>& placed, const std::string& bytes, std::size_t at) {
    for (const PlacedEntry& entry : placed) {
        if (at >= entry.key && at < entry.key + entry.name.size() && at < bytes.size() &&
            entries.count(bytes.substr(entry.key, entry.name.size())) != 0) {
            return true;
        }
    }
    return false;
}

// True when some entry's key or value holds text that opens an entry's first line ("s 4", "b 1"): after
// two changes the checksum no longer tells such text from an entry of its own, so a salvage may read
// it as one. The player's own keys and values never hold it.
inline bool holdsEntryShapedText(const std::vector<PlacedEntry>& placed, const std::string& bytes) {
    for (const PlacedEntry& entry : placed) {
        for (std::size_t at = entry.key; at + 2 < entry.end && at + 2 < bytes.size(); ++at) {
            if (sg::userdefaults::isKind(bytes[at]) && bytes[at + 1] == ' ' &&
                bytes[at + 2] >= '0' && bytes[at + 2] <= '9') {
                return true;
            }
        }
    }
    return false;
}

}  // namespace kxtest
