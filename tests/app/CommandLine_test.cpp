/*
 * Checks how a command line becomes the player's options. Each test hands plain strings to a local
 * helper, which builds an argument array like the one main receives, and then inspects the
 * returned value. Good input is judged by its fields. Bad input must give the Fail action and a
 * one-line error that quotes or names the culprit. The option table that the program publishes is
 * also run through the parser, so the help and the parser cannot drift apart unnoticed.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/CommandLine.h"
#include "tests/support/TempDir.h"

namespace {

using kx::CommandLine;

// Takes the list by value because the program name has to be put in front of it. The pointers are
// collected only after that insertion, since inserting may move the strings and leave earlier
// pointers dangling. The array has no closing null pointer, so the parser must go by the count:
// parse({}) passes a count of 1.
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
    // Zero stands for no limit, which is why an explicit "--frames 0" is refused among the error
    // cases below.
    EXPECT_EQ(options.frames, 0);
    EXPECT_TRUE(options.screenshots.empty());
    EXPECT_TRUE(options.inputFile.empty());
    EXPECT_EQ(options.width, 0) << "the game's own size";
    EXPECT_EQ(options.height, 0);
}

TEST(CommandLine, EveryOptionTogether) {
    kxtest::TempDir dir;
    // The two screenshots stand apart to show that a repeatable option collects its values in the
    // order given. The size uses both ends of the accepted range, 16384 and 1, and the capital
    // .PNG shows that the ending is matched without regard to case.
    const CommandLine options =
        parse({"--headless", "--frames", "30", "--screenshot", "2:a.png", "--input", "in.txt",
               "--screenshot", "30:shots/b:c.PNG", "--size", "16384x1", dir.path()});
    ASSERT_EQ(options.action, CommandLine::Action::Run) << options.error;
    EXPECT_TRUE(options.headless);
    EXPECT_EQ(options.frames, 30);
    // Must stop the test on a mismatch, because the lines below index both entries.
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
    // "--bogus" alone is an error, so getting Help here proves that reading stops at "--help". The
    // missing folder after "--version" is ignored in the same way.
    EXPECT_EQ(parse({"--headless", "--help", "--bogus"}).action, CommandLine::Action::Help);
    EXPECT_EQ(parse({"--version", "/no/such/folder"}).action, CommandLine::Action::Version);
    const std::string usage = CommandLine::usage();
    for (const char* option : {"--headless", "--frames N", "--screenshot N:FILE.png",
                               "--input FILE", "--size WxH", "--help", "--version", "[GAME_DIR]"}) {
        EXPECT_NE(usage.find(option), std::string::npos) << option;
    }
}

// Every option that --help lists is read by the parser, and it takes a value exactly when --help
// shows one.
TEST(CommandLine, EveryListedOptionIsRead) {
    kxtest::TempDir dir;
    for (const CommandLine::Option& option : CommandLine::options()) {
        SCOPED_TRACE(option.name);
        // The "x" serves as the value of an option that takes one and is left over as a plain
        // argument otherwise. Many of these lines are therefore still errors, for instance
        // "--frames x". Only the two messages that would mean the parser does not know the option
        // count as failures.
        const CommandLine read = parse({option.name, "x", dir.path()});
        EXPECT_EQ(read.error.find("unknown option"), std::string::npos) << read.error;
        EXPECT_EQ(read.error.find("not read"), std::string::npos) << read.error;
        EXPECT_EQ(CommandLine::takesValue(option.name), !option.value.empty());
        if (!option.value.empty()) {
            // With nothing after it, an option that takes a value must complain about that before
            // anything else.
            EXPECT_EQ(parse({option.name}).error, option.name + " needs a value (see --help)");
        }
    }
}

// One bad command line and a fragment that its error must contain. The fragment leaves the rest of
// the wording free to change.
struct ErrorCase {
    std::vector<std::string> arguments;
    const char* errorPart;
};

TEST(CommandLine, ErrorsGiveOneLineNamingTheProblem) {
    kxtest::TempDir dir;
    // A path that exists but is a file, so that the error is "is not a folder" and not "does not
    // exist".
    const std::string file = dir.write("plain.txt", "x");
    // Several rows sit right beside a limit: 0 is just below the first frame, 16385 just above the
    // largest width, and screenshot frame 4 just after a limit of 3 frames. "2:.png" has the right
    // ending but no name before it, which is refused too. Repeating "--size" is an error even when
    // both values agree.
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
            // Brackets keep the arguments apart in a failure message, so one that is blank or
            // contains spaces can still be seen.
            shown += "[" + argument + "]";
        }
        EXPECT_EQ(options.action, CommandLine::Action::Fail) << shown;
        EXPECT_NE(options.error.find(c.errorPart), std::string::npos)
            << shown << " gave: " << options.error;
        EXPECT_EQ(options.error.find('\n'), std::string::npos) << shown;
    }
}

TEST(CommandLine, ScreenshotWithoutFrameLimitMayNameAnyFrame) {
    // The same kind of request fails in the table above when "--frames 3" comes with frame 4.
    // Without a limit there is nothing to compare 5000 with.
    const CommandLine options = parse({"--screenshot", "5000:late.png"});
    ASSERT_EQ(options.action, CommandLine::Action::Run) << options.error;
    EXPECT_EQ(options.screenshots[0].frame, 5000);
}

// Errors quote an argument as given: the writer of the error line escapes it once (the end-to-end
// run of the hostile input test checks the line on standard error).
TEST(CommandLine, ErrorsQuoteAnArgumentAsGiven) {
    // A control character and a Unicode direction override must come back unchanged. Escaping them
    // here as well would make the writer of the line escape them twice.
    EXPECT_EQ(parse({"--x\x1b"}).error, "unknown option '--x\x1b' (see --help)");
    EXPECT_EQ(parse({"--x\u202e"}).error, "unknown option '--x\u202e' (see --help)");
}

} // namespace
