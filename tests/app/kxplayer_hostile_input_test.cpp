// End-to-end runs of the real player on input that must neither stall nor exhaust it: FIFOs and
// devices in place of game data or the input file, an input file that is too large, control bytes
// that must not reach the terminal raw, and copies of the sample game with hostile files (a FIFO for
// each sound, pictures whose headers claim a huge size, font pages that leave the game's folder).
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <regex>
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
#include "tools/fixtures/ImageWriter.h"

#ifndef KX_GAMES_DIR
#error "KX_GAMES_DIR must name the folder the build writes the sample game to"
#endif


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

const std::string kSample = std::string(KX_GAMES_DIR) + "/sample";

// A mono 16-bit PCM WAV of silence whose header claims the rate given.
std::string wavClaiming(std::uint32_t rate, std::uint32_t frames) {
    const auto word = [](std::uint32_t value, int bytes) {
        std::string out;
        for (int i = 0; i < bytes; ++i) {
            out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
        }
        return out;
    };
    const std::uint32_t dataBytes = frames * 2;
    return "RIFF" + word(36 + dataBytes, 4) + "WAVEfmt " + word(16, 4) + word(1, 2) + word(1, 2) + word(rate, 4) +
           word(rate * 2u, 4) + word(2, 2) + word(16, 2) + "data" + word(dataBytes, 4) + std::string(dataBytes, '\0');
}

// The files of the folder (not recursive) whose names end with the suffix.
std::vector<std::string> filesEndingWith(const std::string& folder, const std::string& suffix) {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().string();
        if (name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
            found.push_back(name);
        }
    }
    return found;
}

// Each "cannot read FILE: REASON" line of the log, by file.
std::map<std::string, std::string> refusals(const std::string& log) {
    std::map<std::string, std::string> found;
    const std::regex line("(?:^|\n)(?:\\[DARidevi\\] - )?(?:\\[\\w+\\] )?cannot read ([^\n]*?): ([^\n]*)");
    for (std::sregex_iterator it(log.begin(), log.end(), line), end; it != end; ++it) {
        found[(*it)[1]] = (*it)[2];
    }
    return found;
}

// The lines that refuse the file: they name it and say "cannot read" or "refused".
std::size_t refusalsOf(const std::string& log, const std::string& file) {
    std::size_t count = 0;
    std::size_t start = 0;
    while (start < log.size()) {
        std::size_t end = log.find('\n', start);
        end = end == std::string::npos ? log.size() : end;
        const std::string line = log.substr(start, end - start);
        if (line.find(file) != std::string::npos &&
            (line.find("cannot read") != std::string::npos || line.find("refused") != std::string::npos)) {
            ++count;
        }
        start = end + 1;
    }
    return count;
}

} // namespace

