#pragma once

#include <string>
#include <vector>

#include "app/ScreenshotRequest.h"

namespace kx {

// The options of the kxplayer command line, parsed without touching SDL or GL:
//   kxplayer [--headless] [--frames N] [--screenshot N:FILE.png]... [--input FILE] [--size WxH]
//            [GAME_DIR]
//   kxplayer --help | --version
// Arguments are read left to right; the first error or the first --help/--version decides.
class CommandLine {
public:
    enum class Action { Run, Help, Version, Fail };

    // Parses argv[1] .. argv[argc - 1]. A game folder that does not exist (or is no folder) fails.
    static CommandLine parse(int argc, const char* const* argv);
    // One option of the command line: its name, the value it takes (empty for none) and its lines
    // of help text.
    struct Option {
        std::string name;
        std::string value;
        std::vector<std::string> text;
    };
    // Every option, in the order --help lists them: the one list that parse and usage read.
    static const std::vector<Option>& options();
    // Whether the option named by argument takes the argument after it as its value.
    static bool takesValue(const std::string& argument);
    // The text --help prints, several lines ending with a newline: an option that takes a value is
    // listed as "  --name VALUE" followed by two spaces or more, one without as "  --name" and the same.
    static std::string usage();

    Action action = Action::Run;
    // One line without the program name and newline when action is Fail. The arguments it quotes
    // are as given: whoever prints it escapes it (sg::SGLog).
    std::string error;

    // The folder that holds data/; the current folder when none is given.
    std::string gameDir = ".";
    bool headless = false;
    // Drawn frames after which the player exits with status 0; 0 runs until the user quits.
    int frames = 0;
    // In command-line order; several may name the same frame.
    std::vector<ScreenshotRequest> screenshots;
    // Scripted input file; empty when none.
    std::string inputFile;
    // The view's first size in pixels (--size WxH, each side 1 to kMaxSide); 0 x 0 when not given:
    // the game's orientation decides.
    int width = 0;
    int height = 0;
    static constexpr int kMaxSide = 16384;
};

} // namespace kx
