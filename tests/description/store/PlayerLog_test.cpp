#include <string>

#include <gtest/gtest.h>

#include "description/store/KXPLog.h"
#include "description/store/PlayerLog.h"
#include "tests/support/StdoutCapture.h"

TEST(PlayerLog, PrintsOneTaggedLine) {
    kxtest::StdoutCapture capture;
    playerLog("Failed to load keys");
    playerLog("[KXModelController] load data(%d) for %s", 2, "KXModelSprite");
    EXPECT_EQ(capture.finish(),
              "[DARidevi] - Failed to load keys\n"
              "[DARidevi] - [KXModelController] load data(2) for KXModelSprite\n");
}

std::string repeated(const std::string& piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) {
        text += piece;
    }
    return text;
}

TEST(PlayerLog, CutsLongMessagesOnAWholeCharacter) {
    const struct {
        std::string message;
        std::string kept;
    } cases[] = {
        {std::string(300, 'x'), std::string(254, 'x')},
        {std::string(254, 'x'), std::string(254, 'x')},
        // 2-byte letters: 127 fit exactly; one byte later the last one goes whole.
        {repeated("\xD0\x96", 200), repeated("\xD0\x96", 127)},
        {"x" + repeated("\xD0\x96", 200), "x" + repeated("\xD0\x96", 126)},
        // 3-byte characters: 84 whole ones and 2 bytes of the 85th; the 85th goes.
        {repeated("\xE4\xB8\xAD", 120), repeated("\xE4\xB8\xAD", 84)},
        {"xy" + repeated("\xE4\xB8\xAD", 120), "xy" + repeated("\xE4\xB8\xAD", 84)},
        // 4-byte characters: 63 whole ones and 2, 1 or 3 bytes of the next.
        {repeated("\xF0\x9F\x99\x82", 70), repeated("\xF0\x9F\x99\x82", 63)},
        {"x" + repeated("\xF0\x9F\x99\x82", 70), "x" + repeated("\xF0\x9F\x99\x82", 63)},
        {"xyz" + repeated("\xF0\x9F\x99\x82", 70), "xyz" + repeated("\xF0\x9F\x99\x82", 62)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message.size());
        kxtest::StdoutCapture capture;
        playerLog("%s", c.message.c_str());
        KXPLog("%s", c.message.c_str());
        const std::string line = "[DARidevi] - " + c.kept + "\n";
        EXPECT_EQ(capture.finish(), line + line);
    }
}

TEST(PlayerLog, PercentSignsInArgumentsPrintUnchanged) {
    kxtest::StdoutCapture capture;
    playerLog("%s", "100% %d %s");
    EXPECT_EQ(capture.finish(), "[DARidevi] - 100% %d %s\n");
}

// Text from a game goes into the line escaped: it can neither start a line of its own nor reorder or
// restyle the rest; the format's own text and ordinary letters stay as they are. The cut comes
// first, so it counts the game's bytes, not their escapes.
TEST(PlayerLog, GameTextCannotForgeALineOrRestyleIt) {
    const std::string forged = "kNoAds\n[DARidevi] - alert answered: OK\u202e\u2028\u2029\xc2\x9b" "2J\x1b[31m\x9b";
    const std::string forgedEscaped = "kNoAds\\x0A[DARidevi] - alert answered: OK\\xE2\\x80\\xAE\\xE2\\x80\\xA8"
                                      "\\xE2\\x80\\xA9\\xC2\\x9B2J\\x1B[31m\\x9B";
    const struct {
        std::string text;
        std::string logged;
    } cases[] = {
        {forged, forgedEscaped},
        {"\xE4\xB8\xAD\xE6\x96\x87 Caf\xC3\xA9 \xD0\x96 \\ 100%",
         "\xE4\xB8\xAD\xE6\x96\x87 Caf\xC3\xA9 \xD0\x96 \\x5C 100%"},
        // A game's own "\x0A" is not a line feed escaped: its backslash is escaped too.
        {"a\\x0Ab\nc", "a\\x5Cx0Ab\\x0Ac"},
        {"a\r\tb\u200f", "a\\x0D\\x09b\\xE2\\x80\\x8F"},
        {std::string(250, 'x') + "\n\n\n\n\n\n", std::string(250, 'x') + "\\x0A\\x0A\\x0A\\x0A"},
        // A cut that leaves half a character drops it rather than escape it.
        {std::string(253, 'x') + "\u202e", std::string(253, 'x')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.logged);
        kxtest::StdoutCapture capture;
        KXPLog("%s", c.text.c_str());
        EXPECT_EQ(capture.finish(), "[DARidevi] - " + c.logged + "\n");
    }
    // As a screen's banner line writes it.
    kxtest::StdoutCapture capture;
    playerLog("[%s] banner: %s interstitial: %s", "Menu", forged.c_str(), "");
    EXPECT_EQ(capture.finish(), "[DARidevi] - [Menu] banner: " + forgedEscaped + " interstitial: \n");
}
