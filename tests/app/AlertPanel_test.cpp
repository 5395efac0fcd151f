// The alert panel the shell draws over the game: its layout, the answers that keys and presses give,
// and the presenter that keeps the game paused under it until one of them (or the script) answers.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/AlertPanel.h"
#include "app/ShellAlertPresenter.h"
#include "engine/director/SGDirector.h"

namespace {

using kx::AlertPanel;
using kx::ShellAlertPresenter;
using sg::SGPoint;
using sg::SGRect;

SGPoint centre(const SGRect& rect) {
    return SGPoint(rect.getMidX(), rect.getMidY());
}

bool inside(const SGRect& inner, const SGRect& outer) {
    return inner.getMinX() >= outer.getMinX() && inner.getMaxX() <= outer.getMaxX() &&
           inner.getMinY() >= outer.getMinY() && inner.getMaxY() <= outer.getMaxY();
}

TEST(AlertPanel, ReturnAndEnterAreOkEscapeIsCancelOtherKeysNothing) {
    const struct {
        int code;
        int answer;
    } keys[] = {
        {23, AlertPanel::kOther},      // Return, the keypad's Enter, Space
        {4, AlertPanel::kCancel},      // Escape, Backspace
        {19, AlertPanel::kNoAnswer},   // Up
        {46, AlertPanel::kNoAnswer},   // a letter
        {96, AlertPanel::kOther},      // a controller's A
        {97, AlertPanel::kCancel},     // a controller's B
        {108, AlertPanel::kNoAnswer},  // a controller's Start
        {-1, AlertPanel::kNoAnswer},
    };
    for (const auto& key : keys) {
        EXPECT_EQ(AlertPanel::answerForKey(key.code), key.answer) << key.code;
    }
}

TEST(AlertPanel, APressAnswersOnlyOnAButtonEdgesIncluded) {
    AlertPanel panel("Warning", "Reset all progress?", "Cancel", "OK");
    panel.layOut(SGPoint(0, 0), sg::SGSize(1136, 640));
    const SGRect& frame = panel.frame();
    const SGRect& cancel = panel.cancelRect();
    const SGRect& ok = panel.otherRect();
    ASSERT_TRUE(inside(frame, panel.visible()));
    ASSERT_TRUE(inside(cancel, frame) && inside(ok, frame));
    EXPECT_LT(cancel.getMaxX(), ok.getMinX()) << "Cancel on the left, apart from OK";
    EXPECT_NEAR(frame.getMidX(), 568.0f, 0.5f);
    EXPECT_NEAR(frame.getMidY(), 320.0f, 0.5f);
    EXPECT_EQ(panel.lines(), (std::vector<std::string>{"Reset all progress?"}));

    const struct {
        SGPoint point;
        int answer;
    } presses[] = {
        {centre(ok), AlertPanel::kOther},
        {centre(cancel), AlertPanel::kCancel},
        {ok.origin, AlertPanel::kOther},
        {SGPoint(cancel.getMaxX(), cancel.getMaxY()), AlertPanel::kCancel},
        {SGPoint(cancel.getMaxX() + 1.0f, cancel.getMidY()), AlertPanel::kNoAnswer},  // between the buttons
        {SGPoint(ok.getMidX(), ok.getMinY() - 1.0f), AlertPanel::kNoAnswer},          // below OK
        {SGPoint(frame.getMidX(), frame.getMaxY() - 5.0f), AlertPanel::kNoAnswer},    // the title
        {SGPoint(20.0f, 20.0f), AlertPanel::kNoAnswer},                               // off the panel
    };
    for (const auto& press : presses) {
        EXPECT_EQ(panel.answerForPress(press.point), press.answer) << press.point.x << "," << press.point.y;
    }
}

TEST(AlertPanel, TheMessageWrapsAtSpacesAndShowsOnlyWhatTheGlyphsHave) {
    const struct {
        std::string text;
        std::size_t width;
        std::vector<std::string> lines;
    } cases[] = {
        {"Reset all progress?", 40, {"Reset all progress?"}},
        {"Reset all progress?", 10, {"Reset all", "progress?"}},
        {"abcdefghijkl xy", 5, {"abcde", "fghij", "kl xy"}},
        {"one\ntwo  three", 20, {"one", "two  three"}},
        {"", 10, {""}},
        // UTF-8 characters and control bytes become one '?' each; tabs are spaces.
        {"caf\xC3\xA9\t\xE2\x82\xAC" "1\x01", 20, {"caf? ?1?"}},
    };
    for (const auto& item : cases) {
        EXPECT_EQ(AlertPanel::wrap(item.text, item.width), item.lines) << item.text;
    }
}

TEST(AlertPanel, ALongMessageIsCutToTheVisibleHeightAndAPortraitScreenKeepsThePanelInside) {
    std::string message;
    for (int i = 0; i < 200; ++i) {
        message += "word ";
    }
    AlertPanel panel("Warning", message, "Cancel", "OK");
    panel.layOut(SGPoint(0, 0), sg::SGSize(1136, 640));
    EXPECT_TRUE(inside(panel.frame(), panel.visible()));
    ASSERT_GT(panel.lines().size(), 1u);
    EXPECT_EQ(panel.lines().back().substr(panel.lines().back().size() - 3), "...");

    // Portrait, with a visible area that does not start at the origin.
    AlertPanel tall("Warning", "Not enough coins.", "Cancel", "OK");
    tall.layOut(SGPoint(10, 40), sg::SGSize(640, 1056));
    EXPECT_TRUE(inside(tall.frame(), tall.visible()));
    EXPECT_TRUE(inside(tall.otherRect(), tall.frame()));
    EXPECT_NEAR(tall.frame().getMidY(), 40.0f + 528.0f, 0.5f);
}

class AlertPresenter : public ::testing::Test {
protected:
    void SetUp() override { sg::SGDirector::sharedDirector()->resume(); }
    void TearDown() override { sg::SGDirector::sharedDirector()->resume(); }

