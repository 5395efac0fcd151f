#include "engine/store/SGUserDefaultCheckedPlaces.h"

#include <algorithm>
#include <cstring>

#include "engine/store/SGCrc32.h"

namespace sg {
namespace userdefaults {

namespace {

// Every byte a checked entry's first line may hold ('b' is among the hex digits).
const char kCheckedLineBytes[] = "0123456789abcdefis \n";

// The shortest checked entry: "s 0 0 <check>\n" and its last line end.
constexpr std::size_t kShortestCheckedEntry = 16;

// Places per block of the summaries; a range of places up to twice as many is looked at one by one.
constexpr std::size_t kPlacesPerBlock = 64;

// What is known at a place.
enum : std::uint8_t {
    kWholeKnown = 1,
    kOwnMendKnown = 2,
    kReadKnown = 4,
    kReachKnown = 8,
    kWholeReachKnown = 16,
    kOwnReachKnown = 32,
    kSoleReachKnown = 64
};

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

// The lengths between a first line's kind and its check hold digits and one space. By the bytes there
// that are neither (strays) and the spaces, the cases one change can still read as two lengths, each
// with the single change it allows; every other case needs two changes or more.
struct LengthsCase {
    std::size_t strays;
    std::size_t spaces;
    int changes;
};
constexpr LengthsCase kLengthsCases[] = {
    // Two lengths as they stand: a change elsewhere, or one digit for another.
    {0, 1, 0},
    // One run of digits: a digit put back as the space between the lengths.
    {0, 0, 1},
    // Three runs of digits: a space put back as a digit, joining two of them.
    {0, 2, 1},
    // A stray and no space: the stray put back as the space.
    {1, 0, 1},
    // A stray beside the space: the stray put back as a digit.
    {1, 1, 1},
};

// The changes the lengths need by their case: 2 standing for two or more (a stray and two spaces, two
// strays, three spaces or more).
int lengthsChanges(std::size_t strays, std::size_t spaces) {
    for (const LengthsCase& lengths : kLengthsCases) {
        if (lengths.strays == strays && lengths.spaces == spaces) {
            return lengths.changes;
        }
    }
    return 2;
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


} // namespace

// The summaries' own types, outside the file's unnamed namespace as the places' summaries hold them.
namespace placesummaries {

// Of some places: of the entries mended on their own check starting at them the furthest end, and the
// furthest of those whose change is another (so the furthest with any change but one given is known).
struct MendReach {
    struct Top {
        std::size_t end = 0;
        std::size_t at = 0;
        char byte = 0;
        bool same(const Top& other) const { return at == other.at && byte == other.byte; }
    };
    Top first;
    Top second;

    void addMend(const Top& mend) {
        MendReach one;
        one.first = mend;
        merge(one);
    }
    void merge(const MendReach& other) {
        const Top candidates[4] = {first, second, other.first, other.second};
        Top best;
        for (const Top& top : candidates) {
            if (top.end > best.end) {
                best = top;
            }
        }
        Top next;
        for (const Top& top : candidates) {
            if (top.end > next.end && !top.same(best)) {
                next = top;
            }
        }
        first = best;
        second = next;
    }
    // The furthest end of a mend whose change is not the one given (0 when none).
    std::size_t furthestMendBut(std::size_t at, char byte) const {
        const Top but{0, at, byte};
        return first.same(but) ? second.end : first.end;
    }
};

// Of some places: the furthest place a chain of entries read from one of them reaches.
struct ChainReach {
    std::size_t reach = 0;
    void merge(const ChainReach& other) { reach = std::max(reach, other.reach); }
};

// Of some places: the furthest end of an entry whose check holds starting at one, where the chain of
// such entries from there reaches (the same from every place whose entry ends there), and the furthest
// place such a chain reaches from a place whose entry ends elsewhere.
struct WholeReach {
    std::size_t end = 0;
    std::size_t endChain = 0;
    std::size_t otherChain = 0;
    void merge(const WholeReach& other) {
        if (other.end == end) {
            otherChain = std::max(otherChain, other.otherChain);
        } else if (other.end > end) {
            otherChain = std::max({otherChain, endChain, other.otherChain});
            end = other.end;
            endChain = other.endChain;
        } else {
            otherChain = std::max({otherChain, other.endChain, other.otherChain});
        }
    }
};

// Summaries of the places of a file by blocks, each block summed once every place in it is known (its
// own summary from a leaf call), and a tree over the blocks for the summary of any run of them. A
// range's summary costs its two partial blocks' places, the blocks not summed yet, and the tree's depth.
template <typename Summary>
class PlaceBlocks {
public:
    explicit PlaceBlocks(std::size_t places) : m_blocks(places / kPlacesPerBlock + 1) {}

