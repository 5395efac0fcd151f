// The alert panel's text in runs of the real player: an author's message in several scripts is
// drawn with its own letters, and a line break in it keeps the alert's log line one line; a game's
// text in the runtime's log lines cannot forge a line either. The
// sample's window is 1136 x 640 pixels, one pixel per design point; screenshot pixels count from
// the top left.

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/app/PlayerRun.h"
#include "tests/app/PlayerScreenshot.h"
#include "tests/app/SamplePlayerTest.h"
#include "tests/app/SampleVariant.h"
#include "tools/sample_game/lib/SampleBuilder.h"
#include "tools/sample_game/lib/SampleGame.h"

namespace {

using kxtest::countOf;
using kxtest::differingPixels;
using kxtest::linesInOrder;
using kxtest::near;
using kxtest::PlayerRun;
using kxtest::Rgb;
using kxtest::runPlayer;
using Screenshot = kxtest::SampleShot;

// "Alles zurücksetzen?", a line break, then "Café, Ärger, €5, Ωmega, Жук".
const std::string kLetters = "Alles zur\xC3\xBC" "cksetzen?\nCaf\xC3\xA9, \xC3\x84rger, "
                             "\xE2\x82\xAC" "5, \xCE\xA9mega, \xD0\x96\xD1\x83\xD0\xBA";
// The same with '?' for each letter outside ASCII.
const std::string kQuestionMarks = "Alles zur?cksetzen?\nCaf?, ?rger, ?5, ?mega, ???";

// The panel of a two-line message in the 1136 x 640 window: x 188-948, y 201-439; its title row
// y 225-255, the message's lines y 275-335, the buttons y 355-415.
const Rgb kPanel{41, 43, 54};
const Rgb kOkButton{51, 115, 204};
const Rgb kText{255, 255, 255};

class KxplayerAlertText : public kxtest::SamplePlayerTest {
protected:
    using Models = std::vector<std::shared_ptr<KXModel>>;

    // The written sample after change, under the folder as name; empty when change fails.
    std::string writeGame(const std::string& name, const std::function<bool(const Models&)>& change) {
        return kxtest::writeSampleVariant(dir.file(name), [&change](Models& models) { return change(models); });
    }

    // The written sample with the general settings' "Reset text" replaced, under the folder as name.
    std::string writeGame(const std::string& name, const std::string& resetText) {
        return writeGame(name, [&resetText](const Models& models) {
            if (models.empty() || std::string(models.front()->className()) != "KXModelGeneralSettings") {
                ADD_FAILURE() << "the sample's general settings do not come first";
                return false;
            }
            kxsample::Builder::set(models.front(), "Reset text", resetText);
            return true;
        });
    }

