#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "description/attributes/KXAttributeFloat.h"
#include "description/attributes/KXAttributeInt.h"
#include "description/models/assets/KXModelAssetCharacter.h"
#include "description/models/assets/KXModelAssetPowerup.h"
#include "description/models/components/KXModelComponentHealth.h"
#include "description/models/objects/KXModelObjectAssetCharacter.h"
#include "description/models/objects/KXModelObjectAssetUnit.h"
#include "description/models/screens/KXModelScreen.h"
#include "description/models/screens/KXNodeScene.h"
#include "description/models/screens/KXNodeUI.h"
#include "engine/base/SGPoolManager.h"
#include "engine/director/SGDirector.h"
#include "engine/director/SGEGLView.h"
#include "engine/menus/SGPressRecord.h"
#include "engine/nodes/SGScene.h"
#include "engine/platform/SGGLContext.h"
#include "engine/store/SGUserDefault.h"
#include "engine/scheduling/SGScheduler.h"
#include "player/gameplay/KXPGameplaySettings.h"
#include "player/objects/KXComponentHealth.h"
#include "player/objects/KXPObjectAsset.h"
#include "player/objects/KXPObjectAssetCharacter.h"
#include "player/objects/KXPPhysicsGuard.h"
#include "player/progress/KXLockStates.h"
#include "player/progress/KXPCheckpointStore.h"
#include "player/progress/KXPChoices.h"
#include "player/progress/KXPCurrentSceneName.h"
#include "player/progress/KXPGameLoaded.h"
#include "player/progress/KXPScoreStore.h"
#include "player/progress/KXPSettingsController.h"
#include "player/progress/KXPSettingsKeys.h"
#include "player/objects/KXPInputActionCode.h"
#include "player/objects/KXPInputController.h"
#include "player/objects/KXPInterfaceValues.h"
#include "player/screens/KXPObjectButton.h"
#include "player/screens/KXPScreenScene.h"
#include "player/screens/KXPScreenUi.h"
#include "player/screens/KXPScreensController.h"
#include "player/screens/KXPTransitionState.h"
#include "player/services/KXAdBridge.h"
#include "player/services/KXAdController.h"
#include "player/services/KXAdCustom.h"
#include "tests/player/SampleGameFiles.h"
#include "tests/player/screens/DirectorFixture.h"
#include "tests/player/screens/RunningWorldFixture.h"
#include "tests/player/screens/ScreensFixture.h"
#include "tests/support/TempDir.h"
#include "tools/sample_game/lib/SampleBuilder.h"

using kxtest::named;

namespace {

constexpr float kGameOverDelay = 0.5f;

std::string worldOne()
{
    return "World1";
}

// The sample runner's health model with "Lives" (and "Death Delay") set for this test.
std::shared_ptr<KXModelComponentHealth> runnerHealth(float lives, float deathDelay = 0.0f)
{
    std::shared_ptr<KXModelComponentHealth> health = named<KXModelComponentHealth>("Runner Health");
    if (!health) {
        ADD_FAILURE() << "the sample runner has no health component";
        return nullptr;
    }
    for (const auto& [name, value] : {std::make_pair("Lives", lives), std::make_pair("Death Delay", deathDelay)}) {
        auto* attribute = dynamic_cast<KXAttributeFloat*>(health->attribute(name));
        if (attribute == nullptr) {
            ADD_FAILURE() << "no " << name;
            return nullptr;
        }
        attribute->setValue(value, true);
    }
    return health;
}

// The sample runner's "Game Over Delay" made kGameOverDelay; false when it has none.
bool shortenGameOverDelay()
{
    auto* delay = dynamic_cast<KXAttributeFloat*>(named<KXModelAssetCharacter>("Runner")->attribute("Game Over Delay"));
    if (delay == nullptr) {
        return false;
    }
    delay->setValue(kGameOverDelay, true);
    return true;
}

// The user's progress goes to the test's own folders; set before the store is first made.
void keepProgressUnder(const kxtest::TempDir& dir)
{
    setenv("XDG_CONFIG_HOME", (dir.path() + "/config").c_str(), 1);
    setenv("XDG_CACHE_HOME", (dir.path() + "/cache").c_str(), 1);
}

// World1 of the sample game running on a headless director, its progress saved into a fresh
// user-default store.
class RestartTest : public kxtest::DirectorFixture {
protected:
    void beforeContext() override { keepProgressUnder(dir); }
    void SetUp() override
    {
        DirectorFixture::SetUp();
        if (setUpStopped()) {
            return;
        }
        KXPObjectAsset::resetHooks();
        KXPObjectAssetCharacter::registerAssetClass();
        KXPCurrentSceneName::setQuery(&worldOne);
        KXPScoreStore::clear();
        KXPCheckpointStore::clear();
        KXPPhysicsGuard::resetViolations();
        KXPGameplaySettings::shared()->setCurrentGameSpeed(0.0f);
        ASSERT_TRUE(shortenGameOverDelay());
        setGameLoaded(true);
        // Made now: its first load replaces the score table.
        KXPSettingsController::shared();
    }
    void TearDown() override
    {
        if (director != nullptr) {
            director->replaceScene(sg::SGScene::create());
            director->mainLoop();
            sg::SGPoolManager::sharedPoolManager()->pop();
        }
        KXPSettingsController::destroy();
        setGameLoaded(false);
        KXPCurrentSceneName::setQuery(nullptr);
        KXPObjectAsset::resetHooks();
        DirectorFixture::TearDown();
    }

    // World1 made the running scene (the first scene, or entered again in place of another).
    KXPScreenScene* present()
    {
        sg::SGScene* scene = KXPScreenScene::createScene("World1");
        if (scene == nullptr) {
            return nullptr;
        }
        if (director->getRunningScene() == nullptr) {
            director->runWithScene(scene);
        } else {
            director->replaceScene(scene);
        }
        director->mainLoop();
        frames(1);
        // Building the scene installs the screens' own scene-name query; the test's world again.
        KXPCurrentSceneName::setQuery(&worldOne);
        return dynamic_cast<KXPScreenScene*>(scene->getChildByTag(0));
    }
    // The hero made by the scene when the start sections made none.
    static void ensureHero(KXPScreenScene* scene)
    {
        if (scene->inputController()->hasActiveCharacter()) {
            return;
        }
        auto model = named<KXModelObjectAssetCharacter>("Hero");
        ASSERT_TRUE(model);
        sg::SGNode target;
        target.init();
        target.setPosition(model->position(0, 0.0f));
        ASSERT_NE(scene->recreateObjectAt(model, &target), nullptr);
    }
    // Kills every character and runs the countdown of game-over delay x 60 frames (and two more).
    void dieAndCountDown(KXPScreenScene* scene)
    {
        scene->inputController()->killCharacters();
        frames(static_cast<int>(std::ceil(kGameOverDelay * 60.0f)) + 2);
    }
    // The runner dies (and the countdown runs) until the game is over, and the deaths that took;
    // after every death that leaves a life the world is played again with a runner of its own.
    // Stops after `limit` deaths.
    int deathsToGameOver(KXPScreenScene* scene, int limit)
    {
        for (int death = 1; death <= limit; ++death) {
            dieAndCountDown(scene);
            if (scene->isGameOver()) {
                return death;
            }
            frames(2);
            EXPECT_FALSE(scene->inputController()->characterList().empty()) << "death " << death << ": no new runner";
        }
        return limit + 1;
    }
    // The scores a later run reads back from the saved progress.
    static void reloadSavedScores()
    {
        sg::SGUserDefault* store = sg::SGUserDefault::sharedUserDefault();
        const std::string text = store->getStringForKey(KXPSettingsKeys::scores);
        ASSERT_FALSE(text.empty());
        KXPScoreStore::clear();
        KXPScoreStore::deserialize(store->getStringForKey(KXPSettingsKeys::version), text, false);
    }

