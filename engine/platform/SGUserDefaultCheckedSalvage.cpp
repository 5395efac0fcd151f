#include "engine/platform/SGUserDefaultCheckedSalvage.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <unordered_set>
#include <vector>

#include "engine/platform/SGUserDefaultCheckedReading.h"
#include "engine/platform/SGUserDefaultFormat.h"

namespace sg {
namespace userdefaults {

namespace {

// Every byte a checked entry's first line may hold ('b' is among the hex digits).
const char kCheckedLineBytes[] = "0123456789abcdefis \n";

// The shortest checked entry: "s 0 0 <check>\n" and its last line end.
constexpr std::size_t kShortestCheckedEntry = 16;

bool isLowerHexDigit(char byte) {
    return (byte >= '0' && byte <= '9') || (byte >= 'a' && byte <= 'f');
}

// The first place in the size bytes at data whose byte no checked first line holds after the bytes
// before it; the place after the line end when they begin a whole line, size when they end first.
// A line with one changed byte fails there or after it.
std::size_t checkedLineFailure(const char* data, std::size_t size) {
    if (size == 0 || !isKind(data[0])) {
        return 0;
    }
    if (size < 2 || data[1] != ' ') {
        return size < 2 ? size : 1;
    }
    std::size_t at = 2;
    for (int number = 0; number < 2; ++number) {
        const std::size_t start = at;
        std::uint64_t value = 0;
        for (; at < size && data[at] >= '0' && data[at] <= '9'; ++at) {
            const std::uint64_t digit = static_cast<std::uint64_t>(data[at] - '0');
            if ((at > start && data[start] == '0') || value > (UINT64_MAX - digit) / 10) {
                return at;
            }
            value = value * 10 + digit;
        }
        if (at == size) {
            return size;
        }
        if (at == start || data[at] != ' ') {
            return at;
        }
        ++at;
    }
    for (const std::size_t check = at; at < check + 8; ++at) {
        if (at == size) {
            return size;
        }
        if (!isLowerHexDigit(data[at])) {
            return at;
        }
    }
    if (at == size) {
        return size;
    }
    return data[at] == '\n' ? at + 1 : at;
}

// The single-byte changes found that make one entry whole: at most two are kept, as two already say
// that its check does not single one out.
struct EntryChanges {
    struct Change {
        std::size_t at;
        char byte;
    };
    Change found[2] = {};
    std::size_t count = 0;