    // R on the menu asks to reset; the only answer lies beyond the run, so the panel stays open.
    PlayerRun showReset(const std::string& game, const std::string& shot) {
        dir.write("reset.txt", "300 key-down R\n301 key-up R\n100000 alert-answer OK\n");
        return runPlayer(dir, dir.path(),
                         {"--headless", "--frames", "312", "--input", dir.file("reset.txt"), "--screenshot",
                          "310:" + dir.file(shot), game});
    }
};

// The letters are drawn, not '?': the message's rows differ from those of the '?' text while the
// title and the buttons stay the same; the line break splits the message on the panel and is
// written "\x0A" in the one log line of the alert.
TEST_F(KxplayerAlertText, TheAuthorsLettersShowAndALineBreakKeepsTheLogOneLine) {
    const std::string letters = writeGame("letters", kLetters);
    const std::string marks = writeGame("marks", kQuestionMarks);
    ASSERT_FALSE(letters.empty() || marks.empty());

    const PlayerRun run = showReset(letters, "letters.png");
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string logged = "alert Warning: Alles zur\xC3\xBC" "cksetzen?\\x0ACaf\xC3\xA9, \xC3\x84rger, "
                               "\xE2\x82\xAC" "5, \xCE\xA9mega, \xD0\x96\xD1\x83\xD0\xBA";
    EXPECT_TRUE(linesInOrder(run.out, {logged})) << run.out;
    EXPECT_EQ(countOf(run.out, "\nCaf"), 0u) << run.out;
    EXPECT_EQ(run.out.find("alert answered"), std::string::npos) << run.out;

    const PlayerRun marked = showReset(marks, "marks.png");
    ASSERT_EQ(marked.status, 0) << marked.err;
    EXPECT_TRUE(linesInOrder(marked.out, {"alert Warning: Alles zur?cksetzen?\\x0ACaf?, ?rger, ?5, ?mega, ???"}))
        << marked.out;

    const Screenshot a(dir.file("letters.png"));
    const Screenshot b(dir.file("marks.png"));
    ASSERT_TRUE(a.ok() && b.ok());
    for (const Screenshot* shot : {&a, &b}) {
        EXPECT_TRUE(near(shot->at(200, 215), kPanel));
        EXPECT_TRUE(near(shot->at(590, 360), kOkButton));
        // Both lines hold text.
        EXPECT_GT(shot->count(188, 275, 948, 305, kText, 6), 80);
        EXPECT_GT(shot->count(188, 305, 948, 335, kText, 6), 80);
    }
    // Both messages are two lines: the panel and its texture are the same size, so the title and
    // the buttons are drawn the same to the pixel.
    EXPECT_EQ(differingPixels(a, b, 188, 201, 948, 275), 0) << "the title differs";
    EXPECT_EQ(differingPixels(a, b, 188, 335, 948, 439), 0) << "the buttons differ";
    // Each of the six letters differs from a '?' in many pixels.
    EXPECT_GT(differingPixels(a, b, 188, 275, 948, 335), 6 * 40);
}

// With a fontconfig that finds no font the player logs why, once, and still draws the panel's
// texts: the title and both buttons with the built-in face.
TEST_F(KxplayerAlertText, WithNoFontFoundOneLineSaysWhyAndTheButtonsStillRead) {
    const std::string game = writeGame("plain", "Reset all progress?");
    ASSERT_FALSE(game.empty());
    const std::string config = dir.write("fonts.conf", "<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n");
    setenv("FONTCONFIG_FILE", config.c_str(), 1);
    const PlayerRun run = showReset(game, "nofonts.png");
    unsetenv("FONTCONFIG_FILE");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(countOf(run.out, "alert font: "), 1u) << run.out;
    EXPECT_NE(run.out.find("alert font: fontconfig found no scalable font for sans-serif"), std::string::npos)
        << run.out;

    // The one-line panel: x 188-948, y 216-424; the title row y 240-270, the message y 290-320,
    // Cancel x 358-558 and OK x 578-778, both y 340-400.
    const Screenshot shot(dir.file("nofonts.png"));
    ASSERT_TRUE(shot.ok());
    EXPECT_TRUE(near(shot.at(590, 345), kOkButton));
    EXPECT_GT(shot.count(188, 240, 948, 270, Rgb{255, 200, 60}, 6), 50);
    EXPECT_GT(shot.count(188, 290, 948, 320, kText, 6), 150);
    EXPECT_GT(shot.count(358, 340, 558, 400, kText, 6), 40);
    EXPECT_GT(shot.count(578, 340, 778, 400, kText, 6), 20);
}

// The menu's "Ad Banner" text carries a line break, a forged log line, a direction override and
// C1/ESC controls: the menu's banner line writes all of it escaped on its one line, so no line of
// the log starts with the forged text and no raw override or control byte reaches the output.
TEST_F(KxplayerAlertText, AScreensTextCannotForgeALogLine) {
    const std::string banner = "kNoAds\n[DARidevi] - alert answered: OK\u202e\xC2\x9B" "2J\x1B[31m";
    const std::string game = writeGame("banner", [&banner](const Models& models) {
        for (const std::shared_ptr<KXModel>& model : models) {
            if (std::string(model->className()) == "KXModelScreen" && model->name() == "Menu") {
                kxsample::Builder::set(model, "Ad Banner", banner);
                return true;
            }
        }
        ADD_FAILURE() << "the sample has no menu";
        return false;
    });
    ASSERT_FALSE(game.empty());
    const PlayerRun run = runPlayer(dir, dir.path(), {"--headless", "--frames", "320", game});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string escaped = "\n[DARidevi] - [Menu] banner: kNoAds\\x0A[DARidevi] - alert answered: "
                                "OK\\xE2\\x80\\xAE\\xC2\\x9B2J\\x1B[31m interstitial: ";
    EXPECT_GE(countOf(run.out, escaped), 1u) << run.out;
    EXPECT_EQ(countOf("\n" + run.out, "\n[DARidevi] - alert answered"), 0u) << run.out;
    EXPECT_EQ(countOf(run.out, "\xE2\x80\xAE"), 0u);
    EXPECT_EQ(countOf(run.out, "\xC2\x9B"), 0u);
    EXPECT_EQ(countOf(run.out, "\x1B"), 0u);
}

} // namespace
