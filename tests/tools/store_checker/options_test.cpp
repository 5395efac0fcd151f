// The checker's command line, run as a user runs it: a number it cannot read whole (or a count of none)
// is refused with one line and exit 2, never a run of some other count reported as held; --help lists
// every option with its default on standard output; an unknown option is named in one line; the summary
// counts its threads in good English and says "held" only of the sentences it judged. A refused value's
// line names the option and what it takes: the names of a list, a number's range with its digits grouped, both
// bounds of --entries; so does the line of an option missing its value. A value joined to its option by
// '=' reads as the next argument does.
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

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

TEST(StoreCheckerOptions, BadNumbersGetOneLineAndExitTwo) {
    kxtest::TempDir folder;
    for (const char* arguments : {"--count abc", "--count -5", "--count 10x", "--count ''", "--count 0", "--seed x",
                                  "--from 1e3", "--threads 0", "--threads two", "--entries 5-x", "--entries -3",
                                  "--reports 9.5", "--count 99999999999999999999999"}) {
        SCOPED_TRACE(arguments);
        const Outcome result = run(arguments, folder.path());
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.out, "");
        ASSERT_FALSE(result.err.empty());
        EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << result.err;
    }
}

TEST(StoreCheckerOptions, RunsHelpAndUnknownOptions) {
    struct Row {
        const char* arguments;
        int status;
        std::vector<std::string> out;  // each found in standard output
        bool errEmpty;                 // else standard error holds the usage
        std::string errFirstLine = {}; // where given, standard error's first line
    };
    const std::vector<Row> rows{
        // Few cases meet few sentences' premises: "held" is said of those alone.
        {"--seed 3 --from 10 --count 20 --threads 1 --entries 5-8 --damage bytes,per-entry --quiet", 0,
         {"20 stores", " on 1 thread: ", " of 27 sentences judged, every one held; ", " not judged: premises not met\n"},
         true},
        {"--seed 3 --count 4 --threads 2 --entries 5-8 --damage bytes,per-entry --quiet", 0,
         {"4 stores", " on 2 threads: "}, true},
        {"--count 1 --seed 6 --damage bytes", 0,
         {"\n1 store (", ": 5 of 27 sentences judged, every one held; 22 not judged: premises not met\n"}, true},
        {"--count 1 --seed 5 --damage zero", 0, {": none of 27 sentences judged: premises not met\n"}, true},
        {"--help", 0, {"usage: kx-store-checker"}, true},
        {"--count 5 --help", 0, {"usage: kx-store-checker"}, true},
        {"--bogus", 2, {}, false, "kx-store-checker: unknown option --bogus"},
        {"--count 3 -x", 2, {}, false, "kx-store-checker: unknown option -x"},
        {"--bogus=3", 2, {}, false, "kx-store-checker: unknown option --bogus=3"},
        // A missing value's line says what the option takes, as a refused value's does.
        {"--seed", 2, {}, false,
         "kx-store-checker: --seed wants a value: a whole number from 0 to 18,446,744,073,709,551,615"},
        {"--count 5 --entries", 2, {}, false,
         "kx-store-checker: --entries wants a value: MIN or MIN-MAX, whole numbers from 1 to 1,000,000 with MAX not "
         "below MIN"},
        {"--damage", 2, {}, false,
         "kx-store-checker: --damage wants a value: one or more of bytes,per-entry,flip,last-line,insert,zero,cut,"
         "lengths,copy-voters,header,last-line-edit (separated by commas)"},
        // A refused value names its option and what it takes, in numbers a person reads.
        {"--format second", 2, {}, false,
         "kx-store-checker: --format wants one or more of current,first (separated by commas), not 'second'"},
        {"--damage bytes,copy-voter", 2, {}, false,
         "kx-store-checker: --damage wants one or more of bytes,per-entry,flip,last-line,insert,zero,cut,lengths,"
         "copy-voters,header,last-line-edit (separated by commas), not 'copy-voter'"},
        {"--shape plain,", 2, {}, false,
         "kx-store-checker: --shape wants one or more of plain,notes,entry-text,first-lines (separated by commas), "
         "not ''"},
        {"--count 0", 2, {}, false,
         "kx-store-checker: --count wants a whole number from 1 to 1,000,000,000,000, not '0'"},
        // The bad --format after it ends the run at once should a looser bound take the count.
        {"--count 1000000000001 --format none", 2, {}, false,
         "kx-store-checker: --count wants a whole number from 1 to 1,000,000,000,000, not '1000000000001'"},
        {"--threads 257", 2, {}, false, "kx-store-checker: --threads wants a whole number from 1 to 256, not '257'"},
        // --entries names its whole value and both bounds' rules, whichever bound is wrong.
        {"--entries 5-3", 2, {}, false,
         "kx-store-checker: --entries wants MIN or MIN-MAX, whole numbers from 1 to 1,000,000 with MAX not below MIN, "
         "not '5-3'"},
        {"--entries 0-3", 2, {}, false,
         "kx-store-checker: --entries wants MIN or MIN-MAX, whole numbers from 1 to 1,000,000 with MAX not below MIN, "
         "not '0-3'"},
        {"--entries 5-1000001", 2, {}, false,
         "kx-store-checker: --entries wants MIN or MIN-MAX, whole numbers from 1 to 1,000,000 with MAX not below MIN, "
         "not '5-1000001'"},
        // last-line-edit damages only the format before: with the current format alone it would draw none.
        {"--format current --damage last-line-edit", 2, {}, false,
         "kx-store-checker: --damage last-line-edit damages only the format before, not --format current"},
        {"--count 20 --seed 4 --entries 5-8 --damage last-line-edit --quiet", 0, {"20 stores"}, true},
        {"--reports -1", 2, {}, false, "kx-store-checker: --reports wants a whole number from 0 to 1,000,000, not '-1'"},
        {"--from x", 2, {}, false,
         "kx-store-checker: --from wants a whole number from 0 to 9,223,372,036,854,775,807, not 'x'"},
    };
    kxtest::TempDir folder;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.arguments);
        const Outcome result = run(row.arguments, folder.path());
        EXPECT_EQ(result.status, row.status) << result.out << result.err;
        for (const std::string& part : row.out) {
            EXPECT_NE(result.out.find(part), std::string::npos) << result.out;
        }
        if (row.out.empty()) {
            EXPECT_EQ(result.out, "");
        }
        if (row.errEmpty) {
            EXPECT_EQ(result.err, "");
        } else {
            EXPECT_FALSE(result.err.empty());
        }
        if (!row.errFirstLine.empty()) {
            EXPECT_EQ(result.err.substr(0, result.err.find('\n')), row.errFirstLine) << result.err;
        }
    }
}

