/*
 * Judges one damaged store case against a fixed table of promises about what can still be read
 * from it. judge and judgeOne build a Facts, which writes the store out, damages it, reads the
 * bytes back and keeps what the checks share. judgeSentence then decides, by the sentence's index,
 * whether the case meets the conditions and what broke the promise, and verdict turns that into
 * Unmet, Holds, Broken or Excused. That index ties it together: a row of kSentences, the case
 * label in judgeSentence and the position in names, texts and judge's list must stay in step.
 */
#include "tools/store_checker/lib/PromiseSentences.h"

#include <algorithm>
#include <set>

#include "engine/store/SGUserDefaultFormat.h"

namespace kxcheck {

namespace {

using sg::userdefaults::isKind;
using sg::userdefaults::kHeaderLength;
using sg::userdefaults::textOf;
// Besides a failed search, this also stands for "no place" here: a patchAt that matches no byte, a
// keyEnd that sets no limit, and a lineAfterAt that names no line.
constexpr std::size_t npos = std::string::npos;

// The sentences, each a name and a short quote of the document.
struct Sentence {
    const char* name;
    const char* text;
};

// A row's position is its sentence number: 0 to 9 speak of the current format, 10 and 11 of both,
// 12 to 20 of the first. A row put in the middle shifts the later ones onto the wrong case labels
// of judgeSentence, and a row without a label gets the default Judgement.
const Sentence kSentences[] = {
    {"current.each-entry-one-byte",
     "any number of entries, each with one changed byte wherever it lies, read as written; a changed byte of the "
     "last line costs nothing"},
    {"current.three-bytes.one-changed-byte", "up to three changed bytes: every entry with one changed byte reads as written"},
    {"current.three-bytes.untouched-value", "up to three changed bytes: no untouched entry is read with another value"},
    {"current.three-bytes.own-keys", "up to three changed bytes: no key is read but the store's own or a damaged entry's own"},
    {"current.three-bytes.untouched-kept",
     "no key or value holds a line end: no untouched entry is lost, but for the chance mend of changed lengths"},
    {"current.three-bytes.two-changed",
     "an entry with two or more changed bytes is lost, or read with its changed bytes (and the mend's) wrong"},
    {"current.limits.one-byte", "one changed byte: text inside values never keeps an entry from reading as written"},
    {"current.limits.entry-text-mend",
     "one entry's text inside a value never stops the mend of that value's entry with one changed byte, and costs no "
     "other entry with one changed byte"},
    {"current.limits.copy-inside",
     "a copy of one entry's text ending inside a value: no untouched entry read with the copy's value, every entry "
     "with one changed byte as written, no key read that was not written"},
    {"current.limits.inserted",
     "bytes inserted between or into entries, up to three runs of random bytes or one run of an entry's text less "
     "its last line end followed by two or more bytes, the first not a line end, never lose an untouched entry nor "
     "give it another value"},
    {"file.cut", "a file cut short: every entry it still holds, each with its own value"},
    {"file.zeroed", "a run of zeroed bytes: every entry the file still holds, each with its own value"},
    {"first.flipped-bit",
     "one flipped bit within 11,450 bytes is read as written, unless another flipped bit with one other checksum "
     "digit also reads the file whole"},
    {"first.last-line", "one changed byte of the last line alone reads every entry as written"},
    {"first.three-bytes.untouched-value", "up to three changed bytes: no untouched entry is read with another value"},
    {"first.three-bytes.no-line-end-key", "up to three changed bytes: no key holding a line end is read"},
    {"first.three-bytes.own-keys", "a key that was never written is read only out of a damaged entry"},
    {"first.three-bytes.untouched-kept",
     "an untouched entry whose value holds no line end is kept, unless a changed byte made another entry's key its key"},
    {"first.three-bytes.note-kept",
     "an untouched note is kept where the damage on each side lies in the one entry next to it, at most one changed "
     "byte of its first line and last line end, unless the entry before reads as a string holding the note or a "
     "changed byte made another entry's key its key"},
    {"first.limits.no-line-end-key", "text shaped as entries never brings a key holding a line end"},
    {"first.limits.copy-value",
     "an entry copied into another entry's value is never given the text's value where no damaged key stands "
     "between the two copies"},
};
constexpr std::size_t kCount = sizeof kSentences / sizeof kSentences[0];

// Values of different kinds count as different even when their texts are equal, so an entry read
// back with its kind changed is not taken as read as written.
bool sameValue(const Value& a, const Value& b) {
    return a.kind == b.kind && textOf(a) == textOf(b);
}

// "<kind> <digit>" or "end " in the text.
bool holdsShapedText(const std::string& text) {
    // The bound is written as a sum because size() is unsigned: size() - 2 would wrap round for an
    // empty or one-byte text and the loop would read past its end.
    for (std::size_t at = 0; at + 2 < text.size(); ++at) {
        if (isKind(text[at]) && text[at + 1] == ' ' && text[at + 2] >= '0' && text[at + 2] <= '9') {
            return true;
        }
    }
    return text.find("end ") != npos;
}

// The bytes [from, to) read as one first-format entry "<kind> <key> <value>\n" key value "\n" ending at
// to, with the byte at patchAt read as patch; its key ends at keyEnd or before (npos: anywhere), its kind
// is 's' where asString.
bool readsExactly(const std::string& bytes, std::size_t from, std::size_t to, std::size_t keyEnd, bool asString,
                  std::size_t patchAt, char patch) {
    // Every look at the bytes goes through this, so one changed byte can be tried without copying
    // the string. With patchAt at npos no place matches and the bytes are read as they stand.
    const auto at = [&](std::size_t place) { return place == patchAt ? patch : bytes[place]; };
    // The shortest entry is seven bytes: kind, space, one digit, space, one digit, line end, then
    // an empty key and value and the closing line end. Checking to against the size here keeps the
    // later reads in range.
    if (to < from + 7 || to > bytes.size()) {
        return false;
    }
    const char kind = at(from);
    if (!(asString ? kind == 's' : isKind(kind)) || at(from + 1) != ' ' || at(to - 1) != '\n') {
        return false;
    }
    std::size_t cursor = from + 2;
    std::uint64_t lengths[2] = {0, 0};
    for (int which = 0; which < 2; ++which) {
        const std::size_t first = cursor;
        // The digits of both lengths must lie within 46 bytes of the start. Two lengths of 18
        // digits, the longest accepted, make a first line of 2 + 18 + 1 + 18 + 1 = 40 bytes, so
        // this bound cuts off no line the next check would pass.
        while (cursor < to && cursor < from + 46 && at(cursor) >= '0' && at(cursor) <= '9') {
            lengths[which] = lengths[which] * 10 + static_cast<std::uint64_t>(at(cursor) - '0');
            ++cursor;
        }
        // At most 18 digits keeps each length, and the sum of both, far inside 64 bits, so the
        // addition below cannot wrap. A leading zero is refused, while a lone "0" is a valid
        // length. The cursor is compared with to before the byte there is read.
        if (cursor == first || cursor - first > 18 || (cursor - first > 1 && at(first) == '0') || cursor >= to ||
            at(cursor) != (which == 0 ? ' ' : '\n')) {
            return false;
        }
        ++cursor;
    }
    // The two lengths and the closing line end must fill the range exactly. For "s 3 2\nabchi\n"
    // the cursor stands at 6 and to is 12, so 3 + 2 + 1 == 6 holds; with "s 3 3" it would be 7 and
    // fail.
    return lengths[0] + lengths[1] + 1 == to - cursor && (keyEnd == npos || cursor + lengths[0] <= keyEnd);
}

// The fewest changed bytes (0, 1, or 2 for more) of its first line and last line end with which
// [from, to) reads as one first-format entry (see readsExactly).
std::size_t changesToEndAt(const std::string& bytes, std::size_t from, std::size_t to, std::size_t keyEnd, bool asString) {
    if (readsExactly(bytes, from, to, keyEnd, asString, npos, 0)) {
        return 0;
    }
    // These are the bytes tried in place of a damaged one: digits, the space and the line end that
    // shape the first line, and letters for the kind. A byte outside this list is not tried as a
    // repair.
    static const std::string candidates = "0123456789 \nbis";
    std::vector<std::size_t> places;
    for (std::size_t place = from; place < std::min(to, from + 46); ++place) {
        places.push_back(place);
    }
    // The closing line end usually lies beyond the first 46 bytes, so it is added by itself. In a
    // short entry it is then listed twice, which costs a second try and changes nothing.
    if (to > from) {
        places.push_back(to - 1);
    }
    for (std::size_t place : places) {
        for (char candidate : candidates) {
            if (place < bytes.size() && bytes[place] != candidate &&
                readsExactly(bytes, from, to, keyEnd, asString, place, candidate)) {
                return 1;
            }
        }
    }
    return 2;
}

// Bytes of a first-format value after a line end that read as an entry's first line with at most one
// changed byte.
bool firstLineWithinOne(const std::string& text, std::size_t at) {
    // A changed byte may be a line end of its own, so the line may run past the next one.
    const std::size_t stop = std::min(text.size(), at + 46);
    const std::string line = text.substr(at, stop - at);
    // Six bytes is the shortest first line, as in "b 0 0\n". The lambda below looks at bytes 0 and
    // 1 without a check of its own, so it relies on this bound.
    if (line.size() < 6) {
        return false;
    }
    // Looser than readsExactly: it accepts leading zeros and any number of digits, and it does not
    // ask whether the lengths fit what follows. The shape of the line alone is enough for the text
    // to count as shaped.
    const auto reads = [](const std::string& bytes) {
        if (!isKind(bytes[0]) || bytes[1] != ' ' || bytes.back() != '\n') {
            return false;
        }
        std::size_t cursor = 2;
        for (int which = 0; which < 2; ++which) {
            const std::size_t first = cursor;
            while (cursor < bytes.size() && bytes[cursor] >= '0' && bytes[cursor] <= '9') {
                ++cursor;
            }
            if (cursor == first || cursor >= bytes.size() || bytes[cursor] != (which == 0 ? ' ' : '\n')) {
                return false;
            }
            ++cursor;
        }
        return cursor == bytes.size();
    };
    static const std::string candidates = "0123456789 \nbis";
    // Each prefix is tried as a whole line, since the changed byte may be the line end itself. In
    // "s 3 2x..." the six-byte prefix reads once its last byte is tried as a line end, though no
    // line end stands there.
    for (std::size_t length = 6; length <= line.size(); ++length) {
        std::string bytes = line.substr(0, length);
        if (reads(bytes)) {
            return true;
        }
        for (std::size_t place = 0; place < length; ++place) {
            const char was = bytes[place];
            for (char candidate : candidates) {
                bytes[place] = candidate;
                if (candidate != was && reads(bytes)) {
                    return true;
                }
            }
            // The byte must be put back before the next place is tried, or the changes would add
            // up and the line would be more than one byte from whole.
            bytes[place] = was;
        }
    }
    return false;
}

// True when one other hex digit of the checksum, with one flipped bit before the last line, also reads the
// first-format bytes whole.
bool anotherDigitExplains(const std::string& bytes) {
    std::uint32_t stored = 0;
    const std::size_t trailer = sg::userdefaults::findTrailer(bytes, stored);
    if (trailer == npos) {
        return false;
    }
    // Goes through the eight hex digits of the 32-bit checksum, place 0 being the lowest. XOR with
    // 1 to 15 gives the fifteen other values of that digit and never the stored one, so 8 * 15 =
    // 120 other checksums are tried.
    for (unsigned place = 0; place < 8; ++place) {
        for (std::uint32_t digit = 1; digit < 16; ++digit) {
            const std::uint32_t other = stored ^ (digit << (4 * place));
            for (const auto& [at, bits] : sg::userdefaults::singleByteChanges(bytes, trailer, other)) {
                // Clearing the lowest set bit leaves something over when more than one bit is set.
                // A change of 0x06 gives 0x06 & 0x05 = 0x04 and is passed over, while 0x04 & 0x03
                // = 0 is a single flipped bit and goes on.
                if ((bits & (bits - 1)) != 0) {
                    continue;
                }
                std::string repaired = bytes;
                repaired[at] = static_cast<char>(repaired[at] ^ bits);
                // The checksum's digits stand right before the final line end with the lowest one
                // last, so place 0 is at size() - 2 and place 7 at size() - 9. The digit is
                // written in lower case.
                repaired[repaired.size() - 2 - place] = "0123456789abcdef"[(other >> (4 * place)) & 0xF];
                Entries read;
                // A match of the checksum is not enough: the repaired bytes must also parse whole
                // before they count as a second explanation of the damage.
                if (sg::SGUserDefaultStore::parse(repaired, read, nullptr)) {
                    return true;
                }
            }
        }
    }
    return false;
}

// Bytes at which two texts differ, with the longer one's extra bytes.
std::size_t differences(const std::string& a, const std::string& b) {
    // A difference in length counts one for each extra byte, and the common part is compared place
    // by place. "abc" against "abd1" gives 1 + 1 = 2. A byte missing from the middle therefore
    // shifts the rest and can count many times.
    std::size_t count = std::max(a.size(), b.size()) - std::min(a.size(), b.size());
    for (std::size_t at = 0; at < std::min(a.size(), b.size()); ++at) {
        count += a[at] != b[at] ? 1 : 0;
    }
    return count;
}

// Everything the sentences ask of one case, worked out once.
struct Facts {
    // Held by reference, so the StoreCase must outlive the Facts built from it. The accessors
    // below go back to its entries on each call.
    const StoreCase& store;
    std::string written;
    std::string bytes;
    std::vector<Placed> placed;
    std::size_t lastLine = 0;
    // One record for each entry at 0 to n - 1, then the header's at n and the last line's at n +
    // 1; header() and last() depend on this order.
    std::vector<Touch> touches;
    // Stays empty unless the damage is changes alone, so a check that walks it must also require
    // onlyChanges, as the sentences that use it do.
    std::vector<std::size_t> changedAt;  // the changed places (changes only)
    Entries read;
    std::size_t n = 0;
    bool shaped = false;              // text shaped as entries in a key or value
    bool shapedOutsideHolder = false; // such text outside the holder's value
    bool lineEnds = false;            // a line end in a key or value
    // These four start as true and stay so when the case has no damage at all. A sentence built on
    // one of them must therefore also ask for at least one operation or one changed byte.
    bool onlyChanges = true;
    bool onlyInserts = true;
    bool onlyCut = true;
    bool onlyZero = true;
    std::size_t changes = 0;

