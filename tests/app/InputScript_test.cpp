/*
 * Checks the reader of input scripts, which turns lines of text into events for the frame loop. A
 * line holds a frame number, an event name and the values that event needs; comments and blank
 * lines give no event. Most tests parse text held in memory under the short name "s", which then
 * appears in front of the line number in errors. The last test goes through real files. A failed
 * parse must leave no events behind, not even those of an earlier success.
 */
#include <string>

#include <gtest/gtest.h>

#include "app/InputScript.h"
#include "tests/support/TempDir.h"

namespace {

using kx::InputEvent;
using kx::InputScript;
using Kind = InputEvent::Kind;

TEST(InputScript, ReadsEveryEventKindWithCommentsAndBlankLines) {
    // Separators vary on purpose: runs of spaces, tabs, leading blanks, a trailing comment and one
    // Windows line ending. None of them may end up in a value.
    const std::string text =
        "# a scripted session\n"
        "\n"
        "1 touch-begin 7 10 20.5\n"
        "1\ttouch-move  7  -3.25e1  0   # trailing comment\n"
        "2 touch-end -2147483648 1 2\r\n"
        "2 touch-cancel 2147483647 0 0\n"
        "   3 resign-active\n"
        "4 become-active\n"
        "5 enter-background\n"
        "6 enter-foreground\n";
    InputScript script;
    std::string error;
    ASSERT_TRUE(script.parse(text, "s.txt", error)) << error;
    const auto& events = script.events();
    ASSERT_EQ(events.size(), 8u);

    EXPECT_EQ(events[0].frame, 1);
    EXPECT_EQ(events[0].kind, Kind::TouchBegin);
    EXPECT_EQ(events[0].id, 7);
    EXPECT_FLOAT_EQ(events[0].x, 10.0f);
    EXPECT_FLOAT_EQ(events[0].y, 20.5f);
    EXPECT_EQ(events[0].line, 3);
    EXPECT_EQ(events[1].kind, Kind::TouchMove);
    // Exponents are accepted: -3.25e1 is -32.5.
    EXPECT_FLOAT_EQ(events[1].x, -32.5f);
    EXPECT_EQ(events[2].kind, Kind::TouchEnd);
    // Touch ids span the full signed 32-bit range, so both ends must survive the conversion. One
    // step further, 2147483648, is rejected below.
    EXPECT_EQ(events[2].id, INT32_MIN);
    EXPECT_EQ(events[3].kind, Kind::TouchCancel);
    EXPECT_EQ(events[3].id, INT32_MAX);
    const Kind states[] = {Kind::ResignActive, Kind::BecomeActive, Kind::EnterBackground,
                           Kind::EnterForeground};
    // The four state lines follow the four touches and use frames 3 to 6, so event 4 + i belongs
    // to frame 3 + i.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(events[4 + i].kind, states[i]);
        EXPECT_EQ(events[4 + i].frame, 3 + i);
        EXPECT_FALSE(events[4 + i].isTouch());
    }
}

TEST(InputScript, ReadsKeyLinesAndAlertAnswers) {
    InputScript script;
    std::string error;
    ASSERT_TRUE(script.parse("7 key-down 23\n"
                             "8 key-up 0\n"
                             "9 alert-answer OK\n"
                             "9 alert-answer Cancel\n"
                             "10 key-up 1000\n",
                             "s", error))
        << error;
    const auto& events = script.events();
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(events[0].kind, Kind::KeyDown);
    EXPECT_EQ(events[0].keys.engine, 23);
    EXPECT_TRUE(events[0].isKey());
    EXPECT_FALSE(events[0].isTouch());
    EXPECT_EQ(events[1].kind, Kind::KeyUp);
    // Zero is a valid key code and must not be taken for a missing value.
    EXPECT_EQ(events[1].keys.engine, 0);
    EXPECT_EQ(events[2].kind, Kind::AlertAnswer);
    // The answer is stored as a button index: OK is 1 and Cancel is 0.
    EXPECT_EQ(events[2].code, 1);
    EXPECT_FALSE(events[2].isKey());
    EXPECT_EQ(events[3].code, 0);
    // 1000 is the highest code accepted; 1001 is among the malformed lines.
    EXPECT_EQ(events[4].keys.engine, 1000);
}

