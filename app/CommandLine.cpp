/*
 * Turns the argument array into a CommandLine value that says what to run, or why it cannot run.
 * The option table drives recognition, the check for a missing value and the help text, while
 * parse has one branch per option for the meaning. Each branch that takes a value steps the index
 * past it, relying on the check made earlier in the same round. Conditions that span several
 * arguments, and the look at the disk, wait until the loop has ended.
 */
#include "app/CommandLine.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <system_error>


namespace kx {

namespace {

// A whole-text decimal number from 1 to INT_MAX; no sign, no spaces.
bool parsePositive(const std::string& text, int& value) {
    // from_chars accepts a leading minus for an int, so the first character has to be a digit.
    // Leading zeros pass: "007" gives 7.
    if (text.empty() || !std::isdigit(static_cast<unsigned char>(text[0]))) {
        return false;
    }
    int parsed = 0;
    const char* end = text.data() + text.size();
    const std::from_chars_result result = std::from_chars(text.data(), end, parsed);
    // An overflow sets ec, and trailing text leaves ptr short of the end: "12a" stops at the "a"
    // and is refused. The caller's value is written only after these tests.
    if (result.ec != std::errc() || result.ptr != end || parsed < 1) {
        return false;
    }
    value = parsed;
    return true;
}

// "WxH" (a lower-case x) with both sides from 1 to CommandLine::kMaxSide.
bool parseSize(const std::string& text, int& width, int& height) {
    const std::string::size_type x = text.find('x');
    int w = 0;
    int h = 0;
    // For "640x480" x is 3 and the halves are "640" and "480". A second x stays in the right half
    // and fails there, and a missing side is an empty text, which parsePositive refuses.
    if (x == std::string::npos || !parsePositive(text.substr(0, x), w) ||
        !parsePositive(text.substr(x + 1), h) || w > CommandLine::kMaxSide ||
        h > CommandLine::kMaxSide) {
        return false;
    }
    width = w;
    height = h;
    return true;
}

// The comparison ignores case, so "a.PNG" passes. A path of four characters or fewer fails,
// because ".png" alone has no name in front of it.
bool endsWithPng(const std::string& path) {
    if (path.size() <= 4) {
        return false;
    }
    std::string tail = path.substr(path.size() - 4);
    std::transform(tail.begin(), tail.end(), tail.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return tail == ".png";
}

// Arguments are quoted in the error line as given; its writer escapes them for the terminal.
CommandLine failure(const std::string& text) {
    // Starts from a fresh value, so options read before the error are not carried into the result.
    CommandLine result;
    result.action = CommandLine::Action::Fail;
    result.error = text;
    return result;
}

// Matches the whole name: abbreviations and the "--name=value" form are not found. The pointer
// stays valid because the table is a static that does not change.
const CommandLine::Option* find(const std::string& argument) {
    for (const CommandLine::Option& option : CommandLine::options()) {
        if (argument == option.name) {
            return &option;
        }
    }
    return nullptr;
}

} // namespace

const std::vector<CommandLine::Option>& CommandLine::options() {
    // Built once, on the first call. A new entry also needs a branch in parse, or parse reports it
    // as listed but not read.
    static const std::vector<Option> table = {
        {"--headless", "", {"draw offscreen, without a window"}},
        {"--frames", "N", {"exit with status 0 after N drawn frames"}},
        {"--screenshot", "N:FILE.png",
         {"write drawn frame N (counted from 1) to FILE.png;", "may be given more than once"}},
        {"--input", "FILE",
         {"play the touches, keys, application-state changes and alert",
          "answers listed in FILE at their frames (see docs/running.md,", "\"Input files\")"}},
        {"--size", "WxH",
         {"open the view W x H pixels wide and high (headless: draw at",
          "that size) instead of the game's own size"}},
        {"--help", "", {"print this help and exit"}},
        {"--version", "", {"print the version and exit"}},
    };
    return table;
}

bool CommandLine::takesValue(const std::string& argument) {
    const Option* option = find(argument);
    return option != nullptr && !option->value.empty();
}

std::string CommandLine::usage() {
    // Each option's column is padded to at least two spaces before its text, so that a script can
    // tell the value an option takes (one space after the name) from the text beside it.
    constexpr std::size_t kColumn = 27;
    std::string text = "Usage: kxplayer [options] [GAME_DIR]\n"
                       "Plays the game in GAME_DIR, the folder that holds data/ (the archive data/data.pkg\n"
                       "or the loose data files); the current folder when none is given.\n"
                       "\n"
                       "Options:\n";
    for (const Option& option : options()) {
        std::string head = "  " + option.name + (option.value.empty() ? "" : " " + option.value);
        // A short head is filled up to the column: "  --headless" has 12 characters and gets 15
        // spaces. "  --screenshot N:FILE.png" has 25 and just fits with 2. A longer head would
        // still get 2 spaces, and its text would then start further right.
        head.append(head.size() + 2 > kColumn ? 2 : kColumn - head.size(), ' ');
        for (std::size_t line = 0; line < option.text.size(); ++line) {
            // Only the first line carries the option's name; the following ones are indented by
            // the full column.
            text += (line == 0 ? head : std::string(kColumn, ' ')) + option.text[line] + "\n";
        }
    }
    return text;
}

CommandLine CommandLine::parse(int argc, const char* const* argv) {
    CommandLine result;
    bool gameDirGiven = false;
    bool inputGiven = false;
    bool framesGiven = false;
    bool sizeGiven = false;

    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i] ? argv[i] : "";
        // A lone "-" counts as an option and is reported as unknown. An empty argument counts as a
        // game folder and fails the folder test at the end.
        const bool isOption = !argument.empty() && argument[0] == '-';
        if (isOption && find(argument) == nullptr) {
            return failure("unknown option '" + argument + "' (see --help)");
        }
        // This is what allows the branches below to read argv[++i] without a bounds test of their
        // own. The value is taken as it stands, even if it begins with a dash.
        if (takesValue(argument) && i + 1 >= argc) {
            return failure(argument + " needs a value (see --help)");
        }

