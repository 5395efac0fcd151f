#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include "description/models/screens/KXModelLevelSection.h"
#include "engine/base/SGPoolManager.h"
#include "engine/director/SGDirector.h"
#include "engine/nodes/SGScene.h"
#include "engine/store/SGUserDefault.h"
#include "player/gameplay/KXPGameplaySettings.h"
#include "player/objects/KXPInputActionCode.h"
#include "player/objects/KXPInputController.h"
#include "player/objects/KXPInterfaceValues.h"
#include "player/objects/KXPObjectAssetCharacter.h"
#include "player/progress/KXPCheckpointStore.h"
#include "player/progress/KXPGameLoaded.h"
#include "player/progress/KXPScoreStore.h"
#include "player/progress/KXPSettingsController.h"
#include "player/progress/KXPSettingsKeys.h"
#include "player/screens/KXPScreenScene.h"
#include "player/screens/KXPScreenUi.h"
#include "player/screens/KXPScreensController.h"
#include "tests/engine/PixelProbe.h"
#include "tests/player/SampleGameFiles.h"
#include "tests/player/screens/ScreensFixture.h"
#include "tests/support/StdoutCapture.h"
#include "tests/support/TempDir.h"

namespace {

using kxtest::kHeight;
using kxtest::kStep;
using kxtest::kWidth;
using kxtest::named;
using kxtest::PixelProbe;

// The sample runner's "Game Over Delay".
constexpr float kGameOverDelay = 1.0f;
// World1's "Game Speed Max".
constexpr float kMaxSpeed = 8.0f;
// Where the HUD's buttons sit.
const sg::SGPoint kJumpButton(kWidth - 140.0f, 80.0f);
const sg::SGPoint kPauseButton(kWidth - 140.0f, 580.0f);

// The log lines of the captured output, without the logger's prefix; the other lines (the test's
// own failure messages among them) are written out again.
std::vector<std::string> logLines(kxtest::StdoutCapture& capture)
{
    static const std::string prefix = "[DARidevi] - ";
    std::vector<std::string> lines;
    std::istringstream stream(capture.finish());
    std::string line;
    while (std::getline(stream, line)) {
        if (line.compare(0, prefix.size(), prefix) == 0) {
            lines.push_back(line.substr(prefix.size()));
        } else {
            std::printf("%s\n", line.c_str());
        }
    }
    return lines;
}

// The expected lines appear in this order (other lines may come between them).
::testing::AssertionResult inOrder(const std::vector<std::string>& lines, const std::vector<std::string>& expected)
{
    auto at = lines.begin();
    for (const std::string& line : expected) {
        at = std::find(at, lines.end(), line);
        if (at == lines.end()) {
            return ::testing::AssertionFailure() << "missing or out of order: \"" << line << "\"";
        }
        ++at;
    }
    return ::testing::AssertionSuccess();
}

std::string sectionLine(const char* name)
{
    auto section = named<KXModelLevelSection>(name);
    return section ? "add level section: " + std::to_string(section->id()) : std::string("(no section ") + name + ")";
}

// The sample game played in-process from its start screen, as the player runs it: the screens
// controller builds the scenes, the director shows them on a headless window, frames are stepped at
// 1/60 and touches go through the GL view. The user's progress goes to the test's own folders.
class PlaySessionTest : public kxtest::ScreensFixture {
protected:
    void beforeContext() override
    {
        setenv("XDG_CONFIG_HOME", (dir.path() + "/config").c_str(), 1);
        setenv("XDG_CACHE_HOME", (dir.path() + "/cache").c_str(), 1);
    }
    void SetUp() override
    {
        DirectorFixture::SetUp();
        if (setUpStopped()) {
            return;
        }
        KXPInterfaceValues::setShared(&values);
        KXPScoreStore::clear();
        KXPCheckpointStore::clear();
        KXPGameplaySettings::shared()->setCurrentGameSpeed(0.0f);
        setGameLoaded(true);
        // Made now: its first load replaces the score table.
        KXPSettingsController::shared();
        startScreens();
    }
    void TearDown() override
    {
        stopScreens();
        KXPSettingsController::destroy();
        setGameLoaded(false);
        KXPInterfaceValues::setShared(nullptr);
        KXPScoreStore::clear();
        KXPCheckpointStore::clear();
        DirectorFixture::TearDown();
    }

