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

const char kHeader[] = "KXUserDefaults 1\n";
const char kFileName[] = "/UserDefaults.store";

std::uint32_t checksum(const std::string& bytes, std::size_t length) {
    uLong crc = crc32(0L, Z_NULL, 0);
    std::size_t done = 0;
    while (done < length) {
        const std::size_t step = std::min<std::size_t>(length - done, 1u << 30);
        crc = crc32(crc, reinterpret_cast<const Bytef*>(bytes.data() + done), static_cast<uInt>(step));
        done += step;
    }
    return static_cast<std::uint32_t>(crc);
}

// Reads an unsigned decimal number ending at the delimiter; false on anything else or overflow.
bool readNumber(const std::string& bytes, std::size_t& at, char delimiter, std::uint64_t limit, std::uint64_t& out) {
    const std::size_t start = at;
    std::uint64_t value = 0;
    while (at < bytes.size() && bytes[at] >= '0' && bytes[at] <= '9') {
        const std::uint64_t digit = static_cast<std::uint64_t>(bytes[at] - '0');
        if (value > (limit - digit) / 10) {
            return false;
        }
        value = value * 10 + digit;
        ++at;
    }
    if (at == start || at - start > 1 + 19 || (bytes[start] == '0' && at - start > 1)) {
        return false;
    }
    if (at >= bytes.size() || bytes[at] != delimiter) {
        return false;
    }
    ++at;
    out = value;
    return true;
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

// Where one entry lies in a file's bytes: "<kind> <key bytes> <value bytes>\n", the key, the value and "\n".
struct Span {
    std::size_t start = 0;
    std::size_t key = 0;
    std::size_t keyLength = 0;
    std::size_t end = 0;
};

// Reads the entry starting at at into span and value (its key left out). Null when it reads whole,
// else the reason.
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
    std::int64_t integer = 0;
    if (kind == 'b' && (valueLength != 1 || (text[0] != '0' && text[0] != '1'))) {
        return "bad bool";
    }
    if (kind == 'i' && !parseInteger(text, valueLength, integer)) {
        return "bad integer";
    }
    span.start = at;
    span.key = cursor;
    span.keyLength = keyLength;
    span.end = cursor + keyLength + valueLength + 1;
    if (value) {
        *value = SGUserDefaultStore::Value();
        value->kind = static_cast<SGUserDefaultStore::Kind>(kind);
        value->boolean = kind == 'b' && text[0] == '1';
        value->integer = integer;
        if (kind == 's') {
            value->text.assign(text, valueLength);
        }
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
    stored = 0;
    for (std::size_t k = 0; k < 8; ++k) {
        const char c = bytes[at + k];
        const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (digit < 0) {
            return "bad trailer";
        }
        stored = (stored << 4) | static_cast<std::uint32_t>(digit);
    }
    return nullptr;
}

const std::size_t kHeaderLength = sizeof kHeader - 1;

// The trailer that ends a store of count entries whose bytes before it give the checksum sum.
std::string trailerText(std::size_t count, std::uint32_t sum) {
    char trailer[64];
    std::snprintf(trailer, sizeof trailer, "end %zu %08x\n", count, static_cast<unsigned>(sum));
    return trailer;
}

// The reason readWhole gives for bytes that read whole but for their checksum.
const char kChecksumMismatch[] = "checksum does not match";

// Reads bytes that hold a whole store: the entries into out and where each lies into spans. False with
// the reason (out then empty) when they do not.
bool readWhole(const std::string& bytes, SGUserDefaultStore::Entries& out, std::vector<Span>& spans,
               std::string* reason) {
    out.clear();
    spans.clear();
    auto fail = [&](const char* why) {
        out.clear();
        if (reason) {
            *reason = why;
        }
        return false;
    };
    if (bytes.compare(0, kHeaderLength, kHeader) != 0) {
        return fail("unknown header");
    }
    std::size_t at = kHeaderLength;
    while (bytes.compare(at, 4, "end ") != 0) {
        Span span;
        SGUserDefaultStore::Value value;
        if (const char* why = readSpan(bytes, at, span, &value)) {
            return fail(why);
        }
        if (!out.emplace(bytes.substr(span.key, span.keyLength), std::move(value)).second) {
            return fail("repeated key");
        }
        spans.push_back(span);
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

// The CRC-32 table of the reflected polynomial, and for each top byte the index of the one entry
// holding it (the top bytes of the entries are all different).
struct CrcTables {
    std::uint32_t entry[256];
    std::uint8_t indexOfTop[256];
    CrcTables() {
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int bit = 0; bit < 8; ++bit) {
                c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
            }
            entry[n] = c;
            indexOfTop[c >> 24] = static_cast<std::uint8_t>(n);
        }
    }
};

// Every single changed byte (position and the bits changed) that explains why the first length bytes
// do not give the stored checksum. The checksum is linear: the difference between the two sums is the
// sum, from a zero start, of the changed bits followed by as many zero bytes as follow them. Walking
// that difference back one zero byte at a time finds each position where it is one byte's sum.
std::vector<std::pair<std::size_t, std::uint8_t>> singleByteChanges(const std::string& bytes, std::size_t length,
                                                                      std::uint32_t stored) {
    static const CrcTables tables;
    std::vector<std::pair<std::size_t, std::uint8_t>> found;
    std::uint32_t difference = checksum(bytes, length) ^ stored;
    for (std::size_t after = 0; difference != 0 && after < length; ++after) {
        const std::uint8_t index = tables.indexOfTop[difference >> 24];
        if (tables.entry[index] == difference) {
            found.emplace_back(length - 1 - after, index);
        }
        difference = ((difference ^ tables.entry[index]) << 8) | index;
    }
    return found;
}

// Bytes before the trailer up to which a one-byte repair is taken on the checksum's word alone. After
// two or three changed bytes, one other single byte somewhere makes the checksum whole with odds of
// about (bytes x 255) / 2^32: under 1 in 8,000 up to here, about 1 in 6 at 3 MB.
const std::size_t kMostBytesForAChecksumOnlyRepair = 2048;

// The entries of the whole store that one changed byte before the trailer gives back, that byte read as
// it was written, where the checksum singles that byte out: it is the only single byte that makes the
// checksum whole (of several, nothing tells which), the store reads whole with it, and either the
// bytes do not read whole without it (onlyChecksumFails false: a chance match of other damage would
// have to mend that very damage too, with odds of a few in 2^32 at any size) or they are few enough
// that a chance match is out of reach. Else false (out untouched): the entries are then read as they
// are, rather than an undamaged one changed.
bool readBeforeOneChange(const std::string& bytes, bool onlyChecksumFails, SGUserDefaultStore::Entries& out) {
    std::uint32_t stored = 0;
    const std::size_t trailer = findTrailer(bytes, stored);
    if (trailer == std::string::npos || (onlyChecksumFails && trailer > kMostBytesForAChecksumOnlyRepair)) {
        return false;
    }
    const std::vector<std::pair<std::size_t, std::uint8_t>> changes = singleByteChanges(bytes, trailer, stored);
    if (changes.size() != 1) {
        return false;
    }
    std::string repaired = bytes;
    repaired[changes[0].first] = static_cast<char>(repaired[changes[0].first] ^ static_cast<char>(changes[0].second));
    SGUserDefaultStore::Entries entries;
    std::vector<Span> spans;
    if (!readWhole(repaired, entries, spans, nullptr)) {
        return false;
    }
    out = std::move(entries);
    return true;
}

// The spans of the entries when they all read whole one after the other from the header and the
// bytes left differ in at most one byte from the trailer those entries call for: only the trailer
// was damaged. False otherwise.
bool spansBeforeDamagedTrailer(const std::string& bytes, std::vector<Span>& spans) {
    if (bytes.compare(0, kHeaderLength, kHeader) != 0) {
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

// Layout: the header line, then per entry "<kind> <key bytes> <value bytes>\n" followed by the key,
// the value and "\n", and last "end <entries> <crc-32 of everything before, 8 hex digits>\n".
std::string SGUserDefaultStore::serialize(const Entries& entries) {
    std::string out = kHeader;
    for (const auto& [key, value] : entries) {
        const std::string text = textOf(value);
        out += static_cast<char>(value.kind);
        out += ' ' + std::to_string(key.size()) + ' ' + std::to_string(text.size()) + '\n';
        out += key;
        out += text;
        out += '\n';
    }
    return out + trailerText(entries.size(), checksum(out, out.size()));
}

bool SGUserDefaultStore::parse(const std::string& bytes, Entries& out, std::string* reason) {
    std::vector<Span> spans;
    return readWhole(bytes, out, spans, reason);
}

std::size_t SGUserDefaultStore::salvage(const std::string& bytes, Entries& out) {
    std::vector<Span> spans;
    std::string reason;
    if (readWhole(bytes, out, spans, &reason)) {
        return out.size();
    }
    // Where the entries were written: known exactly when only the trailer is damaged (looked at
    // first, so that damaged checksum digits never point at an entry) or one changed byte that the
    // checksum singles out explains it (that byte then reads as it was written), else the likeliest
    // reading of what is there.
    if (!spansBeforeDamagedTrailer(bytes, spans)) {
        if (readBeforeOneChange(bytes, reason == kChecksumMismatch, out)) {
            return out.size();
        }
        spans = likeliestSpans(bytes);
    }
    // A save writes the entries in the order of their keys, so of a key read twice (damage turned one
    // key into another) the copy that stands in that order between its neighbours is the real one;
    // where both or neither do, the first stays.
    std::vector<std::string> keys;
    keys.reserve(spans.size());
    for (const Span& span : spans) {
        keys.push_back(bytes.substr(span.key, span.keyLength));
    }
    const auto standsInOrder = [&keys](std::size_t at) {
        std::size_t before = at;
        while (before > 0 && keys[before - 1] == keys[at]) {
            --before;
        }
        std::size_t after = at + 1;
        while (after < keys.size() && keys[after] == keys[at]) {
            ++after;
        }
        return (before == 0 || keys[before - 1] < keys[at]) && (after == keys.size() || keys[at] < keys[after]);
    };
    std::map<std::string, std::size_t> chosen;
    for (std::size_t at = 0; at < spans.size(); ++at) {
        const auto [place, added] = chosen.emplace(keys[at], at);
        if (!added && !standsInOrder(place->second) && standsInOrder(at)) {
            place->second = at;
        }
    }
    for (const auto& [key, at] : chosen) {
        Value value;
        Span read;
        readSpan(bytes, spans[at].start, read, &value);
        out.emplace(key, std::move(value));
    }
    return out.size();
}

} // namespace sg