    explicit Facts(const StoreCase& store) : store(store) {
        // The order counts: places also fills lastLine and damaged also fills touches, and the
        // loops and accessors below need both, with n taken from the placed entries.
        written = store.written();
        placed = store.places(lastLine);
        bytes = store.damaged(touches);
        n = placed.size();
        for (std::size_t index = 0; index < n; ++index) {
            const auto& [key, value] = store.entries[index];
            // The holder counts as shaped by its role alone. Other entries are shaped when their
            // key or value holds such text, or, in the first format, when a line inside the value
            // is at most one byte from an entry's first line.
            const std::string text = textOf(value);
            // The holder's value holds an entry's text, also where its first line is one byte from whole.
            const bool holds = store.shape == Shape::EntryText && static_cast<long>(index) == store.holder;
            const bool here = holds || holdsShapedText(key) || holdsShapedText(text) || [&] {
                if (store.format != Format::First) {
                    return false;
                }
                // A value's last line ends at the entry's own last line end.
                const std::string lines = text + '\n';
                for (std::size_t at = text.find('\n'); at != npos; at = text.find('\n', at + 1)) {
                    if (firstLineWithinOne(lines, at + 1)) {
                        return true;
                    }
                }
                return false;
            }();
            shaped = shaped || here;
            shapedOutsideHolder = shapedOutsideHolder || (here && static_cast<long>(index) != store.holder);
            lineEnds = lineEnds || key.find('\n') != npos || text.find('\n') != npos;
        }
        for (const DamageOp& op : store.ops) {
            onlyChanges = onlyChanges && op.type == DamageOp::Type::Change;
            onlyInserts = onlyInserts && op.type == DamageOp::Type::Insert;
            onlyCut = onlyCut && op.type == DamageOp::Type::Cut;
            onlyZero = onlyZero && op.type == DamageOp::Type::Zero;
        }
        // Places are compared one to one, which works only while the damage leaves the bytes in
        // their places. After a cut or an insertion the two strings no longer line up, so the loop
        // does not start then.
        for (std::size_t at = 0; onlyChanges && at < bytes.size(); ++at) {
            if (bytes[at] != written[at]) {
                changedAt.push_back(at);
            }
        }
        // The sum takes in the header's and the last line's records too, so a limit on changes
        // covers the whole file and not just the entries.
        for (const Touch& touch : touches) {
            changes += touch.changes;
        }
        std::string reason;
        // Salvage runs only when the strict parse refuses the bytes. The checks see just the
        // resulting entries, so they judge what is read in the end, whichever of the two found it.
        if (!sg::SGUserDefaultStore::parse(bytes, read, &reason)) {
            sg::SGUserDefaultStore::salvage(bytes, read);
        }
    }

