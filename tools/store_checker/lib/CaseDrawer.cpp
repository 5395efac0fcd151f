#include "tools/store_checker/lib/CaseDrawer.h"

#include <algorithm>
#include <set>
#include <string>

#include "engine/store/SGUserDefaultFormat.h"

namespace kxcheck {

namespace {

using Random = std::mt19937_64;
using Kind = sg::SGUserDefaultStore::Kind;

std::size_t below(Random& random, std::size_t bound) {
    return bound == 0 ? 0 : static_cast<std::size_t>(random() % bound);
}

std::size_t between(Random& random, std::size_t low, std::size_t high) {
    return low + below(random, high - low + 1);
}

bool chance(Random& random, unsigned percent) {
    return below(random, 100) < percent;
}

template <typename T>
const T& pick(Random& random, const std::vector<T>& from) {
    return from[below(random, from.size())];
}

std::size_t entryCount(Random& random, const DrawOptions& options) {
    const std::size_t roll = below(random, 1000);
    const std::size_t wanted = roll < 930 ? between(random, 5, 40)
                               : roll < 995 ? between(random, 40, 600)
                               : roll < 999 ? between(random, 600, 5000)
                                            : between(random, 5000, 20000);
    return std::clamp(wanted, options.minEntries, std::max(options.minEntries, options.maxEntries));
}

std::string playerKey(Random& random) {
    if (chance(random, 15)) {
        // Keys of 5 to 40 bytes, their lengths of one digit or two.
        static const std::string bytes = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_";
        std::string key = "KXP_";
        for (std::size_t length = between(random, 5, 40); key.size() < length;) {
            key += bytes[below(random, bytes.size())];
        }
        return key;
    }
    static const std::vector<std::string> names{"Flag_",      "Inventory_", "Item_count_", "Score_", "Checkpoint_",
                                                "Character_", "Refill_",    "Distance_",   "Lock_",  "World"};
    std::string key = "KXP_" + pick(random, names) + std::to_string(below(random, chance(random, 50) ? 100 : 1000000));
    if (chance(random, 10)) {
        for (std::size_t n = between(random, 1, 10); n > 0; --n) {
            key += static_cast<char>('a' + below(random, 26));
        }
    }
    return key;
}

// Text such as the player's own values hold: numbers, names, separators, now and then a space.
std::string plainText(Random& random, std::size_t length) {
    static const std::string bytes = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789:;.,-_!()/";
    std::string text;
    for (std::size_t n = 0; n < length; ++n) {
        text += chance(random, 4) ? ' ' : bytes[below(random, bytes.size())];
    }
    return text;
}

std::string playerText(Random& random) {
    static const std::vector<std::string> samples{"World Lock:0;Arena:1", "World1:321.5 321.5 0 0 0 0 0 77 0", "2:1", "1",
                                                  ""};
    const std::size_t roll = below(random, 100);
    if (roll < 20) {
        return pick(random, samples);
    }
    return plainText(random, roll < 97 ? below(random, 30) : between(random, 100, 3000));
}

Value randomValue(Random& random) {
    Value value;
    switch (below(random, 3)) {
    case 0:
        value.kind = Kind::Bool;
        value.boolean = chance(random, 50);
        break;
    case 1: {
        value.kind = Kind::Integer;
        const std::size_t roll = below(random, 10);
        const std::int64_t magnitude = roll < 5   ? static_cast<std::int64_t>(below(random, 100))
                                       : roll < 8 ? static_cast<std::int64_t>(below(random, 1000000))
                                                  : static_cast<std::int64_t>(random() >> 20);
        value.integer = chance(random, 20) ? -magnitude : magnitude;
        break;
    }
    default:
        value.kind = Kind::String;
        value.text = chance(random, 12) ? plainText(random, 1) : playerText(random);
    }
    return value;
}

std::string hex8(Random& random) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (int n = 0; n < 8; ++n) {
        text += digits[below(random, 16)];
    }
    return text;
}

// A line shaped as an entry's first line in the format, whose lengths claim up to reach bytes.
std::string firstLine(Random& random, Format format, std::size_t reach) {
    static const char kinds[] = "bis";
    const std::size_t total = chance(random, 50) ? below(random, 40) : below(random, reach + 1);
    const std::size_t key = std::min<std::size_t>(total, below(random, 20));
    std::string line = std::string(1, kinds[below(random, 3)]) + ' ' + std::to_string(key) + ' ' +
                       std::to_string(total - key);
    return line + (format == Format::Current ? ' ' + hex8(random) : std::string()) + '\n';
}

// One change at a place of the entry where damage tells most: its kind, a length digit or space, a
// check digit, a line end, its key or its value; the new byte often one the format gives meaning to.
DamageOp changeInEntry(Random& random, const StoreCase& store, const std::string& bytes, const Placed& entry,
                       long anchor) {
    std::size_t at = entry.start;
    switch (below(random, 8)) {
    case 0:
        break;
    case 1:
        at = between(random, entry.start + 2, entry.lengthsEnd - 1);
        break;
    case 2:
        at = store.format == Format::Current ? between(random, entry.lengthsEnd, entry.key - 2) : entry.key - 1;
        break;
    case 3:
        at = entry.key - 1;
        break;
    case 4:
        at = entry.end - 1;
        break;
    default:
        at = between(random, entry.start, entry.end - 1);
    }
    static const std::string meaningful = "0123456789 \nbisx";
    const std::uint8_t old = static_cast<std::uint8_t>(bytes[at]);
    std::uint8_t mask = static_cast<std::uint8_t>(old ^ static_cast<std::uint8_t>(meaningful[below(random, meaningful.size())]));
    if (mask == 0 || chance(random, 50)) {
        mask = static_cast<std::uint8_t>(between(random, 1, 255));
    }
    DamageOp op;
    op.anchor = anchor;
    op.offset = at - entry.start;
    op.mask = mask;
    return op;
}

// The op that changes the byte at a place of the file, anchored to what holds it.
DamageOp changeAt(const std::vector<Placed>& placed, std::size_t lastLine, std::size_t at, std::uint8_t mask) {
    DamageOp op;
    op.mask = mask;
    if (at < sg::userdefaults::kHeaderLength) {
        op.anchor = -1;
        op.offset = at;
    } else if (at >= lastLine) {
        op.anchor = static_cast<long>(placed.size());
        op.offset = at - lastLine;
    } else {
        const auto after = std::upper_bound(placed.begin(), placed.end(), at,
                                            [](std::size_t place, const Placed& entry) { return place < entry.start; });
        op.anchor = static_cast<long>(after - placed.begin()) - 1;
        op.offset = at - after[-1].start;
    }
    return op;
}

void drawShape(Random& random, StoreCase& store) {
    std::vector<std::size_t> strings;
    for (std::size_t n = 0; n < store.entries.size(); ++n) {
        if (store.entries[n].second.kind == Kind::String) {
            strings.push_back(n);
        }
    }
    if (strings.empty()) {
        const std::size_t n = below(random, store.entries.size());
        store.entries[n].second = Value();
        store.entries[n].second.text = plainText(random, below(random, 20));
        strings.push_back(n);
    }
    const std::size_t fileSize = store.entries.size() * 40;
    switch (store.shape) {
    case Shape::Plain:
        break;
    case Shape::Notes:
        for (std::size_t notes = between(random, 1, 4); notes > 0; --notes) {
            std::string& text = store.entries[pick(random, strings)].second.text;
            for (std::size_t ends = between(random, 1, 3); ends > 0; --ends) {
                text.insert(below(random, text.size() + 1), 1, '\n');
            }
        }
        break;
    case Shape::FirstLines:
        for (std::size_t values = between(random, 1, 3); values > 0; --values) {
            std::string& text = store.entries[pick(random, strings)].second.text;
            for (std::size_t lines = chance(random, 80) ? between(random, 1, 3) : between(random, 4, 40); lines > 0; --lines) {
                const std::size_t at = chance(random, 50) ? text.size() : below(random, text.size() + 1);
                text.insert(at, (chance(random, 50) ? "\n" : "") + firstLine(random, store.format, fileSize));
            }
        }
        break;
    case Shape::EntryText: {
        store.holder = static_cast<long>(pick(random, strings));
        const bool existing = chance(random, 70);
        store.copyKey = existing ? store.entries[below(random, store.entries.size())].first : playerKey(random);
        Value copied = randomValue(random);
        std::string text = entryText(store.format, store.copyKey, copied);
        store.copyText = sg::userdefaults::textOf(copied);
        std::string& value = store.entries[static_cast<std::size_t>(store.holder)].second.text;
        const std::string prefix = chance(random, 50) ? "" : plainText(random, below(random, 12)) + (chance(random, 50) ? "\n" : "");
        switch (below(random, 4)) {
        case 0: {
            // Whole, ending inside the value; now and then a line shaped as a first line after it.
            store.copyInside = true;
            std::string after;
            if (chance(random, 50)) {
                after = firstLine(random, store.format, fileSize);
                store.lineAfterAt = prefix.size() + text.size();
                store.lineAfterLength = after.size();
            }
            value = prefix + text + after + plainText(random, between(random, 1, 10));
            break;
        }
        case 1: {
            // One byte from whole, ending inside the value.
            const std::size_t at = below(random, text.size());
            text[at] = static_cast<char>(text[at] ^ between(random, 1, 255));
            value = prefix + text + plainText(random, between(random, 1, 10));
            break;
        }
        case 2:
            // Closing the value.
            value = prefix + text;
            break;
        default:
            // Running on over the entries after it: its own last bytes are the value's end and what follows.
            value = prefix + text.substr(0, text.size() - between(random, 1, std::min<std::size_t>(text.size() - 1, 6)));
        }
        break;
    }
    }
}

void drawLengths(Random& random, StoreCase& store, const std::string& bytes, const std::vector<Placed>& placed,
                 std::size_t lastLine);

void drawCopyVoters(Random& random, StoreCase& store, const std::string& bytes, const std::vector<Placed>& placed,
                    std::size_t lastLine);

void drawKeyCopy(Random& random, StoreCase& store, const std::vector<Placed>& placed, std::size_t lastLine);

void drawDamage(Random& random, StoreCase& store) {
    std::size_t lastLine = 0;
    const std::vector<Placed> placed = store.places(lastLine);
    const std::string bytes = store.written();
    const std::size_t n = placed.size();
    const std::size_t header = sg::userdefaults::kHeaderLength;
    const auto anyChange = [&](std::size_t from) {
        const std::size_t at = between(random, from, bytes.size() - 1);
        return changeAt(placed, lastLine, at, static_cast<std::uint8_t>(between(random, 1, 255)));
    };
    const auto entryChange = [&](std::size_t index) {
        return changeInEntry(random, store, bytes, placed[index], static_cast<long>(index));
    };
    const auto lastLineChange = [&]() {
        return changeAt(placed, lastLine, between(random, lastLine, bytes.size() - 1),
                        static_cast<std::uint8_t>(between(random, 1, 255)));
    };
    switch (store.damage) {
    case Damage::Bytes: {
        std::set<std::pair<long, std::size_t>> places;
        for (std::size_t count = between(random, 1, 3); count > 0; --count) {
            const DamageOp op = chance(random, 50) ? anyChange(store.format == Format::First && chance(random, 10) ? 0 : header)
                                                   : entryChange(below(random, n));
            if (places.insert({op.anchor, op.offset}).second) {
                store.ops.push_back(op);
            }
        }
        break;
    }
    case Damage::PerEntry: {
        std::vector<std::size_t> indices(n);
        for (std::size_t index = 0; index < n; ++index) {
            indices[index] = index;
        }
        std::shuffle(indices.begin(), indices.end(), random);
        const std::size_t roll = below(random, 10);
        const std::size_t k = store.format == Format::First || roll < 4 ? between(random, 1, std::min<std::size_t>(3, n))
                              : roll < 7                              ? between(random, 1, n)
                                                                      : n;
        indices.resize(k);
        for (std::size_t index : indices) {
            store.ops.push_back(entryChange(index));
        }
        if (store.format == Format::Current && chance(random, 20)) {
            store.ops.push_back(lastLineChange());
        }
        break;
    }
    case Damage::Flip: {
        const std::size_t end = store.format == Format::First ? lastLine : bytes.size();
        const std::size_t from = store.format == Format::First ? 0 : header;
        store.ops.push_back(changeAt(placed, lastLine, between(random, from, end - 1),
                                     static_cast<std::uint8_t>(1u << below(random, 8))));
        break;
    }
    case Damage::LastLine:
        store.ops.push_back(lastLineChange());
        break;
    case Damage::Insert:
        for (std::size_t runs = between(random, 1, 3); runs > 0; --runs) {
            DamageOp op;
            op.type = DamageOp::Type::Insert;
            op.anchor = static_cast<long>(below(random, n + 1));
            const std::size_t room = op.anchor == static_cast<long>(n) ? 0 : placed[static_cast<std::size_t>(op.anchor)].end -
                                                                                placed[static_cast<std::size_t>(op.anchor)].start;
            op.offset = room > 1 && chance(random, 50) ? between(random, 1, room - 1) : 0;
            if (chance(random, 50)) {
                for (std::size_t count = between(random, 1, 40); count > 0; --count) {
                    op.bytes += static_cast<char>(below(random, 256));
                }
            } else {
                const std::string key = chance(random, 70) ? store.entries[below(random, n)].first : playerKey(random);
                const std::string text = entryText(store.format, key, randomValue(random));
                op.bytes = text.substr(0, text.size() - 1);
                op.entryText = true;
                op.textTail = below(random, 4);
                for (std::size_t count = op.textTail; count > 0; --count) {
                    op.bytes += static_cast<char>(below(random, 256));
                }
            }
            store.ops.push_back(op);
        }
        break;
    case Damage::Lengths:
        drawLengths(random, store, bytes, placed, lastLine);
        break;
    case Damage::CopyVoters:
        drawCopyVoters(random, store, bytes, placed, lastLine);
        break;
    case Damage::Header: {
        // One byte of the header deleted, or changed (its version digit now and then into the other format's).
        DamageOp op;
        op.anchor = -1;
        op.offset = below(random, header);
        if (chance(random, 60)) {
            op.type = DamageOp::Type::Delete;
            op.length = 1;
        } else if (op.offset == header - 2 && chance(random, 30)) {
            op.mask = '1' ^ '2';
        } else {
            op.mask = static_cast<std::uint8_t>(between(random, 1, 255));
        }
        store.ops.push_back(op);
        break;
    }
    case Damage::LastLineEdit: {
        // One byte of the last line deleted, or one inserted from before its "end " to after its line end
        // (offsets past the line's first byte favoured), alone, beside a key copy or one other changed byte.
        DamageOp op;
        op.anchor = static_cast<long>(n);
        const std::size_t length = bytes.size() - lastLine;
        if (chance(random, 50)) {
            op.type = DamageOp::Type::Delete;
            op.length = 1;
            op.offset = chance(random, 30) ? below(random, 5) : below(random, length);
        } else {
            op.type = DamageOp::Type::Insert;
            op.offset = chance(random, 30) ? below(random, 6) : below(random, length + 1);
            op.bytes.assign(1, static_cast<char>(chance(random, 20) ? '\n' : below(random, 256)));
        }
        store.ops.push_back(op);
        const std::size_t roll = below(random, 100);
        if (roll < 40) {
            drawKeyCopy(random, store, placed, lastLine);
        } else if (roll < 60) {
            store.ops.push_back(chance(random, 50) ? changeAt(placed, lastLine, between(random, header, lastLine - 1),
                                                              static_cast<std::uint8_t>(between(random, 1, 255)))
                                                   : entryChange(below(random, n)));
        }
        break;
    }
    case Damage::Zero:
    case Damage::Cut: {
        const DamageOp at = anyChange(header);
        DamageOp op;
        op.type = store.damage == Damage::Zero ? DamageOp::Type::Zero : DamageOp::Type::Cut;
        op.anchor = at.anchor;
        op.offset = at.offset;
        if (store.damage == Damage::Zero) {
            op.length = chance(random, 80) ? between(random, 1, 300) : between(random, 300, 3000);
        }
        store.ops.push_back(op);
        break;
    }
    }
}

// A key or value length of one entry changed, its digits kept as many, so that the entry ends at a line
// end further on (or one of its own value); now and then its own last line end changed too (so that a
// key run on over it holds no line end), and one more byte: the last line end of the entry it lands
// in, or any byte of an entry near it.
void drawLengths(Random& random, StoreCase& store, const std::string& bytes, const std::vector<Placed>& placed,
                 std::size_t lastLine) {
    const std::size_t n = placed.size();
    for (std::size_t tries = 0; tries < 20; ++tries) {
        const std::size_t index = below(random, n);
        const Placed& entry = placed[index];
        const bool key = chance(random, 50);
        const std::size_t keyDigits = bytes.find(' ', entry.start + 2) - (entry.start + 2);
        const std::size_t from = key ? entry.start + 2 : entry.start + 3 + keyDigits;
        const std::size_t to = key ? entry.start + 2 + keyDigits : entry.lengthsEnd;
        const std::size_t old = std::stoull(bytes.substr(from, to - from));
        struct Target {
            std::size_t length, lineEnd, differing;
        };
        std::vector<Target> targets;
        const std::size_t reach = std::min(lastLine, entry.end + (chance(random, 80) ? 400 : 4000));
        for (std::size_t at = entry.key; at < reach; ++at) {
            if (bytes[at] != '\n' || at + 1 == entry.end || at + 1 + old < entry.end) {
                continue;
            }
            const std::size_t length = old + (at + 1) - entry.end;
            const std::string digits = std::to_string(length);
            if (digits.size() != to - from) {
                continue;
            }
            std::size_t differing = 0;
            for (std::size_t d = 0; d < digits.size(); ++d) {
                differing += digits[d] != bytes[from + d] ? 1 : 0;
            }
            if (differing <= 2) {
                targets.push_back({length, at, differing});
            }
        }
        std::vector<Target> single;
        for (const Target& target : targets) {
            if (target.differing == 1) {
                single.push_back(target);
            }
        }
        if (targets.empty()) {
            continue;
        }
        // A string before a note: now and then its value length reaching exactly over the note (rule 7's shape).
        std::vector<Target> overNote;
        if (!key && index + 1 < n && store.entries[index].second.kind == Kind::String &&
            store.entries[index + 1].second.text.find('\n') != std::string::npos) {
            for (const Target& target : targets) {
                if (target.lineEnd + 1 == placed[index + 1].end) {
                    overNote.push_back(target);
                }
            }
        }
        const Target& chosen = !overNote.empty() && chance(random, 50)  ? overNote.front()
                               : !single.empty() && chance(random, 80) ? pick(random, single)
                                                                       : pick(random, targets);
        const std::string digits = std::to_string(chosen.length);
        for (std::size_t d = 0; d < digits.size(); ++d) {
            if (digits[d] != bytes[from + d]) {
                store.ops.push_back(changeAt(placed, lastLine, from + d,
                                             static_cast<std::uint8_t>(digits[d] ^ bytes[from + d])));
            }
        }
        static const std::string replacements = " bis0123456789xX_:";
        const auto lineEndChange = [&](std::size_t at) {
            const char by = chance(random, 70) ? replacements[below(random, replacements.size())]
                                               : static_cast<char>(between(random, 1, 255));
            if (by != '\n') {
                store.ops.push_back(changeAt(placed, lastLine, at, static_cast<std::uint8_t>(by ^ '\n')));
            }
        };
        if (store.ops.size() < 3 && chance(random, 60)) {
            lineEndChange(entry.end - 1);
        }
        if (store.ops.size() < 3 && chance(random, 60)) {
            const auto landed = std::upper_bound(placed.begin(), placed.end(), chosen.lineEnd,
                                                 [](std::size_t place, const Placed& e) { return place < e.start; });
            const std::size_t in = static_cast<std::size_t>(landed - placed.begin()) - 1;
            const std::size_t near = std::min(n - 1, in + below(random, 3));
            if (chance(random, 50)) {
                lineEndChange(placed[near].end - 1);
            } else {
                store.ops.push_back(changeInEntry(random, store, bytes, placed[near], static_cast<long>(near)));
            }
        }
        return;
    }
    // No length of the entries tried lands on a line end: one changed byte instead.
    store.ops.push_back(changeInEntry(random, store, bytes, placed[0], 0));
}

// The places where two keys of the same length differ (none where they differ in more than two).
std::vector<std::size_t> differing(const std::string& a, const std::string& b) {
    std::vector<std::size_t> at;
    for (std::size_t n = 0; n < a.size() && a.size() == b.size() && at.size() <= 2; ++n) {
        if (a[n] != b[n]) {
            at.push_back(n);
        }
    }
    return a.size() == b.size() && at.size() <= 2 ? at : std::vector<std::size_t>();
}

// One key changed by one or two bytes into another key of the store (the made copy), and one or two
// keys between the copies changed by one byte each to sort on the made copy's side: below the key
// where the made copy comes later, above it where it comes first. Most stand in order between the keys
// just before and just after the pair (below both copies with no key before the pair, say); now and then
// one does not. A pair at the store's start with the later copy made, or at its end with the first one
// made, is drawn often (no key beyond the pair on that side). Up to three changed bytes in all.
void drawCopyVoters(Random& random, StoreCase& store, const std::string& bytes, const std::vector<Placed>& placed,
                    std::size_t lastLine) {
    const std::size_t n = placed.size();
    const auto& entries = store.entries;
    struct Pair {
        std::size_t first, later;
    };
    std::vector<Pair> pairs, atStart, atEnd;
    for (std::size_t first = 0; first < n; ++first) {
        for (std::size_t later = first + 2; later < std::min(n, first + 14); ++later) {
            if (differing(entries[first].first, entries[later].first).empty()) {
                continue;
            }
            pairs.push_back({first, later});
            if (first == 0) {
                atStart.push_back({first, later});
            }
            if (later + 1 == n) {
                atEnd.push_back({first, later});
            }
        }
    }
    for (std::size_t tries = 0; !pairs.empty() && tries < 20; ++tries) {
        const std::size_t roll = below(random, 100);
        const bool start = roll < 35 && !atStart.empty(), end = roll >= 35 && roll < 70 && !atEnd.empty();
        const Pair pair = pick(random, start ? atStart : end ? atEnd : pairs);
        const bool laterMade = start ? true : end ? false : chance(random, 50);
        const std::size_t made = laterMade ? pair.later : pair.first, real = laterMade ? pair.first : pair.later;
        const std::string& key = entries[real].first;
        const std::vector<std::size_t> copyBytes = differing(entries[made].first, key);
        // The keys just before and just after the pair (empty: none).
        const std::string low = pair.first > 0 ? entries[pair.first - 1].first : std::string();
        const std::string high = pair.later + 1 < n ? entries[pair.later + 1].first : std::string();
        const bool inOrder = chance(random, 80);
        // A key changed to stand on the made copy's side, in order or not as drawn.
        const auto wrongSide = [&](const std::string& moved) {
            const bool side = laterMade ? moved < key : moved > key;
            const bool ordered = (pair.first == 0 || moved > low) && (high.empty() || moved < high);
            return side && ordered == inOrder && moved.find('\n') == std::string::npos &&
                   !std::binary_search(entries.begin(), entries.end(), std::make_pair(moved, Value()),
                                       [](const auto& a, const auto& b) { return a.first < b.first; });
        };
        std::vector<std::size_t> inside;
        for (std::size_t index = pair.first + 1; index < pair.later; ++index) {
            inside.push_back(index);
        }
        std::shuffle(inside.begin(), inside.end(), random);
        const std::size_t wanted = between(random, 1, std::min<std::size_t>(3 - copyBytes.size(), inside.size()));
        std::vector<DamageOp> movers;
        static const std::string bytesTried = "0123456789 _AZaz~\x01\x1b\x7f\xff";
        for (std::size_t index : inside) {
            if (movers.size() == wanted) {
                break;
            }
            const std::string& old = entries[index].first;
            std::vector<std::pair<std::size_t, char>> changes;
            for (std::size_t at = 0; at < old.size(); ++at) {
                for (char by : bytesTried) {
                    std::string moved = old;
                    moved[at] = by;
                    if (by != old[at] && wrongSide(moved)) {
                        changes.emplace_back(at, by);
                    }
                }
            }
            if (!changes.empty()) {
                const auto [at, by] = pick(random, changes);
                movers.push_back(changeAt(placed, lastLine, placed[index].key + at,
                                          static_cast<std::uint8_t>(old[at] ^ by)));
            }
        }
        if (movers.empty()) {
            continue;
        }
        for (std::size_t at : copyBytes) {
            store.ops.push_back(changeAt(placed, lastLine, placed[made].key + at,
                                         static_cast<std::uint8_t>(entries[made].first[at] ^ key[at])));
        }
        store.ops.insert(store.ops.end(), movers.begin(), movers.end());
        return;
    }
    // No pair of keys one or two bytes apart with a key between that can move: one changed byte instead.
    store.ops.push_back(changeInEntry(random, store, bytes, placed[0], 0));
}

// One key changed by one byte into another key of the store, the nearer pairs drawn more often; none
// where no two keys differ in one byte.
void drawKeyCopy(Random& random, StoreCase& store, const std::vector<Placed>& placed, std::size_t lastLine) {
    const auto& entries = store.entries;
    std::vector<std::pair<std::size_t, std::size_t>> pairs;
    for (std::size_t made = 0; made < entries.size(); ++made) {
        for (std::size_t real = made >= 14 ? made - 14 : 0; real < std::min(entries.size(), made + 14); ++real) {
            if (real != made && differing(entries[made].first, entries[real].first).size() == 1) {
                pairs.emplace_back(made, real);
            }
        }
    }
    if (pairs.empty()) {
        return;
    }
    const auto [made, real] = pick(random, pairs);
    const std::size_t at = differing(entries[made].first, entries[real].first)[0];
    store.ops.push_back(changeAt(placed, lastLine, placed[made].key + at,
                                 static_cast<std::uint8_t>(entries[made].first[at] ^ entries[real].first[at])));
}

} // namespace

