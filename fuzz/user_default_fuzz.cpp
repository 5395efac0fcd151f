// The user-default store reader on arbitrary bytes: whatever it accepts must write back to a file
// that reads as the same entries; whatever it refuses must leave an empty store. What the damaged
// file reader keeps must write back whole, and be what the strict reader read when that accepted.
// The same bytes, cut into entries, must also survive a write and a read unchanged in both formats
// (the checked one a save writes and the first one). Damage to the file a save writes: one changed
// byte in an entry or the trailer must give back every entry as written, whatever the keys and values
// hold (each entry is mended by its own check), as must one changed byte in every entry where no place
// in the keys and values opens an entry but for one byte (text there that another change mends into an
// entry reaching past its own and the entries after it refuses that entry's mend), and one changed
// byte of the header where no key or value holds text that opens an entry; with two or three changed
// bytes anywhere after the header, where at most one place in the keys and values opens an entry (and
// random bytes never make it the text of an entry running on past its own with a check that holds),
// no untouched entry may be read with another value and every entry with one changed byte must read
// as written, whatever its neighbours hold, and where none does no untouched entry may be lost; a
// changed length digit and another changed byte, or two or three changed bytes in entries of their
// own, must keep every undamaged entry and read no key out of damage, where no key or value holds a
// line end either. In the first format, one flipped bit within 11,450 bytes before the trailer must
// give back every entry as written, unless one other checksum digit with another flipped bit reads
// the store whole as well (the repair is then refused, and every other entry is kept where no key or
// value holds a line end or text that opens an entry); one changed byte must keep every undamaged
// entry, and two or three in entries of their own too (a key changed into another one left out).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>
#include <unistd.h>

#include "engine/store/SGUserDefaultFormat.h"
#include "engine/store/SGUserDefaultStore.h"
#include "tests/support/SameUserDefaultEntries.h"
#include "tests/support/UserDefaultSalvageCheck.h"
#include "tests/support/UserDefaultsFormatOne.h"