    kxtest::TempDir dir;
};

TEST_F(RestartTest, DeathWithoutLivesEndsTheGameOnceAndSavesTheBestDistance)
{
    KXPScreenScene* scene = present();
    ASSERT_NE(scene, nullptr);
    ensureHero(scene);
    KXPScoreStore::current().distance.add(120.0f);
    KXPScoreStore::global().distance.add(120.0f);

    dieAndCountDown(scene);
    EXPECT_TRUE(scene->isGameOver());
    EXPECT_LT(scene->gameOverDelay(), 0.0f);
    // A second end while over changes nothing.
    scene->endGame(true);
    EXPECT_TRUE(scene->isGameOver());

    const float best = KXPScoreStore::entry("World1").distance.best;
    EXPECT_GE(best, 120.0f);
    reloadSavedScores();
    EXPECT_FLOAT_EQ(KXPScoreStore::entry("World1").distance.best, best);
}

TEST_F(RestartTest, RestartFourteenAfterGameOverTakesThePlayBackAndClearsTheCheckpoint)
{
    // Before the play: 30 in the global entry, saved.
    KXPScoreStore::global().distance.add(30.0f);
    KXPScoreStore::global().snapshot();
    KXPScoreStore::current().snapshot();
    KXPScreenScene* scene = present();
    ASSERT_NE(scene, nullptr);
    ASSERT_EQ(KXPScreen::currentScreen(), scene);
    ensureHero(scene);
    KXPScoreStore::current().distance.add(120.0f);
    KXPScoreStore::global().distance.add(120.0f);
    KXPCheckpointStore::entry("World1").position = sg::SGPoint(500.0f, 20.0f);
    KXPCheckpointStore::entry("World1").sectionId = 99999;
    dieAndCountDown(scene);
    ASSERT_TRUE(scene->isGameOver());

    scene->applyRestart(14);
    EXPECT_FALSE(scene->isGameOver());
    const KXPCheckpoint& checkpoint = KXPCheckpointStore::entry("World1");
    EXPECT_EQ(checkpoint.position.x, 0.0f);
    EXPECT_EQ(checkpoint.position.y, 0.0f);
    EXPECT_EQ(checkpoint.sectionId, -1);

    // The play's share is out of the running values; best and total stay, also in what was saved.
    EXPECT_FLOAT_EQ(KXPScoreStore::global().distance.current, 30.0f);
    EXPECT_FLOAT_EQ(KXPScoreStore::entry("World1").distance.current, 0.0f);
    reloadSavedScores();
    const KXPScoreEntry& global = KXPScoreStore::global();
    EXPECT_FLOAT_EQ(global.distance.best, 150.0f);
    EXPECT_FLOAT_EQ(global.distance.total, 150.0f);
    EXPECT_FLOAT_EQ(KXPScoreStore::entry("World1").distance.best, 120.0f);
}

TEST_F(RestartTest, DeathWithLivesLeftTakesALifeAndRestartsFromTheCheckpoint)
{
    KXPScreenScene* scene = present();
    ASSERT_NE(scene, nullptr);
    ensureHero(scene);
    std::shared_ptr<KXModelComponentHealth> health = scene->inputController()->characterHealth();
    if (!health) {
        GTEST_SKIP() << "the sample hero has no health component";
    }
    health->livesLeft = 2;
    scene->storeCheckpoint(sg::SGPoint(600.0f, 200.0f), -1);

    // The countdown's end with a life left.
    scene->endGame(true);
    EXPECT_FALSE(scene->isGameOver());
    EXPECT_EQ(health->livesLeft, 1);
    // The restart runs at the next frame, from the checkpoint.
    frames(2);
    EXPECT_FALSE(scene->isGameOver());
    EXPECT_EQ(KXPCheckpointStore::entry("World1").position.x, 600.0f);
    EXPECT_GT(scene->gameOverDelay(), 0.0f);
}

// The deaths a run of World1 takes before its game is over, by the runner's "Lives" (read as a
// whole number; none left ends the game at the first death).
TEST_F(RestartTest, TheRunnerHasAsManyDeathsAsItsLivesBeforeTheGameIsOver)
{
    const struct {
        float lives;
        int deaths;
    } cases[] = {{1.0f, 1}, {2.0f, 2}, {3.0f, 3}, {2.7f, 2}, {0.0f, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "Lives " << c.lives);
        std::shared_ptr<KXModelComponentHealth> health = runnerHealth(c.lives);
        ASSERT_TRUE(health);
        KXPScreenScene* scene = present();
        ASSERT_NE(scene, nullptr);
        ASSERT_EQ(scene->inputController()->characterHealth(), health) << "the world's runner is the sample's";
        EXPECT_EQ(health->livesLeft, static_cast<int>(c.lives)) << "full lives on entering";
        EXPECT_EQ(deathsToGameOver(scene, 4), c.deaths);
        EXPECT_EQ(health->livesLeft, 0);
    }
}

// Lives and a checkpoint: a life used up plays again from the checkpoint, which the runner keeps
// until the last life; the game-over screen's retry (per-game reset) clears it and gives every
// life back.
TEST_F(RestartTest, LivesUsedUpRestartAtTheCheckpointAndARetryGivesThemBack)
{
    std::shared_ptr<KXModelComponentHealth> health = runnerHealth(3.0f);
    ASSERT_TRUE(health);
    KXPScreenScene* scene = present();
    ASSERT_NE(scene, nullptr);
    scene->storeCheckpoint(sg::SGPoint(600.0f, 200.0f), -1);
    for (int livesLeft : {2, 1}) {
        dieAndCountDown(scene);
        frames(2);
        ASSERT_FALSE(scene->isGameOver());
        EXPECT_EQ(health->livesLeft, livesLeft);
        const std::vector<KXPObjectAssetCharacter*> runners = scene->inputController()->characterList();
        ASSERT_EQ(runners.size(), 1u);
        EXPECT_NEAR(runners.front()->getPositionX(), 600.0f, 40.0f) << "back at the checkpoint";
    }
    dieAndCountDown(scene);
    ASSERT_TRUE(scene->isGameOver());
    EXPECT_EQ(health->livesLeft, 0);
    EXPECT_EQ(KXPCheckpointStore::entry("World1").position.x, 600.0f) << "kept for a retry from it";

    scene->applyRestart(14);
    EXPECT_FALSE(scene->isGameOver());
    EXPECT_EQ(health->livesLeft, 3);
    EXPECT_EQ(KXPCheckpointStore::entry("World1").position.x, 0.0f);
    EXPECT_EQ(deathsToGameOver(scene, 4), 3);
}

// A world left for another scene and entered again starts with every life, whatever the last
// play used up.
TEST_F(RestartTest, EnteringTheWorldAgainGivesEveryLifeBack)
{
    std::shared_ptr<KXModelComponentHealth> health = runnerHealth(3.0f);
    ASSERT_TRUE(health);
    KXPScreenScene* scene = present();
    ASSERT_NE(scene, nullptr);
    dieAndCountDown(scene);
    frames(2);
    ASSERT_EQ(health->livesLeft, 2);

    // The menu, then the world again.
    director->replaceScene(sg::SGScene::create());
    director->mainLoop();
    frames(1);
    scene = present();
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(health->livesLeft, 3);
    EXPECT_EQ(deathsToGameOver(scene, 4), 3);
}

// A runner whose health runs out dies only after its "Death Delay": it keeps running until then, and
// its death takes one life, counted on the runner that died.
TEST_F(RestartTest, ARunnerDyingAfterItsDeathDelayTakesOneLife)
{
    std::shared_ptr<KXModelComponentHealth> health = runnerHealth(2.0f, 0.5f);
    ASSERT_TRUE(health);
    KXPScreenScene* scene = present();
    ASSERT_NE(scene, nullptr);
    for (int livesLeft : {1, 0}) {
        const std::vector<KXPObjectAssetCharacter*> runners = scene->inputController()->characterList();
        ASSERT_EQ(runners.size(), 1u);
        KXComponentHealth* hitPoints = nullptr;
        for (KXComponent* component : runners.front()->components()) {
            hitPoints = hitPoints != nullptr ? hitPoints : component->asHealth();
        }
        ASSERT_NE(hitPoints, nullptr);
        ASSERT_TRUE(hitPoints->damage(1, 0.0f));
        frames(20);
        EXPECT_TRUE(scene->inputController()->hasActiveCharacter()) << "still within its death delay";
        EXPECT_EQ(health->livesLeft, livesLeft + 1);
        frames(16 + static_cast<int>(std::ceil(kGameOverDelay * 60.0f)) + 4);
        EXPECT_EQ(health->livesLeft, livesLeft);
        EXPECT_EQ(scene->isGameOver(), livesLeft == 0);
        frames(2);
    }
}

} // namespace

namespace {

// The sample's worlds start their runners at different places (World1's at x 200, the Gallery's
// further right): a checkpoint's camera offset puts it where this world's runner started.
TEST_F(RestartTest, ACheckpointsCameraOffsetCountsOnlyThisWorldsStart)
{
    KXPScreenScene* scene = present();
    ASSERT_NE(scene, nullptr);
    const sg::SGPoint everyWorld = scene->inputController()->initialTrackedPoint();
    ASSERT_NE(everyWorld.x, 200.0f) << "the sample's starts all at x 200: nothing to tell apart";
    scene->storeCheckpoint(sg::SGPoint(600.0f, 200.0f), -1);
    EXPECT_FLOAT_EQ(KXPCheckpointStore::entry("World1").cameraOffset.x, -400.0f);
}

} // namespace

namespace {

using kxtest::kWidth;

// The HUD's close animation in this test: 6 frames of 1/30, so a restart the world asks for waits
// 12 frames of 1/60 for it.
constexpr int kHudCloseFrames = 6;
constexpr int kWaitFrames = kHudCloseFrames * 2;

// What may come between a restart asked for and its coming, and how the player gets back to the
// world afterwards.
enum class Interruption { Background, BackKey, PauseButton, Alert, ScreenChange };

const char* nameOf(Interruption interruption)
{
    switch (interruption) {
    case Interruption::Background: return "a trip to the background";
    case Interruption::BackKey: return "the back key";
    case Interruption::PauseButton: return "the HUD's pause button";
    case Interruption::Alert: return "an alert";
    case Interruption::ScreenChange: return "another interface screen";
    }
    return "?";
}

constexpr Interruption kInterruptions[] = {Interruption::Background, Interruption::BackKey, Interruption::PauseButton,
                                           Interruption::Alert, Interruption::ScreenChange};

// The refill timers' clock in these plays: it stands still, so no refill comes however long the
// plays take.
std::int64_t stillClock()
{
    return 1000000;
}

// World1 entered from the menu through the screens controller, with its HUD, as the player plays it;
// the runner has three lives and the HUD a close animation.
class InterruptedRestartTest : public kxtest::RunningWorldFixture {
protected:
    void prepareGame() override
    {
        KXPSettingsController::setClock(&stillClock);
        ASSERT_TRUE(shortenGameOverDelay());
        health = runnerHealth(3.0f);
        ASSERT_TRUE(health);
        ASSERT_TRUE(setHudCloseFrames(kHudCloseFrames));
    }
    void TearDown() override
    {
        RunningWorldFixture::TearDown();
        KXPSettingsController::setClock(nullptr);
    }

    // Frames until the HUD starts closing for something the world asked for; false when it does not
    // within the limit.
    bool untilHudCloses(KXPScreenScene* world, int limit)
    {
        for (int i = 0; i < limit; ++i) {
            KXPScreen* hud = world->interfaceScreen();
            if (hud != nullptr && hud->transitionState() == KXPTransitionStateClose) {
                return true;
            }
            steps(1);
        }
        return false;
    }
    // Frames of the scheduler alone: nothing here switches scenes, and drawing would only slow the
    // many plays down.
    void steps(int count) { DirectorFixture::frames(count); }
    // What the application does on entering the background.
    static void tripToTheBackground(KXPScreenScene* world)
    {
        if (!world->isPaused()) {
            world->skipNextInterstitial();
        }
        world->pauseGame(nullptr);
    }
    // The alert holds the director: frames are drawn, nothing is scheduled.
    void showAlert()
    {
        director->pause();
        for (int i = 0; i < 3; ++i) {
            director->mainLoop();
        }
        director->resume();
    }
    // The interruption, then what the player does to play on (Back on the pause screen when it
    // paused the world).
    void interrupt(KXPScreenScene* world, Interruption interruption)
    {
        switch (interruption) {
        case Interruption::Background:
            tripToTheBackground(world);
            break;
        case Interruption::BackKey:
            world->keyBackClicked();
            break;
        case Interruption::PauseButton:
            // Refused while the HUD closes; a HUD of the play that came pauses after its own close.
            tap(kWidth - 140.0f, 580.0f);
            steps(kWaitFrames + 1);
            break;
        case Interruption::Alert:
            showAlert();
            break;
        case Interruption::ScreenChange:
            ASSERT_TRUE(controller->openUiConnection("Pause", false));
            world->rebuildInterface();
            break;
        }
        steps(3);
        if (world->isPaused()) {
            EXPECT_EQ(keyOf(world->interfaceScreen()), "Pause");
            // The pause screen's Back.
            tap(kWidth / 2.0f, 380.0f);
            steps(1);
            EXPECT_FALSE(world->isPaused());
        }
    }

