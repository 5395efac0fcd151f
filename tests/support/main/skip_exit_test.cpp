#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/ExecArguments.h"
#include "tests/support/ProgramOnPath.h"

#ifndef KX_TEST_SKIP_CODE
#error "KX_TEST_SKIP_CODE must be the exit status ctest counts as skipped (SKIP_RETURN_CODE)"
#endif

namespace {

// Names what the probe cases do in a run of their own: "pass", "skip" (one skips), or "fail" (one
// fails, the other skips). Unset, as in every ordinary run, they pass.
const char* const kProbe = "KX_TEST_MAIN_PROBE";

// The exit status of this program run again with the probe cases alone, told to do what.
int probeExit(const std::string& what)
{
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    kxtest::ExecArguments run(
        {kxtest::programOnPath("env"), std::string(kProbe) + "=" + what, self, "--gtest_filter=TestMainProbe.*"});
    const int quiet = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(quiet, STDOUT_FILENO);
        run.execOrExit();
    }
    ::close(quiet);
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child) {
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// What the probe cases are asked to do: "pass" when unset.
std::string probe()
{
    const char* what = std::getenv(kProbe);
    return what == nullptr ? std::string("pass") : std::string(what);
}

} // namespace

TEST(TestMainProbe, SkipsWhenAskedToSkipOrFail)
{
    if (probe() != "pass") {
        GTEST_SKIP() << "skipped on purpose";
    }
}

TEST(TestMainProbe, FailsWhenAskedToFail)
{
    EXPECT_NE(probe(), "fail") << "failed on purpose";
}

// A program whose cases passed but for a skipped one exits with the code ctest counts as skipped, never
// 0; one with a failed case fails, beside skipped cases too.
TEST(TestMain, ASkippedCaseGivesTheSkipCodeAndAFailureStillFails)
{
    ASSERT_FALSE(kxtest::programOnPath("env").empty());
    EXPECT_EQ(probeExit("pass"), 0);
    EXPECT_EQ(probeExit("skip"), KX_TEST_SKIP_CODE);
    EXPECT_EQ(probeExit("fail"), 1);
}
