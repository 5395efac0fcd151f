// End-to-end runs of the real player on input that must neither stall nor exhaust it: FIFOs and
// devices in place of game data or the input file, an input file that is too large, and control
// bytes that must not reach the terminal raw.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "description/attributes/KXAttributeString.h"
#include "description/models/KXModelGeneralSettings.h"
#include "description/models/resources/KXModelFont.h"
#include "tests/support/TempDir.h"
#include "tools/archive_writer/lib/ArchiveWriter.h"

#ifndef KXPLAYER_PATH
#error "KXPLAYER_PATH must name the kxplayer binary"
#endif

namespace {

struct PlayerRun {
    // -1 when the run had to be killed.
    int status = -1;
    std::string out;
    std::string err;
};

std::string readFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Runs the real binary in the folder; a run that takes longer than the limit is killed and counts as hung.
PlayerRun runPlayer(const kxtest::TempDir& dir, const std::vector<std::string>& arguments,
                    std::chrono::seconds limit = std::chrono::seconds(60)) {
    const std::string outPath = dir.file("stdout.txt");
    const std::string errPath = dir.file("stderr.txt");
    std::vector<std::string> all = {KXPLAYER_PATH};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& argument : all) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);

    const pid_t child = fork();
    if (child == 0) {
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 || chdir(dir.path().c_str()) != 0) {
            _exit(127);
        }
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("ALSOFT_DRIVERS", "null", 0);
        execv(argv[0], argv.data());
        _exit(127);
    }
    PlayerRun run;
    if (child <= 0) {
        return run;
    }
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    pid_t done = 0;
    while ((done = waitpid(child, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (done == 0) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    } else if (done == child && WIFEXITED(status)) {
        run.status = WEXITSTATUS(status);
    }
    run.out = readFile(outPath);
    run.err = readFile(errPath);
    return run;
}

bool isOneLine(const std::string& text) {
    return !text.empty() && text.back() == '\n' && text.find('\n') == text.size() - 1;
}

// No byte below 0x20 but the final newline, and no DEL.
bool hasNoRawControlBytes(const std::string& text) {
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x20 || byte == 0x7F) {
            return false;
        }
    }
    return true;
}

void makeFifo(const std::string& path) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0) << path;
}

} // namespace

TEST(KxplayerHostileInput, FifosInPlaceOfGameDataAreRefusedAndTheRunEnds) {
    kxtest::TempDir dir;
    // The archive, the key dictionary of loose files, and one loose model file, each a FIFO.
    makeFifo(dir.file("archive/data/data.pkg"));
    makeFifo(dir.file("keys/data/Keys.pack"));
    auto settings = KXModelGeneralSettings::shared();
    static_cast<KXAttributeString*>(settings->attribute("User ID"))->setValue("1234", true);
    kxtools::ArchiveWriter writer;
    writer.addModel(settings).addModel(KXModelFont::create());
    writer.writeFiles(dir.file("model/data"));
    std::filesystem::remove(dir.file("model/data/KXModelFont.0.attributes.pack"));
    makeFifo(dir.file("model/data/KXModelFont.0.attributes.pack"));

    const struct {
        const char* game;
        const char* logged;
    } cases[] = {
        {"archive", "Failed to load keys"},
        {"keys", "Failed to load keys"},
        {"model", "[KXModelController] load data - fail"},
    };
    for (const auto& c : cases) {
        const PlayerRun run = runPlayer(dir, {"--headless", "--frames", "2", dir.file(c.game)});
        EXPECT_EQ(run.status, 0) << c.game << " (-1: hung and killed)\n" << run.err;
        EXPECT_NE(run.out.find(c.logged), std::string::npos) << c.game << ": " << run.out;
    }
}

TEST(KxplayerHostileInput, InputFilesThatAreNoRegularFileOrTooLargeGiveOneLine) {
    kxtest::TempDir dir;
    const std::string fifo = dir.file("input.fifo");
    makeFifo(fifo);
    // Sparse: 64 MiB and one byte that take no disk space.
    const std::string large = dir.file("large.txt");
    {
        std::ofstream(large, std::ios::binary) << "1 resign-active\n";
    }
    std::filesystem::resize_file(large, (std::uintmax_t(64) << 20) + 1);

    const struct {
        std::string path;
        std::string error;
    } cases[] = {
        {fifo, "kxplayer: cannot read input file '" + fifo + "': it is not a regular file\n"},
        {"/dev/zero", "kxplayer: cannot read input file '/dev/zero': it is not a regular file\n"},
        {large, "kxplayer: cannot read input file '" + large + "': it is larger than 64 MiB\n"},
    };
    for (const auto& c : cases) {
        const PlayerRun run = runPlayer(dir, {"--headless", "--frames", "1", "--input", c.path});
        EXPECT_EQ(run.status, 2) << c.path << " (-1: hung and killed)";
        EXPECT_EQ(run.err, c.error);
    }
}

TEST(KxplayerHostileInput, ControlBytesInErrorLinesAreEscaped) {
    kxtest::TempDir dir;
    using namespace std::string_literals;
    const std::string input = dir.write("input.txt", "# a title-setting sequence as the event\n1 \x1b]0;owned\x07\0\n"s);
    const struct {
        std::vector<std::string> arguments;
        std::string escaped;
    } cases[] = {
        {{"--bogus\x1b[2J\x07"}, "unknown option '--bogus\\x1B[2J\\x07'"},
        {{"--frames", "1\x1b[31m"}, "not '1\\x1B[31m'"},
        {{"--headless", "--frames", "1", "--input", input}, "input.txt:2: unknown event '\\x1B]0;owned\\x07\\x00'"},
        {{"--headless", "--frames", "1", "--input", dir.file("no\x1b[1mfile")}, "no\\x1B[1mfile"},
    };
    for (const auto& c : cases) {
        const PlayerRun run = runPlayer(dir, c.arguments);
        EXPECT_EQ(run.status, 2) << c.escaped;
        EXPECT_TRUE(isOneLine(run.err)) << run.err;
        EXPECT_TRUE(hasNoRawControlBytes(run.err)) << run.err;
        EXPECT_NE(run.err.find(c.escaped), std::string::npos) << run.err;
    }
}