    bool ambiguous() const { return count > 1; }
    void add(std::size_t at, char byte) {
        if (count < 2) {
            found[count] = Change{at, byte};
        }
        ++count;
    }
};

// The changes that make the entry at data whole under its first line as it reads (read): its kind, a
// digit of its check or a byte of its body (key, value, last line end) where the check's difference is
// that byte's sum, or a digit of a length, with room bytes to the file's end. (No other change to a line
// that reads leaves a line that reads.)
void changesUnderReadLine(const char* data, std::size_t room, const CheckedLine& read, EntryChanges& changes) {
    std::size_t length = 0;
    if (entryLength(read, room, length)) {
        const std::size_t bodyLength = length - read.length;
        const char* body = data + read.length;
        const char* value = body + read.keyLength;
        const bool lastLineEnd = body[bodyLength - 1] == '\n';
        const bool bodyReads = lastLineEnd && valueFault(read.kind, value, read.valueLength) == nullptr;
        std::string covered(data, read.checkAt);
        covered += '\n';
        covered.append(body, bodyLength);
        const std::uint32_t sum = checksum(covered, covered.size());
        const std::uint32_t difference = sum ^ read.check;
        for (const auto& [place, bits] : singleByteChanges(difference, covered.size())) {
            const char byte = static_cast<char>(covered[place] ^ static_cast<char>(bits));
            if (place == 0) {
                if (lastLineEnd && isKind(byte) && valueFault(byte, value, read.valueLength) == nullptr) {
                    changes.add(0, byte);
                }
                continue;
            }
            // A change to a length or a space moves the entry's end, and its line end ends the line.
            if (place <= read.checkAt) {
                continue;
            }
            const std::size_t inBody = place - read.checkAt - 1;
            std::string changedValue;
            const char* valueText = value;
            if (inBody >= read.keyLength && inBody < read.keyLength + read.valueLength) {
                changedValue.assign(value, read.valueLength);
                changedValue[inBody - read.keyLength] = byte;
                valueText = changedValue.data();
            }
            const char last = inBody + 1 == bodyLength ? byte : body[bodyLength - 1];
            if (last == '\n' && valueFault(read.kind, valueText, read.valueLength) == nullptr) {
                changes.add(read.length + inBody, byte);
            }
        }
        // A digit of the check: the bytes' sum differs from it in that digit alone.
        for (int digit = 0; bodyReads && difference != 0 && digit < 8; ++digit) {
            const std::uint32_t mask = 0xfu << (4 * (7 - digit));
            if ((difference & ~mask) == 0) {
                changes.add(read.checkAt + 1 + static_cast<std::size_t>(digit),
                            "0123456789abcdef"[(sum & mask) >> (4 * (7 - digit))]);
            }
        }
    }
    // A digit of a length: the entry then ends elsewhere, where a line end must close it.
    char line[kLongestCheckedLine];
    std::memcpy(line, data, read.length);
    const char* keyEnd = static_cast<const char*>(std::memchr(line + 2, ' ', read.checkAt - 2));
    const std::size_t keyDigits = static_cast<std::size_t>(keyEnd - line) - 2;
    for (std::size_t at = 2; at < read.checkAt && !changes.ambiguous(); ++at) {
        const char was = line[at];
        if (was == ' ') {
            continue;
        }
        const bool inKey = at < 2 + keyDigits;
        const std::size_t first = inKey ? 2 : 3 + keyDigits;
        const std::size_t last = inKey ? 1 + keyDigits : read.checkAt - 1;
        std::uint64_t place = 1;
        for (std::size_t k = at; k < last && place <= room; ++k) {
            place *= 10;
        }
        const std::uint64_t number = inKey ? read.keyLength : read.valueLength;
        const std::uint64_t other = inKey ? read.valueLength : read.keyLength;
        for (char digit = '0'; digit <= '9' && !changes.ambiguous(); ++digit) {
            if (digit == was || (digit == '0' && at == first && last > first) || place > room) {
                continue;
            }
            // The length the change gives, before the line is read again: its last byte must be a line end.
            const std::uint64_t without = number - static_cast<std::uint64_t>(was - '0') * place;
            const std::uint64_t changedNumber = without + static_cast<std::uint64_t>(digit - '0') * place;
            if (changedNumber > room || other > room || read.length + changedNumber + other + 1 > room ||
                data[read.length + changedNumber + other] != '\n') {
                continue;
            }
            line[at] = digit;
            CheckedLine changed;
            std::size_t changedLength = 0;
            if (readCheckedLine(line, read.length, changed) == nullptr && entryLength(changed, room, changedLength) &&
                data[changedLength - 1] == '\n' &&
                valueFault(read.kind, data + changed.length + changed.keyLength, changed.valueLength) == nullptr &&
                entryCheck(line, changed.checkAt, data + changed.length, changedLength - changed.length) ==
                    changed.check) {
                changes.add(at, digit);
            }
            line[at] = was;
        }
    }
}

// The changes that make the entry at data whole when its first line does not read as it is, the
// changed byte then being in that line: each byte a line holds where its reading fails and at the byte
// before, and before those a space in place of each digit and a digit in place of each space (see
// below); with room bytes to the file's end.
void changesInBrokenLine(const char* data, std::size_t room, EntryChanges& changes) {
    char line[kLongestCheckedLine];
    const std::size_t head = std::min(room, kLongestCheckedLine);
    std::memcpy(line, data, head);
    const std::size_t fails = std::min(checkedLineFailure(line, head), head - 1);
    // Under a changed check digit the bytes the check covers stay the same: their sum once per place.
    std::size_t summedPlace = head;
    std::uint32_t summed = 0;
    auto tryByte = [&](std::size_t at, char byte) {
        const char was = line[at];
        line[at] = byte;
        CheckedLine read;
        std::size_t length = 0;
        if (readCheckedLine(line, head, read) == nullptr && at < read.length && entryLength(read, room, length) &&
            data[length - 1] == '\n' &&
            valueFault(read.kind, data + read.length + read.keyLength, read.valueLength) == nullptr) {
            const bool inCheck = at > read.checkAt && at + 1 < read.length;
            if (!inCheck || summedPlace != at) {
                summed = entryCheck(line, read.checkAt, data + read.length, length - read.length);
                summedPlace = inCheck ? at : head;
            }
            if (summed == read.check) {
                changes.add(at, byte);
            }
        }
        line[at] = was;
    };
    // One changed byte makes the reading fail where it lies or at the next byte (a leading zero, a
    // length's last digit made a space), or later where it made a space a digit, joining two fields,
    // or a digit inside a length a space, splitting it (the rest then read as the next field): then a
    // space put back in place of a digit before, or a digit in place of a space.
    // Before a byte no line holds, only a line end ending the line there.
    const bool foreign = line[fails] == '\0' || std::strchr(kCheckedLineBytes, line[fails]) == nullptr;
    for (std::size_t at = fails > 0 ? fails - 1 : 0; at <= fails && !changes.ambiguous(); ++at) {
        const char* bytes = foreign && at < fails ? "\n" : kCheckedLineBytes;
        for (const char* byte = bytes; *byte != '\0' && !changes.ambiguous(); ++byte) {
            if (*byte != line[at]) {
                tryByte(at, *byte);
            }
        }
    }
    // A join leaves a line that fails on a byte other than a space; a split, on the space after the
    // rest of the length (or on a digit of a rest of eight digits or more).
    const bool joined = line[fails] != ' ';
    const bool split = line[fails] == ' ' || (line[fails] >= '0' && line[fails] <= '9');
    for (std::size_t at = 2; at + 1 < fails && !changes.ambiguous(); ++at) {
        if (joined && line[at] >= '0' && line[at] <= '9') {
            tryByte(at, ' ');
        }
        for (char digit = '0'; split && line[at] == ' ' && digit <= '9' && !changes.ambiguous(); ++digit) {
            tryByte(at, digit);
        }
    }
}

// The one change that mends an entry: the file position it puts a byte back at, that byte, and the
// byte after the mended entry.
struct EntryMend {
    std::size_t at = 0;
    char byte = 0;
    std::size_t end = 0;
};

// The entry at at mended by its own check, whatever follows it: the only single-byte change, anywhere
// in its first line, key, value or last line end, that makes it read whole with its check holding.
// Into mend, and the entry into entry (when not null); false when no change does or more than one.
bool mendOnOwnCheck(const std::string& bytes, std::size_t at, CheckedReadEntry* entry, EntryMend& mend) {
    if (at > bytes.size() || bytes.size() - at < kShortestCheckedEntry) {
        return false;
    }
    const char* data = bytes.data() + at;
    const std::size_t room = bytes.size() - at;
    EntryChanges changes;
    CheckedLine read;
    if (readCheckedLine(data, std::min(room, kLongestCheckedLine), read) == nullptr) {
        changesUnderReadLine(data, room, read, changes);
    } else {
        changesInBrokenLine(data, room, changes);
    }
    if (changes.count != 1) {
        return false;
    }
    const EntryChanges::Change change = changes.found[0];
    char line[kLongestCheckedLine];
    const std::size_t head = std::min(room, kLongestCheckedLine);
    std::memcpy(line, data, head);
    if (change.at < head) {
        line[change.at] = change.byte;
    }
    std::size_t length = 0;
    if (readCheckedLine(line, head, read) != nullptr || !entryLength(read, room, length)) {
        return false;
    }
    std::string mended(data, length);
    mended[change.at] = change.byte;
    Span span;
    if (readCheckedSpan(mended, 0, span, entry ? &entry->value : nullptr) != nullptr || span.end != length) {
        return false;
    }
    if (entry) {
        entry->key = mended.substr(span.key, span.keyLength);
        entry->mended = true;
    }
    mend = EntryMend{at + change.at, change.byte, at + length};
    return true;
}

// True when an entry whose check holds starts at at (into span).
bool checkedEntryAt(const std::string& bytes, std::size_t at, Span& span) {
    return at + 1 < bytes.size() && isKind(bytes[at]) && bytes[at + 1] == ' ' &&
           readCheckedSpan(bytes, at, span, nullptr) == nullptr;
}

// True when the three bytes at at open a checked first line, "<kind> <digit>", but for at most misses
// of them: an entry with one changed byte opens with at most one wrong.
bool opensCheckedLine(const std::string& bytes, std::size_t at, int misses) {
    if (at + 2 >= bytes.size()) {
        return false;
    }
    const int wrong = (isKind(bytes[at]) ? 0 : 1) + (bytes[at + 1] == ' ' ? 0 : 1) +
                      (bytes[at + 2] >= '0' && bytes[at + 2] <= '9' ? 0 : 1);
    return wrong <= misses;
}

// Where the last line (the trailer) of the bytes starts: where a whole one does, else where the file's
// last line does when one changed byte put back makes it whole; the end of the bytes when neither.
std::size_t lastLineStart(const std::string& bytes) {
    std::uint32_t stored = 0;
    const std::size_t trailer = findTrailer(bytes, stored);
    if (trailer != std::string::npos || bytes.size() < 2) {
        return trailer != std::string::npos ? trailer : bytes.size();
    }
    const std::size_t lineEnd = bytes.rfind('\n', bytes.size() - 2);
    const std::size_t start = lineEnd == std::string::npos ? 0 : lineEnd + 1;
    const std::size_t longest = 4 + 20 + 1 + 9;
    if (bytes.size() - start > longest) {
        return bytes.size();
    }
    std::string line = bytes.substr(start);
    for (char& byte : line) {
        const char was = byte;
        for (const char* to = "0123456789abcdefn \n"; *to != '\0'; ++to) {
            byte = *to;
            if (trailerAt(line, 0)) {
                return start;
            }
        }
        byte = was;
    }
    return bytes.size();
}

// The places in a damaged checked store's bytes where the walk finds entries: whole, mended by their
// own check, or landed on by a step over a damaged entry. Holds the bytes by reference.
class CheckedPlaces {
public:
    explicit CheckedPlaces(const std::string& file) : bytes(file), lastLine(lastLineStart(file)) {}

