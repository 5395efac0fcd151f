/*
 * Captures stdout and stderr and compares whole log lines, which pins down the prefix, the
 * escaping of the message, the closing newline and the stream that is written to.
 */
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "engine/base/SGLog.h"
#include "tests/support/StdoutCapture.h"

namespace {

using namespace std::string_literals;

// Every writer's line: its own prefix as it is, the message escaped once, never cut, one line.
TEST(SGLog, WritesThePrefixAndTheMessageEscapedOnceAsOneLine) {
    // Long enough to show that print does not cut a formatted message at a small fixed size.
    const std::string longName(5000, 'n');
    kxtest::StdoutCapture capture;
    sg::SGLog::line(stdout, "[DARidevi] - ", "alert x: a\r[DARidevi] - alert answered: OK\u202e\\x0A");
    sg::SGLog::line(stdout, "", "");
    sg::SGLog::print("[SGBMFontConfiguration] %s: page \"%s\" refused", "f.fnt", "../\x1b[2J\\");
    sg::SGLog::print("cannot read %s: %d%%", longName.c_str(), 100);
    // Percent signs in an argument are plain text: the formatted result is not expanded a second
    // time.
    sg::SGLog::print("%s", "100% %d %s");
    EXPECT_EQ(capture.finish(),
              "[DARidevi] - alert x: a\\x0D[DARidevi] - alert answered: OK\\xE2\\x80\\xAE\\x5Cx0A\n"
              "\n"
              "[SGBMFontConfiguration] f.fnt: page \"../\\x1B[2J\\x5C\" refused\n"
              "cannot read " + longName + ": 100%\n"
              "100% %d %s\n");
}

TEST(SGLog, WritesToTheStreamItIsGiven) {
    testing::internal::CaptureStderr();
    kxtest::StdoutCapture capture;
    // Both streams are captured, so text sent to the wrong one would show up in the first check.
    sg::SGLog::line(stderr, "kxplayer: ", "unknown option '--x\x1b'");
    EXPECT_EQ(capture.finish(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "kxplayer: unknown option '--x\\x1B'\n");
}

} // namespace