    // A touch held down at (x, y), y counted up from the bottom, and its release.
    void touchDown(const sg::SGPoint& at)
    {
        const std::int32_t id = 2;
        const float x = at.x;
        const float y = static_cast<float>(kHeight) - at.y;
        director->getOpenGLView()->handleTouchesBegin(1, &id, &x, &y);
    }
    void touchUp(const sg::SGPoint& at)
    {
        const std::int32_t id = 2;
        const float x = at.x;
        const float y = static_cast<float>(kHeight) - at.y;
        director->getOpenGLView()->handleTouchesEnd(1, &id, &x, &y);
    }
    // The running scene drawn once into the window's buffer, read back by the probes.
    void screenshot()
    {
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        director->getRunningScene()->visit();
    }
    static KXPObjectAssetCharacter* hero(KXPScreenScene* world)
    {
        const std::vector<KXPObjectAssetCharacter*> list = world->inputController()->characterList();
        return list.empty() ? nullptr : list.front();
    }
    static float worldDistance() { return KXPScoreStore::entry("World1").distance.current; }
    static float globalDistance() { return KXPScoreStore::global().distance.current; }
    // The score table as the next run reads it back from the saved progress.
    static void reloadSavedScores()
    {
        sg::SGUserDefault* store = sg::SGUserDefault::sharedUserDefault();
        const std::string text = store->getStringForKey(KXPSettingsKeys::scores);
        ASSERT_FALSE(text.empty());
        KXPScoreStore::clear();
        KXPScoreStore::deserialize(store->getStringForKey(KXPSettingsKeys::version), text, true);
    }