    std::shared_ptr<KXModelComponentHealth> health;
};

// Whatever comes while a lost life waits for the HUD's close before the world plays again, and at
// whichever frame of that wait, the world plays again: three deaths, then one game over.
TEST_F(InterruptedRestartTest, ALostLifeRestartsTheWorldWhateverComesDuringTheWait)
{
    for (Interruption interruption : kInterruptions) {
        for (int at = 0; at <= kWaitFrames; ++at) {
            SCOPED_TRACE(testing::Message() << nameOf(interruption) << " at frame " << at << " of the wait");
            KXPScreenScene* world = enterWorld();
            ASSERT_NE(world, nullptr);
            ASSERT_EQ(health->livesLeft, 3);
            world->inputController()->killCharacters();
            ASSERT_TRUE(untilHudCloses(world, static_cast<int>(std::ceil(kGameOverDelay * 60.0f)) + 4));
            steps(at);
            interrupt(world, interruption);
            steps(kWaitFrames + 2);
            ASSERT_FALSE(world->isGameOver());
            EXPECT_EQ(health->livesLeft, 2);
            ASSERT_TRUE(world->inputController()->hasActiveCharacter()) << "the world plays again";
            EXPECT_EQ(keyOf(world->interfaceScreen()), "HUD");
            // The two lives left, then the game over.
            int deaths = 1;
            while (deaths < 5 && !world->isGameOver()) {
                world->inputController()->killCharacters();
                for (int i = 0; i < 120 && !world->isGameOver() && !world->inputController()->hasActiveCharacter(); ++i) {
                    steps(1);
                }
                ++deaths;
                steps(1);
            }
            EXPECT_EQ(deaths, 3);
            EXPECT_TRUE(world->isGameOver());
        }
    }
}

// The restart powerup asks the running world for the same restart: it comes after any of them too,
// with the runner back at the start and every life kept.
TEST_F(InterruptedRestartTest, TheRestartPowerupRestartsTheWorldWhateverComesDuringTheWait)
{
    for (Interruption interruption : kInterruptions) {
        for (int at = 0; at <= kWaitFrames; ++at) {
            SCOPED_TRACE(testing::Message() << nameOf(interruption) << " at frame " << at << " of the wait");
            KXPScreenScene* world = enterWorld();
            ASSERT_NE(world, nullptr);
            // On its way for a second: farther than the runner gets in the frames after any restart below.
            steps(60);
            const float before = world->inputController()->trackedPoint().x;
            // What the powerup asks of its scene.
            world->scheduleGameRestart(8);
            ASSERT_EQ(world->interfaceScreen()->transitionState(), KXPTransitionStateClose);
            steps(at);
            interrupt(world, interruption);
            steps(kWaitFrames + 2);
            ASSERT_TRUE(world->inputController()->hasActiveCharacter());
            EXPECT_LT(world->inputController()->trackedPoint().x, before) << "played again from the start";
            EXPECT_EQ(health->livesLeft, 3);
            EXPECT_FALSE(world->isPaused());
            EXPECT_EQ(keyOf(world->interfaceScreen()), "HUD");
        }
    }
}

// A screen jump's switch waits for the HUD's close as well: a trip to the background during that
// wait puts it off until the world plays again. Here it switches to the world's own interface, which
// builds the HUD anew.
TEST_F(InterruptedRestartTest, AScreenJumpsSwitchComesAfterATripToTheBackground)
{
    KXPScreenScene* world = enterWorld();
    ASSERT_NE(world, nullptr);
    steps(10);
    world->switchScene("UI", false, 0, 1);
    ASSERT_EQ(world->interfaceScreen()->transitionState(), KXPTransitionStateClose);
    steps(kWaitFrames / 2);
    world->pauseGame(nullptr);
    steps(3);
    // The pause screen's Back: the HUD again, kept here so that a new one cannot take its address.
    tap(kWidth / 2.0f, 380.0f);
    KXPScreen* resumed = world->interfaceScreen();
    ASSERT_EQ(keyOf(resumed), "HUD");
    ASSERT_FALSE(world->isPaused());
    resumed->retain();
    steps(2);
    EXPECT_NE(world->interfaceScreen(), resumed) << "the switch came";
    EXPECT_EQ(keyOf(world->interfaceScreen()), "HUD");
    resumed->release();
}

// A screen jump's switch to the world's own interface pushes it once, however it is put off: at the
// HUD's close, or after a trip to the background taken during it. Here the stack holds the HUD under
// the new one; a request run twice would push it again.
TEST_F(InterruptedRestartTest, AScreenJumpsSwitchComesOnce)
{
    for (bool trip : {false, true}) {
        SCOPED_TRACE(trip ? "a trip to the background during the wait" : "the HUD's close alone");
        KXPScreenScene* world = enterWorld();
        ASSERT_NE(world, nullptr);
        steps(10);
        ASSERT_EQ(controller->interfaceStack().size(), 1u);
        world->switchScene("UI", false, 0, 1);
        steps(kWaitFrames / 2);
        if (trip) {
            world->pauseGame(nullptr);
            steps(3);
            ASSERT_TRUE(world->isPaused());
            tap(kWidth / 2.0f, 380.0f);
        }
        steps(kWaitFrames + 30);
        EXPECT_EQ(controller->interfaceStack(), (std::vector<std::string>{"HUD", "HUD"}));
        EXPECT_EQ(controller->currentInterfaceIndex(), 1);
        EXPECT_EQ(keyOf(world->interfaceScreen()), "HUD");
    }
}

// A rebuild of the play drops what the play it replaces still waited for: the pause screen's
// Restart, or its restart from the checkpoint (which then steps back to the HUD), taken while a
// screen jump's switch waits, plays the world again with the HUD in front.
TEST_F(InterruptedRestartTest, ARebuildOfThePlayDropsAWaitingScreenJump)
{
    for (bool fromCheckpoint : {false, true}) {
        SCOPED_TRACE(fromCheckpoint ? "the restart from the checkpoint" : "the Restart button");
        KXPScreenScene* world = enterWorld();
        ASSERT_NE(world, nullptr);
        steps(10);
        world->switchScene("UI", false, 0, 1);
        steps(kWaitFrames / 2);
        world->pauseGame(nullptr);
        steps(3);
        ASSERT_EQ(keyOf(world->interfaceScreen()), "Pause");
        if (fromCheckpoint) {
            // What a "kRestartCheckpointButton" of the pause screen does.
            KXPScreensController::interfaceChildOf(world)->restartCheckpointButtonAction(nullptr);
        } else {
            tap(kWidth / 2.0f, 280.0f);
        }
        steps(kWaitFrames + 30);
        EXPECT_FALSE(world->isPaused());
        EXPECT_TRUE(world->inputController()->hasActiveCharacter());
        EXPECT_EQ(controller->currentInterfaceIndex(), 0) << "no switch after the rebuild";
        EXPECT_EQ(keyOf(world->interfaceScreen()), "HUD");
    }
}

} // namespace