// A named key takes the codes a real key event of that key takes; a number is an engine code, as a
// game controller sends it, and stands for the binding code too.
TEST(InputScript, KeysAreNamedAsSDLNamesThemOrGivenAsEngineCodes) {
    // Several keys share an engine code but keep their own binding code: Space, Return and Keypad
    // Enter are all 23 to the engine. Keys the engine has no code for, such as F1, carry kNone and
    // still have a binding. Names ignore case. Text made of digits is read as a number, so "23"
    // gives 23 for both codes and differs from Space.
    const struct {
        const char* key;
        int engine;
        int binding;
    } cases[] = {
        {"X", 52, 88},
        {"x", 52, 88},
        {"D", 32, 68},
        {"Space", 23, 32},
        {"space", 23, 32},
        {"Return", 23, 0x1000004},
        {"Keypad Enter", 23, 0x1000005},
        {"Up", 19, 0x1000013},
        {"Escape", 4, 0x1000000},
        {"Backspace", 4, 0x1000003},
        {",", kx::KeyCodes::kNone, 44},
        {"F1", kx::KeyCodes::kNone, 0x1000030},
        {"Tab", kx::KeyCodes::kNone, 0x1000001},
        {"23", 23, 23},
        {"32", 32, 32},
        {"0", 0, 0},
    };
    for (const auto& c : cases) {
        InputScript script;
        std::string error;
        // The first line ends in a comment and the second does not. A name may contain a space, as
        // in "Keypad Enter", so the parser has to take everything up to the comment and drop the
        // blanks before it.
        ASSERT_TRUE(script.parse("3 key-down " + std::string(c.key) + "  # a key\n4 key-up " + c.key + "\n", "s",
                                 error))
            << c.key << ": " << error;
        ASSERT_EQ(script.events().size(), 2u) << c.key;
        // Press and release must carry the same codes, or a key would be pressed under one code
        // and released under another.
        for (const InputEvent& event : script.events()) {
            EXPECT_EQ(event.keys.engine, c.engine) << c.key;
            EXPECT_EQ(event.keys.binding, c.binding) << c.key;
        }
        EXPECT_EQ(script.events()[0].kind, Kind::KeyDown);
        EXPECT_EQ(script.events()[1].kind, Kind::KeyUp);
    }
}

TEST(InputScript, KeepsFrameOrderAndFileOrderWithinAFrame) {
    InputScript script;
    std::string error;
    // The frames come as 5, 2, 5, 2 and must be sorted to 2, 2, 5, 5 without swapping equal ones.
    // An unstable sort could put the end of touch 1 before its beginning.
    ASSERT_TRUE(script.parse("5 touch-begin 1 0 0\n"
                             "2 resign-active\n"
                             "5 touch-end 1 0 0\n"
                             "2 become-active\n",
                             "s", error))
        << error;
    const auto& events = script.events();
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].kind, Kind::ResignActive);
    EXPECT_EQ(events[1].kind, Kind::BecomeActive);
    EXPECT_EQ(events[2].kind, Kind::TouchBegin);
    EXPECT_EQ(events[3].kind, Kind::TouchEnd);
}

TEST(InputScript, EmptyOrCommentOnlyTextIsAnEmptyScript) {
    InputScript script;
    std::string error;
    EXPECT_TRUE(script.parse("", "s", error));
    // Parsing again with the same object is allowed; each call starts from a fresh list.
    EXPECT_TRUE(script.parse("# nothing\n   \n\t# more\n", "s", error));
    EXPECT_TRUE(script.events().empty());
}

// A faulty script and a fragment its error must contain, with the file name and line where the row
// checks them.
struct MalformedCase {
    const char* text;
    const char* errorPart;
};

