#include "engine/platform/SGUserDefaultStore.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <tuple>
#include <vector>

#include <zlib.h>

#include "engine/platform/AtomicFileWrite.h"
#include "engine/platform/SGSystemPaths.h"
#include "engine/base/SGLog.h"

namespace sg {

namespace {

// The text lower-cased at the start ("No space left on device" -> "no space left on device").
std::string lowerFirst(std::string text) {
    if (!text.empty()) {
        text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    }
    return text;
}

// The system's text for an error, lower-cased at the start.
std::string systemReason(int error) {
    return lowerFirst(std::strerror(error));
}

// The header of the format a save writes, in which every entry carries a check of its own.
const char kHeader[] = "KXUserDefaults 2\n";
// The header of the first format, whose one checksum covers the whole file; still read.
const char kFirstHeader[] = "KXUserDefaults 1\n";
const std::size_t kHeaderLength = sizeof kHeader - 1;
static_assert(sizeof kHeader == sizeof kFirstHeader, "both headers have one length");
const char kFileName[] = "/UserDefaults.store";

// A running CRC-32 with the length bytes at data added.
uLong addToChecksum(uLong crc, const char* data, std::size_t length) {
    while (length > 0) {
        const std::size_t step = std::min<std::size_t>(length, 1u << 30);
        crc = crc32(crc, reinterpret_cast<const Bytef*>(data), static_cast<uInt>(step));
        data += step;
        length -= step;
    }
    return crc;
}

std::uint32_t checksum(const std::string& bytes, std::size_t length) {
    return static_cast<std::uint32_t>(addToChecksum(crc32(0L, Z_NULL, 0), bytes.data(), length));
}

// The CRC-32 tables of the reflected polynomial: slice[0] the byte table, slice[k] the table of a byte
// followed by k zero bytes; and for each top byte the index of the one entry of slice[0] holding it
// (the top bytes of its entries are all different).
struct CrcTables {
    std::uint32_t slice[8][256];
    std::uint8_t indexOfTop[256];
    CrcTables() {
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int bit = 0; bit < 8; ++bit) {
                c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
            }
            slice[0][n] = c;
            indexOfTop[c >> 24] = static_cast<std::uint8_t>(n);
        }
        for (int k = 1; k < 8; ++k) {
            for (std::uint32_t n = 0; n < 256; ++n) {
                slice[k][n] = (slice[k - 1][n] >> 8) ^ slice[0][slice[k - 1][n] & 0xff];
            }
        }
    }
};

const CrcTables& crcTables() {
    static const CrcTables tables;
    return tables;
}

