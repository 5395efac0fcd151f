/*
 * Checks the conversion of UTF-8 to 16-bit units, the helpers that measure, search and trim such
 * text, and the white space test the trimming depends on. The decode helper turns the converter's
 * raw array into a vector, so expected units can be compared as a whole and nothing has to be
 * freed in the tests.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/base/TextEncoding.h"

using Units = std::vector<unsigned short>;

namespace {

// A length of -1 reads up to the terminator. The converter returns a zero-terminated array from
// new[], which is copied and then deleted here.
Units decode(const std::string& bytes, int length = -1, int* count = nullptr) {
    unsigned short* units = sg::utf8ToUtf16(bytes.c_str(), length, count);
    Units result = sg::utf16ToVector(units);
    delete[] units;
    return result;
}

} // namespace

// U+1F600 keeps its low 16 bits, 0xF600, and no surrogate pair is made. In C3 41 42 the bad second
// byte is consumed with its lead, so 0x41 is lost and decoding resumes at 0x42.
TEST(TextEncoding, Utf8ToUtf16DecodesAndMarksBadBytes) {
    const struct {
        const char* name;
        std::string bytes;
        Units units;
    } cases[] = {
        {"two-byte e acute then A", "\xC3\xA9\x41", {0xE9, 0x41}},
        {"empty", "", {}},
        {"three-byte euro", "\xE2\x82\xAC", {0x20AC}},
        {"four-byte code point cut to 16 bits", "\xF0\x9F\x98\x80!", {0xF600, '!'}},
        {"lone continuation byte", "\x80", {0xFFFF}},
        {"bytes that cannot lead", "\xFE\xFF" "a", {0xFFFF, 0xFFFF, 'a'}},
        {"lead followed by a non-continuation byte", "\xC3\x41\x42", {0xFFFF, 0x42}},
        // Cut short by the terminator: one 0xFFFF and nothing is read past the end.
        {"truncated two-byte", "a\xC3", {'a', 0xFFFF}},
        {"truncated four-byte", "\xF0\x9F\x98", {0xFFFF}},
        {"truncated six-byte", "\xFC\x80", {0xFFFF}},
    };
    for (const auto& c : cases) {
        int count = -1;
        EXPECT_EQ(decode(c.bytes, -1, &count), c.units) << c.name;
        // The count leaves out the terminating zero.
        EXPECT_EQ(count, static_cast<int>(c.units.size())) << c.name;
    }
    EXPECT_EQ(sg::utf8ToUtf16(nullptr), nullptr);
}

TEST(TextEncoding, Utf8ToUtf16StopsAtAGivenByteLength) {
    // The sequence that straddles the limit counts as cut short.
    const std::string text = "ab\xC3\xA9zz";
    EXPECT_EQ(decode(text, 2), (Units{'a', 'b'}));
    // The limit falls between C3 and A9, so the lead byte alone becomes 0xFFFF.
    EXPECT_EQ(decode(text, 3), (Units{'a', 'b', 0xFFFF}));
    EXPECT_EQ(decode(text, 4), (Units{'a', 'b', 0xE9}));
    // The text has 6 bytes; the terminator still ends it before the larger limit.
    EXPECT_EQ(decode(text, 100), (Units{'a', 'b', 0xE9, 'z', 'z'}));
}

TEST(TextEncoding, Utf16Helpers) {
    const unsigned short text[] = {'a', 'b', 0};
    EXPECT_EQ(sg::utf16Length(text), 2);
    EXPECT_EQ(sg::utf16Length(nullptr), 0);
    EXPECT_EQ(sg::utf16ToVector(text), (Units{'a', 'b'}));
    EXPECT_EQ(sg::utf16LastIndexNotChar(Units{'x', ' ', ' '}, ' '), 0);
    // -1 means that no other unit was found, which also covers an empty vector.
    EXPECT_EQ(sg::utf16LastIndexNotChar(Units{' ', ' '}, ' '), -1);
    EXPECT_EQ(sg::utf16LastIndexNotChar(Units{}, ' '), -1);

    Units trimmed{'a', 'b', ' ', 160};
    sg::utf16TrimTrailingSpace(trimmed);
    EXPECT_EQ(trimmed, (Units{'a', 'b'}));
    // Trimming works from the end, so the leading space and the wide space before b both stay.
    Units inner{' ', 'a', 12288, 'b'};
    sg::utf16TrimTrailingSpace(inner);
    EXPECT_EQ(inner, (Units{' ', 'a', 12288, 'b'}));
    Units blank{'\t', '\n', 8200, 8287};
    sg::utf16TrimTrailingSpace(blank);
    EXPECT_TRUE(blank.empty());
}

TEST(TextEncoding, UnicodeSpaceIsExactlyTheWhiteSpaceSet) {
    const std::vector<unsigned short> spaces = {9,    10,   11,   12,   13,   32,   133,  160,  5760, 8192, 8193,
                                                8194, 8195, 8196, 8197, 8198, 8199, 8200, 8201, 8202, 8232, 8233,
                                                8239, 8287, 12288};
    // The counter is wider than 16 bits because an unsigned short would wrap from 0xFFFF to 0 and
    // the loop would not end. Near misses such as 8203, the zero-width space, are thereby checked
    // as well.
    for (unsigned int unit = 0; unit <= 0xFFFF; ++unit) {
        const bool expected = std::find(spaces.begin(), spaces.end(), unit) != spaces.end();
        EXPECT_EQ(sg::isUnicodeSpace(static_cast<unsigned short>(unit)), expected) << unit;
    }
}