namespace {

// How the player asks for a pause while the HUD is shown, and what else comes one frame after the
// death: the HUD's Pause button and the P key wait for the HUD's close; the back key pauses at once.
enum class PauseAsked { PauseButton, PKey, BackKey, PauseButtonThenAlert, PauseButtonThenTrip };

const char* nameOf(PauseAsked asked)
{
    switch (asked) {
    case PauseAsked::PauseButton: return "the HUD's Pause button";
    case PauseAsked::PKey: return "the P key";
    case PauseAsked::BackKey: return "the back key";
    case PauseAsked::PauseButtonThenAlert: return "the Pause button, then an alert";
    case PauseAsked::PauseButtonThenTrip: return "the Pause button, then a trip to the background";
    }
    return "?";
}

// A key of the game's key bindings, down and up, handed on as the platform's key router does.
void tapBindingKey(int code)
{
    sg::SGPressRecord& record = sg::SGPressRecord::shared();
    const sg::SGPressRecord::Holder key{sg::SGPressRecord::Source::Key, code};
    KXPInputController* input = KXPInputController::shared();
    record.press(key, KXPInputController::keyScreen());
    input->keyButtonDown(code, key);
    const sg::SGPressRecord::Released released = record.release(key);
    if (released.pressedItems && !released.screenGone && released.screen == KXPInputController::keyScreen()) {
        input->keyButtonUp(released.items);
    }
}

// The back key, down and up on the current controller: it acts only where its press was heard.
void tapBackKey()
{
    KXPInputController::shared()->keyDown(KXPScreenKeyBack);
    KXPInputController::shared()->keyUp(KXPScreenKeyBack);
}

// World1 with one life: the game ends at the first death and the HUD's observer "End" leads to the
// game-over screen with the world paused under it.
class GameOverDuringTheHudsCloseTest : public InterruptedRestartTest {
protected:
    // The HUD's close of closeFrames (1/30 s each) and the runner's game-over delay in seconds.
    void shape(int closeFrames, float gameOverDelay)
    {
        ASSERT_TRUE(setHudCloseFrames(closeFrames));
        auto runner = named<KXModelAssetCharacter>("Runner");
        for (const char* name : {"Game Over Delay", "Camera Flash"}) {
            auto* value = dynamic_cast<KXAttributeFloat*>(runner->attribute(name));
            ASSERT_NE(value, nullptr) << name;
            value->setValue(std::string(name) == "Game Over Delay" ? gameOverDelay : 0.0f, true);
        }
        ASSERT_TRUE(runnerHealth(1.0f));
    }
    void askForPause(KXPScreenScene* world, PauseAsked asked)
    {
        switch (asked) {
        case PauseAsked::PKey:
            tapBindingKey('P');
            break;
        case PauseAsked::BackKey:
            world->keyBackClicked();
            break;
        default:
            tap(kWidth - 140.0f, 580.0f);
            break;
        }
    }
    void interruptAfterTheDeath(KXPScreenScene* world, PauseAsked asked)
    {
        if (asked == PauseAsked::PauseButtonThenAlert) {
            showAlert();
        } else if (asked == PauseAsked::PauseButtonThenTrip) {
            tripToTheBackground(world);
        }
    }
};

// The pause is asked for at frame 0 and the game ends at every frame of the HUD's close and just
// after it: whatever the order, the pause screen comes when the pause came before the game was
// over (its Back plays on), and the game-over screen comes once, over the paused world.
TEST_F(GameOverDuringTheHudsCloseTest, TheGameOverScreenComesOnceWhateverWaitsOnTheHudsClose)
{
    const struct {
        const char* name;
        int closeFrames;
        float gameOverDelay;
    } shapes[] = {{"no game-over delay", kHudCloseFrames, 0.0f},
                  {"a close longer than the game-over delay", 24, kGameOverDelay}};
    constexpr PauseAsked kAsked[] = {PauseAsked::PauseButton, PauseAsked::PKey, PauseAsked::BackKey,
                                     PauseAsked::PauseButtonThenAlert, PauseAsked::PauseButtonThenTrip};
    for (const auto& s : shapes) {
        shape(s.closeFrames, s.gameOverDelay);
        const int wait = s.closeFrames * 2;
        const int delay = static_cast<int>(std::ceil(s.gameOverDelay * 60.0f));
        for (PauseAsked asked : kAsked) {
            // The game ends about frame death + delay: every frame of the close, and a few after it.
            for (int death = 0; death + delay <= wait + 4; ++death) {
                SCOPED_TRACE(testing::Message() << s.name << ", " << nameOf(asked) << ", death at frame " << death);
                KXPScreenScene* world = enterWorld();
                ASSERT_NE(world, nullptr);
                ASSERT_EQ(health->livesLeft, 1);
                steps(10);
                ASSERT_TRUE(world->inputController()->hasActiveCharacter());
                askForPause(world, asked);
                bool sawPause = false;
                int gameOverScreens = 0;
                int gameOverAt = -1;
                KXPScreen* shown = nullptr;
                for (int frame = 0; frame < 240; ++frame) {
                    if (frame == death) {
                        world->inputController()->killCharacters();
                    } else if (frame == death + 1) {
                        interruptAfterTheDeath(world, asked);
                    }
                    steps(1);
                    KXPScreen* ui = world->interfaceScreen();
                    if (ui != shown && keyOf(ui) == "GameOver") {
                        ++gameOverScreens;
                        gameOverAt = gameOverAt < 0 ? frame : gameOverAt;
                    }
                    shown = ui;
                    if (keyOf(ui) == "Pause" && world->isPaused()) {
                        EXPECT_FALSE(world->isGameOver()) << "paused after the game was over";
                        sawPause = true;
                        steps(3);
                        // The pause screen's Back.
                        tap(kWidth / 2.0f, 380.0f);
                        shown = nullptr;
                    }
                }
                EXPECT_TRUE(world->isGameOver());
                EXPECT_EQ(keyOf(world->interfaceScreen()), "GameOver");
                EXPECT_EQ(gameOverScreens, 1);
                EXPECT_TRUE(world->isPaused()) << "the world stays paused under the game-over screen";
                EXPECT_EQ(controller->currentInterfaceName(), "GameOver");
                if (asked == PauseAsked::BackKey || death + delay >= wait + 3) {
                    EXPECT_TRUE(sawPause) << "the pause came before the death";
                }
                if (!sawPause) {
                    // Without a second close: the game-over screen comes as the close ends, or
                    // right after the game does.
                    EXPECT_LE(gameOverAt, std::max(wait, death + delay) + 3);
                }
            }
        }
    }
}

} // namespace

namespace {

// The test's switch to an interface node: what a screen jump (a port of the world's node) or an
// observer of the HUD (a port of the HUD's node) opens over the running world.
enum class Opener { ScreenJump, Observer };

const char* nameOf(Opener opener)
{
    return opener == Opener::ScreenJump ? "a screen jump" : "an observer that keeps the world running";
}

// What the player does once the game is over under the screen the switch opened.
enum class WayOn { Retry, Menu, BackKey };

const char* nameOf(WayOn way)
{
    switch (way) {
    case WayOn::Retry: return "Retry";
    case WayOn::Menu: return "Menu";
    case WayOn::BackKey: return "the back key";
    }
    return "?";
}

// World1 as the runner game plays it: a HUD without close animation, and a port "Warp" on the
// world's node and on the HUD's node to the game-over or the pause node. The HUD's observer "Warp"
// ("Pause Current World" off) asks for it once the session's points reach 1000.
class RunUnderAnotherScreenTest : public InterruptedRestartTest {
protected:
    void SetUp() override
    {
        InterruptedRestartTest::SetUp();
        if (HasFatalFailure() || IsSkipped()) {
            return;
        }
        ASSERT_TRUE(setHudCloseFrames(0));
        auto hud = named<KXModelScreen>("HUD");
        kxsample::Builder b;
        const std::shared_ptr<KXModel> observer = b.place(hud, "KXModelObjectEventObserver", "Warp", 0, 0);
        kxsample::Builder::set(observer, "Event Type", "kScoreSessionPoints");
        kxsample::Builder::set(observer, "Limit Number", 1000.0);
        kxsample::Builder::set(observer, "Pause Current World", "0");
    }
    // The port "Warp" of the world's node and of the HUD's node, to the interface node of that name.
    static void warpTo(const std::string& node)
    {
        const auto target = named<KXNodeUI>(node);
        ASSERT_TRUE(target);
        kxsample::Builder::port(named<KXNodeScene>("World1"), "Warp", target);
        kxsample::Builder::port(named<KXNodeUI>("HUD"), "Warp", target);
    }
    // What the screen jump "Warp" does when the runner touches it: a full restart's operation, the
    // world kept running; the observer's event instead.
    static void openWarp(KXPScreenScene* world, Opener opener)
    {
        if (opener == Opener::ScreenJump) {
            world->switchScene("Warp", false, 6, KXPScreensController::ScoresSnapshot);
        } else {
            KXPScoreStore::current().points.current = 1000;
        }
    }
    // Every button of the interface in front takes presses, and the keys reach it.
    static bool takesInput(KXPScreenScene* world)
    {
        KXPScreenUi* ui = KXPScreensController::interfaceChildOf(world);
        if (ui == nullptr || !ui->controlsEnabled() || !KXPInputController::shared()->isEnabled()) {
            return false;
        }
        for (const KXPScreen::NodeEntry& entry : ui->nodeMap()) {
            auto* button = dynamic_cast<KXPObjectButton*>(entry.second);
            if (button != nullptr && button->isVisible() && !button->isEnabled()) {
                return false;
            }
        }
        return true;
    }
};

// The run goes on under the screen a jump or an observer opened over the running world, whichever
// it is, and the death comes a few frames after the switch or in its very frame: a life left plays
// the world again with the HUD; the last death leaves the screen in front with its buttons and keys,
// and the game reaches one game-over screen (the one in front, or the one the pause screen's Back
// leads to), whose Retry, Menu and back key act.
TEST_F(RunUnderAnotherScreenTest, TheScreenInFrontWhenTheRunEndsLeavesAWayOn)
{
    const std::string targets[] = {"GameOver", "Pause"};
    const Opener openers[] = {Opener::ScreenJump, Opener::Observer};
    const int livesCases[] = {1, 3};
    const int gaps[] = {4, 0};
    int row = 0;
    for (const std::string& target : targets) {
        for (Opener opener : openers) {
            for (int lives : livesCases) {
                for (int gap : gaps) {
                    const WayOn way = static_cast<WayOn>(row++ % 3);
                    SCOPED_TRACE(testing::Message() << nameOf(opener) << " to " << target << ", Lives " << lives
                                                    << ", the death " << gap << " frames after it, then "
                                                    << nameOf(way));
                    runnerHealth(static_cast<float>(lives));
                    warpTo(target);
                    KXPScreenScene* world = enterWorld();
                    ASSERT_NE(world, nullptr);
                    ASSERT_EQ(health->livesLeft, lives);
                    int gameOverScreens = 0;
                    KXPScreen* shown = nullptr;
                    for (int life = 1; life <= lives; ++life) {
                        steps(10);
                        ASSERT_TRUE(world->inputController()->hasActiveCharacter()) << "life " << life;
                        openWarp(world, opener);
                        steps(gap);
                        world->inputController()->killCharacters();
                        for (int frame = 0; frame < 120; ++frame) {
                            steps(1);
                            if (frame == 0) {
                                ASSERT_EQ(keyOf(world->interfaceScreen()), target) << "life " << life;
                                // The observer's event is over: the HUD shown again later asks for nothing.
                                KXPScoreStore::current().points.current = 0;
                            }
                            if (world->isGameOver() && world->interfaceScreen() != shown) {
                                shown = world->interfaceScreen();
                                gameOverScreens += keyOf(shown) == "GameOver" ? 1 : 0;
                            }
                            if (world->isGameOver() || world->inputController()->hasActiveCharacter()) {
                                break;
                            }
                        }
                        if (life < lives) {
                            ASSERT_FALSE(world->isGameOver()) << "life " << life;
                            EXPECT_EQ(health->livesLeft, lives - life);
                            EXPECT_EQ(keyOf(world->interfaceScreen()), "HUD") << "life " << life;
                            EXPECT_TRUE(takesInput(world));
                        }
                    }
                    ASSERT_TRUE(world->isGameOver());
                    EXPECT_EQ(keyOf(world->interfaceScreen()), target);
                    EXPECT_TRUE(takesInput(world)) << "the screen in front takes its buttons and keys again";
                    steps(30);
                    EXPECT_EQ(keyOf(world->interfaceScreen()), target) << "nothing else came by itself";
                    if (target == "Pause") {
                        // The pause screen's Back: the HUD, whose observer "End" leads to the game-over screen.
                        tap(kWidth / 2.0f, 380.0f);
                        for (int frame = 0; frame < 10; ++frame) {
                            steps(1);
                            if (world->interfaceScreen() != shown && keyOf(world->interfaceScreen()) == "GameOver") {
                                ++gameOverScreens;
                            }
                            shown = world->interfaceScreen();
                        }
                        EXPECT_TRUE(world->isPaused()) << "the world paused under the game-over screen";
                    }
                    EXPECT_EQ(gameOverScreens, 1);
                    ASSERT_EQ(keyOf(world->interfaceScreen()), "GameOver");
                    EXPECT_TRUE(takesInput(world));
                    switch (way) {
                    case WayOn::Retry:
                        tap(kWidth / 2.0f, 300.0f);
                        break;
                    case WayOn::Menu:
                        tap(kWidth / 2.0f, 200.0f);
                        break;
                    case WayOn::BackKey:
                        tapBackKey();
                        break;
                    }
                    steps(3);
                    if (way == WayOn::Menu) {
                        EXPECT_EQ(keyOf(world->interfaceScreen()), "Menu");
                    } else {
                        EXPECT_FALSE(world->isGameOver()) << "played again";
                        EXPECT_FALSE(world->isPaused());
                        EXPECT_EQ(keyOf(world->interfaceScreen()), "HUD");
                        EXPECT_TRUE(world->inputController()->hasActiveCharacter());
                        EXPECT_EQ(health->livesLeft, lives);
                    }
                }
            }
        }
    }
}

// A restart drops the switch its screen refused while closing: here the HUD's restart from the
// checkpoint, taken as the game ends during the HUD's close, so that the game-over observer's switch
// is refused and kept. The restart plays the world again under the same HUD (the stack has nothing
// to step back to), which stays with its buttons and keys; the HUD's Restart plays it again too.
TEST_F(GameOverDuringTheHudsCloseTest, ARestartDropsTheSwitchRefusedDuringTheClose)
{
    shape(12, 0.0f);
    for (bool fromCheckpoint : {true, false}) {
        SCOPED_TRACE(fromCheckpoint ? "the restart from the checkpoint" : "the Restart button");
        KXPScreenScene* world = enterWorld();
        ASSERT_NE(world, nullptr);
        steps(10);
        KXPScreenUi* hud = KXPScreensController::interfaceChildOf(world);
        ASSERT_NE(hud, nullptr);
        // What the HUD's "kRestartCheckpointButton" or "kRestartButton" does.
        if (fromCheckpoint) {
            hud->restartCheckpointButtonAction(nullptr);
        } else {
            hud->restartButtonAction(nullptr);
        }
        ASSERT_EQ(hud->transitionState(), KXPTransitionStateClose);
        steps(2);
        world->inputController()->killCharacters();
        steps(2);
        ASSERT_TRUE(world->isGameOver()) << "the game ends during the close";
        steps(24 + 6);
        EXPECT_FALSE(world->isGameOver());
        EXPECT_FALSE(world->isPaused());
        EXPECT_EQ(keyOf(world->interfaceScreen()), "HUD") << "no game-over screen over the new play";
        EXPECT_EQ(controller->currentInterfaceName(), "HUD");
        EXPECT_TRUE(world->inputController()->hasActiveCharacter());
        KXPScreenUi* shown = KXPScreensController::interfaceChildOf(world);
        ASSERT_NE(shown, nullptr);
        EXPECT_NE(shown->transitionState(), KXPTransitionStateClose);
        EXPECT_TRUE(shown->controlsEnabled());
        EXPECT_TRUE(KXPInputController::shared()->isEnabled());
    }
}

} // namespace

