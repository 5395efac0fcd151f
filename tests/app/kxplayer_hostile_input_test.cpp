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
#include "tests/app/PlayerRun.h"
#include "tests/support/TempDir.h"
#include "tools/archive_writer/lib/ArchiveWriter.h"


namespace {

using kxtest::PlayerRun;
using kxtest::isOneLine;
using kxtest::runPlayer;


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
        const PlayerRun run = runPlayer(dir, dir.path(), {"--headless", "--frames", "2", dir.file(c.game)},
                                        std::chrono::seconds(60));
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
        const PlayerRun run = runPlayer(dir, dir.path(), {"--headless", "--frames", "1", "--input", c.path},
                                        std::chrono::seconds(60));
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
        const PlayerRun run = runPlayer(dir, dir.path(), c.arguments, std::chrono::seconds(60));
        EXPECT_EQ(run.status, 2) << c.escaped;
        EXPECT_TRUE(isOneLine(run.err)) << run.err;
        EXPECT_TRUE(hasNoRawControlBytes(run.err)) << run.err;
        EXPECT_NE(run.err.find(c.escaped), std::string::npos) << run.err;
    }
}
