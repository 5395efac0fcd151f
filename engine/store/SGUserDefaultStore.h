#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

namespace sg {

// The platform's persistent key/value store: typed entries (bool, integer, string) kept in memory and
// written as one file by flush(). The file is written to a new temporary file of a name of its own
// beside the store (never through a link, never one another process writes), synced and renamed over
// the store, so a crash mid-write leaves the previous file whole. A file that could not be read is never
// written over: a damaged one is copied beside the store under a name of its own before anything
// replaces it, and the entries it still holds whole are kept; an unreadable one is left alone. Main
// thread only.
class SGUserDefaultStore {
public:
    enum class Kind { Bool = 'b', Integer = 'i', String = 's' };

    // One stored value; only the member of its kind is meaningful.
    struct Value {
        Kind kind = Kind::String;
        bool boolean = false;
        std::int64_t integer = 0;
        std::string text;
    };

    using Entries = std::map<std::string, Value>;

    // A store backed by the file at the path; nothing is read until load().
    explicit SGUserDefaultStore(std::string path);

    // The process-wide store at defaultPath(), made and loaded on first use; values not yet on disk
    // are written when the process ends through exit() or a return from main.
    static SGUserDefaultStore& standardStore();
    // The process-wide store when standardStore() has made it, else null (nothing is made).
    static SGUserDefaultStore* standardStoreIfMade();
    // Drops the process-wide store without writing it; the next standardStore() reads the file at
    // defaultPath() of that time (another user's folders within one process).
    static void forgetStandardStore();
    // $XDG_CONFIG_HOME/kxplayer/UserDefaults.store (default ~/.config/kxplayer/UserDefaults.store).
    static std::string defaultPath();

    // Replaces the entries with the file's, after removing the temporary files that saves of players
    // no longer running left beside it (removeStaleTemporaryFiles). A missing file gives an empty store. An unreadable one is
    // reported on standard output and gives an empty store that flush never writes over it. A damaged
    // one gives the whole entries it still holds (salvage) and counts as unsaved; its bytes are copied
    // at once to "<path>.damaged-<UTC date>-<time>" (then "-2", "-3", ... when that name is taken),
    // and the report names the copy. True when the file was read whole or is missing.
    bool load();
    // Writes every entry now (creating the folder when needed); true when the new file is in place. A
    // failure is reported naming the file that failed (the temporary one, or the store).
    // Refused (reported) over a file load could not read, and over a damaged one whose bytes could not
    // be copied aside yet (each flush tries the copy again first).
    bool flush();
    // Where load kept the damaged file's bytes; empty when it kept none.
    const std::string& damagedCopyPath() const { return damagedCopy; }

    // Cross-type reads; each is false when the key is absent (out untouched).
    // bool: a bool as is, an integer when not 0, a string when, after white space, an optional sign and
    // zeros, it starts with Y, y, T, t or a digit 1-9.
    bool boolValue(const std::string& key, bool& out) const;
    // integer: a bool as 0 or 1, an integer clamped to int, a string's leading decimal number (after white
    // space, with an optional sign; clamped; 0 when there is none).
    bool integerValue(const std::string& key, int& out) const;
    // string: a string as is, an integer in decimal, a bool as "1" or "0".
    bool stringValue(const std::string& key, std::string& out) const;

    void setBool(const std::string& key, bool value);
    void setInteger(const std::string& key, std::int64_t value);
    void setString(const std::string& key, const std::string& value);
    void remove(const std::string& key);
    bool contains(const std::string& key) const;
    // True when a set or remove happened, or a damaged file was read, after the last load() or
    // successful flush().
    bool hasUnsavedChanges() const { return unsaved; }

    const Entries& entries() const { return values; }
    const std::string& path() const { return filePath; }

    // The file form of the entries, in the checked format: the header "KXUserDefaults 2\n", then per
    // entry (in the order of the keys) "<kind> <key bytes> <value bytes> <check>\n", the key, the value
    // and "\n", where the check is 8 lower-case hex digits of the CRC-32 of the entry's bytes without
    // " <check>" (its first line without it, the line end, the key, the value and the last line end);
    // last "end <entries> <crc-32 of all bytes before, 8 hex digits>\n".
    static std::string serialize(const Entries& entries);
    // Reads a file's bytes, of the checked format or of the first format (header "KXUserDefaults 1\n",
    // entries "<kind> <key bytes> <value bytes>\n" without a check, the same trailer); false with a
    // reason when they are not a whole store (out then empty): every check and the trailer must hold.
    static bool parse(const std::string& bytes, Entries& out, std::string* reason);
    // The entries a file's bytes still hold, whatever their damage, each with its own value (the same
    // entries as parse for a whole file). Returns their count. Bytes are read in the format their
    // header names; where it is damaged, as the first format when that reading knows where every
    // entry was written (below), else in the format that keeps more entries.
    // Checked format: a walk from the header in which each entry stands on its own. An entry whose
    // check holds is kept as it is, and no repair of another ever changes it. One whose check fails
    // is mended by its own check, whatever follows it: the only single-byte change, anywhere in its
    // first line, key, value or line end, that makes its check hold, at any store size. Failing that,
    // it is stepped over by its own lengths where they lead to an entry whose check holds or is
    // mended, or to the trailer, and no entry whose check holds starting inside ends there too (a
    // damaged length costs only its own entry). Only where neither works is the next entry whose
    // check holds searched for byte by byte; bytes inside a value the walk mended or stepped over are
    // never read as entries. Of a key read twice, the copy that beats each other one by the first row
    // of kTieBreaks that decides (rule 5), else none.
    // First format: the rows of kFirstFormatRules (SGUserDefaultFirstSalvage.cpp) in order of
    // precedence, until one reads the store: only the last line damaged (rule 1); the one flipped bit
    // the checksum singles out (rule 2); one or two entries mended whose count and checksum the last
    // line confirms (rule 7), those three knowing where every entry was written; else the entries that
    // every best reading takes (rules 3 to 6). Of a key read twice, the real copy, else neither (rules
    // 8 and 9). The rules: docs/progress-store.md, "Reading the format before".
    static std::size_t salvage(const std::string& bytes, Entries& out);

private:
    // Copies the damaged bytes load read to a new file beside the store, once; true when they are kept
    // (or there are none), else false with the system's reason.
    bool keepDamagedBytes(std::string& failure);

    std::string filePath;
    Entries values;
    bool unsaved = false;
    // The file at the path could not be read: it is never written over.
    bool unreadable = false;
    // A damaged file's bytes while no copy of them exists yet.
    bool damagedUnkept = false;
    std::string damagedBytes;
    std::string damagedCopy;
};

} // namespace sg
