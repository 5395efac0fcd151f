#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/CommandLine.h"
#include "engine/platform/SGDecodedImage.h"
#include "engine/platform/image/SGPNGImageDecoder.h"
#include "tests/app/PlayerRun.h"
#include "tests/support/TempDir.h"

#ifndef KX_SOURCE_DIR
#error "KX_SOURCE_DIR must name the source tree"
#endif
#ifndef KX_GAMES_DIR
#error "KX_GAMES_DIR must name the folder of the games the build writes"
#endif

namespace {

using kx::CommandLine;
using kxtest::PlayerRun;
using kxtest::TempDir;

constexpr const char* kSample = "SAMPLE";

// Runs the scripts' argument handling on the real player's --help, in the folder dir, and then
// `then` (a line of bash) with kx_args set and the player's path in $player.
PlayerRun playerArgs(const TempDir& dir, const std::vector<std::string>& arguments, const std::string& sample,
                     const std::string& then) {
    const std::string script = "set -euo pipefail; source \"" KX_SOURCE_DIR "/scripts/player-args.sh\"; "
                               "player=\"$1\"; shift; kx_player_args \"$player\" \"" + sample + "\" \"$@\"; " + then;
    return kxtest::runPlayer(dir, dir.path(), arguments, std::chrono::seconds(60), std::string(),
                             {"/bin/bash", "-c", script, "player-args"});
}

// The arguments the scripts would hand to the player, one a line.
std::vector<std::string> handedOn(const std::vector<std::string>& arguments) {
    TempDir dir;
    const PlayerRun run = playerArgs(dir, arguments, kSample, "printf '%s\\n' \"${kx_args[@]}\"");
    EXPECT_EQ(run.status, 0) << run.err;
    std::vector<std::string> lines;
    std::istringstream out(run.out);
    for (std::string line; std::getline(out, line);) {
        lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> plus(std::vector<std::string> arguments, const std::string& last) {
    arguments.push_back(last);
    return arguments;
}

// Every option the player's command line knows, with and without a game folder after it: the
// sample is added only when none is given, and a value that looks like a folder is the option's.
TEST(PlayerArgs, EveryOptionKeepsItsValueAndTheSampleComesOnlyWithoutAGameFolder) {
    EXPECT_EQ(handedOn({}), std::vector<std::string>({kSample}));
    for (const CommandLine::Option& option : CommandLine::options()) {
        SCOPED_TRACE(option.name);
        std::vector<std::string> given = {option.name};
        if (!option.value.empty()) {
            given.push_back("values/look-like-a-folder");
        }
        EXPECT_EQ(handedOn(given), plus(given, kSample));
        EXPECT_EQ(handedOn(plus(given, "my game")), plus(given, "my game"));
        if (!option.value.empty()) {
            // A last option still waiting for its value gets no sample folder as its value.
            EXPECT_EQ(handedOn({option.name}), std::vector<std::string>({option.name}));
        }
    }
    // Relative paths are handed on as given, to be read from the folder the script started in.
    const std::vector<std::string> relative = {"--input", "in/put.txt", "--screenshot", "2:shots/a.png", "games/g"};
    EXPECT_EQ(handedOn(relative), relative);
}

// What play.sh does after its build: the options with their values and the sample game, played by
// the real player from the folder it was started in.
TEST(PlayerArgs, TheSampleIsPlayedAtTheGivenSizeWithRelativePathsFromTheStartFolder) {
    TempDir dir;
    dir.write("shots/.keep", "");
    const PlayerRun run = playerArgs(dir, {"--headless", "--size", "320x200", "--frames", "40", "--screenshot",
                                           "40:shots/last.png"},
                                     KX_GAMES_DIR "/sample", "exec \"$player\" \"${kx_args[@]}\"");
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(run.out.find("no game data"), std::string::npos) << run.out;
    const std::string png = kxtest::readWholeFile(dir.file("shots/last.png"));
    sg::SGPNGImageDecoder decoder;
    sg::SGDecodedImage image;
    ASSERT_TRUE(decoder.decode(reinterpret_cast<const std::uint8_t*>(png.data()), png.size(), image));
    EXPECT_EQ(image.width, 320u);
    EXPECT_EQ(image.height, 200u);
}

} // namespace
