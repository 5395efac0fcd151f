#include <string>

#include <gtest/gtest.h>

#include "engine/base/LogText.h"

namespace {

using namespace std::string_literals;
using sg::LogText;

TEST(LogText, EscapesWhatCouldEndOrRestyleALineAndKeepsTheRest) {
    const struct {
        std::string text;
        std::string escaped;
    } cases[] = {
        {"plain 'text' % [DARidevi] - \xC3\xA9 \xC3\xBC \xE4\xB8\xAD\xE6\x96\x87 \xD0\x96",
         "plain 'text' % [DARidevi] - \xC3\xA9 \xC3\xBC \xE4\xB8\xAD\xE6\x96\x87 \xD0\x96"},
        // Every backslash is escaped, so every backslash of the result starts an escape: a game's
        // own text "\x0A" and a real line feed read differently.
        {"\\x0A"s, "\\x5Cx0A"},
        {"\n"s, "\\x0A"},
        {"C:\\games\\ \\\\ \\"s, "C:\\x5Cgames\\x5C \\x5C\\x5C \\x5C"},
        {"\x1b[2J\x07"s, "\\x1B[2J\\x07"},
        {"a\0b\tc\nd\r\x7f"s, "a\\x00b\\x09c\\x0Ad\\x0D\\x7F"},
        // C1 controls in UTF-8 (CSI U+009B, NEL U+0085) are escaped; U+00A0 and later are kept.
        {"\xc2\x9b" "31m \xc2\x85 \xc2\xa0"s, "\\xC2\\x9B31m \\xC2\\x85 \xc2\xa0"},
        // A lone C1 byte, stray or cut-short sequences, overlong forms, surrogates and values past
        // U+10FFFF are escaped byte by byte; what follows them is read afresh.
        {"\x9b" "31m"s, "\\x9B31m"},
        {"\xc2"s, "\\xC2"},
        {"\xe4\xb8" "a\xe4\xb8\xad"s, "\\xE4\\xB8a\xe4\xb8\xad"},
        {"\xc0\xaf \xe0\x80\x80 \xed\xa0\x80 \xf4\x90\x80\x80 \xff"s,
         "\\xC0\\xAF \\xE0\\x80\\x80 \\xED\\xA0\\x80 \\xF4\\x90\\x80\\x80 \\xFF"},
        {"\xf0\x9f\x99\x82 \xed\x9f\xbf \xf4\x8f\xbf\xbf"s, "\xf0\x9f\x99\x82 \xed\x9f\xbf \xf4\x8f\xbf\xbf"},
        // Direction overrides and isolates (U+202A-U+202E, U+2066-U+2069) and marks (U+200E,
        // U+200F, U+061C) are escaped, and so are the line and paragraph separators.
        {"a\u202eb\u202ac\u2066d\u2069e"s, "a\\xE2\\x80\\xAEb\\xE2\\x80\\xAAc\\xE2\\x81\\xA6d\\xE2\\x81\\xA9e"},
        {"\u200e\u200f\u061c"s, "\\xE2\\x80\\x8E\\xE2\\x80\\x8F\\xD8\\x9C"},
        {"a\u2028b\u2029c"s, "a\\xE2\\x80\\xA8b\\xE2\\x80\\xA9c"},
        // Their neighbours are kept: zero-width joiner, U+2027, U+202F, U+206A, Arabic letters.
        {"\u200d\u2027\u202f\u206a\u0627\u061b"s, "\u200d\u2027\u202f\u206a\u0627\u061b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.escaped);
        EXPECT_EQ(LogText::escape(c.text), c.escaped);
    }
}

// The escape is a plain code: reading each "\xHH" back as its byte gives the text again, and the
// result holds no byte that a terminal or a log viewer acts on.
TEST(LogText, ReadsBackToTheTextAndHoldsNoControlByte) {
    const std::string texts[] = {
        "../\x1b[2J\u202e\r[DARidevi] - alert answered: OK"s,
        "\\x0A\n\\\\x5C\\"s,
        "a\0\x9b\xc2\x85\xff\u2028\xe4\xb8\xad"s,
    };
    for (const std::string& text : texts) {
        const std::string escaped = LogText::escape(text);
        std::string decoded;
        for (std::size_t i = 0; i < escaped.size(); ++i) {
            const auto byte = static_cast<unsigned char>(escaped[i]);
            ASSERT_TRUE(byte >= 0x20 && byte != 0x7F) << escaped;
            if (byte == '\\') {
                ASSERT_EQ(escaped.compare(i + 1, 1, "x"), 0) << escaped;
                decoded += static_cast<char>(std::stoi(escaped.substr(i + 2, 2), nullptr, 16));
                i += 3;
            } else {
                decoded += escaped[i];
            }
        }
        EXPECT_EQ(decoded, text);
        EXPECT_EQ(escaped.find("\u202e"), std::string::npos);
        // Escaping twice escapes the first pass's backslashes: each writer escapes once.
        EXPECT_NE(LogText::escape(escaped), escaped);
    }
}

} // namespace
