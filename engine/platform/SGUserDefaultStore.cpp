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

#include <zlib.h>

#include "engine/platform/AtomicFileWrite.h"
#include "engine/platform/SGSystemPaths.h"
#include "engine/base/SGLog.h"

namespace sg {

namespace {

// The system's text for an error, lower-cased at the start ("no space left on device").
std::string systemReason(int error) {
    std::string text = std::strerror(error);
    if (!text.empty()) {
        text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    }
    return text;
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
bool parseInteger(const std::string& text, std::int64_t& out) {
    std::size_t at = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (negative) {
        at = 1;
    }
    if (at >= text.size()) {
        return false;
    }
    const std::uint64_t limit = negative ? static_cast<std::uint64_t>(INT64_MAX) + 1 : static_cast<std::uint64_t>(INT64_MAX);
    std::uint64_t value = 0;
    for (; at < text.size(); ++at) {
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

// Reads the entry starting at at: "<kind> <key bytes> <value bytes>\n", the key, the value and "\n".
// Null when it reads whole (at then moves past it), else the reason (at untouched).
const char* readEntry(const std::string& bytes, std::size_t& at, std::string& key, SGUserDefaultStore::Value& value) {
    if (at + 2 > bytes.size()) {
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
    std::string text = bytes.substr(cursor + keyLength, valueLength);
    value = SGUserDefaultStore::Value();
    value.kind = static_cast<SGUserDefaultStore::Kind>(kind);
    if (kind == 'b') {
        if (text != "0" && text != "1") {
            return "bad bool";
        }
        value.boolean = text == "1";
    } else if (kind == 'i') {
        if (!parseInteger(text, value.integer)) {
            return "bad integer";
        }
    } else {
        value.text = std::move(text);
    }
    key = bytes.substr(cursor, keyLength);
    at = cursor + keyLength + valueLength + 1;
    return nullptr;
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
    const std::string temporary = filePath + ".tmp";
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        SGLog::print("[SGUserDefaultStore] cannot write %s: %s", filePath.c_str(), systemReason(errno).c_str());
        std::fflush(stdout);
        return false;
    }
    const std::string bytes = serialize(values);
    if (!finishAtomicWrite(fd, temporary, filePath, bytes.data(), bytes.size())) {
        SGLog::print("[SGUserDefaultStore] cannot write %s: %s", filePath.c_str(), systemReason(errno).c_str());
        std::fflush(stdout);
        return false;
    }
    syncParentFolder(filePath);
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
    char trailer[64];
    std::snprintf(trailer, sizeof trailer, "end %zu %08x\n", entries.size(),
                  static_cast<unsigned>(checksum(out, out.size())));
    return out + trailer;
}

bool SGUserDefaultStore::parse(const std::string& bytes, Entries& out, std::string* reason) {
    out.clear();
    auto fail = [&](const char* why) {
        out.clear();
        if (reason) {
            *reason = why;
        }
        return false;
    };
    const std::size_t headerLength = sizeof kHeader - 1;
    if (bytes.compare(0, headerLength, kHeader) != 0) {
        return fail("unknown header");
    }
    std::size_t at = headerLength;
    while (true) {
        if (bytes.compare(at, 4, "end ") == 0) {
            const std::size_t covered = at;
            at += 4;
            std::uint64_t count = 0;
            if (!readNumber(bytes, at, ' ', UINT64_MAX, count)) {
                return fail("bad trailer");
            }
            if (count != out.size()) {
                return fail("entry count does not match");
            }
            if (bytes.size() != at + 9 || bytes[at + 8] != '\n') {
                return fail("bad trailer");
            }
            std::uint32_t stored = 0;
            for (std::size_t k = 0; k < 8; ++k) {
                const char c = bytes[at + k];
                const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
                if (digit < 0) {
                    return fail("bad trailer");
                }
                stored = (stored << 4) | static_cast<std::uint32_t>(digit);
            }
            if (stored != checksum(bytes, covered)) {
                return fail("checksum does not match");
            }
            return true;
        }
        std::string key;
        Value value;
        if (const char* why = readEntry(bytes, at, key, value)) {
            return fail(why);
        }
        if (!out.emplace(std::move(key), std::move(value)).second) {
            return fail("repeated key");
        }
    }
}

std::size_t SGUserDefaultStore::salvage(const std::string& bytes, Entries& out) {
    out.clear();
    // Past the header's length whatever it holds: a damaged header leaves the entries after it whole.
    std::size_t at = sizeof kHeader - 1;
    while (at < bytes.size()) {
        std::string key;
        Value value;
        if (readEntry(bytes, at, key, value) == nullptr) {
            out.emplace(std::move(key), std::move(value));
            continue;
        }
        // The entry's lengths can no longer be trusted: look for the next whole entry from the next line on.
        const std::size_t lineEnd = bytes.find('\n', at);
        if (lineEnd == std::string::npos) {
            break;
        }
        at = lineEnd + 1;
    }
    return out.size();
}

} // namespace sg
