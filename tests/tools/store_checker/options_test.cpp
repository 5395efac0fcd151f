// The checker refuses a number it cannot read whole: one line on stderr and a non-zero exit, never a run
// of some other count reported as held.
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/TempDir.h"

#ifndef KX_STORE_CHECKER_PATH
#error "KX_STORE_CHECKER_PATH must name the kx-store-checker binary"
#endif

namespace {

struct Outcome {
    int status;
    std::string out, err;
};

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Outcome run(const std::string& arguments, const std::string& folder) {
    const std::string out = folder + "/out", err = folder + "/err";
    const int status = std::system((std::string(KX_STORE_CHECKER_PATH) + " " + arguments + " >" + out + " 2>" + err).c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, readFile(out), readFile(err)};
}

TEST(StoreCheckerOptions, BadNumbersGetOneLineAndAFailingExit) {
    kxtest::TempDir folder;
    for (const char* arguments : {"--count abc", "--count -5", "--count 10x", "--count ''", "--seed x", "--from 1e3",
                                  "--threads 0", "--threads two", "--entries 5-x", "--entries -3", "--reports 9.5",
                                  "--count 99999999999999999999999"}) {
        SCOPED_TRACE(arguments);
        const Outcome result = run(arguments, folder.path());
        EXPECT_NE(result.status, 0);
        EXPECT_EQ(result.out, "");
        ASSERT_FALSE(result.err.empty());
        EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << result.err;
    }
}

TEST(StoreCheckerOptions, GoodNumbersRun) {
    kxtest::TempDir folder;
    const Outcome result = run("--seed 3 --from 10 --count 20 --threads 1 --entries 5-8 --quiet", folder.path());
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_NE(result.out.find("20 stores"), std::string::npos) << result.out;
}

} // namespace