namespace {

// A button the game turns off by itself, and how it comes to be so before the death.
enum class OwnState { BoughtForGood, HiddenByItsInterval, GreyedOut };

const char* nameOf(OwnState state)
{
    switch (state) {
    case OwnState::BoughtForGood: return "a purchase bought for good";
    case OwnState::HiddenByItsInterval: return "a button hidden by its Interval";
    case OwnState::GreyedOut: return "a greyed-out powerup button";
    }
    return "?";
}

// How the player presses that button after the end.
enum class Press { Key, Tap, ReturnOnTheHighlight };

const char* nameOf(Press press)
{
    switch (press) {
    case Press::Key: return "its key";
    case Press::Tap: return "a tap on its place";
    case Press::ReturnOnTheHighlight: return "Return on the highlight";
    }
    return "?";
}

// Where the three buttons stand on the HUD and on the pause screen, and their keys.
constexpr float kButtonsX = 300.0f;
constexpr float kForeverY = 480.0f;
constexpr float kHopY = 360.0f;
constexpr float kMagnetY = 240.0f;
constexpr int kKeyB = 'B';
constexpr int kKeyH = 'H';
constexpr int kKeyM = 'M';
constexpr float kVideoY = 120.0f;
constexpr int kKeyV = 'V';

// The custom ad network's integration as the shell connects it, where a video's answer comes only
// when the test gives it: a real network answers frames after the video was asked for.
class LateVideos : public KXAdBridge {
public:
    void initAds() override {}
    void showBanner() override {}
    void hideBanner() override {}
    void showInterstitial() override {}
    void showRewardedVideo() override { ++asked; }
    bool isBannerVisible() override { return false; }
    bool isRewardedVideoAvialable() override { return true; }
    void buttonActivated(const std::string&) override {}
    bool buttonVisible(const std::string&) override { return true; }
    // The network's answer to the video shown: watched to its end.
    static void answer() { KXAdController::shared()->rewardedVideoDidFinish(); }

    int asked = 0;
};

// The runner game: World1 with one life and no game-over screen (the HUD's observer "End"
// watches nothing), and a screen jump "Warp" to the pause screen, which opens over the running world.
// The HUD and the pause screen hold three buttons the game turns off by itself: "Forever", a
// purchase bought for good ("One Time Purchase" kForever, price 0, key B) of one shield; "Hop", the
// action control with "Interval" 1 (key H), hidden once used; "Magnet Use", the magnet's powerup
// button (key M), greyed out while no magnet is left.
class ButtonsAtTheEndTest : public RunUnderAnotherScreenTest {
protected:
    void SetUp() override
    {
        RunUnderAnotherScreenTest::SetUp();
        if (HasFatalFailure() || IsSkipped()) {
            return;
        }
        ASSERT_TRUE(runnerHealth(1.0f));
        const std::shared_ptr<KXModel> end = kxsample::Builder::childNamed(named<KXModelScreen>("HUD"), "End");
        kxsample::Builder::set(end, "Event Type", "kNone");
        shield = named<KXModelAssetPowerup>("Shield");
        magnet = named<KXModelAssetPowerup>("Magnet");
        ASSERT_TRUE(shield && magnet);
        for (const char* screen : {"HUD", "Pause"}) {
            addButtons(named<KXModelScreen>(screen));
        }
        warpTo("Pause");
    }
    void TearDown() override
    {
        if (KXPInputController* input = KXPInputController::current()) {
            input->unsubscribeAll(this);
        }
        KXAdCustom::setBridge(nullptr);
        RunUnderAnotherScreenTest::TearDown();
    }
    // "Video" on the HUD and the pause screen: one shield for a rewarded video of the custom network
    // (key V), bought for good; its answers come from `videos`.
    void addVideoPurchase()
    {
        KXAdCustom::setBridge(videos);
        kxsample::Builder b;
        for (const char* name : {"HUD", "Pause"}) {
            const std::shared_ptr<KXModel> video =
                b.powerupPurchase(named<KXModelScreen>(name), "Video", kButtonsX, kVideoY, shield, 0.0, "kForever");
            kxsample::Builder::set(video, "Purchase Method", "kRewardedVideos");
            kxsample::Builder::set(video, "Ad Network", "kCustom");
            kxsample::Builder::set(video, "Keyboard Key", kKeyV);
        }
    }
    void addButtons(const std::shared_ptr<KXModelScreen>& screen)
    {
        kxsample::Builder b;
        const std::shared_ptr<KXModel> forever =
            b.powerupPurchase(screen, "Forever", kButtonsX, kForeverY, shield, 0.0, "kForever");
        kxsample::Builder::set(forever, "Keyboard Key", kKeyB);
        const std::shared_ptr<KXModel> hop = b.place(screen, "KXModelObjectButtonControl", "Hop", kButtonsX, kHopY, 30);
        kxsample::Builder::set(hop, "Action", "kInputControllerActionButton");
        kxsample::Builder::set(hop, "Interval", 1.0);
        kxsample::Builder::set(hop, "Keyboard Key", kKeyH);
        const std::shared_ptr<KXModel> use =
            b.place(screen, "KXModelObjectButtonPowerup", "Magnet Use", kButtonsX, kMagnetY, 30);
        kxsample::Builder::set(use, "Powerup Selection", std::to_string(magnet->id()));
        kxsample::Builder::set(use, "Keyboard Key", kKeyM);
    }

