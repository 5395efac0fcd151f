#include <string>

#include <gtest/gtest.h>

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

TEST(PlayerLog, CutsMessagesAfter254Characters) {
    const std::string longText(300, 'x');
    kxtest::StdoutCapture capture;
    playerLog("%s", longText.c_str());
    EXPECT_EQ(capture.finish(), "[DARidevi] - " + std::string(254, 'x') + "\n");
}

TEST(PlayerLog, PercentSignsInArgumentsPrintUnchanged) {
    kxtest::StdoutCapture capture;
    playerLog("%s", "100% %d %s");
    EXPECT_EQ(capture.finish(), "[DARidevi] - 100% %d %s\n");
}
