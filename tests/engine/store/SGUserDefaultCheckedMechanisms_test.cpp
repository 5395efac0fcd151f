// What the damaged-file walk keeps to answer its questions at once, each shown by a store in which
// dropping it gives a wrong reading: of the mends that start inside an entry the furthest two with
// changes of their own (the furthest may be the entry's own change, which does not count), and the
// summaries of blocks of places, summed once each however the questions over them overlap.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "engine/store/SGUserDefaultCheckedSalvage.h"
#include "engine/store/SGUserDefaultFormat.h"
#include "engine/store/SGUserDefaultStore.h"
#include "tests/support/UserDefaultValues.h"

using sg::SGUserDefaultStore;

using kxtest::integerValue;
using kxtest::stringValue;

namespace {

using Entries = SGUserDefaultStore::Entries;

// A store of A, then E whose value holds the text of entries, then F whose value is line ends for
// those texts to end in, then Z. The texts are written with placeholder
// checks; check() puts in the check each must have. F has two changed bytes of its own after where the
// texts end in it: the entries from E's end, whole or mended, then stop at F, and a text ending inside
// F ends past them.
class TextInsideAValue {
public:
    explicit TextInsideAValue(std::string value) {
        m_entries["A"] = integerValue(1);
        m_entries["E"] = stringValue(std::move(value));
        m_entries["F"] = stringValue(std::string(3000, '\n'));
        m_entries["Z"] = integerValue(26);
    }

    // The first line of the text of a string entry with a 2-byte key: its value length and its check
    // are placeholders that endIn and check fill in.
    static std::string line() { return "s 2 0000 00000000\n"; }

    // Makes the text at offset in E's value an entry that ends at the line end intoF bytes into F's
    // value, its value length of four digits.
    void endInF(std::size_t offset, std::size_t intoF) {
        const std::string bytes = SGUserDefaultStore::serialize(m_entries);
        const std::size_t at = valueStart() + offset;
        const std::size_t end = bytes.find("\nF\n") + 2 + intoF + 1;
        char length[8];
        std::snprintf(length, sizeof length, "%04zu", end - at - line().size() - 2 - 1);
        m_entries["E"].text.replace(offset + 4, 4, length);
    }

    // Puts in the check of the text at offset in E's value: its sum over the store's bytes with the
    // byte at each other offset in E's value given (bytes put in only for the sum).
    void check(std::size_t offset, const std::vector<std::pair<std::size_t, char>>& asIf = {}) {
        std::string bytes = SGUserDefaultStore::serialize(m_entries);
        const std::size_t at = valueStart() + offset;
        for (const auto& [other, byte] : asIf) {
            bytes[valueStart() + other] = byte;
        }
        sg::userdefaults::CheckedLine read;
        ASSERT_EQ(sg::userdefaults::readCheckedLine(bytes.data() + at, bytes.size() - at, read), nullptr);
        std::size_t length = 0;
        ASSERT_TRUE(sg::userdefaults::entryLength(read, bytes.size() - at, length));
        char text[16];
        std::snprintf(text, sizeof text, "%08x",
                      static_cast<unsigned>(sg::userdefaults::entryCheck(bytes.data() + at, read.checkAt,
                                                                         bytes.data() + at + read.length,
                                                                         length - read.length)));
        m_entries["E"].text.replace(offset + read.checkAt + 1, 8, text);
    }

    // The store's bytes with the byte at offset in E's value changed to byte, and two of F's from 2,500
    // bytes into its value on.
    std::string damaged(std::size_t offset, char byte) const {
        std::string bytes = SGUserDefaultStore::serialize(m_entries);
        bytes[valueStart() + offset] = byte;
        const std::size_t f = bytes.find("\nF\n") + 3;
        bytes[f + 2500] = 'x';
        bytes[f + 2600] = 'x';
        return bytes;
    }

private:
    std::size_t valueStart() const {
        const std::string bytes = SGUserDefaultStore::serialize(m_entries);
        // E's first line ends right before its key, which its value follows.
        return bytes.find("\nE") + 2;
    }

    Entries m_entries;
};

// The keys a salvage of the bytes reads, in order, each followed by a space.
std::string readKeys(const std::string& bytes) {
    Entries read;
    sg::userdefaults::salvageChecked(bytes, read);
    std::string keys;
    for (const auto& entry : read) {
        keys += entry.first + " ";
    }
    return keys;
}

} // namespace

// E's value holds, before its changed byte, two texts of entries reaching past E's end: the farther
// is mended by E's own change (its text covers that byte), the nearer by another change of that byte.
// The nearer refuses E's mend (and its step), the farther refuses the nearer's mend, and the walk's
// search reads the farther: E and F (inside it) are lost, and the farther text is read.
TEST(SGUserDefaultCheckedMechanisms, AMendReachingPastIsSeenBehindAFartherOneOfTheSameChange) {
    std::string value = std::string(20, 'a') + TextInsideAValue::line() + "k2" + std::string(20, 'b') +
                        TextInsideAValue::line() + "k1" + std::string(60, 'c');
    const std::size_t nearer = 20;
    const std::size_t farther = nearer + TextInsideAValue::line().size() + 2 + 20;
    const std::size_t changed = value.size() - 30;
    TextInsideAValue store(value);
    store.endInF(nearer, 1000);
    // The farther ends before F's changed bytes: no whole entry after E's change reaches past it.
    store.endInF(farther, 2000);
    store.check(farther);
    store.check(nearer, {{changed, 'w'}});
    EXPECT_EQ(readKeys(store.damaged(changed, 'r')), "A Z k1 ");
}

// A text of an entry inside E's value, kq, mended by a change far after E's own changed byte and
// ending inside F, and another, kx, starting just after E's changed byte, mended by a change of its own
// and ending further inside F, so that kq's mend is refused: the question over E's mend summed blocks
// of places up to that byte, and the next question, over kq's, finds kx whichever block kq starts in.
// Nothing but the mends' summaries refuses kq (F, changed twice, holds no entry that reads); kx is
// read as the search finds it. E and F (inside kx) are lost.
TEST(SGUserDefaultCheckedMechanisms, BlocksSummedForOneQuestionLeaveNoneOutOfTheNext) {
    for (std::size_t shift = 0; shift <= 192; shift += 32) {
        std::string value = std::string(1200, 'c');
        const std::size_t mended = 100 + shift;
        const std::size_t changed = 700;
        const std::size_t reaching = changed + 1;
        const std::size_t mendedChange = 1000;
        const std::size_t reachingChange = 1100;
        value.replace(mended, TextInsideAValue::line().size() + 2, TextInsideAValue::line() + "kq");
        value.replace(reaching, TextInsideAValue::line().size() + 2, TextInsideAValue::line() + "kx");
        TextInsideAValue store(value);
        store.endInF(mended, 1000);
        store.endInF(reaching, 2000);
        store.check(reaching, {{reachingChange, 'w'}});
        store.check(mended, {{changed, 'r'}, {mendedChange, 'w'}});
        EXPECT_EQ(readKeys(store.damaged(changed, 'r')), "A Z kx ") << shift;
    }
}