    // World1 from the menu with the runner on its way, no shield or magnet held and the purchase
    // still to be bought; with `jump`, the jump's pause screen opened over it. The action presses
    // of Hop the world's controller hears are counted.
    KXPScreenScene* play(bool jump)
    {
        KXPSettingsController::shared()->setInventoryCount(shield, 0);
        KXPSettingsController::shared()->setInventoryCount(magnet, 0);
        KXLockStates::state("Forever") = true;
        actionsHeard = 0;
        KXPScreenScene* world = enterWorld();
        if (world == nullptr) {
            return nullptr;
        }
        // Only Hop's: the HUD's Boost sends the same action.
        for (const char* screen : {"HUD", "Pause"}) {
            const std::shared_ptr<KXModel> hop = kxsample::Builder::childNamed(named<KXModelScreen>(screen), "Hop");
            world->inputController()->subscribe(KXPInputActionPressed, this, [this](sg::SGObject*) { ++actionsHeard; },
                                                static_cast<int>(hop->id()));
        }
        steps(10);
        if (jump) {
            openWarp(world, Opener::ScreenJump);
            steps(2);
        }
        return world;
    }
    // The screen in front: the pause screen the jump opened over the running world, or the HUD.
    KXPScreenUi* inFront(KXPScreenScene* world) const { return KXPScreensController::interfaceChildOf(world); }
    static KXPObjectButton* button(KXPScreen* screen, OwnState state)
    {
        switch (state) {
        case OwnState::BoughtForGood: return buttonNamed(screen, "Forever");
        case OwnState::HiddenByItsInterval: return buttonNamed(screen, "Hop");
        case OwnState::GreyedOut: return buttonNamed(screen, "Magnet Use");
        }
        return nullptr;
    }
    static float yOf(OwnState state)
    {
        return state == OwnState::BoughtForGood ? kForeverY : state == OwnState::HiddenByItsInterval ? kHopY : kMagnetY;
    }
    static int keyFor(OwnState state)
    {
        return state == OwnState::BoughtForGood ? kKeyB : state == OwnState::HiddenByItsInterval ? kKeyH : kKeyM;
    }
    void press(KXPScreenUi* screen, OwnState state, Press how)
    {
        switch (how) {
        case Press::Key:
            tapBindingKey(keyFor(state));
            break;
        case Press::Tap:
            tap(kButtonsX, yOf(state));
            break;
        case Press::ReturnOnTheHighlight:
            returnWhereTheArrowsReach(screen, button(screen, state));
            break;
        }
    }
    // The arrows walk the screen's buttons every way until the highlight is on the target; false
    // when it never gets there.
    static bool highlightByArrows(KXPScreen* screen, KXPObjectButton* target)
    {
        for (int direction : {12, 15, 13, 14, 12, 14, 13, 15}) {
            for (int i = 0; i < 4; ++i) {
                screen->moveHighlight(direction);
                if (target->isHighlighted()) {
                    return true;
                }
            }
        }
        return false;
    }
    static void returnWhereTheArrowsReach(KXPScreen* screen, KXPObjectButton* target)
    {
        if (highlightByArrows(screen, target)) {
            tapHighlighted(screen);
        }
    }
    // Each button of the screen: its name, and whether it is enabled and shown.
    static std::vector<std::string> buttonStates(KXPScreen* screen)
    {
        std::vector<std::string> states;
        for (const KXPScreen::NodeEntry& entry : screen->nodeMap()) {
            if (auto* b = dynamic_cast<KXPObjectButton*>(entry.second)) {
                states.push_back(entry.first->name() + (b->isEnabled() ? " enabled" : " disabled") +
                                 (b->isVisible() ? " shown" : " hidden"));
            }
        }
        return states;
    }
    // Each button's own state, as the game leaves it under a hold.
    static std::vector<std::string> ownStates(KXPScreen* screen)
    {
        std::vector<std::string> states;
        for (const KXPScreen::NodeEntry& entry : screen->nodeMap()) {
            if (auto* b = dynamic_cast<KXPObjectButton*>(entry.second)) {
                states.push_back(entry.first->name() + (b->isOwnEnabled() ? " enabled" : " disabled") +
                                 (b->isVisible() ? " shown" : " hidden"));
            }
        }
        return states;
    }
    // Frames until the game is over (at most two seconds); false when it is not.
    bool untilGameOver(KXPScreenScene* world)
    {
        for (int i = 0; i < 120 && !world->isGameOver(); ++i) {
            steps(1);
        }
        return world->isGameOver();
    }
    int shields() const { return KXPSettingsController::shared()->inventoryCount(shield); }
    // The way on after the end: the back key plays again from the HUD (stepped back to from the
    // pause screen by its Back). B buys the purchase once, on the new HUD; the HUD kept under a new
    // play (its restart from the checkpoint) shows its buttons as they were.
    void playOnAfterTheEnd(KXPScreenScene* world, bool fromThePauseScreen)
    {
        if (fromThePauseScreen) {
            tap(kWidth / 2.0f, 380.0f);
            steps(1);
            ASSERT_EQ(keyOf(world->interfaceScreen()), "HUD");
        }
        tapBackKey();
        steps(3);
        ASSERT_FALSE(world->isGameOver()) << "the back key played again";
        EXPECT_TRUE(world->inputController()->hasActiveCharacter());
        KXPScreenUi* hud = inFront(world);
        ASSERT_EQ(keyOf(hud), "HUD");
        // The arrows reach the purchase when it is still to be bought.
        returnWhereTheArrowsReach(hud, button(hud, OwnState::BoughtForGood));
        steps(1);
        EXPECT_EQ(shields(), 1) << "bought once";
        EXPECT_FALSE(button(hud, OwnState::BoughtForGood)->isVisible());
        EXPECT_FALSE(button(hud, OwnState::BoughtForGood)->isEnabled());
        const std::vector<std::string> before = buttonStates(hud);
        hud->restartCheckpointButtonAction(nullptr);
        steps(3);
        ASSERT_EQ(inFront(world), hud) << "the new play keeps the HUD";
        EXPECT_FALSE(world->isGameOver());
        EXPECT_EQ(buttonStates(hud), before);
        tapBindingKey(kKeyB);
        EXPECT_EQ(shields(), 1);
    }

