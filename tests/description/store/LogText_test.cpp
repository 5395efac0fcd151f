#include <string>

#include <gtest/gtest.h>

#include "description/store/LogText.h"

namespace {

using namespace std::string_literals;

TEST(LogText, EscapesWhatCouldEndOrRestyleALineAndKeepsTheRest) {
    const struct {
        std::string text;
        std::string escaped;
    } cases[] = {
        {"plain 'text' \\x41 % [DARidevi] - \xC3\xA9 \xC3\xBC \xE4\xB8\xAD\xE6\x96\x87 \xD0\x96",
         "plain 'text' \\x41 % [DARidevi] - \xC3\xA9 \xC3\xBC \xE4\xB8\xAD\xE6\x96\x87 \xD0\x96"},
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
        // Escaped text is escaped already: a second pass changes nothing.
        EXPECT_EQ(LogText::escape(c.escaped), c.escaped);
    }
}

} // namespace
