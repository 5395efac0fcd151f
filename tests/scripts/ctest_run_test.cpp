#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/ExecArguments.h"
#include "tests/support/ProgramOnPath.h"
#include "tests/support/TempDir.h"

#ifndef KX_SOURCE_DIR
#error "KX_SOURCE_DIR must name the source tree"
#endif
#ifndef KX_CTEST
#error "KX_CTEST must name the ctest that runs the tests"
#endif

namespace {

// Test programs as ctest knows them from a build folder: what each prints as gtest would, and its
// exit status (77, the skip code, counts as skipped).
const char* const kSkipping =
    "add_test(locale_test /bin/sh -c \"echo '[ RUN      ] Locale.DecimalComma'; "
    "echo 'locale_test.cpp:12: Skipped'; echo 'no locale with a decimal comma'; "
    "echo '[  SKIPPED ] Locale.DecimalComma (0 ms)'; echo '[       OK ] Locale.Dot (0 ms)'; exit 77\")\n"
    "set_tests_properties(locale_test PROPERTIES SKIP_RETURN_CODE 77)\n";
const char* const kPassing = "add_test(plain_test /bin/sh -c \"echo '[       OK ] Plain.Passes (0 ms)'\")\n";
const char* const kFailing =
    "add_test(broken_test /bin/sh -c \"echo '[  FAILED  ] Broken.Fails (0 ms)'; exit 1\")\n";

// What scripts/ctest-run.sh prints after ctest's own lines for kSkipping.
const char* const kListed = "test: skipped cases, and why:\n"
                            "locale_test:\n"
                            "  locale_test.cpp:12: Skipped\n"
                            "  no locale with a decimal comma\n"
                            "  [  SKIPPED ] Locale.DecimalComma (0 ms)\n";
const char* const kRefused = "test: under CI no test may skip\n";

struct ScriptRun {
    int status = -1;
    std::string out;
};

std::string readWhole(const std::string& path) {
    std::ifstream file(path);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Runs the script as test.sh does, in a build folder whose tests are those given, with CI as given
// (nullptr: unset).
ScriptRun ctestRun(const std::string& tests, const char* ci) {
    kxtest::TempDir dir;
    dir.write("build/CTestTestfile.cmake", tests);
    const std::string ctestFolder = std::filesystem::path(KX_CTEST).parent_path().string();
    const char* path = std::getenv("PATH");
    std::vector<std::string> command = {kxtest::programOnPath("env"), "-u", "CI",
                                        "PATH=" + ctestFolder + ":" + (path != nullptr ? path : "/usr/bin:/bin")};
    if (ci != nullptr) {
        command.push_back(std::string("CI=") + ci);
    }
    command.insert(command.end(), {kxtest::programOnPath("bash"), KX_SOURCE_DIR "/scripts/ctest-run.sh", "test",
                                   "--no-label-summary"});
    kxtest::ExecArguments exec(command);
    const std::string out = dir.file("out.txt");
    const std::string folder = dir.file("build");
    const pid_t child = ::fork();
    if (child == 0) {
        const int file = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (file < 0 || ::dup2(file, STDOUT_FILENO) < 0 || ::dup2(file, STDERR_FILENO) < 0 ||
            ::chdir(folder.c_str()) != 0) {
            ::_exit(127);
        }
        exec.execOrExit();
    }
    ScriptRun run;
    int status = 0;
    if (child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status)) {
        run.status = WEXITSTATUS(status);
    }
    run.out = readWhole(out);
    return run;
}

// test.sh's rule for skips, on the output of a real ctest: every skipped case is named with its
// reason, whatever CI says; under CI=true (and only "true") a skip fails the run, else the status is
// ctest's own, a failure's included.
TEST(CtestRun, SkippedCasesAreNamedAndFailTheRunOnlyUnderCi) {
    ASSERT_FALSE(kxtest::programOnPath("bash").empty());
    ASSERT_TRUE(std::filesystem::exists(KX_CTEST)) << KX_CTEST;
    const struct {
        const char* name;
        std::string tests;
        const char* ci;
        int status;
        bool listed;
    } cases[] = {
        {"a skip under CI", std::string(kSkipping) + kPassing, "true", 1, true},
        {"a skip, CI unset", std::string(kSkipping) + kPassing, nullptr, 0, true},
        {"a skip, CI=false", std::string(kSkipping) + kPassing, "false", 0, true},
        {"a skip and a failure, CI unset", std::string(kSkipping) + kFailing, nullptr, 8, true},
        {"no skip under CI", kPassing, "true", 0, false},
        {"a failure under CI", std::string(kPassing) + kFailing, "true", 8, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ScriptRun run = ctestRun(c.tests, c.ci);
        EXPECT_EQ(run.status, c.status) << run.out;
        const std::size_t listed = run.out.find(kListed);
        EXPECT_EQ(listed != std::string::npos, c.listed) << run.out;
        if (listed != std::string::npos) {
            const bool refused = c.ci != nullptr && std::string(c.ci) == "true";
            EXPECT_EQ(run.out.substr(listed), std::string(kListed) + (refused ? kRefused : "")) << run.out;
        }
        EXPECT_EQ(run.out.find("skipped cases") != std::string::npos, c.listed) << run.out;
    }
}

} // namespace