    std::shared_ptr<KXModelAssetPowerup> shield;
    std::shared_ptr<KXModelAssetPowerup> magnet;
    int actionsHeard = 0;
    std::shared_ptr<LateVideos> videos = std::make_shared<LateVideos>();
};

// The end of a run gives back only what the countdown took: a purchase bought for good, a button
// hidden by its "Interval" and a greyed-out powerup button stay as the game left them, on a HUD
// with no game-over screen and on the pause screen a screen jump opened, and pressing one after the
// end (by its key, a tap or Return on the highlight) does nothing; a refilled powerup button comes
// back by its own update. Then the back key plays again, from the HUD too.
TEST_F(ButtonsAtTheEndTest, TheEndGivesBackOnlyWhatTheCountdownTook)
{
    const OwnState states[] = {OwnState::BoughtForGood, OwnState::HiddenByItsInterval, OwnState::GreyedOut};
    const Press presses[] = {Press::Key, Press::Tap, Press::ReturnOnTheHighlight};
    for (bool jump : {false, true}) {
        for (OwnState state : states) {
            for (Press how : presses) {
                SCOPED_TRACE(testing::Message() << (jump ? "the pause screen a jump opened" : "the HUD") << ", "
                                                << nameOf(state) << ", pressed by " << nameOf(how));
                KXPScreenScene* world = play(jump);
                ASSERT_NE(world, nullptr);
                KXPScreenUi* screen = inFront(world);
                ASSERT_EQ(keyOf(screen), jump ? "Pause" : "HUD");
                if (state != OwnState::GreyedOut) {
                    tapBindingKey(keyFor(state));
                }
                steps(2);
                KXPObjectButton* shown = button(screen, state);
                ASSERT_NE(shown, nullptr);
                EXPECT_FALSE(state == OwnState::GreyedOut ? shown->isEnabled() : shown->isVisible());
                EXPECT_EQ(shields(), state == OwnState::BoughtForGood ? 1 : 0);
                EXPECT_FALSE(KXLockStates::state("Forever") && state == OwnState::BoughtForGood);
                const int actions = actionsHeard;
                const std::vector<std::string> before = buttonStates(screen);

                world->inputController()->killCharacters();
                ASSERT_TRUE(untilGameOver(world));
                steps(2);
                ASSERT_EQ(inFront(world), screen);
                EXPECT_EQ(buttonStates(screen), before) << "as the game left them";
                EXPECT_TRUE(screen->controlsEnabled());
                EXPECT_TRUE(KXPInputController::shared()->isEnabled());

                press(screen, state, how);
                steps(2);
                EXPECT_EQ(buttonStates(screen), before) << "the press did nothing";
                EXPECT_EQ(shields(), state == OwnState::BoughtForGood ? 1 : 0) << "nothing bought again";
                if (state == OwnState::HiddenByItsInterval) {
                    EXPECT_EQ(actionsHeard, actions) << "Hop not pressed";
                }
                if (state == OwnState::GreyedOut) {
                    KXPSettingsController::shared()->setInventoryCount(magnet, 1);
                    steps(1);
                    EXPECT_TRUE(shown->isEnabled()) << "refilled";
                }
                playOnAfterTheEnd(world, jump);
            }
        }
    }
}

// What comes at one frame of the countdown.
enum class During { KeyB, TapOnThePurchase, ReturnOnItsHighlight, TripToTheBackground };

const char* nameOf(During during)
{
    switch (during) {
    case During::KeyB: return "B";
    case During::TapOnThePurchase: return "a tap on the purchase";
    case During::ReturnOnItsHighlight: return "Return on the purchase's highlight";
    case During::TripToTheBackground: return "a trip to the background and the pause screen's Back";
    }
    return "?";
}

// Whatever comes at whichever frame of the countdown (or just before it), with the purchase bought
// before the death or still to be bought, on the HUD or on the pause screen a jump opened: after the
// end every button of the screen in front is as the game left it when the countdown took the
// controls, and the purchase is bought once at most, later presses included.
TEST_F(ButtonsAtTheEndTest, WhateverComesDuringTheCountdownTheButtonsStayAsTheGameLeftThem)
{
    const During kinds[] = {During::KeyB, During::TapOnThePurchase, During::ReturnOnItsHighlight,
                            During::TripToTheBackground};
    const int countdown = static_cast<int>(std::ceil(kGameOverDelay * 60.0f)) + 2;
    for (bool jump : {false, true}) {
        for (During during : kinds) {
            for (int at = 0; at <= countdown; ++at) {
                const bool bought = (at + static_cast<int>(during)) % 2 == 0;
                SCOPED_TRACE(testing::Message() << (jump ? "the pause screen a jump opened" : "the HUD") << ", "
                                                << nameOf(during) << " at frame " << at << " of the countdown, "
                                                << (bought ? "bought before" : "still to be bought"));
                KXPScreenScene* world = play(jump);
                ASSERT_NE(world, nullptr);
                if (bought) {
                    tapBindingKey(kKeyB);
                    steps(1);
                }
                KXPScreenUi* screen = inFront(world);
                ASSERT_NE(screen, nullptr);
                if (during == During::ReturnOnItsHighlight && !bought) {
                    ASSERT_TRUE(highlightByArrows(screen, button(screen, OwnState::BoughtForGood)));
                }
                // The buttons of the screen in front as the countdown finds them when it takes the
                // controls: seen last while the screen had its controls, or as the game made them
                // for a screen that came in front held.
                KXPScreen* leftOn = screen;
                std::vector<std::string> left = buttonStates(screen);
                const auto look = [&] {
                    KXPScreenUi* ui = inFront(world);
                    if (ui == nullptr || world->isGameOver()) {
                        return;
                    }
                    if (ui->controlsEnabled()) {
                        leftOn = ui;
                        left = buttonStates(ui);
                    } else if (ui != leftOn) {
                        leftOn = ui;
                        left = ownStates(ui);
                    }
                };
                world->inputController()->killCharacters();
                for (int frame = 0; frame < 240 && !world->isGameOver(); ++frame) {
                    if (frame == at) {
                        KXPScreenUi* ui = inFront(world);
                        switch (during) {
                        case During::KeyB:
                            tapBindingKey(kKeyB);
                            break;
                        case During::TapOnThePurchase:
                            tap(kButtonsX, kForeverY);
                            break;
                        case During::ReturnOnItsHighlight:
                            tapHighlighted(ui);
                            break;
                        case During::TripToTheBackground:
                            tripToTheBackground(world);
                            steps(2);
                            look();
                            if (world->isPaused()) {
                                tap(kWidth / 2.0f, 380.0f);
                            }
                            break;
                        }
                        look();
                    }
                    steps(1);
                    look();
                }
                ASSERT_TRUE(world->isGameOver());
                steps(1);
                KXPScreenUi* ui = inFront(world);
                ASSERT_EQ(ui, leftOn);
                EXPECT_EQ(buttonStates(ui), left);
                EXPECT_TRUE(ui->controlsEnabled());
                EXPECT_LE(shields(), 1);
                tapBindingKey(kKeyB);
                tap(kButtonsX, kForeverY);
                steps(1);
                EXPECT_EQ(shields(), 1) << "bought once";
            }
        }
    }
}

// A new play under the same HUD (its restart from the checkpoint, taken at any frame of the
// countdown, which leaves the stack as it is) gives back what the countdown took, and only that: the
// buttons are as before the death, the purchase bought or still to be bought.
TEST_F(ButtonsAtTheEndTest, ANewPlayUnderTheSameHudGivesBackOnlyWhatTheCountdownTook)
{
    const int countdown = static_cast<int>(std::ceil(kGameOverDelay * 60.0f));
    for (int at = 1; at < countdown; ++at) {
        const bool bought = at % 2 == 1;
        SCOPED_TRACE(testing::Message() << "the restart at frame " << at << " of the countdown, "
                                        << (bought ? "bought before" : "still to be bought"));
        KXPScreenScene* world = play(false);
        ASSERT_NE(world, nullptr);
        if (bought) {
            tapBindingKey(kKeyB);
            steps(1);
        }
        KXPScreenUi* hud = inFront(world);
        const std::vector<std::string> before = buttonStates(hud);
        world->inputController()->killCharacters();
        steps(at);
        ASSERT_FALSE(hud->controlsEnabled()) << "the countdown took the controls";
        ASSERT_FALSE(world->isGameOver());
        hud->restartCheckpointButtonAction(nullptr);
        steps(2);
        ASSERT_EQ(inFront(world), hud) << "the new play keeps the HUD";
        EXPECT_TRUE(world->inputController()->hasActiveCharacter());
        EXPECT_EQ(buttonStates(hud), before);
        EXPECT_TRUE(KXPInputController::shared()->isEnabled());
        tapBindingKey(kKeyB);
        EXPECT_EQ(shields(), 1) << "bought once";
    }
}

// A rewarded video asked for before the death whose answer comes at any frame of the countdown,
// while the controls are taken: the purchase completes then, once, and after the end its button
// stays hidden and disabled, on the HUD and on the pause screen a jump opened; neither its key nor
// a second answer buys it again.
TEST_F(ButtonsAtTheEndTest, AVideoAnsweredDuringTheCountdownIsBoughtOnce)
{
    addVideoPurchase();
    // The game ends in the countdown's last frame: the controls are held after each one before it.
    const int countdown = static_cast<int>(std::ceil(kGameOverDelay * 60.0f));
    for (bool jump : {false, true}) {
        for (int at = 1; at < countdown; ++at) {
            SCOPED_TRACE(testing::Message() << (jump ? "the pause screen a jump opened" : "the HUD")
                                            << ", the answer at frame " << at << " of the countdown");
            KXLockStates::state("Video") = true;
            videos->asked = 0;
            KXPScreenScene* world = play(jump);
            ASSERT_NE(world, nullptr);
            KXPScreenUi* screen = inFront(world);
            KXPObjectButton* video = buttonNamed(screen, "Video");
            ASSERT_NE(video, nullptr);
            ASSERT_TRUE(video->isVisible() && video->isEnabled());
            tapBindingKey(kKeyV);
            ASSERT_EQ(videos->asked, 1);
            ASSERT_EQ(shields(), 0) << "nothing before the answer";

            world->inputController()->killCharacters();
            steps(at);
            ASSERT_FALSE(world->isGameOver());
            ASSERT_FALSE(screen->controlsEnabled()) << "the countdown holds the controls";
            LateVideos::answer();
            EXPECT_EQ(shields(), 1);
            ASSERT_TRUE(untilGameOver(world));
            ASSERT_EQ(inFront(world), screen);
            EXPECT_TRUE(screen->controlsEnabled());
            EXPECT_FALSE(video->isEnabled()) << "as the purchase left it, from the end's own frame";
            steps(2);
            EXPECT_FALSE(video->isVisible());
            EXPECT_FALSE(video->isEnabled());
            EXPECT_FALSE(KXLockStates::state("Video"));

            tapBindingKey(kKeyV);
            LateVideos::answer();
            steps(1);
            EXPECT_EQ(videos->asked, 1) << "no second video";
            EXPECT_EQ(shields(), 1) << "bought once";
        }
    }
}

// What the game changes on a button while the countdown holds the controls.
enum class Change { MagnetSpent, HopDisabled, HopHidden, MagnetRefilled };

const char* nameOf(Change change)
{
    switch (change) {
    case Change::MagnetSpent: return "the last magnet spent (its button greyed out by its update)";
    case Change::HopDisabled: return "Hop disabled";
    case Change::HopHidden: return "Hop hidden";
    case Change::MagnetRefilled: return "a magnet refilled";
    }
    return "?";
}

// A button the game disables or hides at a frame of the countdown stays so after the end, on the
// HUD and on the pause screen a jump opened, and its key does nothing; a greyed-out powerup button
// refilled then stays greyed out while the controls are taken and comes back by its own update.
TEST_F(ButtonsAtTheEndTest, WhatTheGameChangesDuringTheCountdownStaysAfterTheEnd)
{
    const int countdown = static_cast<int>(std::ceil(kGameOverDelay * 60.0f));
    const Change changes[] = {Change::MagnetSpent, Change::HopDisabled, Change::HopHidden, Change::MagnetRefilled};
    for (bool jump : {false, true}) {
        for (Change change : changes) {
            for (int at : {1, countdown / 2, countdown - 1}) {
                SCOPED_TRACE(testing::Message() << (jump ? "the pause screen a jump opened" : "the HUD") << ", "
                                                << nameOf(change) << " at frame " << at << " of the countdown");
                KXPScreenScene* world = play(jump);
                ASSERT_NE(world, nullptr);
                KXPScreenUi* screen = inFront(world);
                KXPObjectButton* hop = button(screen, OwnState::HiddenByItsInterval);
                KXPObjectButton* magnetUse = button(screen, OwnState::GreyedOut);
                ASSERT_TRUE(hop != nullptr && magnetUse != nullptr);
                if (change == Change::MagnetSpent) {
                    KXPSettingsController::shared()->setInventoryCount(magnet, 1);
                    steps(1);
                    ASSERT_TRUE(magnetUse->isEnabled());
                }
                const int actions = actionsHeard;

                world->inputController()->killCharacters();
                steps(at);
                ASSERT_FALSE(world->isGameOver());
                ASSERT_FALSE(screen->controlsEnabled()) << "the countdown holds the controls";
                switch (change) {
                case Change::MagnetSpent:
                    KXPSettingsController::shared()->setInventoryCount(magnet, 0);
                    break;
                case Change::HopDisabled:
                    hop->setEnabled(false);
                    break;
                case Change::HopHidden:
                    hop->setVisible(false);
                    break;
                case Change::MagnetRefilled:
                    KXPSettingsController::shared()->setInventoryCount(magnet, 1);
                    break;
                }
                steps(1);
                if (!screen->controlsEnabled()) {
                    EXPECT_FALSE(magnetUse->isEnabled());
                    EXPECT_FALSE(magnetUse->isOwnEnabled())
                        << "greyed out by its update, or kept so while the controls are taken";
                }
                ASSERT_TRUE(untilGameOver(world));
                ASSERT_EQ(inFront(world), screen);
                EXPECT_TRUE(screen->controlsEnabled());
                EXPECT_EQ(hop->isEnabled(), change != Change::HopDisabled);
                EXPECT_EQ(hop->isVisible(), change != Change::HopHidden);
                if (change == Change::MagnetSpent) {
                    EXPECT_FALSE(magnetUse->isEnabled()) << "from the end's own frame";
                }
                steps(2);
                EXPECT_EQ(hop->isEnabled(), change != Change::HopDisabled);
                EXPECT_EQ(hop->isVisible(), change != Change::HopHidden);
                EXPECT_EQ(magnetUse->isEnabled(), change == Change::MagnetRefilled) << "greyed out while none is left";
                if (change == Change::HopDisabled || change == Change::HopHidden) {
                    tapBindingKey(kKeyH);
                    steps(1);
                    EXPECT_EQ(actionsHeard, actions) << "Hop not pressed";
                }
            }
        }
    }
}

} // namespace

