/*
 * Reads a store format made of a header, length-prefixed entries and a closing `end ` line with a
 * count and a CRC-32, both intact and with a few bytes damaged. The strict path runs from
 * firstWhole through firstEntryAt, whose bounds come from firstShapeAt, until lastLineSum gives
 * the checksum of the bytes before it. For damaged bytes, headerEnd and firstLastLine find where
 * the entries start and stop, while firstLinesNear and firstMends list readings a few changes
 * away. The checksum after such changes follows from bitEffects and changesEffect without hashing
 * again. The only state kept between calls is the CRC table.
 */
#include "tools/store_checker/lib/DocumentShapes.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <limits>

namespace kxcheck {
namespace shapes {

namespace {

// Built once, on the first call, and then shared by reference; the language makes the
// initialisation of a local static run once even with several threads.
const std::array<std::uint32_t, 256>& crcTable() {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> made{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int bit = 0; bit < 8; ++bit) {
                // The reflected form of CRC-32: the low bit leaves first, so the register shifts
                // right and the polynomial is bit-reversed. The shifting in crc32 and bitEffects
                // must keep this same direction.
                c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
            }
            made[n] = c;
        }
        return made;
    }();
    return table;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isKind(char c) {
    return c == 'b' || c == 'i' || c == 's';
}

// Digits from `at` up to a byte that is not one; npos where there are none or a leading zero.
std::size_t readLength(const std::string& bytes, std::size_t& at, std::size_t limit) {
    const std::size_t from = at;
    while (at < limit && isDigit(bytes[at]) && at - from < 10) {
        ++at;
    }
    if (at == from || (at - from > 1 && bytes[from] == '0') || at - from >= 10) {
        return std::string::npos;
    }
    return static_cast<std::size_t>(std::strtoull(bytes.substr(from, at - from).c_str(), nullptr, 10));
}

// Takes an optional minus and then digits only, so `-`, `+5` and ` 5` fail before strtoll could be
// lenient about them. Leading zeros pass here, unlike in readLength.
bool wholeNumber(const std::string& text) {
    std::size_t at = text.size() > 0 && text[0] == '-' ? 1 : 0;
    // Twenty characters are enough for the longest 64-bit value, `-9223372036854775808`.
    if (at == text.size() || text.size() > 20) {
        return false;
    }
    for (; at < text.size(); ++at) {
        if (!isDigit(text[at])) {
            return false;
        }
    }
    // strtoll reports a number out of range through errno and leaves errno alone on success, so an
    // older error has to be cleared first.
    errno = 0;
    std::strtoll(text.c_str(), nullptr, 10);
    return errno == 0;
}

} // namespace

// Sums the first `length` bytes, which must not be more than `bytes` holds. Callers pass the place
// of the last line as `length`, so that the line holding the sum is not part of it.
std::uint32_t crc32(const std::string& bytes, std::size_t length) {
    const auto& table = crcTable();
    std::uint32_t c = 0xffffffffu;
    for (std::size_t n = 0; n < length; ++n) {
        // Without the cast, a byte above 0x7f could be negative as a char and spread its sign into
        // the upper bits.
        c = table[(c ^ static_cast<std::uint8_t>(bytes[n])) & 0xff] ^ (c >> 8);
    }
    return c ^ 0xffffffffu;
}

// Entry at * 8 + bit is what crc32 of a `length`-byte string changes by, under xor, when that one
// bit flips. CRC is linear under xor, so the effect depends on the bit's distance from the end and
// not on the content; the starting and final xor of crc32 cancel out.
std::vector<std::uint32_t> bitEffects(std::size_t length) {
    const auto& table = crcTable();
    std::vector<std::uint32_t> effects(length * 8);
    std::array<std::uint32_t, 8> running{};
    for (int bit = 0; bit < 8; ++bit) {
        // A flipped bit in the last byte passes through the table once, which is its whole effect.
        running[static_cast<std::size_t>(bit)] = table[1u << bit];
    }
    // Goes from the last byte to the first. After a byte's effects are stored, each running value
    // is pushed through one more zero byte, which gives the effect of the same bit one place
    // earlier. This costs one table step per bit instead of a new sum for each.
    for (std::size_t back = 0; back < length; ++back) {
        const std::size_t at = length - 1 - back;
        for (std::size_t bit = 0; bit < 8; ++bit) {
            effects[at * 8 + bit] = running[bit];
            running[bit] = table[running[bit] & 0xff] ^ (running[bit] >> 8);
        }
    }
    return effects;
}

// Gives the value in the form firstEntryAt reads it from: `1` or `0` for b, decimal for i, the
// bytes themselves for the rest. sameValue relies on this to compare values of one kind by their
// text.
std::string valueText(const Value& value) {
    switch (static_cast<char>(value.kind)) {
    case 'b':
        return value.boolean ? "1" : "0";
    case 'i':
        return std::to_string(value.integer);
    default:
        return value.text;
    }
}

// The kind counts as well: the text `1`, the number 1 and a true boolean all have the text `1` but
// are not the same value.
bool sameValue(const Value& a, const Value& b) {
    return static_cast<char>(a.kind) == static_cast<char>(b.kind) && valueText(a) == valueText(b);
}

bool sameEntries(const Entries& a, const Entries& b) {
    if (a.size() != b.size()) {
        return false;
    }
    // Pairs entries by position, so both sides must hand out equal keys in the same order. The
    // size check above keeps `right` from running past its end.
    for (auto left = a.begin(), right = b.begin(); left != a.end(); ++left, ++right) {
        if (left->first != right->first || !sameValue(left->second, right->second)) {
            return false;
        }
    }
    return true;
}

// Makes one line for a message, such as s "abc".
std::string describe(const Value& value) {
    std::string text = valueText(value);
    // Counted in bytes and cut before line ends are escaped, so the shown text can be longer than
    // 43 characters when it holds some.
    if (text.size() > 40) {
        text = text.substr(0, 40) + "...";
    }
    std::string shown;
    for (char c : text) {
        shown += c == '\n' ? std::string("\\n") : std::string(1, c);
    }
    return std::string(1, static_cast<char>(value.kind)) + " \"" + shown + "\"";
}

namespace {

// An entry's shape at a place (see firstShapeEnd): where its key starts, its lengths and its end.
struct FirstShape {
    std::size_t key;
    std::size_t keyLength;
    std::size_t valueLength;
    std::size_t end;
};

// Checks only the frame: a kind, two lengths, and line ends where the lengths say they are. For `b
// 1 1\nk1\n` the key starts at 6, both lengths are 1 and the end is 6 + 1 + 1 + 1 = 9. What key
// and value hold is left to the callers.
std::optional<FirstShape> firstShapeAt(const std::string& bytes, std::size_t at, std::size_t limit) {
    // Six bytes is the shortest first line, `b 0 0\n`; the test also keeps the two reads after it
    // within `limit`.
    if (at + 6 > limit || !isKind(bytes[at]) || bytes[at + 1] != ' ') {
        return std::nullopt;
    }
    std::size_t place = at + 2;
    const std::size_t keyLength = readLength(bytes, place, limit);
    if (keyLength == std::string::npos || place >= limit || bytes[place] != ' ') {
        return std::nullopt;
    }
    ++place;
    const std::size_t valueLength = readLength(bytes, place, limit);
    if (valueLength == std::string::npos || place >= limit || bytes[place] != '\n') {
        return std::nullopt;
    }
    ++place;
    // Subtracts from `limit` instead of adding lengths, and tests the key first so that the second
    // subtraction cannot wrap. The value uses >= because one more byte has to remain for the
    // closing line end.
    if (keyLength > limit - place || valueLength >= limit - place - keyLength) {
        return std::nullopt;
    }
    const std::size_t end = place + keyLength + valueLength + 1;
    if (bytes[end - 1] != '\n') {
        return std::nullopt;
    }
    return FirstShape{place, keyLength, valueLength, end};
}

} // namespace

// Adds to the frame the checks on content: no line end in the key, and a value that fits its kind.
// A text value may hold line ends, since its length and not a separator bounds it.
std::optional<FirstEntry> firstEntryAt(const std::string& bytes, std::size_t at, std::size_t limit) {
    const std::optional<FirstShape> shape = firstShapeAt(bytes, at, limit);
    if (!shape) {
        return std::nullopt;
    }
    const std::size_t place = shape->key;
    const std::size_t keyLength = shape->keyLength;
    const std::size_t valueLength = shape->valueLength;
    const std::size_t end = shape->end;
    FirstEntry entry;
    entry.key = bytes.substr(place, keyLength);
    if (entry.key.find('\n') != std::string::npos) {
        return std::nullopt;
    }
    const std::string text = bytes.substr(place + keyLength, valueLength);
    // The kind's underlying value is the letter in the file, which is why valueText and describe
    // can cast it back to a char.
    entry.value.kind = static_cast<decltype(entry.value.kind)>(bytes[at]);
    if (bytes[at] == 'b') {
        if (text != "0" && text != "1") {
            return std::nullopt;
        }
        entry.value.boolean = text == "1";
    } else if (bytes[at] == 'i') {
        if (!wholeNumber(text)) {
            return std::nullopt;
        }
        entry.value.integer = std::strtoll(text.c_str(), nullptr, 10);
    } else {
        entry.value.text = text;
    }
    entry.end = end;
    return entry;
}

// Asks less than firstEntryAt: the key may hold no line end, but the value is not looked at. `b 1
// 1\nk7\n` still gives 9 here although firstEntryAt refuses 7 as a boolean, so a reader can step
// over an entry whose value is damaged.
std::size_t firstShapeEnd(const std::string& bytes, std::size_t at, std::size_t limit) {
    const std::optional<FirstShape> shape = firstShapeAt(bytes, at, limit);
    const auto key = bytes.begin() + static_cast<std::ptrdiff_t>(shape ? shape->key : 0);
    // The missing shape has to be tested first: `key` is then just the start of the string, and
    // the lengths do not exist.
    if (!shape || std::find(key, key + static_cast<std::ptrdiff_t>(shape->keyLength), '\n') !=
                      key + static_cast<std::ptrdiff_t>(shape->keyLength)) {
        return std::string::npos;
    }
    return shape->end;
}

// All or nothing: the entries must fill [from, to) without a gap, and one that does not read gives
// no result at all. An empty range gives empty entries.
std::optional<Entries> firstEntriesBetween(const std::string& bytes, std::size_t from, std::size_t to) {
    Entries read;
    for (std::size_t at = from; at < to;) {
        // `to` is the limit, so an entry whose lengths reach past it is refused and the last one
        // must end exactly there.
        const std::optional<FirstEntry> entry = firstEntryAt(bytes, at, to);
        if (!entry) {
            return std::nullopt;
        }
        // When a key occurs twice, the later entry wins; firstWhole does the same.
        read[entry->key] = entry->value;
        at = entry->end;
    }
    return read;
}

// Accepts only a complete last line, such as `end 3 0a1b2c3d\n`, that ends the file. The count has
// to be readable but is not compared with anything here, and the sum is returned without being
// checked against the bytes.
std::optional<std::uint32_t> lastLineSum(const std::string& bytes, std::size_t at) {
    if (at + 4 > bytes.size() || bytes.compare(at, 4, "end ") != 0) {
        return std::nullopt;
    }
    std::size_t place = at + 4;
    if (readLength(bytes, place, bytes.size()) == std::string::npos || place >= bytes.size() || bytes[place] != ' ') {
        return std::nullopt;
    }
    ++place;
    // Eight hex digits and the line end must be exactly what is left, so trailing bytes make the
    // line unreadable.
    if (place + 9 != bytes.size() || bytes.back() != '\n') {
        return std::nullopt;
    }
    std::uint32_t sum = 0;
    for (std::size_t n = 0; n < 8; ++n) {
        const char c = bytes[place + n];
        // Upper-case hex is refused, as in the other readers of this line.
        const int digit = isDigit(c) ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : -1;
        if (digit < 0) {
            return std::nullopt;
        }
        sum = sum * 16 + static_cast<std::uint32_t>(digit);
    }
    return sum;
}

// Gives where the entries start even when the header line is damaged: kHeader when it is intact or
// has one byte changed, one less when a byte was deleted. Anything that fits neither also gives
// kHeader, so a result does not prove that a header is there.
std::size_t headerEnd(const std::string& bytes) {
    for (const std::string header : {"KXUserDefaults 1\n", "KXUserDefaults 2\n"}) {
        const std::string line = bytes.substr(0, kHeader);
        // Starts from the bytes missing in a file shorter than the header, so that a cut-off
        // header counts as changed.
        std::size_t changed = header.size() - line.size();
        for (std::size_t n = 0; n < line.size(); ++n) {
            changed += line[n] != header[n] ? 1 : 0;
        }
        // Its line end deleted: the first entry's kind stands in its place, a space after it.
        const bool lineEndGone = bytes.size() > kHeader && bytes[kHeader - 1] != '\n' && bytes[kHeader] == ' ';
        // A header that lost only its line end also differs in one place, since the next byte
        // moved up into it. Returning here would then skip the first entry's kind, so that case
        // goes on to the deletion test below.
        if (changed == 0 || (changed == 1 && !lineEndGone)) {
            return kHeader;
        }
        for (std::size_t gone = 0; gone < kHeader; ++gone) {
            // Compares with the header less each of its bytes in turn. A match means that what
            // follows begins one byte early.
            if (bytes.compare(0, kHeader - 1, std::string(header).erase(gone, 1)) == 0) {
                return kHeader - 1;
            }
        }
    }
    return kHeader;
}

// Gives entries only for a file whose checksum agrees; if the bytes run out before such a last
// line, there is no result even though the entries read well.
std::optional<Entries> firstWhole(const std::string& bytes) {
    if (bytes.compare(0, kHeader, "KXUserDefaults 1\n") != 0) {
        return std::nullopt;
    }
    Entries read;
    for (std::size_t at = kHeader; at < bytes.size();) {
        // Tried before an entry at each place. No kind is `e`, so a last line with a wrong sum
        // then fails as an entry and ends the reading.
        if (const std::optional<std::uint32_t> sum = lastLineSum(bytes, at)) {
            if (*sum == crc32(bytes, at)) {
                return read;
            }
        }
        const std::optional<FirstEntry> entry = firstEntryAt(bytes, at, bytes.size());
        if (!entry) {
            return std::nullopt;
        }
        read[entry->key] = entry->value;
        at = entry->end;
    }
    return std::nullopt;
}

// Lists the ways to read a first line at `at` with no more than `most` byte changes, trying each
// length and each place for the space between the two numbers. With `most` 1, `s 3 x\n` gives ten
// readings, value lengths 0 to 9 with one change each. One place can give many readings, and the
// caller has to choose.
std::vector<LineReading> firstLinesNear(const std::string& bytes, std::size_t at, std::size_t most,
                                        const std::string& kinds) {
    std::vector<LineReading> found;
    const auto digitsCost = [&](std::size_t from, std::size_t to) {
        std::size_t cost = 0;
        for (std::size_t n = from; n < to; ++n) {
            cost += isDigit(bytes[n]) ? 0 : 1;
        }
        return cost;
    };
    for (std::size_t length = 6; length <= 24 && at + length <= bytes.size(); ++length) {
        // Starts at at + 3 and stops early enough to leave both numbers at least one digit.
        for (std::size_t space = at + 3; space + 2 < at + length; ++space) {
            const std::size_t keyTo = space, valueFrom = space + 1, valueTo = at + length - 1;
            for (char kind : kinds) {
                const std::size_t fixed = (bytes[at] != kind) + (bytes[at + 1] != ' ') + (bytes[space] != ' ') +
                                          (bytes[valueTo] != '\n');
                // The lowest cost of this layout: wrong fixed bytes plus bytes that should be
                // digits and are not. The limit of nine digits matches readLength.
                const std::size_t base = fixed + digitsCost(at + 2, keyTo) + digitsCost(valueFrom, valueTo);
                if (base > most || keyTo - (at + 2) > 9 || valueTo - valueFrom > 9) {
                    continue;
                }
                // The digits as they stand, or each one put to another digit where one change is left.
                std::vector<std::pair<std::size_t, char>> swaps{{0, 0}};
                for (std::size_t n = at + 2; n < valueTo; ++n) {
                    if (n == space) {
                        continue;
                    }
                    const bool digit = isDigit(bytes[n]);
                    // A good digit is worth replacing only while a change is left over. It covers
                    // a length that reads well but is wrong.
                    if (digit && base == most) {
                        continue;
                    }
                    if (!digit && base == 0) {
                        continue;
                    }
                    for (char d = '0'; d <= '9'; ++d) {
                        if (d != bytes[n]) {
                            swaps.emplace_back(n, d);
                        }
                    }
                }
                // A digit of 0, the null character and not '0', marks the first item, which leaves
                // the line as it stands.
                for (const auto& [place, digit] : swaps) {
                    std::string line = bytes.substr(at, length);
                    if (digit != 0) {
                        line[place - at] = digit;
                    }
                    std::size_t changes = fixed + (digit != 0 ? 1 : 0);
                    bool usable = true;
                    // At most one digit is put in, so a layout with two bad digit places stays
                    // unusable whatever `most` allows.
                    for (std::size_t n = 2; n < length - 1; ++n) {
                        if (n != space - at && !isDigit(line[n])) {
                            usable = false;
                        }
                    }
                    if (!usable) {
                        continue;
                    }
                    const std::string key = line.substr(2, space - at - 2);
                    const std::string value = line.substr(space - at + 1, length - (space - at) - 2);
                    // readLength refuses a leading zero, so a number with one counts as one more
                    // change.
                    changes += (key.size() > 1 && key[0] == '0') + (value.size() > 1 && value[0] == '0');
                    if (changes > most) {
                        continue;
                    }
                    LineReading reading;
                    reading.kind = kind;
                    reading.keyLength = std::strtoull(key.c_str(), nullptr, 10);
                    reading.valueLength = std::strtoull(value.c_str(), nullptr, 10);
                    reading.length = length;
                    reading.changes = changes;
                    found.push_back(reading);
                }
            }
        }
    }
    return found;
}

// Finds where the last line starts, also with one byte of its `end ` changed, deleted or inserted.
// Returns the file's size when no place fits or when two fit equally well, so the caller must
// treat the size as not found.
std::size_t firstLastLine(const std::string& bytes) {
    const std::size_t size = bytes.size();
    const std::size_t from = size > 34 ? size - 34 : 0;
    // Each place that may start it, with how its `end ` reads: 0 as written, 1 one byte changed, 2 one
    // deleted or inserted.
    std::vector<std::pair<std::size_t, int>> places;
    // Goes backwards and stops at the nearest `end ` with no line end between it and the last
    // byte. The rest of the line is not checked, so a damaged count or checksum does not hide it.
    for (std::size_t at = size >= 4 ? size - 4 + 1 : 0; at-- > from;) {
        if (bytes.compare(at, 4, "end ") == 0 && bytes.find('\n', at + 4) >= size - 1) {
            places.emplace_back(at, 0);
            break;
        }
    }
    // The rest of such a line: the count's digits, a space, the checksum's eight lower-case hex digits
    // and the line end that is the file's last byte.
    const auto restReadsAsLastLine = [&](std::size_t rest) {
        // Eleven is the least that may follow: one count digit, a space, eight hex digits and the
        // line end. The test also guards the reads counted back from the end.
        if (size < 10 || rest + 11 > size || bytes[size - 10] != ' ' || bytes[size - 1] != '\n') {
            return false;
        }
        for (std::size_t n = rest; n < size - 10; ++n) {
            if (!isDigit(bytes[n])) {
                return false;
            }
        }
        for (std::size_t n = size - 9; n < size - 1; ++n) {
            if (!isDigit(bytes[n]) && (bytes[n] < 'a' || bytes[n] > 'f')) {
                return false;
            }
        }
        return true;
    };
    const std::string end = "end ";
    for (std::size_t at = from; at + 3 <= size; ++at) {
        // No line end after the bytes read as `end ` but the last byte (a changed or inserted one may be a line end).
        const auto add = [&](std::size_t length, int kind) {
            // A damaged `end ` is weak evidence, so here the rest must read in full. A place just
            // added keeps its first kind; one changed byte is tried before a deletion or
            // insertion.
            if (bytes.find('\n', at + length) == size - 1 && restReadsAsLastLine(at + length) &&
                (places.empty() || places.back().first != at)) {
                places.emplace_back(at, kind);
            }
        };
        std::size_t differing = 0;
        for (std::size_t n = 0; n < 4 && at + 4 <= size; ++n) {
            differing += bytes[at + n] != end[n] ? 1 : 0;
        }
        if (at + 4 <= size && differing == 1) {
            add(4, 1);
        }
        for (std::size_t k = 0; k < 4; ++k) {
            // `end ` without its byte k; with a byte inserted before its byte k.
            if (bytes.compare(at, 3, end.substr(0, k) + end.substr(k + 1)) == 0) {
                add(3, 2);
            }
            if (at + 5 <= size && bytes.compare(at, k, end, 0, k) == 0 && bytes.compare(at + k + 1, 4 - k, end, k, 4 - k) == 0) {
                add(5, 2);
            }
        }
    }
    if (places.size() <= 1) {
        return places.empty() ? size : places[0].first;
    }
    // Of several, the one where an entry that reads whole ends (or the entries start: only a place right
    // after a line end can be one), then by how its `end ` reads; none where two are alike by both.
    const std::size_t header = headerEnd(bytes);
    const auto wholeEndsAt = [&](std::size_t place) {
        if (place == header) {
            return true;
        }
        if (place < header || bytes[place - 1] != '\n') {
            return false;
        }
        // Tries starts from near to far, since an entry's length is known only from its first
        // line. With `place` as limit, an entry cannot reach into the supposed last line.
        for (std::size_t at = place; at-- > header;) {
            const std::optional<FirstEntry> entry = firstEntryAt(bytes, at, place);
            if (entry && entry->end == place) {
                return true;
            }
        }
        return false;
    };
    int best = 99;
    std::size_t found = size, alike = 0;
    for (const auto& [at, kind] : places) {
        // Kinds run from 0 to 2, so adding 4 puts a place without a whole entry before it behind
        // each place that has one: a deleted byte after a whole entry ranks 2, an intact `end `
        // elsewhere ranks 4.
        const int rank = (wholeEndsAt(at) ? 0 : 4) + kind;
        if (rank < best) {
            best = rank;
            found = at;
            alike = 1;
        } else if (rank == best) {
            ++alike;
        }
    }
    return alike == 1 ? found : size;
}

// Looser than lastLineSum: neither the `end ` nor the count is checked, so the sum can still be
// had from a line damaged there.
std::optional<std::uint32_t> lastLineChecksum(const std::string& bytes, std::size_t at) {
    // Its eight hex digits before its line end, the file's last byte whatever it holds, or the file's
    // last eight where a space stands before them (the file ends before its line end), after its `end `.
    const std::size_t size = bytes.size();
    if (size < 9 || at >= size) {
        return std::nullopt;
    }
    const std::size_t digits = bytes[size - 9] == ' ' ? size - 8 : size - 9;
    // The digits must lie after the four bytes of `end `, or part of the line's start would be
    // read as checksum.
    if (at + 4 > digits) {
        return std::nullopt;
    }
    std::uint32_t sum = 0;
    for (std::size_t n = digits; n < digits + 8; ++n) {
        const char c = bytes[n];
        const int digit = isDigit(c) ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : -1;
        if (digit < 0) {
            return std::nullopt;
        }
        sum = sum * 16 + static_cast<std::uint32_t>(digit);
    }
    return sum;
}

// Reads the count and the sum but does not look at the four bytes at `at`, so it also works where
// firstLastLine found an `end ` with one byte changed. The rest must be as strict as in
// lastLineSum.
std::optional<LastLineFields> lastLineFields(const std::string& bytes, std::size_t at) {
    if (at + 4 > bytes.size()) {
        return std::nullopt;
    }
    std::size_t place = at + 4;
    const std::size_t count = readLength(bytes, place, bytes.size());
    if (count == std::string::npos || place >= bytes.size() || bytes[place] != ' ') {
        return std::nullopt;
    }
    ++place;
    if (place + 9 != bytes.size() || bytes.back() != '\n') {
        return std::nullopt;
    }
    LastLineFields fields;
    fields.count = count;
    for (std::size_t n = 0; n < 8; ++n) {
        const char c = bytes[place + n];
        const int digit = isDigit(c) ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : -1;
        if (digit < 0) {
            return std::nullopt;
        }
        fields.sum = fields.sum * 16 + static_cast<std::uint32_t>(digit);
    }
    return fields;
}

namespace {

// Every string of digits as long as bytes [at, at + length) that differs from them in at most `most`
// places, with how many (a leading zero only where it stands alone).
void digitStrings(const std::string& bytes, std::size_t at, std::size_t length, std::size_t most,
                  std::vector<std::pair<std::string, std::size_t>>& out) {
    std::string current = bytes.substr(at, length);
    const auto visit = [&](auto&& self, std::size_t from, std::size_t used) -> void {
        bool digits = true;
        for (char c : current) {
            digits = digits && isDigit(c);
        }
        if (digits && (length == 1 || current[0] != '0')) {
            out.emplace_back(current, used);
        }
        if (used == most) {
            return;
        }
        // Goes on only to the right of the last change, so each set of places is tried once and no
        // string comes out twice.
        for (std::size_t n = from; n < length; ++n) {
            const char old = current[n];
            for (char d = '0'; d <= '9'; ++d) {
                // Skips the byte's own value, so `used` counts real differences.
                if (d != bytes[at + n]) {
                    current[n] = d;
                    self(self, n + 1, used + 1);
                }
            }
            // The deeper calls share `current`, so the byte must be put back before the next place
            // is tried.
            current[n] = old;
        }
    };
    visit(visit, 0, 0);
}

} // namespace

std::vector<FirstMend> firstMends(const std::string& bytes, std::size_t from, std::size_t to) {
    std::vector<FirstMend> found;
    // Seven bytes is the smallest entry: a six-byte first line, an empty key and value, and the
    // closing line end.
    if (to > bytes.size() || from >= to || to - from < 7) {
        return found;
    }
    const std::size_t total = to - from;
    const std::size_t endCost = bytes[to - 1] != '\n' ? 1 : 0;
    // notDigits[n]: the bytes among [from, from + n) that are no digit.
    std::size_t notDigits[26] = {0};
    for (std::size_t n = 0; n < 25; ++n) {
        // Places past `to` count as no digit and are not read. The running count makes the digit
        // test for each layout a subtraction.
        notDigits[n + 1] = notDigits[n] + (from + n < to && isDigit(bytes[from + n]) ? 0 : 1);
    }
    for (std::size_t line = 6; line < total && line <= 24; ++line) {
        for (std::size_t keyDigits = 1; keyDigits + 5 <= line && keyDigits <= 9; ++keyDigits) {
            // Four bytes of the line are not digits: the kind, two spaces and the line end.
            const std::size_t valueDigits = line - 4 - keyDigits;
            if (valueDigits > 9) {
                continue;
            }
            const std::size_t space = from + 2 + keyDigits, lineEnd = from + line - 1;
            const std::size_t fixed = (bytes[from + 1] != ' ') + (bytes[space] != ' ') + (bytes[lineEnd] != '\n');
            const std::size_t nonDigits = notDigits[lineEnd - from] - notDigits[2] - (isDigit(bytes[space]) ? 0 : 1);
            // One change anywhere in the first line or at its end; two only among digits, kind and end.
            const std::size_t most = fixed == 0 ? 2 : 1;
            for (char kind : std::string("bis")) {
                const std::size_t kindCost = bytes[from] != kind ? 1 : 0;
                // Besides saving work, this keeps the unsigned subtraction for `budget` from
                // wrapping.
                if (fixed + endCost + kindCost + nonDigits > most) {
                    continue;
                }
                const std::size_t budget = most - fixed - endCost - kindCost;
                // What is left for key and value together, since the range and the first line are
                // both fixed in size. Once a key length is chosen, the value length follows, so
                // only keys need to be listed.
                const std::size_t lengths = total - line - 1;
                std::vector<std::pair<std::string, std::size_t>> keys;
                digitStrings(bytes, from + 2, keyDigits, budget, keys);
                for (const auto& [keyText, keyCost] : keys) {
                    const std::size_t keyLength = std::strtoull(keyText.c_str(), nullptr, 10);
                    if (keyLength > lengths) {
                        continue;
                    }
                    const std::string valueText = std::to_string(lengths - keyLength);
                    // A value length with more or fewer digits would belong to another line
                    // length, which its own round tries.
                    if (valueText.size() != valueDigits) {
                        continue;
                    }
                    std::size_t valueCost = 0;
                    for (std::size_t n = 0; n < valueDigits; ++n) {
                        valueCost += valueText[n] != bytes[space + 1 + n] ? 1 : 0;
                    }
                    const std::size_t changes = fixed + endCost + kindCost + keyCost + valueCost;
                    // An entry that needs no change is not a mend.
                    if (keyCost + valueCost > budget || changes == 0) {
                        continue;
                    }
                    const std::string wanted = std::string(1, kind) + ' ' + keyText + ' ' + valueText + '\n';
                    std::string local = bytes.substr(from, total);
                    FirstMend mend;
                    for (std::size_t n = 0; n < wanted.size(); ++n) {
                        if (local[n] != wanted[n]) {
                            mend.changes.emplace_back(from + n, wanted[n]);
                            local[n] = wanted[n];
                        }
                    }
                    // The closing line end lies past the first line, so comparing with `wanted`
                    // does not cover it.
                    if (endCost != 0) {
                        mend.changes.emplace_back(to - 1, '\n');
                        local[total - 1] = '\n';
                    }
                    // The lengths fit by now, but the content may not: a line end in the key or a
                    // value wrong for its kind is refused here.
                    const std::optional<FirstEntry> entry = firstEntryAt(local, 0, local.size());
                    if (!entry || entry->end != total) {
                        continue;
                    }
                    mend.entry = *entry;
                    // The entry was read from a copy that starts at 0; its end is put back into
                    // the places of `bytes`, as the changes already are.
                    mend.entry.end = to;
                    found.push_back(mend);
                }
            }
        }
    }
    return found;
}

// The value to xor into crc32 of `bytes` to get the sum after the changes. `effects` must come
// from bitEffects for the same length as that sum, and each place must lie within it and be named
// only once, since each mask is taken against the original byte.
std::uint32_t changesEffect(const std::vector<std::uint32_t>& effects, const std::string& bytes,
                            const std::vector<std::pair<std::size_t, char>>& changes) {
    std::uint32_t effect = 0;
    for (const auto& [at, by] : changes) {
        // The bits that differ: `a` to `c` is 0x61 ^ 0x63 = 0x02, so only effects[at * 8 + 1] is
        // taken.
        const unsigned mask = static_cast<unsigned char>(bytes[at] ^ by);
        for (std::size_t bit = 0; bit < 8; ++bit) {
            if ((mask >> bit) & 1u) {
                effect ^= effects[at * 8 + bit];
            }
        }
    }
    return effect;
}

// Tells whether text could be mistaken for part of the format. It is broader than firstShapeAt:
// numbers may have any length or a leading zero, nothing after the first line is checked, and `end
// ` counts anywhere, as in `weekend trip`.
bool holdsFirstShapes(const std::string& text) {
    if (text.find("end ") != std::string::npos) {
        return true;
    }
    for (std::size_t at = 0; at + 6 <= text.size(); ++at) {
        if (!isKind(text[at]) || text[at + 1] != ' ' || !isDigit(text[at + 2])) {
            continue;
        }
        std::size_t place = at + 2;
        while (place < text.size() && isDigit(text[place])) {
            ++place;
        }
        if (place >= text.size() || text[place] != ' ' || place + 1 >= text.size() || !isDigit(text[place + 1])) {
            continue;
        }
        ++place;
        while (place < text.size() && isDigit(text[place])) {
            ++place;
        }
        if (place < text.size() && text[place] == '\n') {
            return true;
        }
    }
    return false;
}

// Catches what holdsFirstShapes misses, lines one byte away from a first line: after a line end,
// `b 3 4,` counts because only its line end is wrong. The start of the text is not tried, as no
// line end stands before it.
bool holdsNearFirstLine(const std::string& text) {
    // From each line end on, the bytes a first line may take: one changed byte may be any of them, a
    // line end among them included (the line then runs on into the next).
    for (std::size_t end = text.find('\n'); end != std::string::npos && end + 1 < text.size();
         end = text.find('\n', end + 1)) {
        if (!firstLinesNear(text.substr(end + 1, 25), 0, 1, "bis").empty()) {
            return true;
        }
    }
    return false;
}

// Looks for a kind, two numbers and eight lower-case hex digits, separated by spaces; the
// shortest, `b 1 1 0a1b2c3d`, is 14 bytes. Nothing is asked of what comes after the eighth digit.
bool holdsCurrentShapes(const std::string& text) {
    for (std::size_t at = 0; at + 14 <= text.size(); ++at) {
        if (!isKind(text[at]) || text[at + 1] != ' ' || !isDigit(text[at + 2])) {
            continue;
        }
        std::size_t place = at + 2;
        for (int field = 0; field < 2; ++field) {
            while (place < text.size() && isDigit(text[place])) {
                ++place;
            }
            if (field == 0) {
                if (place >= text.size() || text[place] != ' ' || place + 1 >= text.size() || !isDigit(text[place + 1])) {
                    // The break leaves only the inner loop, so npos carries the failure out to the
                    // test below, which must check it before adding 9 to `place`.
                    place = std::string::npos;
                    break;
                }
                ++place;
            }
        }
        if (place == std::string::npos || place + 9 > text.size() || text[place] != ' ') {
            continue;
        }
        bool hex = true;
        for (std::size_t n = place + 1; n < place + 9; ++n) {
            hex = hex && (isDigit(text[n]) || (text[n] >= 'a' && text[n] <= 'f'));
        }
        if (hex) {
            return true;
        }
    }
    return false;
}

} // namespace shapes
} // namespace kxcheck