// The CRC-32 of crc's bytes followed by the length bytes at data: zlib's crc32, eight bytes a step,
// which is faster for the few tens of bytes of an entry.
std::uint32_t addToEntryChecksum(std::uint32_t crc, const char* data, std::size_t length) {
    const CrcTables& tables = crcTables();
    crc = ~crc;
    for (; length >= 8; data += 8, length -= 8) {
        std::uint32_t low = 0;
        std::uint32_t high = 0;
        std::memcpy(&low, data, 4);
        std::memcpy(&high, data + 4, 4);
        low ^= crc;
        crc = tables.slice[7][low & 0xff] ^ tables.slice[6][(low >> 8) & 0xff] ^ tables.slice[5][(low >> 16) & 0xff] ^
              tables.slice[4][low >> 24] ^ tables.slice[3][high & 0xff] ^ tables.slice[2][(high >> 8) & 0xff] ^
              tables.slice[1][(high >> 16) & 0xff] ^ tables.slice[0][high >> 24];
    }
    for (; length > 0; ++data, --length) {
        crc = (crc >> 8) ^ tables.slice[0][(crc ^ static_cast<unsigned char>(*data)) & 0xff];
    }
    return ~crc;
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

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Index of the first character after leading spaces and an optional sign; negative: the sign was '-'.
std::size_t skipSpacesAndSign(const std::string& text, bool& negative) {
    std::size_t at = 0;
    while (at < text.size() && isSpace(text[at])) {
        ++at;
    }
    negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        negative = text[at] == '-';
        ++at;
    }
    return at;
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

int clampToInt(std::int64_t value) {
    return value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : static_cast<int>(value);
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

// Where one entry lies in a file's bytes: its first byte, its key's first byte, its key's length and
// the byte after its line end.
struct Span {
    std::size_t start = 0;
    std::size_t key = 0;
    std::size_t keyLength = 0;
    std::size_t end = 0;
};

// Reads the entry of the first format, "<kind> <key bytes> <value bytes>\n" then the key, the value
// and "\n", starting at at into span and value (its key left out). Null when it reads whole, else the
// reason.
const char* readSpan(const std::string& bytes, std::size_t at, Span& span, SGUserDefaultStore::Value* value) {
    if (at > bytes.size() || bytes.size() - at < 2) {
        return "cut short";
    }
    const char kind = bytes[at];
    if ((kind != 'b' && kind != 'i' && kind != 's') || bytes[at + 1] != ' ') {
        return "bad entry";
    }
    std::size_t cursor = at + 2;
    std::uint64_t keyLength = 0;
    std::uint64_t valueLength = 0;
    if (!readNumber(bytes, cursor, ' ', bytes.size(), keyLength) ||
        !readNumber(bytes, cursor, '\n', bytes.size(), valueLength)) {
        return "bad entry";
    }
    if (keyLength > bytes.size() - cursor || valueLength > bytes.size() - cursor - keyLength ||
        bytes.size() - cursor - keyLength - valueLength < 1 || bytes[cursor + keyLength + valueLength] != '\n') {
        return "cut short";
    }
    const char* text = bytes.data() + cursor + keyLength;
    if (const char* why = valueFault(kind, text, valueLength)) {
        return why;
    }
    span.start = at;
    span.key = cursor;
    span.keyLength = keyLength;
    span.end = cursor + keyLength + valueLength + 1;
    if (value) {
        *value = valueOf(kind, text, valueLength);
    }
    return nullptr;
}

// The first line of an entry of the checked format: "<kind> <key bytes> <value bytes> <check>\n", the
// check being 8 lower-case hex digits of the CRC-32 of the entry's bytes without " <check>".
struct CheckedLine {
    char kind = 0;
    std::uint64_t keyLength = 0;
    std::uint64_t valueLength = 0;
    std::uint32_t check = 0;
    // Where " <check>" starts, and the line's length through its line end.
    std::size_t checkAt = 0;
    std::size_t length = 0;
};

// The longest such line: a kind, two numbers of up to 20 digits, a check, three spaces and the line end.
const std::size_t kLongestCheckedLine = 1 + 1 + 20 + 1 + 20 + 1 + 8 + 1;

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
    if ((kind != 'b' && kind != 'i' && kind != 's') || data[1] != ' ') {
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
    return addToEntryChecksum(addToEntryChecksum(addToEntryChecksum(0, line, checkAt), "\n", 1), body, bodyLength);
}

// The check of the entry whose whole first line is line: its line end and body follow one another.
std::uint32_t entryCheck(const char* line, const CheckedLine& read, std::size_t bodyLength) {
    return addToEntryChecksum(addToEntryChecksum(0, line, read.checkAt), line + read.length - 1, 1 + bodyLength);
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
const char kChecksumMismatch[] = "checksum does not match";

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
    std::size_t at = kHeaderLength;
    while (bytes.compare(at, 4, "end ") != 0) {
        Span span;
        SGUserDefaultStore::Value value;
        if (const char* why = checked ? readCheckedSpan(bytes, at, span, &value) : readSpan(bytes, at, span, &value)) {
            return fail(why);
        }
        // A save writes the keys in order: each goes in at the end.
        const std::size_t before = out.size();
        out.emplace_hint(out.end(), std::piecewise_construct, std::forward_as_tuple(bytes, span.key, span.keyLength),
                         std::forward_as_tuple(std::move(value)));
        if (out.size() == before) {
            return fail("repeated key");
        }
        at = span.end;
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

// Every single changed byte (position and the bits changed) that explains why the first length bytes
// do not give the stored checksum. The checksum is linear: the difference between the two sums is the
// sum, from a zero start, of the changed bits followed by as many zero bytes as follow them. Walking
// that difference back one zero byte at a time finds each position where it is one byte's sum.
std::vector<std::pair<std::size_t, std::uint8_t>> singleByteChanges(const std::string& bytes, std::size_t length,
                                                                      std::uint32_t stored) {
    const CrcTables& tables = crcTables();
    std::vector<std::pair<std::size_t, std::uint8_t>> found;
    std::uint32_t difference = checksum(bytes, length) ^ stored;
    for (std::size_t after = 0; difference != 0 && after < length; ++after) {
        const std::uint8_t index = tables.indexOfTop[difference >> 24];
        if (tables.slice[0][index] == difference) {
            found.emplace_back(length - 1 - after, index);
        }
        difference = ((difference ^ tables.slice[0][index]) << 8) | index;
    }
    return found;
}

// ---- The checked format: a damaged store.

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

// The entries of a damaged checked store (see salvage) into out; returns their count.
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

// ---- The first format: a damaged store.

// Bytes before the trailer up to which CRC-32 tells one flipped bit from any two: its Hamming distance
// is 4 up to 91,607 bits of data, so no two flipped bits give the checksum of one.
const std::size_t kMostBytesForABitRepair = 91607 / 8;

// The entries of the whole first-format store that one flipped bit before the trailer gives back,
// that bit read as it was written: the only single flipped bit that makes the checksum whole, the
// store reading whole with it, within kMostBytesForABitRepair (so that one or two flipped bits are
// never mistaken for one other). Else false (out untouched): a repair the checksum does not
// guarantee would risk changing an undamaged entry.
bool readBeforeOneFlippedBit(const std::string& bytes, SGUserDefaultStore::Entries& out) {
    std::uint32_t stored = 0;
    const std::size_t trailer = findTrailer(bytes, stored);
    if (trailer == std::string::npos || trailer > kMostBytesForABitRepair) {
        return false;
    }
    std::vector<std::pair<std::size_t, std::uint8_t>> flips;
    for (const auto& change : singleByteChanges(bytes, trailer, stored)) {
        if ((change.second & (change.second - 1)) == 0) {
            flips.push_back(change);
        }
    }
    if (flips.size() != 1) {
        return false;
    }
    std::string repaired = bytes;
    repaired[flips[0].first] = static_cast<char>(repaired[flips[0].first] ^ static_cast<char>(flips[0].second));
    SGUserDefaultStore::Entries entries;
    if (repaired.compare(0, kHeaderLength, kFirstHeader) != 0 || !readWhole(repaired, entries, nullptr)) {
        return false;
    }
    out = std::move(entries);
    return true;
}

// The spans of the entries when they all read whole one after the other from the first format's
// header and the bytes left differ in at most one byte from the trailer those entries call for: only
// the trailer was damaged. False otherwise.
bool spansBeforeDamagedTrailer(const std::string& bytes, std::vector<Span>& spans) {
    if (bytes.compare(0, kHeaderLength, kFirstHeader) != 0) {
        return false;
    }
    std::vector<Span> chain;
    std::size_t at = kHeaderLength;
    while (at < bytes.size()) {
        // Its checksum is worked out only where the trailer's length fits.
        if (bytes.size() - at == trailerText(chain.size(), 0).size()) {
            const std::string trailer = trailerText(chain.size(), checksum(bytes, at));
            std::size_t differences = 0;
            for (std::size_t k = 0; k < trailer.size(); ++k) {
                differences += bytes[at + k] != trailer[k] ? 1 : 0;
            }
            if (differences <= 1) {
                spans = std::move(chain);
                return true;
            }
        }
        Span span;
        if (readSpan(bytes, at, span, nullptr) != nullptr) {
            return false;
        }
        chain.push_back(span);
        at = span.end;
    }
    return false;
}

bool holdsLineEnd(const std::string& bytes, std::size_t at, std::size_t length) {
    return length > 0 && std::memchr(bytes.data() + at, '\n', length) != nullptr;
}

// The entries that read whole anywhere past the header, chosen so that none overlaps another: the
// most plain ones, then the most joined to another one, the header or the trailer, then the most bytes
// covered. A plain entry's key and value hold no line end, and it does not end where another entry's
// first line ends (for an entry joined on its left, another entry joined to something: a lone one
// is most likely the first entry's key and value read as a first line). A damaged length that reads
// over whole entries holds one of their line ends, or (when another change took its own line end
// away) ends where the next entry's first line ends: it is never plain, and loses to the whole
// entries it overlaps. An entry whose value holds line ends is taken only where it joins its
// neighbours (it starts at the header or where another one ends, and ends at the trailer, the file's
// end or where another one starts); one whose key holds a line end never (it is read out of damage
// or other entries' bytes).
std::vector<Span> likeliestSpans(const std::string& bytes) {
    std::vector<Span> readable;
    for (std::size_t at = kHeaderLength; at < bytes.size(); ++at) {
        Span span;
        if (readSpan(bytes, at, span, nullptr) == nullptr) {
            readable.push_back(span);
        }
    }
    std::vector<std::size_t> ends;
    std::vector<std::size_t> firstLineEnds;
    for (const Span& span : readable) {
        ends.push_back(span.end);
        firstLineEnds.push_back(span.key - 1);
    }
    std::sort(ends.begin(), ends.end());
    // readable is in the order of the starts, and so of the ends of their first lines.
    auto startsAt = [&readable](std::size_t at) {
        const auto first = std::lower_bound(readable.begin(), readable.end(), at,
                                            [](const Span& span, std::size_t start) { return span.start < start; });
        return first != readable.end() && first->start == at;
    };
    auto joinsLeft = [&ends](const Span& span) {
        return span.start == kHeaderLength || std::binary_search(ends.begin(), ends.end(), span.start);
    };
    auto joinsRight = [&bytes, &startsAt](const Span& span) {
        return span.end == bytes.size() || bytes.compare(span.end, 4, "end ") == 0 || startsAt(span.end);
    };
    // The first-line ends of the entries joined to something (another entry, the header or the
    // trailer) on either side; a lone one is most likely text inside other bytes that looks like one.
    std::vector<std::size_t> joinedFirstLineEnds;
    for (const Span& span : readable) {
        if (joinsLeft(span) || joinsRight(span)) {
            joinedFirstLineEnds.push_back(span.key - 1);
        }
    }
    std::vector<Span> found;
    std::vector<bool> plain;
    std::vector<bool> joined;
    for (const Span& span : readable) {
        const std::size_t value = span.key + span.keyLength;
        if (holdsLineEnd(bytes, span.key, span.keyLength)) {
            continue;
        }
        const bool lineEndFree = !holdsLineEnd(bytes, value, span.end - 1 - value);
        const bool left = joinsLeft(span);
        const bool right = joinsRight(span);
        if (lineEndFree || (left && right)) {
            // An entry joined on its left is not undone by a lone one whose first line its own key
            // and value read as.
            const std::vector<std::size_t>& against = left ? joinedFirstLineEnds : firstLineEnds;
            found.push_back(span);
            plain.push_back(lineEndFree && !std::binary_search(against.begin(), against.end(), span.end - 1));
            joined.push_back(left || right);
        }
    }
    // best[i]: the most plain entries, then the most joined to another one, the header or the
    // trailer, then covered bytes, of a choice among found[i...];
    // next[i]: the entry after found[i] when it is taken, else found.size() + 1.
    const std::size_t count = found.size();
    std::vector<std::tuple<std::size_t, std::size_t, std::size_t>> best(count + 1);
    std::vector<std::size_t> next(count, count + 1);
    for (std::size_t i = count; i-- > 0;) {
        const std::size_t after =
            static_cast<std::size_t>(std::lower_bound(found.begin() + static_cast<std::ptrdiff_t>(i), found.end(),
                                                      found[i].end,
                                                      [](const Span& span, std::size_t end) { return span.start < end; }) -
                                     found.begin());
        const std::tuple<std::size_t, std::size_t, std::size_t> taken(
            std::get<0>(best[after]) + (plain[i] ? 1 : 0), std::get<1>(best[after]) + (joined[i] ? 1 : 0),
            std::get<2>(best[after]) + (found[i].end - found[i].start));
        best[i] = best[i + 1];
        if (taken > best[i + 1]) {
            best[i] = taken;
            next[i] = after;
        }
    }
    std::vector<Span> chosen;
    for (std::size_t i = 0; i < count;) {
        if (next[i] <= count) {
            chosen.push_back(found[i]);
            i = next[i];
        } else {
            ++i;
        }
    }
    return chosen;
}

// The entries of a damaged first-format store (see salvage) into out; returns their count. Exact:
// where they were written is known.
std::size_t salvageFirstFormat(const std::string& bytes, SGUserDefaultStore::Entries& out, bool& exact) {
    out.clear();
    // Where the entries were written: known exactly when only the trailer is damaged (looked at
    // first, so that damaged checksum digits never point at an entry) or one flipped bit that the
    // checksum singles out explains it (that bit then reads as it was written), else the likeliest
    // reading of what is there.
    std::vector<Span> spans;
    exact = true;
    if (!spansBeforeDamagedTrailer(bytes, spans)) {
        if (readBeforeOneFlippedBit(bytes, out)) {
            return out.size();
        }
        exact = false;
        spans = likeliestSpans(bytes);
    }
    std::vector<std::string> keys;
    keys.reserve(spans.size());
    for (const Span& span : spans) {
        keys.push_back(bytes.substr(span.key, span.keyLength));
    }
    // A save writes the keys in order, so of a key read twice (damage turned one key into another) the
    // keys between the two copies tell which is real: below the key, they stand in order before the
    // later copy; above it, after the earlier one. The most of the nearest ones on each side decide,
    // so one damaged neighbour cannot; a tie keeps the first.
    const std::size_t nearest = 32;
    std::map<std::string, std::size_t> chosen;
    for (std::size_t at = 0; at < spans.size(); ++at) {
        const auto [place, added] = chosen.emplace(keys[at], at);
        if (added) {
            continue;
        }
        const std::size_t first = place->second;
        std::ptrdiff_t later = 0;
        const auto vote = [&](std::size_t k) {
            later += keys[k] < keys[at] ? 1 : keys[at] < keys[k] ? -1 : 0;
        };
        const std::size_t leftEnd = std::min(at, first + 1 + nearest);
        for (std::size_t k = first + 1; k < leftEnd; ++k) {
            vote(k);
        }
        for (std::size_t k = std::max(leftEnd, at > nearest ? at - nearest : 0); k < at; ++k) {
            vote(k);
        }
        if (later > 0) {
            place->second = at;
        }
    }
    for (const auto& [key, at] : chosen) {
        SGUserDefaultStore::Value value;
        Span read;
        readSpan(bytes, spans[at].start, read, &value);
        out.emplace_hint(out.end(), key, std::move(value));
    }
    return out.size();
}


bool readWholeFile(const std::string& path, std::string& out, bool& missing) {
    missing = false;
    // Non-blocking, so a FIFO in place of the store is refused by the check below instead of stalling.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        missing = errno == ENOENT;
        return false;
    }
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return false;
    }
    out.clear();
    if (info.st_size > 0) {
        out.reserve(static_cast<std::size_t>(info.st_size));
    }
    char buffer[65536];
    while (true) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            close(fd);
            return false;
        }
        if (got == 0) {
            break;
        }
        out.append(buffer, static_cast<std::size_t>(got));
    }
    close(fd);
    return true;
}

} // namespace

