#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/CommandLine.h"
#include "tests/support/TempDir.h"

namespace {

using kx::CommandLine;

CommandLine parse(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "kxplayer");
    std::vector<const char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(argument.c_str());
    }
    return CommandLine::parse(static_cast<int>(argv.size()), argv.data());
}

TEST(CommandLine, NoArgumentsPlaysTheCurrentFolderInAWindowUntilQuit) {
    const CommandLine options = parse({});
    EXPECT_EQ(options.action, CommandLine::Action::Run);
    EXPECT_EQ(options.gameDir, ".");
    EXPECT_FALSE(options.headless);
    EXPECT_EQ(options.frames, 0);
    EXPECT_TRUE(options.screenshots.empty());
    EXPECT_TRUE(options.inputFile.empty());
    EXPECT_EQ(options.width, 0) << "the game's own size";
    EXPECT_EQ(options.height, 0);
}

TEST(CommandLine, EveryOptionTogether) {
    kxtest::TempDir dir;
    const CommandLine options =
        parse({"--headless", "--frames", "30", "--screenshot", "2:a.png", "--input", "in.txt",
               "--screenshot", "30:shots/b:c.PNG", "--size", "16384x1", dir.path()});
    ASSERT_EQ(options.action, CommandLine::Action::Run) << options.error;
    EXPECT_TRUE(options.headless);
    EXPECT_EQ(options.frames, 30);
    ASSERT_EQ(options.screenshots.size(), 2u);
    EXPECT_EQ(options.screenshots[0].frame, 2);
    EXPECT_EQ(options.screenshots[0].path, "a.png");
    // Only the first colon separates the frame from the file.
    EXPECT_EQ(options.screenshots[1].frame, 30);
    EXPECT_EQ(options.screenshots[1].path, "shots/b:c.PNG");
    EXPECT_EQ(options.inputFile, "in.txt");
    EXPECT_EQ(options.gameDir, dir.path());
    EXPECT_EQ(options.width, 16384);
    EXPECT_EQ(options.height, 1);
}

TEST(CommandLine, HelpAndVersionWinOverWhatFollows) {
    EXPECT_EQ(parse({"--help"}).action, CommandLine::Action::Help);
    EXPECT_EQ(parse({"--version"}).action, CommandLine::Action::Version);
    EXPECT_EQ(parse({"--headless", "--help", "--bogus"}).action, CommandLine::Action::Help);
    EXPECT_EQ(parse({"--version", "/no/such/folder"}).action, CommandLine::Action::Version);
    const std::string usage = CommandLine::usage();
    for (const char* option : {"--headless", "--frames N", "--screenshot N:FILE.png",
                               "--input FILE", "--size WxH", "--help", "--version", "[GAME_DIR]"}) {
        EXPECT_NE(usage.find(option), std::string::npos) << option;
    }
}

struct ErrorCase {
    std::vector<std::string> arguments;
    const char* errorPart;
};

