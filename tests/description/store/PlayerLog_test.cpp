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