    // The entry at at mended by its own check (see mendOnOwnCheck) into entry (when not null) and its
    // end into end, where the change lies in no entry that starts inside it and ends after it, whose
    // check holds or that another change mends (text inside its value that reads as an entry, whole or
    // mended, is its own), and the entry ends before the last line (the header lies before every entry).
    bool mend(std::size_t at, CheckedReadEntry* entry, std::size_t& end) const {
        EntryMend found;
        if (!mendOnOwnCheck(bytes, at, entry, found) || found.end > lastLine) {
            return false;
        }
        for (std::size_t start = at + 1; start <= found.at; ++start) {
            Span span;
            EntryMend other;
            if (opensCheckedLine(bytes, start, 0) &&
                ((checkedEntryAt(bytes, start, span) && span.end > found.end) ||
                 (mendOnOwnCheck(bytes, start, nullptr, other) && other.end > found.end &&
                  (other.at != found.at || other.byte != found.byte)))) {
                return false;
            }
        }
        end = found.end;
        return true;
    }

    // True when an entry whose check holds or that is mended starts at at (its end into end).
    bool readsAt(std::size_t at, std::size_t& end) const {
        Span span;
        if (checkedEntryAt(bytes, at, span)) {
            end = span.end;
            return true;
        }
        return mend(at, nullptr, end);
    }