SGUserDefaultStore::SGUserDefaultStore(std::string path) : filePath(std::move(path)) {}

namespace {

SGUserDefaultStore* g_standardStore = nullptr;

// Registered once the standard store exists: a program that ends through exit() keeps what it set.
void flushStandardStoreAtExit() {
    if (g_standardStore != nullptr && g_standardStore->hasUnsavedChanges()) {
        g_standardStore->flush();
    }
}

} // namespace

SGUserDefaultStore& SGUserDefaultStore::standardStore() {
    if (!g_standardStore) {
        g_standardStore = new SGUserDefaultStore(defaultPath());
        g_standardStore->load();
        std::atexit(&flushStandardStoreAtExit);
    }
    return *g_standardStore;
}

SGUserDefaultStore* SGUserDefaultStore::standardStoreIfMade() {
    return g_standardStore;
}

void SGUserDefaultStore::forgetStandardStore() {
    SGUserDefaultStore* store = g_standardStore;
    g_standardStore = nullptr;
    delete store;
}

std::string SGUserDefaultStore::defaultPath() {
    return SGSystemPaths::configPath() + kFileName;
}

bool SGUserDefaultStore::load() {
    values.clear();
    unsaved = false;
    unreadable = false;
    damagedBytes.clear();
    damagedUnkept = false;
    damagedCopy.clear();
    // A save killed mid-write leaves its temporary file; none of a player still running is touched.
    const std::size_t stale = removeStaleTemporaryFiles(filePath);
    if (stale > 0) {
        SGLog::print("[SGUserDefaultStore] removed %zu temporary %s left beside %s by players no longer running", stale,
                     stale == 1 ? "file" : "files", filePath.c_str());
        std::fflush(stdout);
    }
    std::string bytes;
    bool missing = false;
    if (!readWholeFile(filePath, bytes, missing)) {
        if (missing) {
            return true;
        }
        unreadable = true;
        SGLog::print("[SGUserDefaultStore] cannot read %s; starting with an empty store and leaving the file as it is",
                     filePath.c_str());
        std::fflush(stdout);
        return false;
    }
    std::string reason;
    if (parse(bytes, values, &reason)) {
        return true;
    }
    const std::size_t whole = salvage(bytes, values);
    damagedBytes = std::move(bytes);
    damagedUnkept = true;
    // The next flush puts the whole entries in place of the damaged file, once its bytes are kept.
    unsaved = true;
    std::string failure;
    const std::string kept = keepDamagedBytes(failure)
                                 ? "its bytes are kept in " + damagedCopy
                                 : "its bytes cannot be kept beside it (" + failure + "), so it is not replaced";
    const std::string start = whole == 0   ? std::string("an empty store")
                              : whole == 1 ? std::string("the one whole entry it holds")
                                           : "the " + std::to_string(whole) + " whole entries it holds";
    SGLog::print("[SGUserDefaultStore] %s is damaged (%s); %s; starting with %s", filePath.c_str(), reason.c_str(),
                 kept.c_str(), start.c_str());
    std::fflush(stdout);
    return false;
}

