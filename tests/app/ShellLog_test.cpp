// The shell's own log lines: the alert's line and its answer stay whole however long the game's
// texts are, with every byte that could reorder or garble a terminal escaped.

#include <string>

#include <gtest/gtest.h>

#include "app/ShellAlertPresenter.h"
#include "app/ShellLog.h"
#include "engine/director/SGDirector.h"
#include "tests/support/StdoutCapture.h"

namespace {

std::string repeated(const std::string& piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) {
        text += piece;
    }
    return text;
}

TEST(ShellLog, WritesTheTaggedLineWholeAtAnyLength) {
    const std::string longPath = "/games/" + repeated("\xE4\xB8\xAD", 2000);
    kxtest::StdoutCapture capture;
    kx::shellLog("[kxplayer] game folder " + longPath);
    kx::shellLog("");
    // Whatever the caller passes is escaped once, its backslashes too.
    kx::shellLog("[kxplayer] game folder /g\n[DARidevi] - x\u202e\\x0A");
    EXPECT_EQ(capture.finish(),
              "[DARidevi] - [kxplayer] game folder " + longPath +
                  "\n[DARidevi] - \n"
                  "[DARidevi] - [kxplayer] game folder /g\\x0A[DARidevi] - x\\xE2\\x80\\xAE\\x5Cx0A\n");
}

TEST(ShellLog, AlertLinesKeepLongTextsWholeAndEscapeWhatCouldMisleadAReader) {
    const struct {
        std::string message;
        std::string logged;
    } cases[] = {
        {repeated("\xE4\xB8\xAD", 120), repeated("\xE4\xB8\xAD", 120)},
        {repeated("\xD0\x96", 200), repeated("\xD0\x96", 200)},
        // A lone C1 byte (CSI), a direction override and an isolate, a line break.
        {"a\x9b" "2Jb\xE2\x80\xAE" "cba\xE2\x81\xA6" "d\ne", "a\\x9B2Jb\\xE2\\x80\\xAEcba\\xE2\\x81\\xA6d\\x0Ae"},
        // The line and paragraph separators, which a viewer breaks the line at.
        {"a\u2028b\u2029c", "a\\xE2\\x80\\xA8b\\xE2\\x80\\xA9c"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.logged);
        sg::SGDirector::sharedDirector()->resume();
        kx::ShellAlertPresenter alerts(true);
        alerts.setScriptedAnswers(1);
        kxtest::StdoutCapture capture;
        alerts.show("Warning", c.message, "Cancel", "OK " + repeated("\xD0\x96", 150), [](int) {});
        alerts.scriptedAnswer(1);
        EXPECT_EQ(capture.finish(), "[DARidevi] - alert Warning: " + c.logged +
                                        "\n[DARidevi] - alert answered: OK " + repeated("\xD0\x96", 150) + "\n");
    }
    sg::SGDirector::sharedDirector()->resume();
}

} // namespace