TEST(CommandLine, ErrorsGiveOneLineNamingTheProblem) {
    kxtest::TempDir dir;
    const std::string file = dir.write("plain.txt", "x");
    const ErrorCase cases[] = {
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"-x"}, "unknown option '-x'"},
        {{"--frames"}, "--frames needs a value"},
        {{"--frames", "0"}, "not '0'"},
        {{"--frames", "-3"}, "not '-3'"},
        {{"--frames", "+3"}, "not '+3'"},
        {{"--frames", "3x"}, "not '3x'"},
        {{"--frames", ""}, "not ''"},
        {{"--frames", "99999999999"}, "not '99999999999'"},
        {{"--frames", "2", "--frames", "3"}, "--frames is given more than once"},
        {{"--screenshot"}, "--screenshot needs a value"},
        {{"--screenshot", "a.png"}, "not 'a.png'"},
        {{"--screenshot", ":a.png"}, "frame N of at least 1"},
        {{"--screenshot", "0:a.png"}, "frame N of at least 1"},
        {{"--screenshot", "x:a.png"}, "frame N of at least 1"},
        {{"--screenshot", "2:"}, "ending in .png"},
        {{"--screenshot", "2:a.jpg"}, "ending in .png"},
        {{"--screenshot", "2:.png"}, "ending in .png"},
        {{"--frames", "3", "--screenshot", "4:a.png"}, "frame 4 comes after the last frame"},
        {{"--input"}, "--input needs a value"},
        {{"--input", ""}, "--input needs a file name"},
        {{"--input", "a", "--input", "b"}, "--input is given more than once"},
        {{"--size"}, "--size needs a value"},
        {{"--size", "800"}, "not '800'"},
        {{"--size", "800X600"}, "not '800X600'"},
        {{"--size", "0x600"}, "not '0x600'"},
        {{"--size", "800x"}, "not '800x'"},
        {{"--size", "x600"}, "not 'x600'"},
        {{"--size", "800x-6"}, "not '800x-6'"},
        {{"--size", "16385x600"}, "from 1 to 16384"},
        {{"--size", "8x6", "--size", "8x6"}, "--size is given more than once"},
        {{"/no/such/folder"}, "game folder '/no/such/folder' does not exist"},
        {{""}, "game folder '' does not exist"},
        {{file}, "is not a folder"},
        {{dir.path(), dir.path()}, "unexpected argument"},
    };
    for (const ErrorCase& c : cases) {
        const CommandLine options = parse(c.arguments);
        std::string shown;
        for (const std::string& argument : c.arguments) {
            shown += "[" + argument + "]";
        }
        EXPECT_EQ(options.action, CommandLine::Action::Fail) << shown;
        EXPECT_NE(options.error.find(c.errorPart), std::string::npos)
            << shown << " gave: " << options.error;
        EXPECT_EQ(options.error.find('\n'), std::string::npos) << shown;
    }
}

TEST(CommandLine, ScreenshotWithoutFrameLimitMayNameAnyFrame) {
    const CommandLine options = parse({"--screenshot", "5000:late.png"});
    ASSERT_EQ(options.action, CommandLine::Action::Run) << options.error;
    EXPECT_EQ(options.screenshots[0].frame, 5000);
}

} // namespace

#include "app/CommandLineText.h"

namespace {

TEST(CommandLineText, EscapesControlBytesAndKeepsTheRest) {
    using namespace std::string_literals;
    const struct {
        std::string text;
        std::string escaped;
    } cases[] = {
        {"plain 'text' \\ é ü", "plain 'text' \\ é ü"},
        {"\x1b[2J\x07"s, "\\x1B[2J\\x07"},
        {"a\0b\tc\nd\r\x7f"s, "a\\x00b\\x09c\\x0Ad\\x0D\\x7F"},
        // C1 controls in UTF-8 (CSI U+009B) are escaped; U+00A0 and later are kept.
        {"\xc2\x9b" "31m \xc2\xa0"s, "\\xC2\\x9B31m \xc2\xa0"},
        // A lone C1 byte, stray or cut-short sequences, overlong forms, surrogates and values past
        // U+10FFFF are escaped byte by byte; what follows them is read afresh.
        {"\x9b" "31m"s, "\\x9B31m"},
        {"\xc2"s, "\\xC2"},
        {"\xe4\xb8" "a\xe4\xb8\xad"s, "\\xE4\\xB8a\xe4\xb8\xad"},
        {"\xc0\xaf \xe0\x80\x80 \xed\xa0\x80 \xf4\x90\x80\x80 \xff"s,
         "\\xC0\\xAF \\xE0\\x80\\x80 \\xED\\xA0\\x80 \\xF4\\x90\\x80\\x80 \\xFF"},
        {"\xf0\x9f\x99\x82 \xed\x9f\xbf \xf4\x8f\xbf\xbf"s, "\xf0\x9f\x99\x82 \xed\x9f\xbf \xf4\x8f\xbf\xbf"},
        // Direction overrides and isolates (U+202A-U+202E, U+2066-U+2069) are escaped; the marks
        // next to them (U+200F, U+2029, U+206A) are kept.
        {"a\u202eb\u202ac\u2066d\u2069e"s,
         "a\\xE2\\x80\\xAEb\\xE2\\x80\\xAAc\\xE2\\x81\\xA6d\\xE2\\x81\\xA9e"},
        {"\u200f\u2029\u206a"s, "\u200f\u2029\u206a"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(kx::CommandLineText::escape(c.text), c.escaped);
    }
    // Errors quoting an argument carry it escaped.
    EXPECT_EQ(parse({"--x\x1b"}).error, "unknown option '--x\\x1B' (see --help)");
}

} // namespace