        // Returns before the folder test, so help and version work in a place without game data.
        // An error in an earlier argument still wins.
        if (argument == "--help") {
            result.action = Action::Help;
            return result;
        }
        if (argument == "--version") {
            result.action = Action::Version;
            return result;
        }
        if (argument == "--headless") {
            result.headless = true;
        } else if (argument == "--frames") {
            const std::string value = argv[++i];
            if (framesGiven) {
                return failure("--frames is given more than once");
            }
            if (!parsePositive(value, result.frames)) {
                return failure("--frames needs a whole number of at least 1, not '" + value + "'");
            }
            framesGiven = true;
        } else if (argument == "--screenshot") {
            const std::string value = argv[++i];
            // The first colon splits the value, so "3:a:b.png" means frame 3 and the file
            // "a:b.png".
            const std::string::size_type colon = value.find(':');
            ScreenshotRequest request;
            if (colon == std::string::npos ||
                !parsePositive(value.substr(0, colon), request.frame)) {
                return failure("--screenshot needs N:FILE.png with a frame N of at least 1, not '" +
                               value + "'");
            }
            request.path = value.substr(colon + 1);
            if (!endsWithPng(request.path)) {
                return failure("--screenshot needs N:FILE.png with a file name ending in .png, not '" +
                               value + "'");
            }
            result.screenshots.push_back(request);
        } else if (argument == "--input") {
            if (inputGiven) {
                return failure("--input is given more than once");
            }
            result.inputFile = argv[++i];
            if (result.inputFile.empty()) {
                return failure("--input needs a file name");
            }
            inputGiven = true;
        } else if (argument == "--size") {
            const std::string value = argv[++i];
            if (sizeGiven) {
                return failure("--size is given more than once");
            }
            if (!parseSize(value, result.width, result.height)) {
                return failure("--size needs WxH with whole numbers from 1 to " +
                               std::to_string(kMaxSide) + ", not '" + value + "'");
            }
            sizeGiven = true;
        } else if (isOption) {
            // Reached only by an option that is in the table but has no branch above.
            return failure("option '" + argument + "' is listed but not read");
        } else {
            if (gameDirGiven) {
                return failure("unexpected argument '" + argument + "': the game folder is already '" +
                               result.gameDir + "'");
            }
            result.gameDir = argument;
            gameDirGiven = true;
        }
    }

    // Checked after the loop because --frames may follow --screenshot. With --frames 10 a request
    // for frame 11 fails, as the loop would end before drawing it. Without --frames any frame is
    // accepted.
    for (const ScreenshotRequest& request : result.screenshots) {
        if (result.frames > 0 && request.frame > result.frames) {
            return failure("--screenshot frame " + std::to_string(request.frame) +
                           " comes after the last frame (--frames " + std::to_string(result.frames) +
                           ")");
        }
    }

    std::error_code error;
    // The overload with an error code does not throw. When the status cannot be read, exists() is
    // false for it, so that case is reported as a missing folder too.
    const std::filesystem::file_status status = std::filesystem::status(result.gameDir, error);
    if (result.gameDir.empty() || !std::filesystem::exists(status)) {
        return failure("game folder '" + result.gameDir + "' does not exist");
    }
    if (!std::filesystem::is_directory(status)) {
        return failure("game folder '" + result.gameDir + "' is not a folder");
    }
    return result;
}

} // namespace kx
