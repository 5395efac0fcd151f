#include "engine/store/SGUserDefaultFormat.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <string_view>
#include <tuple>

#include "engine/store/SGCrc32.h"

namespace sg {
namespace userdefaults {

const char kHeader[] = "KXUserDefaults 2\n";
const char kFirstHeader[] = "KXUserDefaults 1\n";
static_assert(sizeof kHeader == kHeaderLength + 1 && sizeof kFirstHeader == kHeaderLength + 1,
              "both headers have the one length");
const char kChecksumMismatch[] = "checksum does not match";

namespace {

// A whole signed 64-bit decimal text.
bool parseInteger(const char* text, std::size_t length, std::int64_t& out) {
    std::size_t at = 0;
    const bool negative = length > 0 && text[0] == '-';
    if (negative) {
        at = 1;
    }
    if (at >= length) {
        return false;
    }
    const std::uint64_t limit = negative ? static_cast<std::uint64_t>(INT64_MAX) + 1 : static_cast<std::uint64_t>(INT64_MAX);
    std::uint64_t value = 0;
    for (; at < length; ++at) {
        if (text[at] < '0' || text[at] > '9') {
            return false;
        }
        const std::uint64_t digit = static_cast<std::uint64_t>(text[at] - '0');
        if (value > (limit - digit) / 10) {
            return false;
        }
        value = value * 10 + digit;
    }
    out = negative ? static_cast<std::int64_t>(0 - value) : static_cast<std::int64_t>(value);
    return true;
}

} // namespace

std::size_t headerEnd(const std::string& bytes) {
    for (const char* header : {kHeader, kFirstHeader}) {
        std::size_t changed = 0;
        for (std::size_t k = 0; k < kHeaderLength; ++k) {
            changed += k < bytes.size() && bytes[k] == header[k] ? 0 : 1;
        }
        // A changed line end reads as a deleted one where an entry's first line starts in its place.
        const bool lineEndDeleted = bytes.size() > kHeaderLength && bytes[kHeaderLength - 1] != '\n' &&
                                    bytes[kHeaderLength] == ' ';
        if (changed == 0 || (changed == 1 && !lineEndDeleted)) {
            return kHeaderLength;
        }
        // One byte deleted: the header's bytes before it, then those after it, its line end last.
        for (std::size_t deleted = 0; deleted < kHeaderLength && bytes.size() >= kHeaderLength - 1; ++deleted) {
            if (bytes.compare(0, deleted, header, deleted) == 0 &&
                bytes.compare(deleted, kHeaderLength - 1 - deleted, header + deleted + 1) == 0) {
                return kHeaderLength - 1;
            }
        }
    }
    return kHeaderLength;
}

std::uint32_t addToChecksum(std::uint32_t crc, const char* data, std::size_t length) {
    return SGCrc32::add(crc, data, length);
}

std::uint32_t checksum(const std::string& bytes, std::size_t length) {
    return addToChecksum(0, bytes.data(), length);
}

// Reads an unsigned decimal number at data[at] ending at the delimiter, within size bytes; false on
// anything else or overflow.
bool readNumber(const char* data, std::size_t size, std::size_t& at, char delimiter, std::uint64_t limit,
                std::uint64_t& out) {
    const std::size_t start = at;
    std::uint64_t value = 0;
    while (at < size && data[at] >= '0' && data[at] <= '9') {
        const std::uint64_t digit = static_cast<std::uint64_t>(data[at] - '0');
        if (value > (limit - digit) / 10) {
            return false;
        }
        value = value * 10 + digit;
        ++at;
    }
    if (at == start || at - start > 1 + 19 || (data[start] == '0' && at - start > 1)) {
        return false;
    }
    if (at >= size || data[at] != delimiter) {
        return false;
    }
    ++at;
    out = value;
    return true;
}

bool readNumber(const std::string& bytes, std::size_t& at, char delimiter, std::uint64_t limit, std::uint64_t& out) {
    return readNumber(bytes.data(), bytes.size(), at, delimiter, limit, out);
}

// The value as text: "1" or "0", decimal digits, or the string itself.
std::string textOf(const SGUserDefaultStore::Value& value) {
    switch (value.kind) {
    case SGUserDefaultStore::Kind::Bool:
        return value.boolean ? "1" : "0";
    case SGUserDefaultStore::Kind::Integer:
        return std::to_string(value.integer);
    case SGUserDefaultStore::Kind::String:
        break;
    }
    return value.text;
}

// Null when the value bytes suit the kind (a bool is "0" or "1", an integer a whole decimal number),
// else the reason.
const char* valueFault(char kind, const char* text, std::size_t length) {
    std::int64_t integer = 0;
    if (kind == 'b' && (length != 1 || (text[0] != '0' && text[0] != '1'))) {
        return "bad bool";
    }
    if (kind == 'i' && !parseInteger(text, length, integer)) {
        return "bad integer";
    }
    return nullptr;
}

// The value that bytes which suit the kind hold.
SGUserDefaultStore::Value valueOf(char kind, const char* text, std::size_t length) {
    SGUserDefaultStore::Value value;
    value.kind = static_cast<SGUserDefaultStore::Kind>(kind);
    value.boolean = kind == 'b' && text[0] == '1';
    if (kind == 'i') {
        parseInteger(text, length, value.integer);
    }
    if (kind == 's') {
        value.text.assign(text, length);
    }
    return value;
}

const char* firstEntryBounds(const std::string& bytes, std::size_t at, std::size_t limit, Span& span) {
    if (at > limit || limit - at < 2) {
        return "cut short";
    }
    if (!isKind(bytes[at]) || bytes[at + 1] != ' ') {
        return "bad entry";
    }
    std::size_t cursor = at + 2;
    std::uint64_t keyLength = 0;
    std::uint64_t valueLength = 0;
    if (!readNumber(bytes.data(), limit, cursor, ' ', limit, keyLength) ||
        !readNumber(bytes.data(), limit, cursor, '\n', limit, valueLength)) {
        return "bad entry";
    }
    if (keyLength > limit - cursor || valueLength >= limit - cursor - keyLength ||
        bytes[cursor + keyLength + valueLength] != '\n') {
        return "cut short";
    }
    span.start = at;
    span.key = cursor;
    span.keyLength = keyLength;
    span.end = cursor + keyLength + valueLength + 1;
    return nullptr;
}

// Reads the entry of the first format, "<kind> <key bytes> <value bytes>\n" then the key, the value
// and "\n", starting at at into span and value (its key left out). Null when it reads whole, else the
// reason.
const char* readSpan(const std::string& bytes, std::size_t at, Span& span, SGUserDefaultStore::Value* value) {
    Span bounds;
    if (const char* why = firstEntryBounds(bytes, at, bytes.size(), bounds)) {
        return why;
    }
    const std::size_t valueAt = bounds.key + bounds.keyLength;
    const char* text = bytes.data() + valueAt;
    const std::size_t valueLength = bounds.end - 1 - valueAt;
    if (const char* why = valueFault(bytes[at], text, valueLength)) {
        return why;
    }
    span = bounds;
    if (value) {
        *value = valueOf(bytes[at], text, valueLength);
    }
    return nullptr;
}

// Reads the 8 lower-case hex digits at text (a check or a checksum) into out; false on any other byte.
bool readHex8(const char* text, std::uint32_t& out) {
    std::uint32_t value = 0;
    for (std::size_t k = 0; k < 8; ++k) {
        const char c = text[k];
        const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (digit < 0) {
            return false;
        }
        value = (value << 4) | static_cast<std::uint32_t>(digit);
    }
    out = value;
    return true;
}

// Reads a checked entry's first line from the size bytes at data. Null when it reads, else the reason
// ("cut short" when the bytes end inside it).
const char* readCheckedLine(const char* data, std::size_t size, CheckedLine& line) {
    if (size < 2) {
        return "cut short";
    }
    const char kind = data[0];
    if (!isKind(kind) || data[1] != ' ') {
        return "bad entry";
    }
    std::size_t at = 2;
    if (!readNumber(data, size, at, ' ', UINT64_MAX, line.keyLength) ||
        !readNumber(data, size, at, ' ', UINT64_MAX, line.valueLength)) {
        return at >= size ? "cut short" : "bad entry";
    }
    if (size - at < 9) {
        return "cut short";
    }
    if (!readHex8(data + at, line.check) || data[at + 8] != '\n') {
        return "bad entry";
    }
    line.kind = kind;
    line.checkAt = at - 1;
    line.length = at + 9;
    return nullptr;
}

// The check of an entry: the CRC-32 of its first line without " <check>", that line's end, and the
// body (its key, its value and its last line end).
std::uint32_t entryCheck(const char* line, std::size_t checkAt, const char* body, std::size_t bodyLength) {
    return addToChecksum(addToChecksum(addToChecksum(0, line, checkAt), "\n", 1), body, bodyLength);
}

// The check of the entry whose whole first line is line: its line end and body follow one another.
std::uint32_t entryCheck(const char* line, const CheckedLine& read, std::size_t bodyLength) {
    return addToChecksum(addToChecksum(0, line, read.checkAt), line + read.length - 1, 1 + bodyLength);
}

// The whole length of the entry whose first line is line, into length, when it is at most room.
bool entryLength(const CheckedLine& line, std::size_t room, std::size_t& length) {
    if (line.length >= room || line.keyLength > room - line.length - 1 ||
        line.valueLength > room - line.length - 1 - line.keyLength) {
        return false;
    }
    length = line.length + line.keyLength + line.valueLength + 1;
    return true;
}

// The reason a checked entry or a whole file gives when its bytes read but for a checksum.

// Reads the checked entry starting at at into span and value (its key left out). Null when it reads
// whole and its check holds, else the reason.
const char* readCheckedSpan(const std::string& bytes, std::size_t at, Span& span, SGUserDefaultStore::Value* value) {
    if (at > bytes.size()) {
        return "cut short";
    }
    CheckedLine line;
    if (const char* why = readCheckedLine(bytes.data() + at, bytes.size() - at, line)) {
        return why;
    }
    std::size_t length = 0;
    if (!entryLength(line, bytes.size() - at, length) || bytes[at + length - 1] != '\n') {
        return "cut short";
    }
    const std::size_t key = at + line.length;
    const char* text = bytes.data() + key + line.keyLength;
    if (const char* why = valueFault(line.kind, text, line.valueLength)) {
        return why;
    }
    if (entryCheck(bytes.data() + at, line, length - line.length) != line.check) {
        return kChecksumMismatch;
    }
    span.start = at;
    span.key = key;
    span.keyLength = line.keyLength;
    span.end = at + length;
    if (value) {
        *value = valueOf(line.kind, text, line.valueLength);
    }
    return nullptr;
}

// Reads the trailer "end <entries> <crc-32, 8 hex digits>\n" that must end the bytes at at. Null when it
// does, else the reason.
const char* readTrailer(const std::string& bytes, std::size_t at, std::uint64_t& count, std::uint32_t& stored) {
    if (bytes.compare(at, 4, "end ") != 0) {
        return "bad trailer";
    }
    at += 4;
    if (!readNumber(bytes, at, ' ', UINT64_MAX, count) || bytes.size() != at + 9 || bytes[at + 8] != '\n') {
        return "bad trailer";
    }
    return readHex8(bytes.data() + at, stored) ? nullptr : "bad trailer";
}

bool trailerAt(const std::string& bytes, std::size_t at) {
    std::uint64_t count = 0;
    std::uint32_t stored = 0;
    return at < bytes.size() && bytes[at] == 'e' && readTrailer(bytes, at, count, stored) == nullptr;
}

// The trailer that ends a store of count entries whose bytes before it give the checksum sum.
std::string trailerText(std::size_t count, std::uint32_t sum) {
    char trailer[64];
    std::snprintf(trailer, sizeof trailer, "end %zu %08x\n", count, static_cast<unsigned>(sum));
    return trailer;
}

namespace {

// Where a key lies in a store's bytes, for a store below 4 GiB: 8 bytes per key that a save would have
// written in another place.
struct KeyPlace {
    std::uint32_t at;
    std::uint32_t length;
};

std::string_view keyAt(const std::string& bytes, const KeyPlace& key) {
    return std::string_view(bytes.data() + key.at, key.length);
}

// Puts the entries (of the checked format or the first) whose keys lie at keys, in the file's order,
// into out beside those already there: the keys sorted first, then each put in with a hint that names
// its place, so that the map is walked once in key order, never searched from its root per key (at
// random places in memory: the cost of keys in random order). False where a key is there already, or
// twice among keys.
bool putInKeyOrder(const std::string& bytes, bool checked, std::vector<KeyPlace>& keys, SGUserDefaultStore::Entries& out) {
    std::sort(keys.begin(), keys.end(),
              [&bytes](const KeyPlace& a, const KeyPlace& b) { return keyAt(bytes, a) < keyAt(bytes, b); });
    // The first entry of out whose key is past the last one put in.
    auto next = out.begin();
    for (const KeyPlace& key : keys) {
        const std::string_view text = keyAt(bytes, key);
        while (next != out.end() && std::string_view(next->first) < text) {
            ++next;
        }
        // The entry's first line ends right before its key and holds no line end.
        const std::size_t start = bytes.rfind('\n', key.at - 2) + 1;
        Span span;
        SGUserDefaultStore::Value value;
        if (checked) {
            readCheckedSpan(bytes, start, span, &value);
        } else {
            readSpan(bytes, start, span, &value);
        }
        const std::size_t before = out.size();
        out.emplace_hint(next, std::piecewise_construct, std::forward_as_tuple(text), std::forward_as_tuple(std::move(value)));
        if (out.size() == before) {
            return false;
        }
    }
    return true;
}

} // namespace

// Reads bytes that hold a whole store of either format into out. False with the reason (out then
// empty) when they do not.
bool readWhole(const std::string& bytes, SGUserDefaultStore::Entries& out, std::string* reason) {
    out.clear();
    auto fail = [&](const char* why) {
        out.clear();
        if (reason) {
            *reason = why;
        }
        return false;
    };
    const bool checked = bytes.compare(0, kHeaderLength, kHeader) == 0;
    if (!checked && bytes.compare(0, kHeaderLength, kFirstHeader) != 0) {
        return fail("unknown header");
    }
    // A save writes the keys in order: each goes in at the end. From the first key that does not
    // follow the one before on (a file written otherwise), the keys are put in once the entries are
    // read, sorted; past 4 GiB each goes in where it belongs at once.
    const bool sortable = bytes.size() <= UINT32_MAX;
    std::vector<KeyPlace> unordered;
    std::size_t at = kHeaderLength;
    const char* walkFault = nullptr;
    while (bytes.compare(at, 4, "end ") != 0) {
        Span span;
        SGUserDefaultStore::Value value;
        if (const char* why = checked ? readCheckedSpan(bytes, at, span, &value) : readSpan(bytes, at, span, &value)) {
            walkFault = why;
            break;
        }
        const bool inOrder = unordered.empty() &&
                             (out.empty() || out.rbegin()->first.compare(0, std::string::npos, bytes, span.key, span.keyLength) < 0);
        if (inOrder || !sortable) {
            const std::size_t before = out.size();
            out.emplace_hint(out.end(), std::piecewise_construct, std::forward_as_tuple(bytes, span.key, span.keyLength),
                             std::forward_as_tuple(std::move(value)));
            if (out.size() == before) {
                return fail("repeated key");
            }
        } else {
            unordered.push_back({static_cast<std::uint32_t>(span.key), static_cast<std::uint32_t>(span.keyLength)});
        }
        at = span.end;
    }
    // A key read twice before the walk stopped is the first fault, as in a read that puts each in at once.
    if (!unordered.empty()) {
        // Its room past its size freed first: the map grows beside 8 bytes per key.
        unordered.shrink_to_fit();
        if (!putInKeyOrder(bytes, checked, unordered, out)) {
            return fail("repeated key");
        }
        std::vector<KeyPlace>().swap(unordered);
    }
    if (walkFault) {
        return fail(walkFault);
    }
    std::uint64_t count = 0;
    std::uint32_t stored = 0;
    if (const char* why = readTrailer(bytes, at, count, stored)) {
        // A count that does not match says more than the trailer's other faults.
        std::size_t cursor = at + 4;
        std::uint64_t read = 0;
        return fail(readNumber(bytes, cursor, ' ', UINT64_MAX, read) && read != out.size() ? "entry count does not match"
                                                                                            : why);
    }
    if (count != out.size()) {
        return fail("entry count does not match");
    }
    if (stored != checksum(bytes, at)) {
        return fail(kChecksumMismatch);
    }
    return true;
}

// Where the trailer starts when the bytes end with one (its checksum then in stored), else npos.
std::size_t findTrailer(const std::string& bytes, std::uint32_t& stored) {
    const std::size_t longest = 4 + 20 + 1 + 9;
    const std::size_t from = bytes.size() > kHeaderLength + longest ? bytes.size() - longest : kHeaderLength;
    for (std::size_t at = from; at < bytes.size(); ++at) {
        std::uint64_t count = 0;
        if (readTrailer(bytes, at, count, stored) == nullptr) {
            return at;
        }
    }
    return std::string::npos;
}

// Layout: the header line, then per entry "<kind> <key bytes> <value bytes> <check>\n" followed by
// the key, the value and "\n", the check being 8 hex digits of the CRC-32 of the entry's bytes without
// " <check>"; last "end <entries> <crc-32 of everything before, 8 hex digits>\n".
std::string writeStore(const SGUserDefaultStore::Entries& entries) {
    // Sized first, so that a save holds the store's bytes once beside its entries.
    const auto digits = [](std::size_t number) { return std::to_string(number).size(); };
    std::size_t size = kHeaderLength + trailerText(entries.size(), 0).size();
    for (const auto& [key, value] : entries) {
        const std::size_t text = textOf(value).size();
        size += 1 + 1 + digits(key.size()) + 1 + digits(text) + 1 + 8 + 1 + key.size() + text + 1;
    }
    std::string out;
    out.reserve(size);
    out += kHeader;
    std::string line;
    for (const auto& [key, value] : entries) {
        const std::string text = textOf(value);
        line.assign(1, static_cast<char>(value.kind));
        line += ' ' + std::to_string(key.size()) + ' ' + std::to_string(text.size());
        const std::uint32_t check = addToChecksum(
            addToChecksum(entryCheck(line.data(), line.size(), key.data(), key.size()), text.data(), text.size()),
            "\n", 1);
        char checkText[16];
        std::snprintf(checkText, sizeof checkText, " %08x\n", static_cast<unsigned>(check));
        out += line;
        out += checkText;
        out += key;
        out += text;
        out += '\n';
    }
    out += trailerText(entries.size(), checksum(out, out.size()));
    return out;
}

// The difference between the two sums is the change the damage made (see SGCrc32).
std::vector<std::pair<std::size_t, std::uint8_t>> singleByteChanges(const std::string& bytes, std::size_t length,
                                                                      std::uint32_t stored) {
    return singleByteChanges(checksum(bytes, length) ^ stored, length);
}

std::vector<std::pair<std::size_t, std::uint8_t>> singleByteChanges(std::uint32_t difference, std::size_t length) {
    return SGCrc32::singleByteChanges(difference, length);
}

} // namespace userdefaults
} // namespace sg
