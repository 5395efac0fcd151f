#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/store/SGUserDefaultStore.h"

namespace kxcheck {

using Value = sg::SGUserDefaultStore::Value;
using Entries = sg::SGUserDefaultStore::Entries;

enum class Format { Current, First };

// What the store's values were drawn to hold.
enum class Shape { Plain, Notes, EntryText, FirstLines };

// How the store is damaged.
// Lengths: a key or value length changed so that the entry ends at a line end further on (a later
// first line's end, a later entry's last line end, a line end of its own value), now and then with its
// own last line end and one more byte changed.
// CopyVoters: a numbered key changed by one or two bytes into another key of the store, and one or two
// keys between the two copies changed by one byte each to sort on the made copy's side (up to three
// changed bytes in all): the keys a reader counts between a pair may then vote for the wrong copy.
// Header: one byte of the header deleted or changed, nothing else.
// LastLineEdit (format before): one byte of the last line deleted, or one byte inserted into it (before
// its "end " to after its line end), alone, beside a numbered key changed by one byte into another
// key of the store, or beside one other changed byte.
enum class Damage { Bytes, PerEntry, Flip, LastLine, Insert, Zero, Cut, Lengths, CopyVoters, Header, LastLineEdit };

const char* formatName(Format format);
const char* shapeName(Shape shape);
const char* damageName(Damage damage);

// One change to the written bytes, placed from an anchor (an entry's index, -1 for the file's start,
// the entry count for the last line) so that it keeps its place when other entries are left out.
struct DamageOp {
    enum class Type { Change, Insert, Zero, Cut, Delete } type = Type::Change;
    long anchor = 0;
    std::size_t offset = 0;
    std::uint8_t mask = 0;   // Change: the bits changed
    std::string bytes;       // Insert: the bytes inserted
    std::size_t textTail = 0; // Insert: past an entry's text less its last line end, the bytes after it
    bool entryText = false;   // Insert: the bytes start with an entry's text less its last line end
    std::size_t length = 0;  // Zero: the bytes zeroed; Delete: the bytes deleted
};

// Where one entry lies in the written bytes.
struct Placed {
    std::size_t start = 0, key = 0, value = 0, end = 0;
    std::size_t lengthsEnd = 0;  // the byte after the lengths' digits (the check's space, or the line end)
};

// How damage touched one entry (or the header, or the last line).
struct Touch {
    std::size_t changes = 0;        // changed bytes
    std::size_t lineAndEndChanges = 0;  // of those, in its first line or its last line end
    std::size_t lengthChanges = 0;  // of those, in its lengths' digits and spaces
    bool other = false;             // an insertion inside it, zeroed bytes or a cut
    bool untouched() const { return changes == 0 && !other; }
};

// A random store of either format with its damage: what the checker reads back and judges.
class StoreCase {
public:
    Format format = Format::Current;
    Shape shape = Shape::Plain;
    Damage damage = Damage::Bytes;
    std::vector<std::pair<std::string, Value>> entries;  // in key order, keys distinct
    std::vector<DamageOp> ops;

    // EntryText: the entry whose value holds an entry's text (-1: none), the key and value text of that
    // copy, and whether the copy is whole and ends inside the value.
    long holder = -1;
    std::string copyKey;
    std::string copyText;
    bool copyInside = false;
    // The line shaped as a first line after the copy, inside the holder's value: its place there
    // (npos: none) and its length.
    std::size_t lineAfterAt = std::string::npos;
    std::size_t lineAfterLength = 0;

    // The bytes as written: the real writer for the current format, the document's description for
    // the first one.
    std::string written() const;
    // The entries' places in written() and where the last line starts.
    std::vector<Placed> places(std::size_t& lastLine) const;
    // The written bytes with the damage applied, and how it touched each entry (the header at
    // index n, the last line at n + 1).
    std::string damaged(std::vector<Touch>& touches) const;
    // The same case without the entries at the given indices (in increasing order; none damaged),
    // damage anchors moved with them.
    StoreCase without(const std::vector<std::size_t>& dropped) const;

    Entries asEntries() const;
};

// The text of one entry in a format (its first line, key, value and last line end).
std::string entryText(Format format, const std::string& key, const Value& value);
// The first format's file, as the document describes it.
std::string writeFirstFormat(const std::vector<std::pair<std::string, Value>>& entries);

} // namespace kxcheck