    const Touch& header() const { return touches[n]; }
    const Touch& last() const { return touches[n + 1]; }
    const std::string& key(std::size_t index) const { return store.entries[index].first; }
    bool asWritten(std::size_t index) const {
        const auto found = read.find(key(index));
        return found != read.end() && sameValue(found->second, store.entries[index].second);
    }
    // False for a lost entry as well as for one read as written. Loss and a wrong value are
    // promised by different sentences, so they are kept apart here.
    bool otherValue(std::size_t index) const {
        const auto found = read.find(key(index));
        return found != read.end() && !sameValue(found->second, store.entries[index].second);
    }
    // The sizes are compared first so that an extra key also fails. With every written entry found
    // as written and the number equal, nothing else can have been read.
    bool readWhole() const {
        if (read.size() != n) {
            return false;
        }
        for (std::size_t index = 0; index < n; ++index) {
            if (!asWritten(index)) {
                return false;
            }
        }
        return true;
    }
    // The binary search needs store.entries sorted by key in the order of operator<. In an
    // unsorted store it could miss a written key, and foreignKey would then report that key as
    // foreign.
    bool written_(const std::string& name) const {
        const auto found = std::lower_bound(store.entries.begin(), store.entries.end(), name,
                                            [](const auto& entry, const std::string& wanted) { return entry.first < wanted; });
        return found != store.entries.end() && found->first == name;
    }
    // A damaged entry's bytes hold the key of the entry at index: a changed byte may have made its key
    // that entry's key, so that the two copies cannot be told apart.
    bool keyMadeByDamage(std::size_t index) const {
        // The key is looked for anywhere in a damaged entry's bytes, its value included, so this
        // answers "may have" rather than "has". The places are those of the written file, so it
        // fits damage that moves no bytes, as in the sentences on changed bytes.
        for (std::size_t other = 0; other < n; ++other) {
            if (!touches[other].untouched() &&
                bytes.substr(placed[other].start, placed[other].end - placed[other].start).find(key(index)) != npos) {
                return true;
            }
        }
        return false;
    }
    // Up to three changed bytes and nothing else, the header as written where asked.
    bool threeBytes(bool headerWhole) const {
        // At least one change is asked for, because onlyChanges is also true of a case without
        // damage, which must not count as a promise met.
        return onlyChanges && changes >= 1 && changes <= 3 && (!headerWhole || header().changes == 0);
    }
    // The first entry that the sentence on every entry finds not as written ("" when none).
    std::string firstNotAsWritten(bool (*counts)(const Facts&, std::size_t)) const {
        // Takes a plain function pointer, so the lambdas passed in cannot capture; they get the
        // Facts and the index as arguments. An empty result means that the counted entries are as
        // written, not that no extra key was read.
        for (std::size_t index = 0; index < n; ++index) {
            if (counts(*this, index) && !asWritten(index)) {
                return key(index) + (read.count(key(index)) ? " read with another value" : " lost");
            }
        }
        return "";
    }
    // A key read that no entry wrote and that no damaged entry's bytes hold (within one byte where
    // mismatches are allowed) from one of its places on.
    std::string foreignKey(std::size_t mismatches, bool runOn) const {
        // A read key with no entry of its own must be explained by a damaged entry: at some place
        // there its bytes match the name with at most the allowed mismatches. Untouched entries
        // explain nothing.
        for (const auto& [name, value] : read) {
            if (written_(name)) {
                continue;
            }
            bool found = false;
            for (std::size_t index = 0; index < n && !found; ++index) {
                if (touches[index].untouched()) {
                    continue;
                }
                for (std::size_t at = placed[index].start; at < placed[index].end && at < bytes.size() && !found; ++at) {
                    // Without runOn the name must lie wholly inside the entry, and since later
                    // starts would only run further past the end, the search stops. With runOn it
                    // may cross into what follows; bytes missing at the end of the file count as
                    // differences.
                    if (!runOn && at + name.size() > placed[index].end) {
                        break;
                    }
                    found = differences(bytes.substr(at, name.size()), name) <= mismatches;
                }
            }
            if (!found) {
                return "the key \"" + name + "\" read, of no entry";
            }
        }
        return "";
    }
};

Judgement verdict(bool applies, const std::string& broken, const std::string& excused = "") {
    Judgement judgement;
    // An unmet condition wins over anything found broken, so callers may work out broken without
    // first checking that the sentence applies. An excuse matters only together with a break.
    judgement.verdict = !applies ? Verdict::Unmet : !broken.empty() ? (excused.empty() ? Verdict::Broken : Verdict::Excused)
                                                                     : Verdict::Holds;
    // The detail is filled in whatever the verdict, so an Unmet judgement may still carry a text.
    // Read the verdict first.
    judgement.detail = excused.empty() ? broken : excused + ": " + broken;
    return judgement;
}

// The first format's note at index: kept as the promise says? "" when kept or not promised; else why.
// excused: an exception (the entry before reads as a string holding it, or a changed byte made another
// entry's key its key).
std::string noteLost(const Facts& f, std::size_t index, bool& promised, bool& excused) {
    promised = false;
    excused = false;
    // Tells whether the damage on one side of the note stays within the promise. A side is clear
    // when its neighbour is untouched, or when that neighbour has at most one change in its first
    // line and last line end and whatever lies beyond it is untouched. Before the first entry
    // stands the header; past the last entry this returns true, as the last line is checked
    // separately below.
    const auto sideClear = [&](long next, long beyond) {
        if (next < 0) {
            return f.header().untouched();
        }
        if (static_cast<std::size_t>(next) >= f.n) {
            return true;
        }
        const Touch& touch = f.touches[static_cast<std::size_t>(next)];
        if (touch.untouched()) {
            return true;
        }
        const bool beyondClear = beyond < 0 ? f.header().untouched()
                                 : static_cast<std::size_t>(beyond) >= f.n ? true
                                                                           : f.touches[static_cast<std::size_t>(beyond)].untouched();
        return beyondClear && touch.lineAndEndChanges <= 1;
    };
    const long at = static_cast<long>(index);
    if (!sideClear(at - 1, at - 2) || !sideClear(at + 1, at + 2)) {
        return "";
    }
    // The last line keeps its "end ", or has one byte of it changed, the space before the checksum and
    // the line end as written.
    std::size_t inEnd = 0;
    bool tailChanged = false;
    for (std::size_t place : f.changedAt) {
        inEnd += place >= f.lastLine && place < f.lastLine + 4 ? 1 : 0;
        // The line ends with a space, eight checksum digits and a line end, ten bytes in all, so
        // the space is the tenth byte from the end and the line end the first.
        tailChanged = tailChanged || place + 10 == f.bytes.size() || place + 1 == f.bytes.size();
    }
    if (inEnd > 1 || (inEnd == 1 && tailChanged)) {
        return "";
    }
    // Set before the note is looked at, so that a note kept as promised also makes the sentence
    // apply and count as Holds.
    promised = true;
    if (f.asWritten(index)) {
        return "";
    }
    if (index > 0 && !f.touches[index - 1].untouched()) {
        const std::size_t from = f.placed[index - 1].start;
        // Compares two readings of the damaged entry before the note: ending where the note
        // starts, or as a string running to the note's end. Say that entry is 23 bytes, "s 3 12\n"
        // and its contents, and the note 20. A change to "s 3 32" gives 7 + 3 + 32 + 1 = 43 = 23 +
        // 20, so holds is 0 and needs is 1, and the loss is excused. A tie is excused too.
        const std::size_t needs = changesToEndAt(f.bytes, from, f.placed[index].start, npos, false);
        const std::size_t holds = changesToEndAt(f.bytes, from, f.placed[index].end, f.placed[index].start, true);
        excused = holds <= needs;
    }
    excused = excused || f.keyMadeByDamage(index);
    return f.key(index) + (f.read.count(f.key(index)) ? " (a note) read with another value" : " (a note) lost");
}

Judgement judgeSentence(const Facts& f, std::size_t sentence) {
    const bool current = f.store.format == Format::Current;
    const bool first = !current;
    switch (sentence) {
    case 0: {  // current.each-entry-one-byte
        // Puts no limit on the total of changed bytes, just one for each entry and one for the
        // last line. Stores with shaped text are left to sentences 6 to 8.
        bool applies = current && !f.shaped && f.onlyChanges && f.changes >= 1 && f.header().changes == 0 &&
                       f.last().changes <= 1;
        for (std::size_t index = 0; applies && index < f.n; ++index) {
            applies = f.touches[index].changes <= 1;
        }
        // When all entries are as written but an extra key was read, firstNotAsWritten gives an
        // empty text. The added words then keep broken from being empty, which verdict would take
        // as Holds.
        return verdict(applies, f.readWhole() ? "" : f.firstNotAsWritten([](const Facts&, std::size_t) { return true; }) + (f.read.size() != f.n ? " (or a key too many)" : ""));
    }
    case 1:
        if (!(current && !f.shaped && f.threeBytes(true))) {
            return Judgement();
        }
        return verdict(true,
                       f.firstNotAsWritten([](const Facts& g, std::size_t i) { return g.touches[i].changes == 1; }));
    case 2: {
        std::string broken;
        for (std::size_t index = 0; index < f.n && broken.empty(); ++index) {
            if (f.touches[index].untouched() && f.otherValue(index)) {
                broken = f.key(index) + " (untouched) read with another value";
            }
        }
        return verdict(current && !f.shaped && f.threeBytes(true), broken);
    }
    case 3:
        if (!(current && !f.shaped && f.threeBytes(true))) {
            return Judgement();
        }
        // One mismatch is allowed because the mend of a damaged entry may itself leave a wrong
        // byte in the key. The name must still lie inside that one entry.
        return verdict(true, f.foreignKey(1, false));
    case 4: {
        const bool applies = current && !f.shaped && !f.lineEnds && f.threeBytes(true);
        std::string broken;
        for (std::size_t index = 0; index < f.n && broken.empty(); ++index) {
            if (f.touches[index].untouched() && !f.read.count(f.key(index))) {
                broken = f.key(index) + " (untouched) lost";
            }
        }
        // A loss is excused when some entry has two or more changes with one of them in its
        // lengths. That entry need not stand next to the lost one.
        bool chanceMend = false;
        for (std::size_t index = 0; index < f.n; ++index) {
            chanceMend = chanceMend || (f.touches[index].changes >= 2 && f.touches[index].lengthChanges >= 1);
        }
        return verdict(applies, broken, chanceMend && !broken.empty() ? "changed lengths and another byte of that entry" : "");
    }
    case 5: {
        std::string broken;
        for (std::size_t index = 0; index < f.n && broken.empty(); ++index) {
            const Touch& touch = f.touches[index];
            const auto found = f.read.find(f.key(index));
            // Entries with changed lengths are passed over, and so are those not found under their
            // own key, since the sentence allows a loss.
            if (touch.changes < 2 || touch.lengthChanges > 0 || found == f.read.end() ||
                sameValue(found->second, f.store.entries[index].second)) {
                continue;
            }
            const std::string was = textOf(f.store.entries[index].second);
            const std::string now = textOf(found->second);
            // One wrong byte is allowed beyond the changed ones, for the mend. With two changed
            // bytes, three wrong bytes pass and four break the promise.
            if (now.size() != was.size() || differences(now, was) > touch.changes + 1) {
                broken = f.key(index) + " (" + std::to_string(touch.changes) + " changed bytes) read with " +
                         std::to_string(differences(now, was)) + " wrong bytes";
            }
        }
        return verdict(current && !f.shaped && f.threeBytes(true), broken);
    }
    case 6:
        if (!(current && f.shaped && f.onlyChanges && f.changes == 1 && f.header().changes == 0)) {
            return Judgement();
        }
        // The trailing space has a purpose: if the only trouble is an extra key, firstNotAsWritten
        // is empty and the space alone makes the verdict Broken. Sentences 7 and 13 rely on the
        // same thing.
        return verdict(true,
                       f.readWhole() ? "" : f.firstNotAsWritten([](const Facts&, std::size_t) { return true; }) + " ");
    case 7: {
        // The holder's sign is tested before it is used as an index, so the order of these
        // conditions must stay.
        bool applies = current && f.store.shape == Shape::EntryText && f.store.holder >= 0 && !f.shapedOutsideHolder &&
                       f.onlyChanges && f.header().changes == 0 && f.last().changes == 0 &&
                       f.touches[static_cast<std::size_t>(f.store.holder)].changes == 1;
        std::size_t others = 0;
        for (std::size_t index = 0; index < f.n; ++index) {
            others += static_cast<long>(index) != f.store.holder ? f.touches[index].changes : 0;
            applies = applies && f.touches[index].changes <= 1;
        }
        // Apart from the holder's single change, one more changed byte is allowed in all the other
        // entries together.
        return verdict(applies && others <= 1, f.readWhole() ? "" : f.firstNotAsWritten([](const Facts&, std::size_t) { return true; }) + " ");
    }
    case 8: {
        // A copy of one of the store's entries (text of a key never written may read as that key).
        bool applies = current && f.store.shape == Shape::EntryText && f.store.copyInside && !f.shapedOutsideHolder &&
                       f.written_(f.store.copyKey) && f.threeBytes(true);
        if (applies && f.store.lineAfterAt != npos) {
            const std::size_t holder = static_cast<std::size_t>(f.store.holder);
            // The line's offset counts from the start of the holder's value, so it is moved to a
            // place in the whole file. A case with a change inside that line is left out.
            const std::size_t lineAt = f.placed[holder].value + f.store.lineAfterAt;
            for (std::size_t place : f.changedAt) {
                applies = applies && !(place >= lineAt && place < lineAt + f.store.lineAfterLength);
            }
            sg::userdefaults::CheckedLine line;
            if (sg::userdefaults::readCheckedLine(f.written.data() + lineAt, f.store.lineAfterLength, line) == nullptr) {
                // This is where an entry begun by the line inside the value would end. If that is
                // the start of a true entry or of the last line, the text joins up with the file's
                // real layout, and the case is left out.
                const std::uint64_t ends = lineAt + line.length + line.keyLength + line.valueLength + 1;
                applies = applies && ends != f.lastLine;
                for (const Placed& entry : f.placed) {
                    applies = applies && entry.start != ends;
                }
            }
        }
        std::string broken;
        for (std::size_t index = 0; index < f.n && broken.empty(); ++index) {
            const auto found = f.read.find(f.key(index));
            // The copy's value must differ from the entry's own, or a correct read could not be
            // told from a read of the copy.
            if (f.touches[index].untouched() && f.key(index) == f.store.copyKey && found != f.read.end() &&
                textOf(found->second) == f.store.copyText && textOf(f.store.entries[index].second) != f.store.copyText) {
                broken = f.key(index) + " (untouched) read with the copy's value";
            }
            if (f.touches[index].changes == 1 && !f.asWritten(index)) {
                broken = f.key(index) + " (one changed byte) " + (found == f.read.end() ? "lost" : "read with another value");
            }
        }
        for (const auto& [name, value] : f.read) {
            if (broken.empty() && !f.written_(name)) {
                broken = "the key \"" + name + "\" read, never written";
            }
        }
        return verdict(applies, broken);
    }
    case 9: {
        std::string broken;
        for (std::size_t index = 0; index < f.n && broken.empty(); ++index) {
            if (f.touches[index].untouched() && !f.asWritten(index)) {
                broken = f.key(index) + " (untouched) " + (f.read.count(f.key(index)) ? "read with another value" : "lost");
            }
        }
        // Runs of random bytes only, or one run alone of an entry's text followed by two or more bytes,
        // the first not a line end.
        std::size_t texts = 0;
        bool tailsHold = true;
        for (const DamageOp& op : f.store.ops) {
            if (op.entryText) {
                ++texts;
                const std::size_t tailAt = op.bytes.size() - op.textTail;
                // The tail's length is tested before its first byte is read. With a tail of 0,
                // tailAt would be the size of the bytes and no longer a place inside them.
                tailsHold = tailsHold && op.textTail >= 2 && op.bytes[tailAt] != '\n';
            }
        }
        const bool promised = texts == 0 || (f.store.ops.size() == 1 && tailsHold);
        return verdict(current && !f.shaped && f.onlyInserts && !f.store.ops.empty() && promised, broken);
    }
    case 10:
    case 11: {
        std::string broken;
        for (std::size_t index = 0; index < f.n && broken.empty(); ++index) {
            if (f.touches[index].untouched() && !f.asWritten(index)) {
                broken = f.key(index) + " (untouched) " + (f.read.count(f.key(index)) ? "read with another value" : "lost");
            }
        }
        // Both sentences share one check, and the number picks which kind of damage must stand
        // alone. Entries that the damage touched are not asked about.
        const bool only = sentence == 10 ? f.onlyCut : f.onlyZero;
        // In the format before, a note beside a cut or zeroed bytes follows the notes' own sentence.
        return verdict(!f.shaped && only && !f.store.ops.empty() && f.header().untouched() && (current || !f.lineEnds),
                       broken);
    }
    case 12: {
        // The test that changedAt has exactly one place comes before changedAt[0] is read. The
        // cast to unsigned char drops the sign bits a signed char brings along: 0x01 against 0x81
        // would otherwise give 25 set bits instead of 1.
        const bool applies = first && !f.shaped && f.onlyChanges && f.changes == 1 && f.changedAt.size() == 1 &&
                             f.changedAt[0] < f.lastLine && f.lastLine <= 11450 &&
                             __builtin_popcount(static_cast<unsigned>(static_cast<unsigned char>(f.bytes[f.changedAt[0]] ^ f.written[f.changedAt[0]]))) == 1;
        if (!applies || f.readWhole()) {
            return verdict(applies, "");
        }
        const std::string broken = "not read as written: " + f.firstNotAsWritten([](const Facts&, std::size_t) { return true; });
        // The search over 120 other checksums runs only after a failed read, so cases that hold do
        // not pay for it.
        return verdict(true, broken, anotherDigitExplains(f.bytes) ? "another flipped bit with one other checksum digit" : "");
    }
    case 13:
        if (!(first && !f.shaped && f.onlyChanges && f.changes == 1 && f.last().changes == 1)) {
            return Judgement();
        }
        return verdict(true,
                       f.readWhole() ? "" : f.firstNotAsWritten([](const Facts&, std::size_t) { return true; }) + " ");
    case 14: {
        if (!(first && f.threeBytes(false))) {
            return Judgement();
        }
        std::string broken;
        bool chance = false;
        for (std::size_t index = 0; index < f.n && broken.empty(); ++index) {
            if (f.touches[index].untouched() && f.otherValue(index)) {
                broken = f.key(index) + " (untouched) read with another value";
                const std::string was = textOf(f.store.entries[index].second);
                const std::string now = textOf(f.read.find(f.key(index))->second);
                // The excuse needs two or more changes and a value of the same length with exactly
                // one wrong byte. Any other wrong value for an untouched entry stays Broken.
                chance = f.changes >= 2 && was.size() == now.size() && differences(was, now) == 1;
            }
        }
        return verdict(first && !f.shaped && f.threeBytes(false), broken, chance ? "one flipped bit making the checksum whole" : "");
    }
    case 15:
    case 19: {
        // The same check, in stores without text shaped as entries (15) and with it (19).
        if (!(first && f.threeBytes(false))) {
            return Judgement();
        }
        std::string broken;
        for (const auto& [name, value] : f.read) {
            if (name.find('\n') != npos) {
                broken = "a key holding a line end read";
            }
        }
        // One check serves two sentences: 15 applies when the store has no shaped text, 19 when it
        // has, so a given case meets the conditions of just one of them.
        return verdict(f.shaped == (sentence == 19), broken);
    }
    case 16: {
        if (!(first && !f.shaped && f.threeBytes(false))) {
            return Judgement();
        }
        const std::string broken = f.foreignKey(0, true);
        // The strict search allows no mismatch. If a second search with one allowed finds no
        // foreign key, each such key is a single byte away from a damaged entry's bytes, and with
        // two or more changes that is excused.
        const bool chance = !broken.empty() && f.changes >= 2 && f.foreignKey(1, true).empty();
        return verdict(first && !f.shaped && f.threeBytes(false), broken, chance ? "one flipped bit making the checksum whole" : "");
    }
    case 17: {
        if (!(first && f.threeBytes(false))) {
            return Judgement();
        }
        std::string broken;
        bool otherKeyMadeIt = false;
        for (std::size_t index = 0; index < f.n && broken.empty(); ++index) {
            const std::string text = textOf(f.store.entries[index].second);
            // Looks at loss alone; a wrong value for an untouched entry belongs to sentence 14.
            // Values with a line end are left to sentence 18.
            if (!f.touches[index].untouched() || text.find('\n') != npos || f.read.count(f.key(index))) {
                continue;
            }
            broken = f.key(index) + " (untouched) lost";
            otherKeyMadeIt = f.keyMadeByDamage(index);
        }
        return verdict(first && !f.shaped && f.threeBytes(false), broken, otherKeyMadeIt ? "another entry's key made its key" : "");
    }
    case 18: {
        if (!(first && f.threeBytes(false))) {
            return Judgement();
        }
        bool applies = false;
        std::string broken;
        std::string excuse;
        for (std::size_t index = 0; index < f.n && broken.empty(); ++index) {
            // A note is an entry whose value holds a line end. Damaged notes are not covered, just
            // untouched ones beside damage.
            if (!f.touches[index].untouched() || textOf(f.store.entries[index].second).find('\n') == npos) {
                continue;
            }
            bool promised = false;
            bool excused = false;
            const std::string lost = noteLost(f, index, promised, excused);
            // The sentence applies once a single note is promised. If noteLost promises none, the
            // case is Unmet even though nothing was found broken.
            applies = applies || promised;
            if (!lost.empty()) {
                broken = lost;
                excuse = excused ? "the entry before reads as a string holding it, or another entry's key made its key" : "";
            }
        }
        return verdict(first && !f.shaped && f.threeBytes(false) && applies, broken, excuse);
    }
    case 20: {
        bool applies = first && f.store.shape == Shape::EntryText && f.threeBytes(false);
        std::string broken;
        for (std::size_t index = 0; applies && index < f.n; ++index) {
            if (f.key(index) != f.store.copyKey) {
                continue;
            }
            // The text inside the copied entry's own value, or a damaged key between the two copies
            // (which may decide for the wrong one), are cases of their own.
            const std::size_t low = std::min(index, static_cast<std::size_t>(f.store.holder));
            const std::size_t high = std::max(index, static_cast<std::size_t>(f.store.holder));
            // The range includes the holder and the copied entry themselves, so both must be
            // untouched as well as everything between them.
            for (std::size_t between = low; between <= high; ++between) {
                applies = applies && f.touches[between].untouched();
            }
            applies = applies && static_cast<long>(index) != f.store.holder && f.touches[index].untouched() && textOf(f.store.entries[index].second) != f.store.copyText;
            const auto found = f.read.find(f.key(index));
            if (applies && found != f.read.end() && textOf(found->second) == f.store.copyText) {
                broken = f.key(index) + " read with the copy's value";
            }
        }
        return verdict(applies && f.written_(f.store.copyKey), broken);
    }
    default:
        return Judgement();
    }
}

} // namespace

namespace {

// The member pointer picks which field to copy, so names and texts come from the same rows in the
// same order and one index fits both lists.
std::vector<std::string> column(const char* Sentence::*member) {
    std::vector<std::string> list;
    for (const Sentence& sentence : kSentences) {
        list.push_back(sentence.*member);
    }
    return list;
}

} // namespace

const std::vector<std::string>& PromiseSentences::names() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid for callers.
    static const std::vector<std::string> all = column(&Sentence::name);
    return all;
}

const std::vector<std::string>& PromiseSentences::texts() {
    static const std::vector<std::string> all = column(&Sentence::text);
    return all;
}

std::vector<Judgement> PromiseSentences::judge(const StoreCase& store) {
    // One Facts serves all the sentences, so the store is damaged and read once for the whole
    // list. The result at an index belongs to the name and text at that index.
    const Facts facts(store);
    std::vector<Judgement> all;
    for (std::size_t sentence = 0; sentence < kCount; ++sentence) {
        all.push_back(judgeSentence(facts, sentence));
    }
    return all;
}

Judgement PromiseSentences::judgeOne(const StoreCase& store, std::size_t sentence) {
    // Builds a new Facts on each call, so judge is cheaper when several sentences are wanted for
    // one case. A number past the table gets the default Judgement.
    return judgeSentence(Facts(store), sentence);
}

} // namespace kxcheck