    // The end the lengths of the entry at at give as its first line reads; 0 when it does not read or
    // the lengths lead past the bytes.
    std::size_t lengthsEnd(std::size_t at) const {
        CheckedLine line;
        std::size_t length = 0;
        return readCheckedLine(bytes.data() + at, bytes.size() - at, line) == nullptr &&
                       entryLength(line, bytes.size() - at, length)
                   ? at + length
                   : 0;
    }

    // The end of the damaged entry at at stepped over by its own lengths as they read, where they land
    // on an entry whose check holds or that is mended, or on the trailer, and no such entry starting
    // inside the step, nor a chain of them each starting where the one before ends, reaches the landing
    // or beyond (a damaged length reaching over whole entries or into a value would lose them); 0 when
    // not.
    std::size_t stepOver(std::size_t at) const {
        const std::size_t end = lengthsEnd(at);
        std::size_t landing = 0;
        if (end == 0 || (!trailerAt(bytes, end) && !readsAt(end, landing))) {
            return 0;
        }
        // The starts of chains already followed, each ending before the landing.
        std::unordered_set<std::size_t> followed;
        for (std::size_t start = at + 1; start < end; ++start) {
            std::size_t reach = 0;
            if (followed.count(start) != 0 || !opensCheckedLine(bytes, start, 1) || !readsAt(start, reach)) {
                continue;
            }
            followed.insert(start);
            std::size_t next = 0;
            while (reach < end && followed.count(reach) == 0 && readsAt(reach, next)) {
                followed.insert(reach);
                reach = next;
            }
            if (reach >= end) {
                return 0;
            }
        }
        return end;
    }