// Each case spoils a copy of the sample game; the player still reaches the menu and plays, and says
// in one line for each spoiled file which file it went without and why.
TEST(KxplayerHostileInput, HostileGameFilesCostOnlyTheirPieceWithOneLineEach) {
    if (!std::filesystem::exists(kSample + "/data/data.pkg")) {
        GTEST_SKIP() << "the sample game is not written under " << kSample;
    }
    kxtest::TempDir dir;
    setenv("XDG_CONFIG_HOME", dir.file("config").c_str(), 1);
    setenv("XDG_DATA_HOME", dir.file("share").c_str(), 1);
    const std::string jpeg = kxfix::ImageWriter::jpeg(16, 16);
    const std::string png = kxfix::ImageWriter::png(16, 16);
    // The page name climbs out of fonts/, data/ and the game's folder, to a picture beside the game.
    dir.write("outside/evil.png", png);
    const std::string escape = "../../../outside/evil.png";

    // Each case: what it does to the game's data folder, and the reason its refused files give.
    const struct {
        const char* name;
        std::function<std::vector<std::string>(const std::string&)> spoil;
        std::string reason;
    } cases[] = {
        {"fifo-sounds",
         [](const std::string& data) {
             std::vector<std::string> spoiled = filesEndingWith(data + "/sounds", ".mp3");
             for (const std::string& sound : spoiled) {
                 std::filesystem::remove(sound);
                 makeFifo(sound);
             }
             return spoiled;
         },
         "not a regular file"},
        // WAVs of 4,800 frames claiming 2,000,000,000 a second in place of the sounds, the menu's
        // music among them.
        {"claimed-rate-sounds",
         [](const std::string& data) {
             std::vector<std::string> spoiled = filesEndingWith(data + "/sounds", ".mp3");
             for (const std::string& sound : spoiled) {
                 std::ofstream(sound, std::ios::binary | std::ios::trunc) << wavClaiming(2000000000u, 4800);
             }
             return spoiled;
         },
         "a rate of 2000000000 frames a second is beyond any sound device"},
        {"jpeg-bombs",
         [&jpeg](const std::string& data) {
             std::vector<std::string> spoiled = filesEndingWith(data + "/atlases", ".png");
             for (const std::string& picture : spoiled) {
                 std::ofstream(picture, std::ios::binary | std::ios::trunc)
                     << kxfix::ImageWriter::withClaimedSize(jpeg, 65296, 254);
             }
             return spoiled;
         },
         "JPEG of 65296 x 254 pixels is larger than the largest texture"},
        {"png-bombs",
         [&png](const std::string& data) {
             std::vector<std::string> spoiled = filesEndingWith(data + "/atlases", ".png");
             for (const std::string& picture : spoiled) {
                 std::ofstream(picture, std::ios::binary | std::ios::trunc)
                     << kxfix::ImageWriter::withClaimedSize(png, 254, 65296);
             }
             return spoiled;
         },
         "PNG of 254 x 65296 pixels is larger than the largest texture"},
        {"escaping-font-pages",
         [&escape](const std::string& data) {
             std::vector<std::string> spoiled = filesEndingWith(data + "/fonts", ".fnt");
             for (const std::string& font : spoiled) {
                 const std::string text = kxtest::readWholeFile(font);
                 std::ofstream(font, std::ios::binary | std::ios::trunc)
                     << std::regex_replace(text, std::regex("file=\"[^\"]*\""), "file=\"" + escape + "\"");
             }
             return spoiled;
         },
         "page \"" + escape + "\" refused, it leaves the font's folder"},
        {"escaping-sheet-textures",
         [&escape](const std::string& data) {
             std::vector<std::string> spoiled = filesEndingWith(data + "/atlases", ".plist");
             for (const std::string& sheet : spoiled) {
                 const std::string text = kxtest::readWholeFile(sheet);
                 std::ofstream(sheet, std::ios::binary | std::ios::trunc) << std::regex_replace(
                     text, std::regex("(<key>textureFileName</key>\\s*<string>)[^<]*"), "$1" + escape);
             }
             return spoiled;
         },
         "texture \"" + escape + "\" refused, it leaves the sheet's folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string game = dir.file(c.name);
        std::filesystem::copy(kSample, game, std::filesystem::copy_options::recursive);
        const std::vector<std::string> spoiled = c.spoil(game + "/data");
        ASSERT_FALSE(spoiled.empty());

        const PlayerRun run = runPlayer(dir, dir.path(), {"--headless", "--frames", "300", game},
                                        std::chrono::seconds(60));
        ASSERT_EQ(run.status, 0) << "(-1: hung and killed)\n" << run.err << run.out;
        EXPECT_NE(run.out.find("Screen On Enter: Menu"), std::string::npos) << run.out;
        std::size_t named = 0;
        for (const std::string& file : spoiled) {
            // As the player names it: from the game's folder on.
            const std::size_t lines = refusalsOf(run.out, file.substr(game.size() + 1));
            EXPECT_LE(lines, 1u) << file << "\n" << run.out;
            named += lines;
        }
        EXPECT_GT(named, 0u) << run.out;
        if (std::string(c.name).rfind("escaping", 0) == 0) {
            EXPECT_NE(run.out.find(c.reason), std::string::npos) << run.out;
            continue;
        }
        for (const auto& refusal : refusals(run.out)) {
            EXPECT_EQ(refusal.second.rfind(c.reason, 0), 0u) << refusal.first << ": " << refusal.second;
        }
    }
}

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
    // Loose files whose key dictionary is empty: as no dictionary, not a failed lookup later.
    writer.writeFiles(dir.file("empty-keys/data"));
    std::filesystem::resize_file(dir.file("empty-keys/data/Keys.pack"), 0);

    const struct {
        const char* game;
        const char* logged;
    } cases[] = {
        {"archive", "Failed to load keys"},
        {"keys", "Failed to load keys"},
        {"model", "[KXModelController] load data - fail"},
        {"empty-keys", "cannot read data/Keys.pack: empty file\n[DARidevi] - Failed to load keys\n"},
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