TEST(InputScript, MalformedLinesAreRejectedWithFileAndLine) {
    // Some rows need a second look. 1e39 is a valid number but exceeds the largest float, about
    // 3.4e38, so it is refused as not finite. "Page  Up" is reported with one space because the
    // words are joined again. "VolumeUp" is a known key name that leads to no code, so its message
    // differs from the one for an unknown key.
    const MalformedCase cases[] = {
        {"touch-begin 1 2 3\n", "s:1: the frame must be a whole number of at least 1, not 'touch-begin'"},
        {"0 resign-active\n", "s:1: the frame must be"},
        {"-1 resign-active\n", "not '-1'"},
        {"1.5 resign-active\n", "not '1.5'"},
        {"99999999999 resign-active\n", "not '99999999999'"},
        {"# ok\n3\n", "s:2: an event name must follow the frame"},
        {"1 tap 1 2 3\n", "unknown event 'tap'"},
        {"1 Touch-Begin 1 2 3\n", "unknown event 'Touch-Begin'"},
        {"1 touch-begin 1 2\n", "touch-begin needs FRAME touch-begin ID X Y"},
        {"1 touch-move 1 2 3 4\n", "touch-move needs"},
        {"1 resign-active now\n", "resign-active takes no values"},
        {"1 touch-end x 2 3\n", "the touch id must be a signed 32-bit whole number, not 'x'"},
        {"1 touch-end 2147483648 2 3\n", "not '2147483648'"},
        {"1 touch-end 1.0 2 3\n", "not '1.0'"},
        {"1 touch-end 1 nan 3\n", "two finite numbers, not 'nan 3'"},
        {"1 touch-end 1 2 inf\n", "two finite numbers"},
        {"1 touch-end 1 1e39 0\n", "two finite numbers"},
        {"1 touch-end 1 2px 3\n", "two finite numbers"},
        {"1 become-active\n2 become-active\n3 touch-begin\n", "s:3: touch-begin needs"},
        {"1 key-down\n", "key-down needs FRAME key-down KEY"},
        {"1 key-up 4 5\n", "unknown key '4 5'"},
        {"1 key-up -1\n", "the key code must be a whole number from 0 to 1000, not '-1'"},
        {"1 key-down 1001\n", "not '1001'"},
        {"1 key-down 99999999999\n", "not '99999999999'"},
        {"1 become-active\n2 key-down Jump\n", "s:2: unknown key 'Jump'"},
        {"1 key-up Page  Up\n", "s:1: unknown key 'Page Up'"},
        {"1 key-down Volume Up\n", "s:1: unknown key 'Volume Up'"},
        {"1 key-down VolumeUp\n", "s:1: the key 'VolumeUp' reaches nothing in the player"},
        {"1 alert-answer\n", "alert-answer needs FRAME alert-answer OK|Cancel"},
        {"1 alert-answer ok\n", "alert-answer needs"},
        {"1 alert-answer OK now\n", "alert-answer needs"},
    };
    for (const MalformedCase& c : cases) {
        InputScript script;
        std::string error;
        // Fills the script with one event first. Without this, the check for an empty list after
        // the failure would prove nothing.
        ASSERT_TRUE(script.parse("1 resign-active\n", "s", error));
        EXPECT_FALSE(script.parse(c.text, "s", error)) << c.text;
        EXPECT_NE(error.find(c.errorPart), std::string::npos) << c.text << " gave: " << error;
        // The error is shown as one line, so a line break from the script must not slip into it.
        EXPECT_EQ(error.find('\n'), std::string::npos) << c.text;
        EXPECT_TRUE(script.events().empty()) << c.text;
    }
}

TEST(InputScript, LoadReadsAFileAndReportsUnreadableOnes) {
    kxtest::TempDir dir;
    InputScript script;
    std::string error;
    ASSERT_TRUE(script.load(dir.write("in.txt", "3 touch-begin 1 4 5\n"), error)) << error;
    ASSERT_EQ(script.events().size(), 1u);
    EXPECT_EQ(script.events()[0].frame, 3);

    EXPECT_FALSE(script.load(dir.file("missing.txt"), error));
    EXPECT_NE(error.find("cannot read input file '" + dir.file("missing.txt") + "'"),
              std::string::npos)
        << error;
    // On Linux a folder can be opened like a file and only reading it fails. The loader must
    // report that too and not treat it as an empty script.
    EXPECT_FALSE(script.load(dir.path(), error));
    EXPECT_NE(error.find("cannot read input file"), std::string::npos) << error;

    const std::string bad = dir.write("bad.txt", "1 resign-active\n2 jump\n");
    EXPECT_FALSE(script.load(bad, error));
    EXPECT_EQ(error, bad + ":2: unknown event 'jump'");
}

} // namespace