    void show(ShellAlertPresenter& alerts, const std::string& message) {
        alerts.show("Warning", message, "Cancel", "OK",
                    [this, message](int index) { answers.push_back(message + "=" + std::to_string(index)); });
    }
    bool paused() const { return sg::SGDirector::sharedDirector()->isPaused(); }

    std::vector<std::string> answers;
};

// In a window the panel waits for the player: other keys and presses off its buttons are swallowed;
// Return answers OK, Escape Cancel, a press on a button that button.
TEST_F(AlertPresenter, InAWindowThePanelWaitsForAKeyOrAPressOnAButton) {
    ShellAlertPresenter alerts(false);
    EXPECT_FALSE(alerts.pressKey(23)) << "no alert: the key is the game's";
    EXPECT_FALSE(alerts.pressAt(SGPoint(0, 0)));

    show(alerts, "a");
    alerts.update();
    alerts.update();
    EXPECT_TRUE(alerts.isOpen()) << "nobody answered";
    EXPECT_TRUE(paused());
    EXPECT_TRUE(alerts.pressKey(46));
    ASSERT_NE(alerts.panel(), nullptr);
    EXPECT_TRUE(alerts.pressAt(alerts.panel()->frame().origin));
    EXPECT_TRUE(alerts.isOpen());
    EXPECT_TRUE(alerts.pressKey(23));
    EXPECT_FALSE(alerts.isOpen());
    EXPECT_FALSE(paused());

    // Focus gained again while the panel is open resumes the director; the next frame pauses it.
    show(alerts, "b");
    sg::SGDirector::sharedDirector()->resume();
    alerts.holdGamePaused();
    EXPECT_TRUE(paused());
    EXPECT_TRUE(alerts.pressKey(4));
    show(alerts, "c");
    EXPECT_TRUE(alerts.pressAt(centre(alerts.panel()->otherRect())));
    show(alerts, "d");
    EXPECT_TRUE(alerts.pressAt(centre(alerts.panel()->cancelRect())));
    EXPECT_EQ(answers, (std::vector<std::string>{"a=1", "b=0", "c=1", "d=0"}));
    EXPECT_FALSE(paused());
}

// Headless, a key answers an alert that waits for the script; the script's answer then waits for
// the next alert.
TEST_F(AlertPresenter, HeadlessAKeyAnswersWhileTheScriptsAnswerIsToComeAndThatAnswerWaits) {
    ShellAlertPresenter alerts(true);
    alerts.setScriptedAnswers(1);
    show(alerts, "a");
    alerts.update();
    EXPECT_TRUE(alerts.isOpen());
    alerts.pressKey(4);
    EXPECT_EQ(answers, (std::vector<std::string>{"a=0"}));
    alerts.scriptedAnswer(1);
    show(alerts, "b");
    alerts.update();
    EXPECT_EQ(answers, (std::vector<std::string>{"a=0", "b=1"}));
}

// An alert still open when the player ends is dropped: its callback never runs.
TEST_F(AlertPresenter, AnAlertOpenAtTheEndIsNeverAnswered) {
    {
        ShellAlertPresenter alerts(false);
        show(alerts, "a");
    }
    EXPECT_TRUE(answers.empty());
}

} // namespace