    // The summary of the places from from up to to.
    template <typename Leaf>
    Summary range(std::size_t from, std::size_t to, const Leaf& leaf) {
        Summary result;
        if (to <= from || to - from <= 2 * kPlacesPerBlock) {
            for (std::size_t place = from; place < to; ++place) {
                result.merge(leaf(place));
            }
            return result;
        }
        const std::size_t firstBlock = (from + kPlacesPerBlock - 1) / kPlacesPerBlock;
        const std::size_t endBlock = to / kPlacesPerBlock;
        for (std::size_t place = from; place < firstBlock * kPlacesPerBlock; ++place) {
            result.merge(leaf(place));
        }
        for (std::size_t place = endBlock * kPlacesPerBlock; place < to; ++place) {
            result.merge(leaf(place));
        }
        if (m_tree.empty()) {
            m_leaves = 1;
            while (m_leaves < m_blocks) {
                m_leaves *= 2;
            }
            m_tree.assign(2 * m_leaves, Summary{});
            m_next.resize(m_blocks + 1);
            for (std::size_t block = 0; block <= m_blocks; ++block) {
                m_next[block] = block;
            }
        }
        for (std::size_t block = nextUnsummed(firstBlock); block < endBlock; block = nextUnsummed(block + 1)) {
            Summary summary;
            for (std::size_t place = block * kPlacesPerBlock; place < (block + 1) * kPlacesPerBlock; ++place) {
                summary.merge(leaf(place));
            }
            std::size_t node = m_leaves + block;
            m_tree[node] = summary;
            for (node /= 2; node > 0; node /= 2) {
                m_tree[node] = m_tree[2 * node];
                m_tree[node].merge(m_tree[2 * node + 1]);
            }
            m_next[block] = block + 1;
        }
        for (std::size_t low = firstBlock + m_leaves, high = endBlock + m_leaves; low < high; low /= 2, high /= 2) {
            if (low & 1) {
                result.merge(m_tree[low++]);
            }
            if (high & 1) {
                result.merge(m_tree[--high]);
            }
        }
        return result;
    }

private:
    // The first block from block on not summed yet (m_blocks when none).
    std::size_t nextUnsummed(std::size_t block) {
        std::size_t root = block;
        while (m_next[root] != root) {
            root = m_next[root];
        }
        while (m_next[block] != root) {
            const std::size_t next = m_next[block];
            m_next[block] = root;
            block = next;
        }
        return root;
    }