bool SGUserDefaultStore::keepDamagedBytes(std::string& failure) {
    if (!damagedUnkept) {
        return true;
    }
    char stamp[32] = "";
    const std::time_t now = std::time(nullptr);
    struct tm parts;
    if (gmtime_r(&now, &parts) != nullptr) {
        std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &parts);
    }
    const std::string base = filePath + ".damaged-" + stamp;
    // A name of its own: an earlier copy is never written over, a later damage takes the next number.
    for (int attempt = 1; attempt <= 100; ++attempt) {
        const std::string name = attempt == 1 ? base : base + "-" + std::to_string(attempt);
        if (writeNewFile(name, damagedBytes.data(), damagedBytes.size(), 0600)) {
            damagedCopy = name;
            damagedUnkept = false;
            std::string().swap(damagedBytes);
            return true;
        }
        if (errno != EEXIST) {
            break;
        }
    }
    failure = systemReason(errno);
    return false;
}

bool SGUserDefaultStore::flush() {
    if (unreadable) {
        SGLog::print("[SGUserDefaultStore] cannot write %s: it could not be read, so it is left as it is",
                     filePath.c_str());
        std::fflush(stdout);
        return false;
    }
    std::string failure;
    if (!keepDamagedBytes(failure)) {
        SGLog::print("[SGUserDefaultStore] cannot write %s: its damaged bytes cannot be kept beside it (%s)",
                     filePath.c_str(), failure.c_str());
        std::fflush(stdout);
        return false;
    }
    const std::string::size_type slash = filePath.rfind('/');
    if (slash != std::string::npos && slash > 0) {
        SGSystemPaths::makeDirectories(filePath.substr(0, slash));
    }
    const std::string bytes = serialize(values);
    std::string reason;
    std::string failed;
    if (!writeFileAtomically(filePath, bytes.data(), bytes.size(), 0600, &reason, &failed)) {
        SGLog::print("[SGUserDefaultStore] cannot write %s: %s", failed.c_str(), lowerFirst(reason).c_str());
        std::fflush(stdout);
        return false;
    }
    unsaved = false;
    return true;
}