// Every option that takes a value takes it joined by '=' too, read the one way: the same refusal word for
// word, and the same run. An option that takes none refuses a joined value in one line.
TEST(StoreCheckerOptions, AValueJoinedByEqualsReadsAsTheNextArgument) {
    kxtest::TempDir folder;
    for (const std::string option :
         {"--seed", "--from", "--count", "--threads", "--reports", "--format", "--shape", "--damage", "--entries"}) {
        for (const std::string value : {"x", "''"}) {
            SCOPED_TRACE(option + " " + value);
            const Outcome spaced = run(option + " " + value, folder.path());
            const Outcome joined = run(option + "=" + value, folder.path());
            EXPECT_EQ(joined.status, 2);
            EXPECT_EQ(joined.out, "");
            EXPECT_EQ(joined.err.rfind("kx-store-checker: " + option + " wants ", 0), 0u) << joined.err;
            EXPECT_EQ(joined.err, spaced.err);
        }
    }
    // The run's own time is the only difference allowed.
    const auto untimed = [](const std::string& out) {
        return std::regex_replace(out, std::regex("[0-9]+\\.[0-9] s on "), "T s on ");
    };
    const Outcome spaced = run("--seed 6 --from 2 --count 3 --threads 2 --reports 1 --format current,first "
                               "--shape plain,notes --damage bytes,flip --entries 5-9",
                               folder.path());
    const Outcome joined = run("--seed=6 --from=2 --count=3 --threads=2 --reports=1 --format=current,first "
                               "--shape=plain,notes --damage=bytes,flip --entries=5-9",
                               folder.path());
    EXPECT_EQ(joined.status, 0) << joined.err;
    EXPECT_EQ(joined.err, "");
    EXPECT_NE(joined.out.find("\n3 stores ("), std::string::npos) << joined.out;
    EXPECT_NE(joined.out.find(" seed 6 from case 2, "), std::string::npos) << joined.out;
    EXPECT_EQ(untimed(joined.out), untimed(spaced.out));
    for (const char* flag : {"--quiet=yes", "--minimums=1", "--help=", "--count 5 --quiet=1"}) {
        SCOPED_TRACE(flag);
        const Outcome refused = run(flag, folder.path());
        EXPECT_EQ(refused.status, 2);
        EXPECT_EQ(refused.out, "");
        EXPECT_NE(refused.err.find(" wants no value, not '"), std::string::npos) << refused.err;
        EXPECT_EQ(refused.err.find('\n'), refused.err.size() - 1) << refused.err;
    }
}

TEST(StoreCheckerOptions, HelpListsEveryOptionWithItsDefault) {
    kxtest::TempDir folder;
    const Outcome result = run("--help", folder.path());
    ASSERT_EQ(result.status, 0);
    const std::vector<std::pair<std::string, std::string>> defaults{
        {"--seed", "[1]"},      {"--from", "[0]"},      {"--count", "[10000]"},     {"--threads", "[1]"},
        {"--format", "[all]"},  {"--shape", "[all]"},   {"--damage", "[all]"},      {"--entries", "[5-20000]"},
        {"--reports", "[1]"},   {"--quiet", "[off]"},   {"--minimums", "[off]"},    {"--help", ""},
    };
    for (const auto& [option, value] : defaults) {
        SCOPED_TRACE(option);
        const std::size_t at = result.out.find("\n  " + option + " ");
        ASSERT_NE(at, std::string::npos) << result.out;
        const std::string line = result.out.substr(at + 1, result.out.find('\n', at + 1) - at - 1);
        EXPECT_NE(line.find(value), std::string::npos) << line;
    }
}

} // namespace