namespace {

// Entries cut from the bytes: per entry a kind byte, a key-length byte and a value-length byte,
// then the key and the value.
sg::SGUserDefaultStore::Entries entriesFrom(const std::uint8_t* data, std::size_t size) {
    sg::SGUserDefaultStore store("unused");
    std::size_t at = 0;
    while (at + 3 <= size) {
        const unsigned kind = data[at] % 3;
        const std::size_t keyLength = std::min<std::size_t>(data[at + 1] % 16, size - at - 3);
        const std::size_t valueLength = std::min<std::size_t>(data[at + 2], size - at - 3 - keyLength);
        const std::string key(reinterpret_cast<const char*>(data + at + 3), keyLength);
        const std::string value(reinterpret_cast<const char*>(data + at + 3 + keyLength), valueLength);
        at += 3 + keyLength + valueLength;
        if (kind == 0) {
            store.setBool(key, !value.empty() && (value[0] & 1));
        } else if (kind == 1) {
            std::int64_t number = 0;
            for (char c : value) {
                number = static_cast<std::int64_t>(static_cast<std::uint64_t>(number) * 257u +
                                                   static_cast<unsigned char>(c));
            }
            store.setInteger(key, number);
        } else {
            store.setString(key, value);
        }
    }
    return store.entries();
}

// True when a key or a string value holds a line end.
bool holdsLineEnd(const sg::SGUserDefaultStore::Entries& entries) {
    for (const auto& [key, value] : entries) {
        if (key.find('\n') != std::string::npos || value.text.find('\n') != std::string::npos) {
            return true;
        }
    }
    return false;
}

// True when one other hex digit in one of the checksum's 8 places, with one flipped bit before the
// trailer, also reads the first-format bytes whole.
bool anotherDigitExplains(const std::string& bytes) {
    std::uint32_t stored = 0;
    const std::size_t trailer = sg::userdefaults::findTrailer(bytes, stored);
    for (unsigned place = 0; trailer != std::string::npos && place < 8; ++place) {
        for (std::uint32_t digit = 1; digit < 16; ++digit) {
            const std::uint32_t other = stored ^ (digit << (4 * place));
            for (const auto& [at, bits] : sg::userdefaults::singleByteChanges(bytes, trailer, other)) {
                std::string repaired = bytes;
                repaired[at] = static_cast<char>(repaired[at] ^ bits);
                repaired[repaired.size() - 2 - place] = "0123456789abcdef"[(other >> (4 * place)) & 0xF];
                sg::SGUserDefaultStore::Entries read;
                if ((bits & (bits - 1)) == 0 && sg::SGUserDefaultStore::parse(repaired, read, nullptr)) {
                    return true;
                }
            }
        }
    }
    return false;
}

// Changes bytes at count random places, each in an entry of its own (or the header or the trailer);
// returns the places.
std::vector<std::size_t> damageEntries(std::string& file, const std::vector<kxtest::PlacedEntry>& placed,
                                       std::size_t count, std::minstd_rand& random) {
    const std::string whole = file;
    std::vector<std::size_t> positions;
    std::vector<std::size_t> entriesHit;
    for (int attempt = 0; attempt < 16 && positions.size() < count; ++attempt) {
        const std::size_t at = random() % whole.size();
        const auto hit = std::find_if(placed.begin(), placed.end(), [at](const kxtest::PlacedEntry& entry) {
            return at >= entry.start && at < entry.end;
        });
        const std::size_t index = static_cast<std::size_t>(hit - placed.begin());
        if (std::find(positions.begin(), positions.end(), at) != positions.end() ||
            (hit != placed.end() && std::find(entriesHit.begin(), entriesHit.end(), index) != entriesHit.end())) {
            continue;
        }
        file[at] = static_cast<char>(file[at] ^ (1 + random() % 255));
        positions.push_back(at);
        entriesHit.push_back(index);
    }
    return positions;
}

// A file with a length digit of an entry and one more byte changed, both chosen by the data; apart:
// the other byte is neither that digit nor in that entry.
struct LengthAndAnother {
    std::string bytes;
    std::size_t digit = 0;
    std::size_t other = 0;
    bool apart = false;
};

LengthAndAnother lengthAndAnother(const std::string& file, const std::vector<kxtest::PlacedEntry>& placed,
                                  bool checked, const std::uint8_t* data, std::size_t size) {
    const kxtest::PlacedEntry& entry = placed[(static_cast<std::size_t>(data[0]) * 31u + size) % placed.size()];
    const std::string line = file.substr(entry.start, entry.key - entry.start);
    const std::size_t lengthsEnd = entry.start + (checked ? line.rfind(' ') : line.size() - 1);
    std::vector<std::size_t> digits;
    for (std::size_t at = entry.start + 2; at < lengthsEnd; ++at) {
        if (file[at] != ' ') {
            digits.push_back(at);
        }
    }
    LengthAndAnother damaged;
    damaged.digit = digits[data[size / 2] % digits.size()];
    damaged.other = (static_cast<std::size_t>(data[size - 1]) * 104729u + size * 13u) % file.size();
    damaged.bytes = file;
    damaged.bytes[damaged.digit] = static_cast<char>('0' + (file[damaged.digit] - '0' + 1 + data[size / 3] % 9) % 10);
    damaged.bytes[damaged.other] = static_cast<char>(damaged.bytes[damaged.other] ^ (data[size / 4] | 1));
    damaged.apart = damaged.other != damaged.digit && (damaged.other < entry.start || damaged.other >= entry.end);
    return damaged;
}

// The places in the keys and values of the file a save writes (placed: its entries' places) whose
// three bytes open an entry's first line ("<kind> <digit>"), but for at most one of them.
std::size_t entryOpenings(const std::vector<kxtest::PlacedEntry>& placed, const std::string& file) {
    std::size_t count = 0;
    for (const kxtest::PlacedEntry& entry : placed) {
        for (std::size_t at = entry.key; at + 3 < entry.end; ++at) {
            const int wrong = (sg::userdefaults::isKind(file[at]) ? 0 : 1) + (file[at + 1] == ' ' ? 0 : 1) +
                              (file[at + 2] >= '0' && file[at + 2] <= '9' ? 0 : 1);
            count += wrong <= 1 ? 1 : 0;
        }
    }
    return count;
}

// Two or three changed bytes anywhere after the header of the file a save writes (several may fall in
// one entry, or in the trailer). Where at most one place in the keys and values opens an entry (so no
// value holds the text of two entries that text in a damaged value could read as): no entry none of
// whose bytes changed is read with another value, and every entry with one changed byte is read as
// written. Where no key or value holds text that opens an entry or a line end, no untouched entry is
// lost either.
void checkCheckedNeighbours(const sg::SGUserDefaultStore::Entries& cut, const std::string& file,
                            const std::vector<kxtest::PlacedEntry>& placed, bool plain, std::minstd_rand& random) {
    if (file.size() <= sg::userdefaults::kHeaderLength) {
        return;
    }
    const bool oneText = entryOpenings(placed, file) <= 1;
    std::string bytes = file;
    std::vector<int> hits(placed.size(), 0);
    for (std::size_t count = 2 + random() % 2; count > 0; --count) {
        const std::size_t at = sg::userdefaults::kHeaderLength + random() % (file.size() - sg::userdefaults::kHeaderLength);
        bytes[at] = static_cast<char>(bytes[at] ^ (1 + random() % 255));
        for (std::size_t n = 0; n < placed.size(); ++n) {
            hits[n] += at >= placed[n].start && at < placed[n].end ? 1 : 0;
        }
    }
    sg::SGUserDefaultStore::Entries salvaged;
    sg::SGUserDefaultStore::salvage(bytes, salvaged);
    for (std::size_t n = 0; n < placed.size(); ++n) {
        const auto written = cut.find(placed[n].name);
        const auto kept = salvaged.find(placed[n].name);
        const bool asWritten = kept != salvaged.end() && kxtest::sameEntries({*kept}, {*written});
        if ((oneText && hits[n] <= 1 && kept != salvaged.end() && !asWritten) ||
            (oneText && hits[n] == 1 && !asWritten) || (plain && hits[n] == 0 && !asWritten)) {
            std::abort();
        }
    }
}

// The file a save writes, damaged (see above).
void checkCheckedDamage(const sg::SGUserDefaultStore::Entries& cut, const std::uint8_t* data, std::size_t size,
                        std::minstd_rand& random) {
    const std::string file = sg::SGUserDefaultStore::serialize(cut);
    const std::vector<kxtest::PlacedEntry> placed = kxtest::placedEntries(cut);
    const bool shapeless = !kxtest::holdsEntryShapedText(placed, file);
    const bool plain = shapeless && !placed.empty() && !holdsLineEnd(cut);
    std::string changed = file;
    const std::size_t position = (static_cast<std::size_t>(data[0]) * 7919u + size) % file.size();
    changed[position] = static_cast<char>(changed[position] ^ (data[size - 1] | 1));
    sg::SGUserDefaultStore::Entries salvaged;
    sg::SGUserDefaultStore::salvage(changed, salvaged);
    const bool inHeader = position < file.find('\n') + 1;
    if ((shapeless || !inHeader) && !kxtest::sameEntries(salvaged, cut)) {
        std::abort();
    }
    std::string everyEntry = file;
    for (const kxtest::PlacedEntry& entry : placed) {
        const std::size_t at = entry.start + random() % (entry.end - entry.start);
        everyEntry[at] = static_cast<char>(everyEntry[at] ^ (1 + random() % 255));
    }
    sg::SGUserDefaultStore::salvage(everyEntry, salvaged);
    if (entryOpenings(placed, file) == 0 && !kxtest::sameEntries(salvaged, cut)) {
        std::abort();
    }
    checkCheckedNeighbours(cut, file, placed, plain, random);
    if (!plain) {
        return;
    }
    const LengthAndAnother twice = lengthAndAnother(file, placed, true, data, size);
    if (twice.apart && !kxtest::salvageFault(cut, placed, twice.bytes, {twice.digit, twice.other}).empty()) {
        std::abort();
    }
    std::string damaged = file;
    const std::vector<std::size_t> positions = damageEntries(damaged, placed, 2 + random() % 2, random);
    if (!kxtest::salvageFault(cut, placed, damaged, positions).empty()) {
        std::abort();
    }
}

// The first format's file, damaged (see above).
void checkFirstFormatDamage(const sg::SGUserDefaultStore::Entries& cut, const std::uint8_t* data, std::size_t size,
                            std::minstd_rand& random) {
    const std::string file = kxtest::serializeFormatOne(cut);
    const std::vector<kxtest::PlacedEntry> placed = kxtest::placedEntries(cut, &kxtest::serializeFormatOne);
    const bool plain = !placed.empty() && !holdsLineEnd(cut) && !kxtest::holdsEntryShapedText(placed, file);
    if (file.rfind("end ") <= 11450) {
        std::string flipped = file;
        const std::size_t position = (static_cast<std::size_t>(data[0]) * 7919u + size) % file.rfind("end ");
        flipped[position] = static_cast<char>(flipped[position] ^ (1 << (data[size - 1] % 8)));
        sg::SGUserDefaultStore::Entries salvaged;
        sg::SGUserDefaultStore::salvage(flipped, salvaged);
        if (!kxtest::sameEntries(salvaged, cut) &&
            (!anotherDigitExplains(flipped) || (plain && !kxtest::salvageFault(cut, placed, flipped, {position}).empty()))) {
            std::abort();
        }
    }
    if (!plain) {
        return;
    }
    std::string changed = file;
    const std::size_t position = (static_cast<std::size_t>(data[size - 1]) * 7919u + size) % file.size();
    changed[position] = static_cast<char>(changed[position] ^ (data[0] | 1));
    if (!kxtest::salvageFault(cut, placed, changed, {position}).empty()) {
        std::abort();
    }
    const LengthAndAnother twice = lengthAndAnother(file, placed, false, data, size);
    if (twice.apart && !kxtest::changesKeyIntoAnother(cut, placed, twice.bytes, twice.other) &&
        !kxtest::salvageFault(cut, placed, twice.bytes, {twice.digit, twice.other}).empty()) {
        std::abort();
    }
    std::string damaged = file;
    const std::vector<std::size_t> positions = damageEntries(damaged, placed, 2 + random() % 2, random);
    bool ambiguous = false;
    for (std::size_t at : positions) {
        ambiguous = ambiguous || kxtest::changesKeyIntoAnother(cut, placed, damaged, at);
    }
    if (!ambiguous && !kxtest::salvageFault(cut, placed, damaged, positions).empty()) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (!std::freopen("/dev/null", "w", stdout)) {
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const sg::SGUserDefaultStore::Entries cut = entriesFrom(data, size);
    for (const std::string& file : {sg::SGUserDefaultStore::serialize(cut), kxtest::serializeFormatOne(cut)}) {
        sg::SGUserDefaultStore::Entries roundTrip;
        if (!sg::SGUserDefaultStore::parse(file, roundTrip, nullptr) || !kxtest::sameEntries(roundTrip, cut)) {
            std::abort();
        }
    }
    if (size > 0) {
        std::minstd_rand random(static_cast<std::uint32_t>(
            std::hash<std::string>()(std::string(reinterpret_cast<const char*>(data), size))));
        checkCheckedDamage(cut, data, size, random);
        checkFirstFormatDamage(cut, data, size, random);
    }
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    sg::SGUserDefaultStore::Entries parsed;
    std::string reason;
    const bool ok = sg::SGUserDefaultStore::parse(bytes, parsed, &reason);
    sg::SGUserDefaultStore::Entries salvaged;
    const std::size_t kept = sg::SGUserDefaultStore::salvage(bytes, salvaged);
    sg::SGUserDefaultStore::Entries salvagedRoundTrip;
    if (kept != salvaged.size() || (ok && !kxtest::sameEntries(salvaged, parsed)) ||
        !sg::SGUserDefaultStore::parse(sg::SGUserDefaultStore::serialize(salvaged), salvagedRoundTrip, nullptr) ||
        !kxtest::sameEntries(salvagedRoundTrip, salvaged)) {
        std::abort();
    }
    if (!ok) {
        if (!parsed.empty() || reason.empty()) {
            std::abort();
        }
        return 0;
    }
    static const std::string path = (std::filesystem::temp_directory_path() / ("kx-user-default-fuzz-" + std::to_string(getpid()) + ".store")).string();
    sg::SGUserDefaultStore store(path);
    for (const auto& [key, value] : parsed) {
        switch (value.kind) {
        case sg::SGUserDefaultStore::Kind::Bool:
            store.setBool(key, value.boolean);
            break;
        case sg::SGUserDefaultStore::Kind::Integer:
            store.setInteger(key, value.integer);
            break;
        case sg::SGUserDefaultStore::Kind::String:
            store.setString(key, value.text);
            break;
        }
    }
    if (!store.flush()) {
        std::abort();
    }
    sg::SGUserDefaultStore reread(path);
    if (!reread.load() || !kxtest::sameEntries(reread.entries(), parsed)) {
        std::abort();
    }
    unlink(path.c_str());
    return 0;
}
