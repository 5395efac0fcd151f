// End-to-end runs of the real player on a copy of the sample game whose file names are hostile: a
// name that would clear the terminal, reverse the rest of the line and, after a carriage return,
// show a forged "[DARidevi] - alert answered: OK", and that holds a backslash text "\x0A" of its
// own. The font, sprite-sheet, texture and sound loaders each name such a file in their log line;
// every line reaches standard output or standard error escaped.

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/app/PlayerRun.h"
#include "tests/app/SamplePlayerTest.h"

namespace {

using kxtest::PlayerRun;
using kxtest::readWholeFile;
using kxtest::runPlayer;

// ESC [2J (clear the screen), U+202E (right-to-left override), a carriage return, the forged line,
// then a backslash text that reads like an escaped line feed.
const std::string kHostile = "\x1b[2J\xe2\x80\xae\r[DARidevi] - alert answered: OK\\x0A";
// The same as a log line shows it.
const std::string kHostileLogged = "\\x1B[2J\\xE2\\x80\\xAE\\x0D[DARidevi] - alert answered: OK\\x5Cx0A";

void rewrite(const std::string& path, const std::regex& pattern, const std::string& replacement) {
    const std::string text = readWholeFile(path);
    const std::string changed = std::regex_replace(text, pattern, replacement);
    ASSERT_NE(changed, text) << path;
    std::ofstream(path, std::ios::binary | std::ios::trunc) << changed;
}

// The lines of the text that start with the prefix, as a terminal shows them: a carriage return
// starts its line afresh.
std::vector<std::string> linesStartingWith(const std::string& text, const std::string& prefix) {
    std::vector<std::string> found;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find_first_of("\n\r", start);
        end = end == std::string::npos ? text.size() : end;
        if (text.compare(start, prefix.size(), prefix) == 0) {
            found.push_back(text.substr(start, end - start));
        }
        start = end + 1;
    }
    return found;
}

// What a terminal or a log viewer would act on: ESC, a carriage return, any control byte but the
// line feed, DEL, the override; and a backslash that starts no "\xHH" escape.
::testing::AssertionResult escapedThroughout(const std::string& output) {
    for (std::size_t i = 0; i < output.size(); ++i) {
        const auto byte = static_cast<unsigned char>(output[i]);
        if ((byte < 0x20 && byte != '\n') || byte == 0x7F) {
            return ::testing::AssertionFailure() << "raw byte " << int(byte) << " at " << i;
        }
        if (output.compare(i, 3, "\xe2\x80\xae") == 0) {
            return ::testing::AssertionFailure() << "raw U+202E at " << i;
        }
        if (byte == '\\' && !std::regex_match(output.substr(i, 4), std::regex("\\\\x[0-9A-F]{2}"))) {
            return ::testing::AssertionFailure() << "raw backslash at " << i << ": " << output.substr(i, 12);
        }
    }
    return ::testing::AssertionSuccess();
}

class KxplayerLogEscape : public kxtest::SamplePlayerTest {};

TEST_F(KxplayerLogEscape, HostileFileNamesReachTheLogEscapedFromEveryLoader) {
    // The game's own folder carries the name too: the sound loader names its files by full path.
    const std::string game = dir.file("game" + kHostile);
    std::filesystem::copy(kxtest::sampleGameFolder(), game, std::filesystem::copy_options::recursive);
    const std::string data = game + "/data";
    // The font's page leaves the font's folder (the case); one sheet's texture leaves the
    // sheet's folder; another names a picture inside it that is not there.
    rewrite(data + "/fonts/KXModelFont_ID2.fnt", std::regex("file=\"[^\"]*\""), "file=\"../" + kHostile + "\"");
    const std::regex texture("(<key>textureFileName</key>\\s*<string>)[^<]*");
    rewrite(data + "/atlases/atlas_ID40.plist", texture, "$1../" + kHostile);
    rewrite(data + "/atlases/atlas_ID593.plist", texture, "$1" + kHostile + ".png");
    // Every sound is something the sound loader refuses.
    for (const auto& entry : std::filesystem::directory_iterator(data + "/sounds")) {
        std::ofstream(entry.path(), std::ios::binary | std::ios::trunc) << "not a sound";
    }

    const PlayerRun run = runPlayer(dir, dir.path(), {"--headless", "--frames", "300", game});
    ASSERT_EQ(run.status, 0) << "(-1: hung and killed)\n" << run.err << run.out;
    EXPECT_NE(run.out.find("Screen On Enter: Menu"), std::string::npos) << run.out;
    EXPECT_TRUE(escapedThroughout(run.out)) << run.out;
    EXPECT_TRUE(escapedThroughout(run.err)) << run.err;
    EXPECT_TRUE(linesStartingWith(run.out, "[DARidevi] - alert answered").empty()) << run.out;

    const std::string gameLogged = dir.file("game" + kHostileLogged);
    const std::string expected[] = {
        "[DARidevi] - [kxplayer] game folder " + gameLogged + "\n",
        "[SGBMFontConfiguration] data/fonts/KXModelFont_ID2.fnt: page \"../" + kHostileLogged +
            "\" refused, it leaves the font's folder\n",
        "[SGSpriteFrameCache] data/atlases/atlas_ID40.plist: texture \"../" + kHostileLogged +
            "\" refused, it leaves the sheet's folder\n",
        // A picture the game names but does not hold is named as the game names it, in its folder.
        "\ncannot read data/atlases/" + kHostileLogged + ".png: no such file\n",
        "\ncannot read " + gameLogged + "/data/sounds/KXModelSound_ID",
    };
    for (const std::string& line : expected) {
        EXPECT_NE(run.out.find(line), std::string::npos) << line << "\n" << run.out;
    }
}

// An error line on standard error quotes the command line's text escaped once: a missing input
// file whose name holds the same text.
TEST_F(KxplayerLogEscape, ErrorLinesOnStandardErrorEscapeTheNameOnce) {
    const std::string input = dir.file("in" + kHostile + ".txt");
    const PlayerRun run = runPlayer(dir, dir.path(), {"--headless", "--frames", "1", "--input", input});
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(escapedThroughout(run.err)) << run.err;
    EXPECT_TRUE(kxtest::isOneLine(run.err)) << run.err;
    EXPECT_EQ(run.err.rfind("kxplayer: cannot read input file '" + dir.file("in" + kHostileLogged + ".txt") + "'", 0),
              0u)
        << run.err;
}

} // namespace