bool SGUserDefaultStore::boolValue(const std::string& key, bool& out) const {
    const auto found = values.find(key);
    if (found == values.end()) {
        return false;
    }
    const Value& value = found->second;
    switch (value.kind) {
    case Kind::Bool:
        out = value.boolean;
        break;
    case Kind::Integer:
        out = value.integer != 0;
        break;
    case Kind::String: {
        const std::string& text = value.text;
        bool negative = false;
        std::size_t at = skipSpacesAndSign(text, negative);
        while (at < text.size() && text[at] == '0') {
            ++at;
        }
        const char c = at < text.size() ? text[at] : '\0';
        out = c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
        break;
    }
    }
    return true;
}

bool SGUserDefaultStore::integerValue(const std::string& key, int& out) const {
    const auto found = values.find(key);
    if (found == values.end()) {
        return false;
    }
    const Value& value = found->second;
    switch (value.kind) {
    case Kind::Bool:
        out = value.boolean ? 1 : 0;
        break;
    case Kind::Integer:
        out = clampToInt(value.integer);
        break;
    case Kind::String: {
        const std::string& text = value.text;
        bool negative = false;
        std::size_t at = skipSpacesAndSign(text, negative);
        std::int64_t magnitude = 0;
        for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
            magnitude = std::min<std::int64_t>(magnitude * 10 + (text[at] - '0'), std::int64_t(INT_MAX) + 1);
        }
        out = clampToInt(negative ? -magnitude : magnitude);
        break;
    }
    }
    return true;
}