namespace {

// How a screen comes in front while the countdown runs.
enum class Arrival { ScreenJump, CloseRequest, PauseScreensBack, PauseScreensEscape, Observer };

const char* nameOf(Arrival arrival)
{
    switch (arrival) {
    case Arrival::ScreenJump: return "a screen jump";
    case Arrival::CloseRequest: return "a screen jump's switch at the end of the HUD's close";
    case Arrival::PauseScreensBack: return "the HUD rebuilt by the Back of a trip's pause screen";
    case Arrival::PauseScreensEscape: return "the HUD rebuilt by the Escape of a trip's pause screen";
    case Arrival::Observer: return "the HUD's observer";
    }
    return "?";
}

// What the player presses and releases in one frame.
enum class AtOnce { KeyB, TapOnThePurchase, KeyH, TapOnRestart, TapOnBack, Escape };

const char* nameOf(AtOnce press)
{
    switch (press) {
    case AtOnce::KeyB: return "B";
    case AtOnce::TapOnThePurchase: return "a tap on the purchase";
    case AtOnce::KeyH: return "Hop's key";
    case AtOnce::TapOnRestart: return "a tap on the pause screen's Restart";
    case AtOnce::TapOnBack: return "a tap on the pause screen's Back";
    case AtOnce::Escape: return "Escape";
    }
    return "?";
}

// The same game, with a screen coming in front while the countdown runs: the pause screen (by the
// jump "Warp", at once or when the HUD's close ends, or by the HUD's observer "Warp"), or the HUD
// rebuilt when the pause screen of a trip to the background steps back to it.
class ArrivalDuringTheCountdownTest : public ButtonsAtTheEndTest {
protected:
    // The HUD's close in frames of 1/30; the jump's switch waits for it.
    static void closeHudIn(int frames) { ASSERT_TRUE(setHudCloseFrames(frames)); }
    // A press of the kind, pressed and released at once in one frame.
    void pressAtOnce(AtOnce press)
    {
        switch (press) {
        case AtOnce::KeyB: tapBindingKey(kKeyB); break;
        case AtOnce::TapOnThePurchase: tap(kButtonsX, kForeverY); break;
        case AtOnce::KeyH: tapBindingKey(kKeyH); break;
        case AtOnce::TapOnRestart: tap(kWidth / 2.0f, 280.0f); break;
        case AtOnce::TapOnBack: tap(kWidth / 2.0f, 380.0f); break;
        case AtOnce::Escape: tapBackKey(); break;
        }
    }
    // Held, with the input controller off: no button of the screen takes a press, every one in the
    // state the game gives it.
    static void expectHeld(KXPScreenUi* screen)
    {
        EXPECT_FALSE(screen->controlsEnabled());
        EXPECT_FALSE(KXPInputController::shared()->isEnabled()) << "the input controller stays off";
        for (const KXPScreen::NodeEntry& entry : screen->nodeMap()) {
            if (auto* b = dynamic_cast<KXPObjectButton*>(entry.second)) {
                EXPECT_FALSE(b->isEnabled()) << entry.first->name() << " takes presses";
            }
        }
    }
    // Brings the screen in front at frame `at` of the countdown (the switch a close waits for is
    // asked `at` frames before the death); the screen, or null when none came.
    KXPScreenUi* arrive(KXPScreenScene* world, Arrival arrival, int at)
    {
        // Kept, so that the screen that comes cannot take its address.
        KXPScreenUi* hud = inFront(world);
        hud->retain();
        KXPScreenUi* came = arriveOver(world, hud, arrival, at);
        hud->release();
        return came;
    }
    KXPScreenUi* arriveOver(KXPScreenScene* world, KXPScreenUi* hud, Arrival arrival, int at)
    {
        if (arrival == Arrival::CloseRequest) {
            openWarp(world, Opener::ScreenJump);
            steps(at);
            EXPECT_EQ(inFront(world), hud) << "the jump waits for the HUD's close";
            world->inputController()->killCharacters();
        } else {
            world->inputController()->killCharacters();
            steps(at);
            EXPECT_FALSE(hud->controlsEnabled()) << "the countdown holds the HUD";
        }
        switch (arrival) {
        case Arrival::ScreenJump:
            openWarp(world, Opener::ScreenJump);
            break;
        case Arrival::Observer:
            openWarp(world, Opener::Observer);
            break;
        case Arrival::PauseScreensBack:
        case Arrival::PauseScreensEscape:
            tripToTheBackground(world);
            steps(2);
            EXPECT_EQ(keyOf(inFront(world)), "Pause");
            if (arrival == Arrival::PauseScreensBack) {
                tap(kWidth / 2.0f, 380.0f);
            } else {
                tapBackKey();
            }
            return inFront(world);
        case Arrival::CloseRequest:
            break;
        }
        // Frame by frame, as the screen comes in the middle of one.
        for (int frame = 0; frame < 120 && inFront(world) == hud; ++frame) {
            steps(1);
        }
        // The observer's event is over once the switch came.
        KXPScoreStore::current().points.current = 0;
        return inFront(world) != hud ? inFront(world) : nullptr;
    }
    // One play: the screen comes, the press comes on each of its frames up to the end, then the end
    // gives it its controls.
    void playWithAnArrival(Arrival arrival, int at, AtOnce press)
    {
        closeHudIn(arrival == Arrival::CloseRequest ? 12 : 0);
        KXPScreenScene* world = play(false);
        ASSERT_NE(world, nullptr);
        KXPScreenUi* screen = arrive(world, arrival, at);
        ASSERT_NE(screen, nullptr) << "a screen came";
        ASSERT_FALSE(world->isGameOver()) << "during the countdown";
        ASSERT_FALSE(world->isPaused());
        const bool rebuiltHud = arrival == Arrival::PauseScreensBack || arrival == Arrival::PauseScreensEscape;
        EXPECT_EQ(keyOf(screen), rebuiltHud ? "HUD" : "Pause");
        // Kept, so that no later screen can take its address.
        screen->retain();
        expectHeld(screen);
        const std::vector<std::string> left = ownStates(screen);
        for (int frame = 1; frame <= 120 && !world->isGameOver(); ++frame) {
            SCOPED_TRACE(testing::Message() << "frame " << frame << " of the screen");
            pressAtOnce(press);
            EXPECT_EQ(shields(), 0) << "nothing bought";
            EXPECT_TRUE(KXLockStates::state("Forever"));
            EXPECT_EQ(actionsHeard, 0) << "Hop not pressed";
            if (inFront(world) != screen) {
                ADD_FAILURE() << "the screen left for " << keyOf(inFront(world));
                break;
            }
            expectHeld(screen);
            if (world->isPaused() || world->inputController()->hasActiveCharacter()) {
                ADD_FAILURE() << (world->isPaused() ? "paused" : "played again") << " before the end";
                break;
            }
            steps(1);
        }
        if (world->isGameOver() && inFront(world) == screen) {
            EXPECT_TRUE(screen->controlsEnabled());
            EXPECT_TRUE(KXPInputController::shared()->isEnabled());
            EXPECT_EQ(buttonStates(screen), left) << "as the game left them";
            tapBindingKey(kKeyB);
            EXPECT_EQ(shields(), 1) << "bought after the end";
        } else {
            ADD_FAILURE() << "the game did not end under the screen";
        }
        screen->release();
    }
};

// A screen that comes in front while the countdown runs, whichever way and at whichever frame, is
// held from the moment it comes, before it draws or takes input, with the input controller off; on
// each of its frames up to the end, a press and release in one frame does nothing, whatever it is:
// nothing bought, no restart, no pause, the screen stays. The end gives the screen its controls with
// every button as the game left it, and B buys then.
TEST_F(ArrivalDuringTheCountdownTest, AScreenThatComesDuringTheCountdownIsHeldFromItsFirstFrame)
{
    const Arrival arrivals[] = {Arrival::ScreenJump, Arrival::CloseRequest, Arrival::PauseScreensBack,
                                Arrival::PauseScreensEscape, Arrival::Observer};
    const AtOnce presses[] = {AtOnce::KeyB,         AtOnce::TapOnThePurchase, AtOnce::KeyH,
                              AtOnce::TapOnRestart, AtOnce::TapOnBack,        AtOnce::Escape};
    for (Arrival arrival : arrivals) {
        // The close's switch is asked before the death and comes with the close's end, 24 frames on.
        const bool asked = arrival == Arrival::CloseRequest;
        for (int at : asked ? std::vector<int>{2, 20} : std::vector<int>{1, 27}) {
            for (AtOnce press : presses) {
                SCOPED_TRACE(testing::Message() << nameOf(arrival) << (asked ? ", asked " : ", at ") << at
                                                << (asked ? " frames before the death" : " frames into the countdown")
                                                << ", " << nameOf(press) << " on each frame");
                playWithAnArrival(arrival, at, press);
            }
        }
    }
}

// Random plays: the runner dies at a random frame under a HUD with a random close, and the
// countdown meets random arrivals at random frames (a jump, the HUD's observer, a trip to the
// background left by the pause screen's Back or Escape) and a random press and release in one
// frame on every frame the world runs. Whenever the countdown runs with the world unpaused, the
// screen in front (whichever came last) is held with the input controller off, nothing is bought,
// no run starts again and nothing pauses the world but a trip; the game ends, and the screen in
// front then takes its buttons and keys again.
TEST_F(ArrivalDuringTheCountdownTest, RandomArrivalsAndPressesNeverReachTheScreenInFrontBeforeTheEnd)
{
    const AtOnce presses[] = {AtOnce::KeyB,         AtOnce::TapOnThePurchase, AtOnce::KeyH,
                              AtOnce::TapOnRestart, AtOnce::TapOnBack,        AtOnce::Escape};
    for (unsigned seed = 1; seed <= 24; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        std::mt19937 random(seed);
        const auto draw = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
        closeHudIn(draw(3) * 6);
        KXPScreenScene* world = play(false);
        ASSERT_NE(world, nullptr);
        const int deathAt = draw(20);
        bool dead = false;
        std::string events;
        // The countdown has run: a frame after the death ran with the world unpaused.
        bool counting = false;
        for (int frame = 0; frame < 400 && !world->isGameOver(); ++frame) {
            if (frame == deathAt) {
                world->inputController()->killCharacters();
                dead = true;
            }
            // An arrival now and then; the pause screen of a trip is left two frames on.
            const int roll = draw(12);
            if (world->isPaused()) {
                if (roll < 6) {
                    events += " leave";
                    if (roll < 3) {
                        tap(kWidth / 2.0f, 380.0f);
                    } else {
                        tapBackKey();
                    }
                }
            } else if (roll == 0) {
                events += " jump";
                openWarp(world, Opener::ScreenJump);
            } else if (roll == 1) {
                events += " observer";
                openWarp(world, Opener::Observer);
            } else if (roll == 2 && dead) {
                events += " trip";
                tripToTheBackground(world);
            }
            // In the frame of the arrival too, the pause screen's way back included.
            if (!world->isPaused() && counting) {
                const AtOnce press = presses[draw(6)];
                KXPScreenUi* front = inFront(world);
                ASSERT_NE(front, nullptr);
                SCOPED_TRACE(testing::Message() << "frame " << frame << ":" << events << ", then " << nameOf(press)
                                                << " on " << keyOf(front));
                expectHeld(front);
                pressAtOnce(press);
                EXPECT_EQ(inFront(world), front) << "the screen stays";
                EXPECT_EQ(shields(), 0) << "nothing bought";
                EXPECT_EQ(actionsHeard, 0) << "Hop not pressed";
                EXPECT_FALSE(world->isPaused()) << "no pause";
                ASSERT_FALSE(world->inputController()->hasActiveCharacter()) << "no restart before the end";
                if (HasFailure()) {
                    return;
                }
            }
            steps(1);
            counting = counting || (dead && !world->isPaused());
            KXPScoreStore::current().points.current = 0;
        }
        ASSERT_TRUE(world->isGameOver()) << events;
        KXPScreenUi* front = inFront(world);
        ASSERT_NE(front, nullptr);
        EXPECT_TRUE(front->controlsEnabled()) << keyOf(front) << ":" << events;
        EXPECT_TRUE(KXPInputController::shared()->isEnabled());
    }
}

} // namespace