    // The first place from at on where an entry whose check holds or that is mended starts, or the
    // trailer; the end of the bytes when there is none.
    std::size_t search(std::size_t at) const {
        std::size_t end = 0;
        while (at < bytes.size() && !trailerAt(bytes, at) && !(opensCheckedLine(bytes, at, 1) && readsAt(at, end))) {
            ++at;
        }
        return at;
    }

private:
    const std::string& bytes;
    const std::size_t lastLine;
};

} // namespace

// A walk from the header in which each entry stands on its own: taken when its check holds, else
// mended by its own check, else stepped over by its own lengths; only where none of these works is the
// next entry searched for byte by byte, so bytes inside a value the walk mended or stepped over are
// never read as entries.
std::size_t salvageChecked(const std::string& bytes, SGUserDefaultStore::Entries& out,
                           std::vector<std::string>* undecided) {
    if (undecided) {
        undecided->clear();
    }
    const CheckedPlaces places(bytes);
    CheckedReading reading;
    // The furthest end the lengths of a damaged entry the walk searched past give, where they land on
    // an entry that reads or on the trailer (a line whose lengths lead nowhere readable is only a line).
    std::size_t insideEnd = 0;
    std::size_t at = kHeaderLength;
    while (at < bytes.size() && !trailerAt(bytes, at)) {
        Span span;
        CheckedReadEntry entry;
        if (readCheckedSpan(bytes, at, span, &entry.value) == nullptr) {
            entry.key = bytes.substr(span.key, span.keyLength);
            reading.add(std::move(entry), at < insideEnd);
            at = span.end;
            continue;
        }
        std::size_t end = 0;
        if (places.mend(at, &entry, end)) {
            reading.add(std::move(entry), at < insideEnd);
            at = end;
            continue;
        }
        end = places.stepOver(at);
        if (end == 0) {
            const std::size_t reach = places.lengthsEnd(at);
            std::size_t landing = 0;
            if (reach != 0 && (trailerAt(bytes, reach) || places.readsAt(reach, landing))) {
                insideEnd = std::max(insideEnd, reach);
            }
            end = places.search(at + 1);
        }
        reading.startRun();
        at = end;
    }
    if (at < bytes.size()) {
        reading.reachTrailer();
    }
    return reading.keep(out, undecided);
}

} // namespace userdefaults
} // namespace sg
