/*
 * Turns a store case into the bytes of its file, then damages those bytes while recording which
 * entries the damage reached. Text and offsets are made separately: written() produces the bytes,
 * and places() works out each offset from key and value lengths alone, so the two must agree byte
 * for byte. damaged() calls both, applies the changes and zeroed runs that keep the length, and
 * only then the edits that shift bytes. without() builds a smaller case whose damage stays on the
 * same entries, so that a broken case can be shrunk and judged again.
 */
#include "tools/store_checker/lib/StoreCase.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "engine/store/SGUserDefaultFormat.h"

namespace kxcheck {

using sg::userdefaults::kHeaderLength;

// The option parser in main.cpp matches its list words against these names and prints them in
// reports, so renaming one changes what the command line takes.
const char* formatName(Format format) {
    return format == Format::Current ? "current" : "first";
}

const char* shapeName(Shape shape) {
    switch (shape) {
    case Shape::Plain:
        return "plain";
    case Shape::Notes:
        return "notes";
    case Shape::EntryText:
        return "entry-text";
    case Shape::FirstLines:
        return "first-lines";
    }
    return "?";
}

const char* damageName(Damage damage) {
    switch (damage) {
    case Damage::Bytes:
        return "bytes";
    case Damage::PerEntry:
        return "per-entry";
    case Damage::Flip:
        return "flip";
    case Damage::LastLine:
        return "last-line";
    case Damage::Insert:
        return "insert";
    case Damage::Zero:
        return "zero";
    case Damage::Cut:
        return "cut";
    case Damage::Lengths:
        return "lengths";
    case Damage::CopyVoters:
        return "copy-voters";
    case Damage::Header:
        return "header";
    case Damage::LastLineEdit:
        return "last-line-edit";
    }
    return "?";
}

namespace {

// Zero counts as one digit, since a length of 0 is still written as "0"; 9 gives 1 and 10 gives 2.
std::size_t digits(std::size_t number) {
    std::size_t count = 1;
    for (; number >= 10; number /= 10) {
        ++count;
    }
    return count;
}

// The sum is padded to eight lowercase hex digits: a count of 12 and a sum of 0xab give "end 12
// 000000ab" and a line end.
std::string trailer(std::size_t count, std::uint32_t sum) {
    char text[64];
    std::snprintf(text, sizeof text, "end %zu %08x\n", count, static_cast<unsigned>(sum));
    return text;
}

} // namespace

std::string entryText(Format format, const std::string& key, const Value& value) {
    if (format == Format::Current) {
        Entries one;
        one[key] = value;
        const std::string file = sg::SGUserDefaultStore::serialize(one);
        // Searching from the back finds the last line even where the key or value itself holds
        // "end ".
        return file.substr(kHeaderLength, file.rfind("end ") - kHeaderLength);
    }
    const std::string text = sg::userdefaults::textOf(value);
    // Nothing separates key from value, so only the two byte lengths tell them apart: key "ab"
    // with text "123" gives the kind's character, then " 2 3", a line end, "ab123" and a line end.
    return std::string(1, static_cast<char>(value.kind)) + ' ' + std::to_string(key.size()) + ' ' +
           std::to_string(text.size()) + '\n' + key + text + '\n';
}

std::string writeFirstFormat(const std::vector<std::pair<std::string, Value>>& entries) {
    std::string out = sg::userdefaults::kFirstHeader;
    for (const auto& [key, value] : entries) {
        out += entryText(Format::First, key, value);
    }
    // The sum covers the header and all the entries, but not the last line that carries it.
    return out + trailer(entries.size(), sg::userdefaults::checksum(out, out.size()));
}

Entries StoreCase::asEntries() const {
    return Entries(entries.begin(), entries.end());
}

std::string StoreCase::written() const {
    // The current format passes through Entries while places() walks the vector, so offsets fit
    // only if the vector has distinct keys in the order the writer puts them.
    return format == Format::Current ? sg::SGUserDefaultStore::serialize(asEntries()) : writeFirstFormat(entries);
}

std::vector<Placed> StoreCase::places(std::size_t& lastLine) const {
    std::vector<Placed> placed;
    placed.reserve(entries.size());
    std::size_t at = kHeaderLength;
    for (const auto& [key, value] : entries) {
        const std::size_t valueLength = sg::userdefaults::textOf(value).size();
        Placed entry;
        entry.start = at;
        // The 2 is the kind and its space, the 1 the space between the lengths. With start 100, a
        // 3-byte key and a 10-byte value, lengthsEnd is 106; in the first format the key is then
        // at 107, the value at 110 and end at 121, past the last line end.
        entry.lengthsEnd = at + 2 + digits(key.size()) + 1 + digits(valueLength);
        entry.key = entry.lengthsEnd + (format == Format::Current ? 10 : 1);
        entry.value = entry.key + key.size();
        entry.end = entry.value + valueLength + 1;
        placed.push_back(entry);
        at = entry.end;
    }
    lastLine = at;
    return placed;
}

std::string StoreCase::damaged(std::vector<Touch>& touches) const {
    std::size_t lastLine = 0;
    const std::vector<Placed> placed = places(lastLine);
    const std::string asWritten = written();
    std::string bytes = asWritten;
    const std::size_t n = placed.size();
    touches.assign(n + 2, Touch());
    const auto base = [&](long anchor) {
        return anchor < 0 ? std::size_t{0} : static_cast<std::size_t>(anchor) >= n ? lastLine
                                                                                    : placed[static_cast<std::size_t>(anchor)].start;
    };
    // The index in touches of the entry holding the byte at (n: the header, n + 1: the last line).
    const auto holding = [&](std::size_t at) {
        if (at < kHeaderLength) {
            return n;
        }
        if (at >= lastLine) {
            return n + 1;
        }
        // Finds the first entry starting after the byte and steps back one: with starts 20, 50 and
        // 90, byte 60 gives index 1. The step cannot go below zero, because the first entry starts
        // at the header's end and an empty store has already returned above.
        const auto after = std::upper_bound(placed.begin(), placed.end(), at,
                                            [](std::size_t place, const Placed& entry) { return place < entry.start; });
        return static_cast<std::size_t>(after - placed.begin()) - 1;
    };
    // Edits that change the length wait here until the others are done, as those index the bytes
    // by their written places.
    std::vector<std::pair<std::size_t, const DamageOp*>> moves;
    // The places changes touched: a byte changed twice counts once, and not at all where the two
    // changes undo each other.
    std::set<std::size_t> changed;
    for (const DamageOp& op : ops) {
        const std::size_t at = base(op.anchor) + op.offset;
        if (op.type == DamageOp::Type::Change) {
            if (at >= bytes.size() || op.mask == 0) {
                continue;
            }
            bytes[at] = static_cast<char>(bytes[at] ^ op.mask);
            changed.insert(at);
        } else if (op.type == DamageOp::Type::Zero) {
            const std::size_t end = std::min(bytes.size(), at + op.length);
            for (std::size_t place = at; place < end; ++place) {
                bytes[place] = '\0';
            }
            // An entry is touched if the zeroed run [at, end) overlaps it at all, even by one
            // byte.
            for (std::size_t index = 0; index < n; ++index) {
                touches[index].other = touches[index].other || (placed[index].start < end && placed[index].end > at);
            }
            touches[n].other = touches[n].other || (at < kHeaderLength && at < end);
            if (end > lastLine) {
                touches[n + 1].other = true;
            }
        } else {
            moves.emplace_back(at, &op);
        }
    }
    // Counted before any insertion or cut, while an index still means the same byte in both
    // strings.
    for (const std::size_t at : changed) {
        if (bytes[at] == asWritten[at]) {
            continue;
        }
        const std::size_t index = holding(at);
        Touch& touch = touches[index];
        ++touch.changes;
        if (index < n) {
            const Placed& entry = placed[index];
            // A changed length digit counts here and in lengthChanges too, since the lengths are
            // part of the first line.
            touch.lineAndEndChanges += at < entry.key || at + 1 == entry.end ? 1 : 0;
            touch.lengthChanges += at >= entry.start + 2 && at < entry.lengthsEnd ? 1 : 0;
        }
    }
    // Insertions and cuts from the last place back, so that each lands where it was placed.
    std::sort(moves.begin(), moves.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& [at, op] : moves) {
        if (at > bytes.size()) {
            continue;
        }
        if (op->type == DamageOp::Type::Insert) {
            bytes.insert(at, op->bytes);
            const std::size_t index = holding(at);
            // Bytes inserted exactly at an entry's start push it along whole, so neither it nor
            // the entry before is marked.
            const bool inside = index >= n || (at > placed[index].start);
            // Bytes inserted right before the last line lie between it and the entries, but for one inserted
            // byte of the last line's own damage.
            if (inside && !(index == n + 1 && at == lastLine && damage != Damage::LastLineEdit)) {
                touches[index].other = true;
            }
        } else if (op->type == DamageOp::Type::Delete) {
            // Deleted bytes touch whatever holds each of them.
            const std::size_t end = std::min(bytes.size(), at + op->length);
            for (std::size_t place = at; place < end; ++place) {
                touches[holding(place)].other = true;
            }
            bytes.erase(at, end - at);
        } else {
            // Everything from the cut on is lost, so entries wholly past it are marked as well as
            // the one it splits.
            bytes.resize(at);
            for (std::size_t index = 0; index < n; ++index) {
                touches[index].other = touches[index].other || placed[index].end > at;
            }
            touches[n + 1].other = true;
            touches[n].other = touches[n].other || at < kHeaderLength;
        }
    }
    return bytes;
}

StoreCase StoreCase::without(const std::vector<std::size_t>& dropped) const {
    StoreCase kept = *this;
    kept.entries.clear();
    std::size_t next = 0;
    for (std::size_t index = 0; index < entries.size(); ++index) {
        // One pass with a single cursor, which works only if dropped is in increasing order; the
        // binary search below needs the same.
        if (next < dropped.size() && dropped[next] == index) {
            ++next;
            continue;
        }
        kept.entries.push_back(entries[index]);
    }
    const auto moved = [&](long anchor) {
        if (anchor < 0) {
            return anchor;
        }
        // Counts the dropped entries before the anchor: with 2, 5 and 9 dropped, anchor 7 becomes
        // 5. An anchor at the old entry count falls by the number dropped and so still means the
        // last line.
        const std::size_t before = static_cast<std::size_t>(
            std::lower_bound(dropped.begin(), dropped.end(), static_cast<std::size_t>(anchor)) - dropped.begin());
        return anchor - static_cast<long>(before);
    };
    for (DamageOp& op : kept.ops) {
        op.anchor = moved(op.anchor);
    }
    kept.holder = holder < 0 ? holder : moved(holder);
    return kept;
}

} // namespace kxcheck