    kxtest::TempDir dir;
    kxtest::NoValues values;
};

TEST_F(PlaySessionTest, FromTheStartScreenThroughAPlayOfWorldOneToGameOverAndRestart)
{
    // A distance from an earlier play, saved: the play of this test comes on top of it.
    constexpr float kEarlier = 30.0f;
    KXPScoreStore::global().distance.add(kEarlier);
    KXPScoreStore::global().distance.snapshot();

    // --- Start -> "Load" -> Menu ---
    kxtest::StdoutCapture capture;
    ASSERT_NO_FATAL_FAILURE(runCurrentScene());
    EXPECT_EQ(controller->interfaceStack(), std::vector<std::string>({"KXPScreenStart"}));
    ASSERT_TRUE(controller->openUiConnection("Load", false));
    ASSERT_NO_FATAL_FAILURE(runCurrentScene());
    frames(30);
    auto* menu = dynamic_cast<KXPScreenUi*>(director->getRunningScene()->getChildByTag(0));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(keyOf(menu), "Menu");
    EXPECT_EQ(controller->interfaceStack(), std::vector<std::string>({"Menu"}));
    EXPECT_EQ(controller->sceneName(), "");

    // The menu as drawn: the title and the green "Play" button over the sky of its backdrop.
    screenshot();
    EXPECT_TRUE(PixelProbe::is(kWidth / 2 + 140, 480 - 30, 255, 200, 60)) << "the title";
    EXPECT_TRUE(PixelProbe::is(kWidth / 2 + 85, 320 - 25, 60, 170, 80)) << "the Play button";
    EXPECT_TRUE(PixelProbe::is(kWidth / 2 + 85, 220 - 25, 60, 110, 200)) << "the Shop button";
    EXPECT_TRUE(PixelProbe::is(kWidth / 2, 30, 194, 226, 253)) << "only the sky under the buttons";

    // --- "Play" -> World1 with its HUD ---
    tap(kWidth / 2.0f, 320.0f);
    for (int i = 0; i < 60 && runningWorld() == nullptr; ++i) {
        frames(1);
    }
    KXPScreenScene* world = runningWorld();
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(keyOf(world), "World1");
    EXPECT_EQ(controller->sceneName(), "World1");
    EXPECT_EQ(controller->currentSceneLayer(), world);
    EXPECT_EQ(controller->interfaceStack(), std::vector<std::string>({"HUD"}));
    KXPScreenUi* hud = KXPScreensController::interfaceChildOf(world);
    ASSERT_NE(hud, nullptr);
    EXPECT_EQ(keyOf(hud), "HUD");
    EXPECT_EQ(world->interfaceScreen(), hud);
    EXPECT_EQ(KXPScreen::currentScreen(), world);
    EXPECT_TRUE(world->isPlayInterface("HUD"));
    EXPECT_FALSE(world->isPaused());
    EXPECT_FALSE(world->isGameOver());

    const std::vector<std::string> entering = logLines(capture);
    EXPECT_TRUE(inOrder(entering, {"[Menu] banner:  interstitial: ", "Screen On Enter: Menu", "Screen On Exit: Menu",
                                   "[HUD] banner:  interstitial: ", "Screen On Enter: HUD",
                                   "[KXPScreenScene] - flash: 0.000000",
                                   "[KXPScreenScene] - shake: 0.000000", sectionLine("Start"),
                                   "[start] updaing object creation queue", "character created",
                                   sectionLine("Jumps"), "updaing object creation queue"}));

    // --- The world plays: the runner lands on the start floor and is carried along ---
    KXPObjectAssetCharacter* runner = hero(world);
    ASSERT_NE(runner, nullptr);
    for (int i = 0; i < 60 && !runner->isGrounded(); ++i) {
        frames(1);
    }
    ASSERT_TRUE(runner->isGrounded());
    frames(2);
    const float standing = runner->getPositionY();
    const float startX = runner->getPositionX();
    const float startWorld = worldDistance();
    const float startGlobal = globalDistance();
    const float sectionsAhead = world->nextSectionAt();
    for (int i = 0; i < 20; ++i) {
        frames(1);
        ASSERT_TRUE(runner->isGrounded()) << "frame " << i;
        ASSERT_NEAR(runner->getPositionY(), standing, 1.0f) << "frame " << i;
    }
    const float run = runner->getPositionX() - startX;
    EXPECT_GT(run, 100.0f) << "20 frames at 4 to 8 points a frame";
    EXPECT_NEAR(worldDistance() - startWorld, run, 1.0f);
    EXPECT_NEAR(globalDistance() - startGlobal, run, 1.0f);
    EXPECT_GE(KXPScoreStore::entry("World1").distance.best, worldDistance());

    // The world as drawn: the runner on the brown floor, the HUD's buttons.
    screenshot();
    const sg::SGPoint onScreen = runner->convertToWorldSpace(sg::SGPoint(0.0f, 0.0f));
    const int hx = static_cast<int>(onScreen.x);
    const int hy = static_cast<int>(onScreen.y);
    EXPECT_TRUE(PixelProbe::is(hx, hy, 40, 90, 220)) << "the runner";
    EXPECT_TRUE(PixelProbe::is(hx, 72, 130, 90, 50)) << "the floor under it";
    EXPECT_FALSE(PixelProbe::same(PixelProbe::at(hx, hy + 60), 40, 90, 220)) << "above the runner";
    EXPECT_TRUE(PixelProbe::is(static_cast<int>(kJumpButton.x) + 85, static_cast<int>(kJumpButton.y) - 25, 60, 170,
                               80))
        << "the Jump button";

    // --- A jump touch sends code 5; the runner rises and comes down on the floor again ---
    int jumpCodes = 0;
    int marker = 0;
    world->inputController()->subscribe(KXPInputActionJump, &marker, [&jumpCodes](sg::SGObject*) { ++jumpCodes; }, 0);
    touchDown(kJumpButton);
    EXPECT_EQ(jumpCodes, 1) << "pressed";
    EXPECT_EQ(runner->getState(), KXPObjectStateJumping);
    float peak = runner->getPositionY();
    for (int i = 0; i < 15; ++i) {
        frames(1);
        peak = std::max(peak, runner->getPositionY());
    }
    touchUp(kJumpButton);
    EXPECT_EQ(jumpCodes, 2) << "released";
    world->inputController()->unsubscribe(&marker);
    int flight = 0;
    for (; flight < 180 && !(runner->isGrounded() && flight > 5); ++flight) {
        frames(1);
        peak = std::max(peak, runner->getPositionY());
    }
    EXPECT_GT(peak, standing + 120.0f);
    EXPECT_LT(peak, standing + 400.0f) << "a jump stays on the screen";
    ASSERT_TRUE(runner->isGrounded());
    EXPECT_NEAR(runner->getPositionY(), standing, 2.0f) << "back on a floor of the same height";

    // The speed has climbed to its maximum and a section was placed ahead while running.
    EXPECT_FLOAT_EQ(KXPGameplaySettings::shared()->currentGameSpeed(), kMaxSpeed);
    EXPECT_GT(world->nextSectionAt(), sectionsAhead);

    // --- "Pause" holds the distance; "Back" resumes ---
    tap(kPauseButton.x, kPauseButton.y);
    frames(30);
    EXPECT_TRUE(world->isPaused());
    EXPECT_EQ(controller->interfaceStack(), std::vector<std::string>({"HUD", "Pause"}));
    EXPECT_EQ(keyOf(KXPScreensController::interfaceChildOf(world)), "Pause");
    const float held = worldDistance();
    const float heldX = runner->getPositionX();
    frames(60);
    EXPECT_FLOAT_EQ(worldDistance(), held);
    EXPECT_FLOAT_EQ(runner->getPositionX(), heldX);
    tap(kWidth / 2.0f, 380.0f);
    frames(30);
    EXPECT_FALSE(world->isPaused());
    EXPECT_EQ(controller->currentInterfaceName(), "HUD");
    EXPECT_EQ(keyOf(KXPScreensController::interfaceChildOf(world)), "HUD");
    frames(5);
    EXPECT_GT(worldDistance(), held);

    // --- Without another jump the runner drops into the gap before the higher ledge ---
    kxtest::StdoutCapture ending;
    float lastY = runner->getPositionY();
    float lastScreenY = runner->convertToWorldSpace(sg::SGPoint(0.0f, 0.0f)).y;
    int steps = 0;
    for (; steps < 600 && world->inputController()->hasActiveCharacter(); ++steps) {
        lastY = runner->getPositionY();
        lastScreenY = runner->convertToWorldSpace(sg::SGPoint(0.0f, 0.0f)).y;
        DirectorFixture::frames(1);
    }
    ASSERT_FALSE(world->inputController()->hasActiveCharacter());
    EXPECT_LT(lastY, standing - 54.0f) << "it fell";
    EXPECT_LT(lastScreenY, 0.0f) << "below the bottom edge of the screen";
    const float reached = worldDistance();
    EXPECT_GT(reached, run);

    // The countdown: game-over delay x 60 frames, the speed going down by 0.1 a frame.
    int countdown = 0;
    for (; countdown < 200 && !world->isGameOver(); ++countdown) {
        DirectorFixture::frames(1);
    }
    ASSERT_TRUE(world->isGameOver());
    EXPECT_NEAR(countdown, kGameOverDelay * 60.0f, 1.0f);
    EXPECT_FLOAT_EQ(world->speedSlowdown(), 0.1f);
    EXPECT_FLOAT_EQ(worldDistance(), reached);

    // The best distance is saved under "KXP_Scores".
    EXPECT_FLOAT_EQ(KXPScoreStore::entry("World1").distance.best, reached);
    const float bestGlobal = KXPScoreStore::global().distance.best;
    const float totalGlobal = KXPScoreStore::global().distance.total;
    EXPECT_FLOAT_EQ(bestGlobal, kEarlier + reached);
    {
        const KXPScoreEntry keptWorld = KXPScoreStore::entry("World1");
        const KXPScoreEntry keptGlobal = KXPScoreStore::global();
        ASSERT_NO_FATAL_FAILURE(reloadSavedScores());
        EXPECT_FLOAT_EQ(KXPScoreStore::entry("World1").distance.best, reached);
        EXPECT_FLOAT_EQ(KXPScoreStore::global().distance.best, bestGlobal);
        KXPScoreStore::entry("World1") = keptWorld;
        KXPScoreStore::global() = keptGlobal;
    }

    // The HUD's observer opens "GameOver" over the ended world.
    frames(30);
    EXPECT_EQ(controller->interfaceStack(), std::vector<std::string>({"HUD", "GameOver"}));
    KXPScreenUi* over = KXPScreensController::interfaceChildOf(world);
    ASSERT_NE(over, nullptr);
    EXPECT_EQ(keyOf(over), "GameOver");
    EXPECT_EQ(runningWorld(), world) << "the same world under it";
    EXPECT_TRUE(inOrder(logLines(ending),
                        {"[KXPObjectEventObserver] Got Game OVER in observer", "Screen On Exit: HUD",
                         "Screen On Enter: GameOver"}));

    // Game over as drawn: its green "Restart" and blue "Menu" buttons over the world.
    screenshot();
    EXPECT_TRUE(PixelProbe::is(kWidth / 2 + 85, 300 - 25, 60, 170, 80)) << "the Restart button";
    EXPECT_TRUE(PixelProbe::is(kWidth / 2 + 85, 200 - 25, 60, 110, 200)) << "the Menu button";
    EXPECT_FALSE(PixelProbe::same(PixelProbe::at(static_cast<int>(kJumpButton.x) + 85,
                                                  static_cast<int>(kJumpButton.y) - 25),
                                  60, 170, 80))
        << "the HUD's Jump button is gone";

    // --- "Restart" (operation 14): the play's share goes, best and total stay, checkpoint cleared ---
    KXPCheckpointStore::entry("World1").position = sg::SGPoint(500.0f, 20.0f);
    KXPCheckpointStore::entry("World1").sectionId = 12345;
    sg::SGUserDefault::sharedUserDefault()->setStringForKey(KXPSettingsKeys::scores, "");
    tap(kWidth / 2.0f, 300.0f);
    frames(30);
    EXPECT_FALSE(world->isGameOver());
    EXPECT_FALSE(world->isPaused());
    EXPECT_EQ(runningWorld(), world);
    EXPECT_EQ(controller->interfaceStack(), std::vector<std::string>({"HUD"}));
    EXPECT_EQ(keyOf(KXPScreensController::interfaceChildOf(world)), "HUD");
    EXPECT_EQ(KXPCheckpointStore::entry("World1").position.x, 0.0f);
    EXPECT_EQ(KXPCheckpointStore::entry("World1").position.y, 0.0f);
    EXPECT_EQ(KXPCheckpointStore::entry("World1").sectionId, -1);
    EXPECT_FLOAT_EQ(KXPScoreStore::global().distance.best, bestGlobal);
    // The total goes on counting the new play.
    EXPECT_NEAR(KXPScoreStore::global().distance.total - worldDistance(), totalGlobal, 0.01f);
    EXPECT_FLOAT_EQ(KXPScoreStore::entry("World1").distance.best, reached);
    // A new runner on the start floor; the distance counts from the earlier play's value again.
    ASSERT_NE(hero(world), nullptr);
    EXPECT_TRUE(world->inputController()->hasActiveCharacter());
    EXPECT_GE(globalDistance(), kEarlier);
    EXPECT_LT(globalDistance(), kEarlier + 300.0f) << "30 frames of the new play at most";
    EXPECT_NEAR(globalDistance() - kEarlier, worldDistance(), 0.01f);
    // Saved: the next run reads best and total back, and the earlier play's distance as the copy.
    ASSERT_NO_FATAL_FAILURE(reloadSavedScores());
    EXPECT_FLOAT_EQ(KXPScoreStore::global().distance.best, bestGlobal);
    EXPECT_FLOAT_EQ(KXPScoreStore::global().distance.total, totalGlobal);
    EXPECT_FLOAT_EQ(KXPScoreStore::entry("World1").distance.best, reached);
}

} // namespace