bool SGUserDefaultStore::stringValue(const std::string& key, std::string& out) const {
    const auto found = values.find(key);
    if (found == values.end()) {
        return false;
    }
    out = textOf(found->second);
    return true;
}

void SGUserDefaultStore::setBool(const std::string& key, bool value) {
    unsaved = true;
    Value& entry = values[key] = Value();
    entry.kind = Kind::Bool;
    entry.boolean = value;
}

void SGUserDefaultStore::setInteger(const std::string& key, std::int64_t value) {
    unsaved = true;
    Value& entry = values[key] = Value();
    entry.kind = Kind::Integer;
    entry.integer = value;
}

void SGUserDefaultStore::setString(const std::string& key, const std::string& value) {
    unsaved = true;
    Value& entry = values[key] = Value();
    entry.kind = Kind::String;
    entry.text = value;
}

void SGUserDefaultStore::remove(const std::string& key) {
    unsaved = true;
    values.erase(key);
}

bool SGUserDefaultStore::contains(const std::string& key) const {
    return values.count(key) != 0;
}

// Layout: the header line, then per entry "<kind> <key bytes> <value bytes> <check>\n" followed by
// the key, the value and "\n", the check being 8 hex digits of the CRC-32 of the entry's bytes without
// " <check>"; last "end <entries> <crc-32 of everything before, 8 hex digits>\n".
std::string SGUserDefaultStore::serialize(const Entries& entries) {
    std::string out = kHeader;
    std::string line;
    for (const auto& [key, value] : entries) {
        const std::string text = textOf(value);
        line.assign(1, static_cast<char>(value.kind));
        line += ' ' + std::to_string(key.size()) + ' ' + std::to_string(text.size());
        const std::uint32_t check = addToEntryChecksum(
            addToEntryChecksum(entryCheck(line.data(), line.size(), key.data(), key.size()), text.data(), text.size()),
            "\n", 1);
        char checkText[16];
        std::snprintf(checkText, sizeof checkText, " %08x\n", static_cast<unsigned>(check));
        out += line;
        out += checkText;
        out += key;
        out += text;
        out += '\n';
    }
    return out + trailerText(entries.size(), checksum(out, out.size()));
}

bool SGUserDefaultStore::parse(const std::string& bytes, Entries& out, std::string* reason) {
    return readWhole(bytes, out, reason);
}

std::size_t SGUserDefaultStore::salvage(const std::string& bytes, Entries& out) {
    if (readWhole(bytes, out, nullptr)) {
        return out.size();
    }
    // A store whose header says it is checked and that holds whole checked entries is read as checked.
    const bool checkedHeader = bytes.compare(0, kHeaderLength, kHeader) == 0;
    if (checkedHeader && salvageChecked(bytes, out) > 0) {
        return out.size();
    }
    // Else a first-format reading that knows where the entries were written, or the reading that
    // keeps more entries (the first format on a tie, unless the header says checked).
    Entries first;
    bool exact = false;
    const std::size_t firstCount = salvageFirstFormat(bytes, first, exact);
    const std::size_t checked = exact || checkedHeader ? 0 : salvageChecked(bytes, out);
    if (exact || firstCount > checked || (firstCount == checked && !checkedHeader)) {
        out = std::move(first);
    }
    return out.size();
}

} // namespace sg