    const std::size_t m_blocks;
    std::size_t m_leaves = 0;
    std::vector<Summary> m_tree;
    // Per block: itself while not summed, else a block after it nearer the next one not summed.
    std::vector<std::size_t> m_next;
};

} // namespace placesummaries

using placesummaries::ChainReach;
using placesummaries::MendReach;
using placesummaries::PlaceBlocks;
using placesummaries::WholeReach;

class CheckedPlaces::Summaries {
public:
    explicit Summaries(std::size_t places) : mends(places), chains(places), wholeChains(places) {}
    PlaceBlocks<MendReach> mends;
    PlaceBlocks<ChainReach> chains;
    PlaceBlocks<WholeReach> wholeChains;
};

CheckedPlaces::CheckedPlaces(const std::string& file)
    : m_bytes(file),
      m_lastLine(lastLineStart(file)),
      m_integers(file),
      m_known(file.size() + 1, 0),
      m_summaries(std::make_unique<Summaries>(file.size())) {}

CheckedPlaces::~CheckedPlaces() = default;

bool CheckedPlaces::valueFits(char kind, std::size_t from, std::size_t length, std::size_t changedAt,
                              char changedByte) const {
    if (kind == 'b') {
        const char byte = length != 1 ? 0 : from == changedAt ? changedByte : m_bytes[from];
        return byte == '0' || byte == '1';
    }
    return kind != 'i' || m_integers.holds(from, length, changedAt, changedByte);
}

std::uint32_t CheckedPlaces::entrySum(const char* line, std::size_t checkAt, std::size_t bodyFrom,
                                      std::size_t bodyTo) const {
    const std::uint32_t head = SGCrc32::add(SGCrc32::add(0, line, checkAt), "\n", 1);
    // A short body is summed from its bytes, and the running sums are made only for a long one.
    if (bodyTo - bodyFrom <= SGCrc32Spans::kSummedDirectly) {
        return SGCrc32::add(head, m_bytes.data() + bodyFrom, bodyTo - bodyFrom);
    }
    if (!m_spans) {
        m_spans = std::make_unique<SGCrc32Spans>(m_bytes.data(), m_bytes.size());
    }
    return SGCrc32::combine(head, m_spans->sum(bodyFrom, bodyTo), bodyTo - bodyFrom);
}

// The changes that make the entry at at whole under its first line as it reads (read): its kind, a
// digit of its check or a byte of its body (key, value, last line end) where the check's difference is
// that byte's sum, or a digit of a length. (No other change to a line that reads leaves a line that
// reads.)
void CheckedPlaces::changesUnderReadLine(std::size_t at, const CheckedLine& read, Changes& changes) const {
    const char* data = m_bytes.data() + at;
    const std::size_t room = m_bytes.size() - at;
    std::size_t length = 0;
    if (entryLength(read, room, length)) {
        const std::size_t bodyLength = length - read.length;
        const std::size_t body = at + read.length;
        const std::size_t value = body + read.keyLength;
        const bool lastLineEnd = data[length - 1] == '\n';
        const bool bodyReads = lastLineEnd && valueFits(read.kind, value, read.valueLength);
        const std::uint32_t sum = entrySum(data, read.checkAt, body, at + length);
        const std::uint32_t difference = sum ^ read.check;
        // The bytes the check covers: the line up to its check, a line end, the body.
        const std::size_t covered = read.checkAt + 1 + bodyLength;
        for (const auto& [place, bits] : SGCrc32::singleByteChanges(difference, covered)) {
            if (place == 0) {
                const char byte = static_cast<char>(data[0] ^ static_cast<char>(bits));
                if (lastLineEnd && isKind(byte) && valueFits(byte, value, read.valueLength)) {
                    changes.add(0, byte);
                }
                continue;
            }
            // A change to a length or a space moves the entry's end, and its line end ends the line.
            if (place <= read.checkAt) {
                continue;
            }
            const std::size_t inBody = place - read.checkAt - 1;
            const char byte = static_cast<char>(m_bytes[body + inBody] ^ static_cast<char>(bits));
            const char last = inBody + 1 == bodyLength ? byte : data[length - 1];
            if (last == '\n' && valueFits(read.kind, value, read.valueLength, body + inBody, byte)) {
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
    for (std::size_t place = 2; place < read.checkAt && !changes.ambiguous(); ++place) {
        const char was = line[place];
        if (was == ' ') {
            continue;
        }
        const bool inKey = place < 2 + keyDigits;
        const std::size_t first = inKey ? 2 : 3 + keyDigits;
        const std::size_t last = inKey ? 1 + keyDigits : read.checkAt - 1;
        std::uint64_t power = 1;
        for (std::size_t k = place; k < last && power <= room; ++k) {
            power *= 10;
        }
        const std::uint64_t number = inKey ? read.keyLength : read.valueLength;
        const std::uint64_t other = inKey ? read.valueLength : read.keyLength;
        for (char digit = '0'; digit <= '9' && !changes.ambiguous(); ++digit) {
            if (digit == was || (digit == '0' && place == first && last > first) || power > room) {
                continue;
            }
            // The length the change gives, before the line is read again: its last byte must be a line end.
            const std::uint64_t without = number - static_cast<std::uint64_t>(was - '0') * power;
            const std::uint64_t changedNumber = without + static_cast<std::uint64_t>(digit - '0') * power;
            if (changedNumber > room || other > room || read.length + changedNumber + other + 1 > room ||
                data[read.length + changedNumber + other] != '\n') {
                continue;
            }
            line[place] = digit;
            CheckedLine changed;
            std::size_t changedLength = 0;
            if (readCheckedLine(line, read.length, changed) == nullptr && entryLength(changed, room, changedLength) &&
                data[changedLength - 1] == '\n' &&
                valueFits(read.kind, at + changed.length + changed.keyLength, changed.valueLength) &&
                entrySum(line, changed.checkAt, at + changed.length, at + changedLength) == changed.check) {
                changes.add(place, digit);
            }
            line[place] = was;
        }
    }
}

// The changes that make the entry at at whole when its first line does not read as it is, the changed
// byte then being in that line: each byte a line holds where its reading fails and at the byte before,
// and before those a space in place of each digit and a digit in place of each space (see below).
void CheckedPlaces::changesInBrokenLine(std::size_t at, Changes& changes) const {
    const char* data = m_bytes.data() + at;
    const std::size_t room = m_bytes.size() - at;
    char line[kLongestCheckedLine];
    const std::size_t head = std::min(room, kLongestCheckedLine);
    std::memcpy(line, data, head);
    const std::size_t fails = std::min(checkedLineFailure(line, head), head - 1);
    // Under a changed check digit the bytes the check covers stay the same: their sum once per place.
    std::size_t summedPlace = head;
    std::uint32_t summed = 0;
    auto tryByte = [&](std::size_t place, char byte) {
        const char was = line[place];
        line[place] = byte;
        CheckedLine read;
        std::size_t length = 0;
        if (readCheckedLine(line, head, read) == nullptr && place < read.length && entryLength(read, room, length) &&
            data[length - 1] == '\n' && valueFits(read.kind, at + read.length + read.keyLength, read.valueLength)) {
            const bool inCheck = place > read.checkAt && place + 1 < read.length;
            if (!inCheck || summedPlace != place) {
                summed = entrySum(line, read.checkAt, at + read.length, at + length);
                summedPlace = inCheck ? place : head;
            }
            if (summed == read.check) {
                changes.add(place, byte);
            }
        }
        line[place] = was;
    };
    // One changed byte makes the reading fail where it lies or at the next byte (a leading zero, a
    // length's last digit made a space), or later where it made a space a digit, joining two fields,
    // or a digit inside a length a space, splitting it (the rest then read as the next field): then a
    // space put back in place of a digit before, or a digit in place of a space.
    // Before a byte no line holds, only a line end ending the line there.
    const bool foreign = line[fails] == '\0' || std::strchr(kCheckedLineBytes, line[fails]) == nullptr;
    // A changed byte other than a line end leaves the line ending at its first line end from the place
    // its reading fails on (no byte before that place is one; a line end there that the change replaces
    // does not count), and the line's bytes before it must be one change from a line's: where they are
    // not, only a line end put in can make the line read.
    const auto endFits = [&](std::size_t from) {
        const auto* lineEnd = from < head ? static_cast<const char*>(std::memchr(line + from, '\n', head - from)) : nullptr;
        if (lineEnd == nullptr || lineEnd - line < static_cast<std::ptrdiff_t>(kShortestCheckedEntry) - 2) {
            return false;
        }
        // Its kind, the space after it, the space and the digits of the check: one wrong at most.
        int wrong = (isKind(line[0]) ? 0 : 1) + (line[1] == ' ' ? 0 : 1) + (lineEnd[-9] == ' ' ? 0 : 1);
        for (const char* digit = lineEnd - 8; digit < lineEnd && wrong < 2; ++digit) {
            wrong += isLowerHexDigit(*digit) ? 0 : 1;
        }
        // The lengths between: digits and one space (see kLengthsCases).
        std::size_t strays = 0;
        std::size_t spaces = 0;
        for (const char* byte = line + 2; byte < lineEnd - 9 && strays < 2; ++byte) {
            strays += *byte == ' ' || (*byte >= '0' && *byte <= '9') ? 0 : 1;
            spaces += *byte == ' ' ? 1 : 0;
        }
        return wrong + lengthsChanges(strays, spaces) < 2;
    };
    const bool fitsBefore = endFits(fails);
    const bool fitsAt = line[fails] == '\n' ? endFits(fails + 1) : fitsBefore;
    for (std::size_t place = fails > 0 ? fails - 1 : 0; place <= fails && !changes.ambiguous(); ++place) {
        const bool fits = place == fails ? fitsAt : fitsBefore;
        const char* bytes = (foreign && place < fails) || !fits ? "\n" : kCheckedLineBytes;
        for (const char* byte = bytes; *byte != '\0' && !changes.ambiguous(); ++byte) {
            if (*byte != line[place]) {
                tryByte(place, *byte);
            }
        }
    }
    // A join leaves a line that fails on a byte other than a space; a split, on the space after the
    // rest of the length (or on a digit of a rest of eight digits or more).
    const bool joined = line[fails] != ' ';
    const bool split = line[fails] == ' ' || (line[fails] >= '0' && line[fails] <= '9');
    for (std::size_t place = 2; fitsBefore && place + 1 < fails && !changes.ambiguous(); ++place) {
        if (joined && line[place] >= '0' && line[place] <= '9') {
            tryByte(place, ' ');
        }
        for (char digit = '0'; split && line[place] == ' ' && digit <= '9' && !changes.ambiguous(); ++digit) {
            tryByte(place, digit);
        }
    }
}

std::size_t CheckedPlaces::ownMends(std::size_t at, Mend (&found)[2]) const {
    if ((m_known[at] & kOwnMendKnown) == 0) {
        m_known[at] |= kOwnMendKnown;
        Mend own[2];
        const std::size_t count = findOwnMends(at, own);
        if (count == 1 || count == 2) {
            Found& place = m_found[at];
            place.ownMends = static_cast<std::uint8_t>(count);
            place.ownMend = own[0];
            if (count == 2) {
                m_secondMends[at] = own[1];
            }
        }
    }
    const auto place = m_found.find(at);
    const std::size_t count = place == m_found.end() ? 0 : place->second.ownMends;
    if (count > 0) {
        found[0] = place->second.ownMend;
    }
    if (count == 2) {
        found[1] = m_secondMends.at(at);
    }
    return count;
}

bool CheckedPlaces::mendOnOwnCheck(std::size_t at, Mend& mend) const {
    Mend found[2];
    return chooseMend(ownMends(at, found), found, mend);
}

bool CheckedPlaces::chooseMend(std::size_t count, const Mend (&found)[2], Mend& mend) const {
    if (count == 1) {
        mend = found[0];
        return true;
    }
    if (count != 2 || found[0].end == found[1].end) {
        return false;
    }
    const Mend& nearer = found[0].end < found[1].end ? found[0] : found[1];
    const Mend& further = found[0].end < found[1].end ? found[1] : found[0];
    if (soleReachFrom(nearer.end) < std::min(further.end, m_lastLine)) {
        return false;
    }
    mend = nearer;
    return true;
}

std::size_t CheckedPlaces::findOwnMends(std::size_t at, Mend (&found)[2]) const {
    if (at > m_bytes.size() || m_bytes.size() - at < kShortestCheckedEntry) {
        return 0;
    }
    const char* data = m_bytes.data() + at;
    const std::size_t room = m_bytes.size() - at;
    Changes changes;
    CheckedLine read;
    if (readCheckedLine(data, std::min(room, kLongestCheckedLine), read) == nullptr) {
        changesUnderReadLine(at, read, changes);
    } else {
        changesInBrokenLine(at, changes);
    }
    if (changes.ambiguous()) {
        return 3;
    }
    std::size_t count = 0;
    for (std::size_t n = 0; n < changes.count; ++n) {
        if (mendReads(at, changes.found[n], found[count])) {
            ++count;
        }
    }
    return count;
}

// A change found is checked once more as the mended bytes read: the line as changed, its lengths, its
// last line end, its value and its check (the body's sum with the change's own added).
bool CheckedPlaces::mendReads(std::size_t at, const Changes::Change& change, Mend& mend) const {
    const char* data = m_bytes.data() + at;
    const std::size_t room = m_bytes.size() - at;
    char line[kLongestCheckedLine];
    const std::size_t head = std::min(room, kLongestCheckedLine);
    std::memcpy(line, data, head);
    if (change.at < head) {
        line[change.at] = change.byte;
    }
    CheckedLine read;
    std::size_t length = 0;
    if (readCheckedLine(line, head, read) != nullptr || !entryLength(read, room, length)) {
        return false;
    }
    const std::size_t changedAt = at + change.at;
    const char last = change.at + 1 == length ? change.byte : data[length - 1];
    if (last != '\n' ||
        !valueFits(read.kind, at + read.length + read.keyLength, read.valueLength, changedAt, change.byte)) {
        return false;
    }
    std::uint32_t sum = entrySum(line, read.checkAt, at + read.length, at + length);
    if (change.at >= read.length) {
        const auto bits = static_cast<std::uint8_t>(m_bytes[changedAt] ^ change.byte);
        sum ^= SGCrc32::byteChange(bits, at + length - 1 - changedAt);
    }
    if (sum != read.check) {
        return false;
    }
    mend = Mend{changedAt, change.byte, at + length};
    return true;
}

bool CheckedPlaces::findWhole(std::size_t at, std::size_t& end) const {
    if (at + 1 >= m_bytes.size() || !isKind(m_bytes[at]) || m_bytes[at + 1] != ' ') {
        return false;
    }
    const char* data = m_bytes.data() + at;
    const std::size_t room = m_bytes.size() - at;
    CheckedLine line;
    std::size_t length = 0;
    if (readCheckedLine(data, room, line) == nullptr && entryLength(line, room, length) && data[length - 1] == '\n' &&
        valueFits(line.kind, at + line.length + line.keyLength, line.valueLength) &&
        entrySum(data, line.checkAt, at + line.length, at + length) == line.check) {
        end = at + length;
        return true;
    }
    return false;
}

bool CheckedPlaces::wholeAt(std::size_t at, std::size_t& end) const {
    if (at + 1 >= m_bytes.size() || !isKind(m_bytes[at]) || m_bytes[at + 1] != ' ') {
        return false;
    }
    if ((m_known[at] & kWholeKnown) == 0) {
        m_known[at] |= kWholeKnown;
        std::size_t found = 0;
        if (findWhole(at, found)) {
            m_found[at].whole = found;
        }
    }
    const auto found = m_found.find(at);
    if (found == m_found.end() || found->second.whole == 0) {
        return false;
    }
    end = found->second.whole;
    return true;
}

bool CheckedPlaces::reachedPast(std::size_t at, std::size_t last, const Mend& mend) const {
    const MendReach reach = m_summaries->mends.range(at + 1, last + 1, [this](std::size_t place) {
        MendReach own;
        Mend other;
        // A mend whose end passes the last line's start is refused itself, so it refuses no other.
        if (opensCheckedLine(m_bytes, place, 0) && mendOnOwnCheck(place, other) && other.end <= m_lastLine) {
            own.addMend(MendReach::Top{other.end, other.at, other.byte});
        }
        return own;
    });
    const std::size_t furthest = reach.furthestMendBut(mend.at, mend.byte);
    return furthest > mend.end && furthest > ownReachFrom(mend.end);
}

template <typename Reads>
std::size_t CheckedPlaces::chainStop(std::size_t at, std::uint8_t known, std::size_t Found::*stopAt,
                                     Reads reads) const {
    std::vector<std::size_t> chain;
    std::size_t stop = at;
    for (std::size_t place = at;;) {
        if ((m_known[place] & known) != 0) {
            stop = m_found.at(place).*stopAt;
            break;
        }
        const std::size_t end = reads(place);
        if (end == 0) {
            stop = place;
            break;
        }
        chain.push_back(place);
        place = end;
    }
    for (const std::size_t place : chain) {
        m_found[place].*stopAt = stop;
        m_known[place] |= known;
    }
    return stop;
}

std::size_t CheckedPlaces::wholeReachFrom(std::size_t at) const {
    return chainStop(at, kWholeReachKnown, &Found::wholeReach, [this](std::size_t place) {
        std::size_t end = 0;
        return wholeAt(place, end) ? end : 0;
    });
}

std::size_t CheckedPlaces::soleReachFrom(std::size_t at) const {
    return chainStop(at, kSoleReachKnown, &Found::soleReach, [this](std::size_t place) {
        std::size_t end = 0;
        Mend found[2];
        if (wholeAt(place, end)) {
            return end;
        }
        return ownMends(place, found) == 1 && found[0].end <= m_lastLine ? found[0].end : 0;
    });
}

std::size_t CheckedPlaces::ownReachFrom(std::size_t at) const {
    return chainStop(at, kOwnReachKnown, &Found::ownReach, [this](std::size_t place) {
        std::size_t end = 0;
        Mend own;
        if (wholeAt(place, end)) {
            return end;
        }
        return mendOnOwnCheck(place, own) && own.end <= m_lastLine ? own.end : 0;
    });
}

// A chance change that makes a damaged entry's check hold (odds of about its length x 255 / 2^32)
// can lie in a whole entry its damaged lengths reach over: a chain of them then passes the change and
// reaches the end, its first entry ending before it; or its lengths end inside a whole entry, which
// then ends past the end. Where the change is the damage, a whole entry holding it or starting after
// it is text of the value: it ends at the end, or past it only over the entries the walk reads from
// there on (whole, or mended on their own check).
bool CheckedPlaces::chainedOver(std::size_t at, const Mend& mend) const {
    const auto leaf = [this](std::size_t place) {
        WholeReach own;
        if (opensCheckedLine(m_bytes, place, 0) && wholeAt(place, own.end)) {
            own.endChain = wholeReachFrom(place);
        }
        return own;
    };
    const WholeReach before = m_summaries->wholeChains.range(at + 1, mend.at + 1, leaf);
    const std::size_t furthest = std::max(before.end, m_summaries->wholeChains.range(mend.at + 1, mend.end, leaf).end);
    if (furthest > mend.end && furthest > ownReachFrom(mend.end)) {
        return true;
    }
    // The entry ending furthest, at the end or past it, holds the change: its chain is that text's.
    const std::size_t chain = before.end >= mend.end ? before.otherChain : std::max(before.endChain, before.otherChain);
    return chain >= mend.end;
}

bool CheckedPlaces::mend(std::size_t at, CheckedReadEntry* entry, std::size_t& end) const {
    // The walk asks once for each place it stands on, and asks nothing before it afterwards: what it
    // finds there is kept only where another question found it first.
    Mend found;
    Mend changes[2];
    const bool own = entry != nullptr && (m_known[at] & kOwnMendKnown) == 0
                         ? chooseMend(findOwnMends(at, changes), changes, found)
                         : mendOnOwnCheck(at, found);
    if (!own || found.end > m_lastLine || reachedPast(at, found.at, found) || chainedOver(at, found)) {
        return false;
    }
    if (entry) {
        readEntry(at, &found, *entry);
        entry->mended = true;
    }
    end = found.end;
    return true;
}

void CheckedPlaces::readEntry(std::size_t at, const Mend* change, CheckedReadEntry& entry) const {
    const std::size_t room = m_bytes.size() - at;
    char line[kLongestCheckedLine];
    const std::size_t head = std::min(room, kLongestCheckedLine);
    std::memcpy(line, m_bytes.data() + at, head);
    if (change && change->at - at < head) {
        line[change->at - at] = change->byte;
    }
    CheckedLine read;
    readCheckedLine(line, head, read);
    // The key and value are read where they stand; copied only where the change lies in them.
    const std::size_t key = at + read.length;
    const std::size_t bodyLength = read.keyLength + read.valueLength;
    const char* body = m_bytes.data() + key;
    std::string mended;
    if (change && change->at >= key && change->at - key < bodyLength) {
        mended.assign(body, bodyLength);
        mended[change->at - key] = change->byte;
        body = mended.data();
    }
    entry.key.assign(body, read.keyLength);
    entry.value = valueOf(read.kind, body + read.keyLength, read.valueLength);
}

bool CheckedPlaces::whole(std::size_t at, CheckedReadEntry& entry, std::size_t& end) const {
    // A place the walk stands on was asked about before only where a question over a range found it.
    if (!((m_known[at] & kWholeKnown) != 0 ? wholeAt(at, end) : findWhole(at, end))) {
        return false;
    }
    readEntry(at, nullptr, entry);
    return true;
}

bool CheckedPlaces::readsAt(std::size_t at, std::size_t& end) const {
    if (at >= m_bytes.size()) {
        return false;
    }
    if ((m_known[at] & kReadKnown) == 0) {
        m_known[at] |= kReadKnown;
        std::size_t read = 0;
        if (wholeAt(at, read) || mend(at, nullptr, read)) {
            m_found[at].readEnd = read;
        }
    }
    const auto found = m_found.find(at);
    if (found == m_found.end() || found->second.readEnd == 0) {
        return false;
    }
    end = found->second.readEnd;
    return true;
}

std::size_t CheckedPlaces::lengthsEnd(std::size_t at) const {
    CheckedLine line;
    std::size_t length = 0;
    return readCheckedLine(m_bytes.data() + at, m_bytes.size() - at, line) == nullptr &&
                   entryLength(line, m_bytes.size() - at, length)
               ? at + length
               : 0;
}

// The places of the chain are followed until one is known or does not read; all then stop there.
std::size_t CheckedPlaces::reachFrom(std::size_t at) const {
    // at reads; each place after it reads where an entry's first line opens there and readsAt reads it.
    return chainStop(at, kReachKnown, &Found::reach, [this, at](std::size_t place) -> std::size_t {
        if (place == at) {
            return m_found.at(at).readEnd;
        }
        std::size_t end = 0;
        return opensCheckedLine(m_bytes, place, 1) && readsAt(place, end) ? end : 0;
    });
}

std::size_t CheckedPlaces::stepOver(std::size_t at) const {
    const std::size_t end = lengthsEnd(at);
    std::size_t landing = 0;
    if (end == 0 || (!trailerAt(m_bytes, end) && !readsAt(end, landing))) {
        return 0;
    }
    // A chain reaches the landing or beyond exactly when the place it stops at does.
    const ChainReach chains = m_summaries->chains.range(at + 1, end, [this](std::size_t place) {
        ChainReach own;
        std::size_t read = 0;
        if (opensCheckedLine(m_bytes, place, 1) && readsAt(place, read)) {
            own.reach = reachFrom(place);
        }
        return own;
    });
    return chains.reach >= end ? 0 : end;
}

std::size_t CheckedPlaces::search(std::size_t at) const {
    std::size_t end = 0;
    while (at < m_bytes.size() && !trailerAt(m_bytes, at) && !(opensCheckedLine(m_bytes, at, 1) && readsAt(at, end))) {
        ++at;
    }
    return at;
}

} // namespace userdefaults
} // namespace sg