StoreCase CaseDrawer::draw(std::uint64_t seed) const {
    Random random(seed);
    StoreCase store;
    store.format = pick(random, options.formats);
    // last-line-edit damages the format before alone: asked for alone, it draws only that format (the format
    // still drawn from the seed, so that a case of the format before is the one it was).
    if (options.damages == std::vector<Damage>{Damage::LastLineEdit}) {
        store.format = Format::First;
    }
    store.shape = pick(random, options.shapes);
    // The current format has no damage of its own last line but changed bytes: its draws stay as they were.
    std::vector<Damage> damages = options.damages;
    if (store.format == Format::Current && damages.size() > 1) {
        damages.erase(std::remove(damages.begin(), damages.end(), Damage::LastLineEdit), damages.end());
    }
    store.damage = pick(random, damages);
    std::set<std::string> keys;
    const std::size_t count = entryCount(random, options);
    // Copies by a changed digit: a run of numbered keys like the player's (KXP_Item_count_13, _16, _19),
    // integers as the player counts them, among the other keys half the time.
    std::set<std::string> run;
    std::size_t wanted = count;
    if (store.damage == Damage::CopyVoters || (store.damage == Damage::LastLineEdit && chance(random, 50))) {
        static const std::vector<std::string> names{"Item_count_", "Score_", "Inventory_", "Character_", "Refill_"};
        const std::string name = "KXP_" + pick(random, names);
        const std::size_t step = between(random, 1, 5), first = between(random, 10, 40);
        const std::size_t length = std::min<std::size_t>(count, between(random, 3, 12));
        for (std::size_t number = first; run.size() < length && number < 100; number += step) {
            run.insert(name + std::to_string(number));
        }
        keys = run;
        wanted = chance(random, 50) ? run.size() : std::max(count, run.size());
    }
    while (keys.size() < wanted) {
        keys.insert(playerKey(random));
    }
    for (const std::string& key : keys) {
        Value value = randomValue(random);
        if (run.count(key) != 0) {
            value = Value();
            value.kind = Kind::Integer;
            value.integer = static_cast<std::int64_t>(below(random, 100000));
        }
        store.entries.emplace_back(key, value);
    }
    drawShape(random, store);
    drawDamage(random, store);
    return store;
}

} // namespace kxcheck
