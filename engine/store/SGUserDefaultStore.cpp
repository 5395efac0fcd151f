/*
 * Keeps typed key/value entries in memory and moves them to and from one file, refusing to write
 * over contents it could neither read nor copy aside. load() resets the state, reads the bytes,
 * tries a strict parse and then a salvage, and leaves the outcome in the flags unsaved, unreadable
 * and damagedUnkept, which decide what flush() may do. The file format itself lives in the
 * userdefaults functions; the code here only chooses between their readings. The process-wide
 * store sits behind one pointer without a lock, and an exit handler flushes it when changes
 * remain.
 */
#include "engine/store/SGUserDefaultStore.h"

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
#include <vector>

#include "engine/platform/AtomicFileWrite.h"
#include "engine/platform/SGSystemPaths.h"
#include "engine/store/SGUserDefaultCheckedSalvage.h"
#include "engine/store/SGUserDefaultFirstSalvage.h"
#include "engine/store/SGUserDefaultFormat.h"
#include "engine/base/SGLog.h"

namespace sg {

using userdefaults::kFirstHeader;
using userdefaults::kHeader;
using userdefaults::kHeaderLength;
using userdefaults::readWhole;
using userdefaults::textOf;

namespace {

// The text lower-cased at the start ("No space left on device" -> "no space left on device").
std::string lowerFirst(std::string text) {
    if (!text.empty()) {
        // The cast matters: std::tolower is undefined for a negative char, which a byte above 127
        // can be.
        text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    }
    return text;
}

// The system's text for an error, lower-cased at the start.
std::string systemReason(int error) {
    return lowerFirst(std::strerror(error));
}

const char kFileName[] = "/UserDefaults.store";

// SGUserDefaultStore::salvage, with the keys read twice of which no copy is kept for want of telling
// which is real into undecided (when not null); wholeTried: the bytes are known not to read whole.
std::size_t salvageStoreNotingUndecided(const std::string& bytes, SGUserDefaultStore::Entries& out,
                                        std::vector<std::string>* undecided, bool wholeTried = false);

// A fixed set of six characters, so reading a stored string does not depend on the locale.
bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Index of the first character after leading spaces and an optional sign; negative: the sign was '-'.
std::size_t skipSpacesAndSign(const std::string& text, bool& negative) {
    // For "  -12" this returns 3 with negative true. One sign at most is passed: "--5" stops at
    // the second '-', where the callers find no digit.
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

int clampToInt(std::int64_t value) {
    return value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : static_cast<int>(value);
}

bool readWholeFile(const std::string& path, std::string& out, bool& missing) {
    missing = false;
    // Non-blocking, so a FIFO in place of the store is refused by the check below instead of stalling.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // Only ENOENT counts as missing. Any other failure, such as denied permission, makes
        // load() mark the store unreadable, and flush() then refuses to write.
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
        // The size is only a hint for the allocation; the loop below reads until read() returns 0,
        // so a file that changed length since fstat is still read to its end.
        out.reserve(static_cast<std::size_t>(info.st_size));
    }
    char buffer[65536];
    while (true) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        // A signal interrupted the read before any byte arrived; nothing is lost by asking again.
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

// Owned here and freed only by forgetStandardStore(). Being a plain pointer, it has no destructor
// of its own to run at exit, so the handler below can still use the store.
SGUserDefaultStore* g_standardStore = nullptr;

// Registered once the standard store exists: a program that ends through exit() keeps what it set.
void flushStandardStoreAtExit() {
    // Null after forgetStandardStore(). The handler is registered again for each store made, so it
    // may run more than once; after a successful flush the later runs find nothing unsaved.
    if (g_standardStore != nullptr && g_standardStore->hasUnsavedChanges()) {
        g_standardStore->flush();
    }
}

} // namespace

SGUserDefaultStore& SGUserDefaultStore::standardStore() {
    if (!g_standardStore) {
        g_standardStore = new SGUserDefaultStore(defaultPath());
        // The result is not needed: whatever load() returns, the entries are usable, and its flags
        // already hold back a flush that must not happen.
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
    // Any reference obtained from standardStore() before this call dangles afterwards.
    g_standardStore = nullptr;
    delete store;
}

std::string SGUserDefaultStore::defaultPath() {
    return SGSystemPaths::configPath() + kFileName;
}

bool SGUserDefaultStore::load() {
    // Everything an earlier load() or set left is dropped first, unsaved values included, so a
    // second load() reflects the file alone.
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
        // A missing file leaves unreadable false, so the first flush() is free to create it.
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
    // A failed parse leaves values empty, and reason then goes into the report below.
    if (parse(bytes, values, &reason)) {
        return true;
    }
    std::vector<std::string> undecided;
    // The last argument says the whole reading has just failed, which spares parsing the same
    // bytes again.
    const std::size_t whole = salvageStoreNotingUndecided(bytes, values, &undecided, true);
    // Moved only once the salvage has read them; bytes must not be used after this.
    damagedBytes = std::move(bytes);
    // Has to be set before keepDamagedBytes() is called, which otherwise returns true at once
    // without copying anything.
    damagedUnkept = true;
    // The next flush puts the whole entries in place of the damaged file, once its bytes are kept.
    unsaved = true;
    std::string failure;
    // The call is the condition, so it finishes before either arm is evaluated; damagedCopy and
    // failure are read only after it has filled them.
    const std::string kept = keepDamagedBytes(failure)
                                 ? "its bytes are kept in " + damagedCopy
                                 : "its bytes cannot be kept beside it (" + failure + "), so it is not replaced";
    const std::string start = whole == 0   ? std::string("an empty store")
                              : whole == 1 ? std::string("the one whole entry it holds")
                                           : "the " + std::to_string(whole) + " whole entries it holds";
    SGLog::print("[SGUserDefaultStore] %s is damaged (%s); %s; starting with %s", filePath.c_str(), reason.c_str(),
                 kept.c_str(), start.c_str());
    // A key comes from the file: the line escapes it, NUL bytes included.
    const std::string both = damagedCopy.empty() ? "both stay in the file" : "both are in " + damagedCopy;
    for (const std::string& key : undecided) {
        SGLog::line(stdout, "[SGUserDefaultStore] ",
                    filePath + ": the key " + key + " is read twice and nothing tells which copy is real; neither is kept (" +
                        both + ")");
    }
    std::fflush(stdout);
    // False even when entries were salvaged: it tells the caller the file was not whole, not that
    // the store is empty.
    return false;
}

bool SGUserDefaultStore::keepDamagedBytes(std::string& failure) {
    if (!damagedUnkept) {
        return true;
    }
    // Stays empty when the time cannot be broken down; the name then ends in ".damaged-" and the
    // numbering below still tells copies apart.
    char stamp[32] = "";
    const std::time_t now = std::time(nullptr);
    struct tm parts;
    if (gmtime_r(&now, &parts) != nullptr) {
        std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &parts);
    }
    const std::string base = filePath + ".damaged-" + stamp;
    // A name of its own: an earlier copy is never written over, a later damage takes the next number.
    for (int attempt = 1; attempt <= 100; ++attempt) {
        // With the stamp 20240131-120000 the first try ends in ".damaged-20240131-120000", the
        // second in ".damaged-20240131-120000-2", and so on up to "-100".
        const std::string name = attempt == 1 ? base : base + "-" + std::to_string(attempt);
        if (writeNewFile(name, damagedBytes.data(), damagedBytes.size(), 0600)) {
            damagedCopy = name;
            damagedUnkept = false;
            // Swapping with an empty temporary releases the buffer, which clear() would normally
            // keep allocated for the life of the store.
            std::string().swap(damagedBytes);
            return true;
        }
        // Only a taken name is worth another number; an error such as a full disk would meet the
        // next name too.
        if (errno != EEXIST) {
            break;
        }
    }
    // Reached by the break or after 100 taken names. damagedUnkept stays true and the bytes stay
    // in memory, so the next flush() can try again.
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
    // Must come before the write: once the store is replaced, the damaged bytes would exist
    // nowhere but in memory.
    if (!keepDamagedBytes(failure)) {
        SGLog::print("[SGUserDefaultStore] cannot write %s: its damaged bytes cannot be kept beside it (%s)",
                     filePath.c_str(), failure.c_str());
        std::fflush(stdout);
        return false;
    }
    const std::string::size_type slash = filePath.rfind('/');
    // A bare file name has no folder to make, and a slash at index 0 means the root, which exists.
    // "/a/b/x.store" gives "/a/b".
    if (slash != std::string::npos && slash > 0) {
        SGSystemPaths::makeDirectories(filePath.substr(0, slash));
    }
    const std::string bytes = serialize(values);
    std::string reason;
    std::string failed;
    // On failure unsaved stays true, so a later flush(), or the one at exit, writes the entries
    // again.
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
        // Zeros are passed so that the first character after them decides: " -007" stops at '7'
        // and is true, "0.5" stops at '.' and is false, "000" runs out and is false.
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
            // The cap is 2147483648, one above INT_MAX, so that "-2147483648" keeps its full
            // magnitude. It also keeps the next step small: at most 21474836489, far inside 64
            // bits however many digits follow. "9999999999" ends at the cap and is clamped to
            // 2147483647 below.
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
    // Assigning a fresh Value clears what an earlier kind left behind, such as the text of a
    // string now replaced by a bool.
    Value& entry = values[key] = Value();
    entry.kind = Kind::Bool;
    entry.boolean = value;
}

void SGUserDefaultStore::setInteger(const std::string& key, std::int64_t value) {
    unsaved = true;
    Value& entry = values[key] = Value();
    entry.kind = Kind::Integer;
    // Kept in full 64 bits: 3000000000 comes back whole from stringValue(), while integerValue()
    // clamps it to 2147483647.
    entry.integer = value;
}

void SGUserDefaultStore::setString(const std::string& key, const std::string& value) {
    unsaved = true;
    Value& entry = values[key] = Value();
    entry.kind = Kind::String;
    entry.text = value;
}

void SGUserDefaultStore::remove(const std::string& key) {
    // Set even when the key is absent, so removing nothing still leads to a write at exit.
    unsaved = true;
    values.erase(key);
}

bool SGUserDefaultStore::contains(const std::string& key) const {
    return values.count(key) != 0;
}

std::string SGUserDefaultStore::serialize(const Entries& entries) {
    return userdefaults::writeStore(entries);
}

bool SGUserDefaultStore::parse(const std::string& bytes, Entries& out, std::string* reason) {
    return readWhole(bytes, out, reason);
}

std::size_t SGUserDefaultStore::salvage(const std::string& bytes, Entries& out) {
    return salvageStoreNotingUndecided(bytes, out, nullptr);
}

namespace {

std::size_t salvageStoreNotingUndecided(const std::string& bytes, SGUserDefaultStore::Entries& out,
                                        std::vector<std::string>* undecided, bool wholeTried) {
    if (undecided) {
        undecided->clear();
    }
    if (wholeTried) {
        // Does what a failed readWhole() would have done, so both paths start the salvage with out
        // empty.
        out.clear();
    } else if (readWhole(bytes, out, nullptr)) {
        return out.size();
    }
    // A store whose header says it is checked and that holds whole checked entries is read as checked.
    const bool checkedHeader = bytes.compare(0, kHeaderLength, kHeader) == 0;
    // Finding no entry does not end the attempt: the header may be all that speaks for the checked
    // format, so the first format is tried next.
    if (checkedHeader && userdefaults::salvageChecked(bytes, out, undecided) > 0) {
        return out.size();
    }
    // Else a first-format reading that knows where the entries were written, or the reading that
    // keeps more entries (the first format on a tie, unless the header says checked).
    SGUserDefaultStore::Entries first;
    bool exact = false;
    std::vector<std::string> firstUndecided;
    const std::size_t firstCount = userdefaults::salvageFirstFormat(bytes, first, exact, &firstUndecided);
    // Skipped, and counted as 0, when the first reading is exact or when the checked reading has
    // already run above and found nothing.
    const std::size_t checked = exact || checkedHeader ? 0 : userdefaults::salvageChecked(bytes, out);
    // With 3 entries from each reading and no checked header the first format wins; with 3 against
    // 4 the checked entries already in out stay. Under a checked header, one first-format entry is
    // enough to win.
    if (exact || firstCount > checked || (firstCount == checked && !checkedHeader)) {
        out = std::move(first);
        if (undecided) {
            *undecided = std::move(firstUndecided);
        }
    }
    return out.size();
}

} // namespace

} // namespace sg
