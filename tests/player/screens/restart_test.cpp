#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "description/attributes/KXAttributeFloat.h"
#include "description/models/assets/KXModelAssetCharacter.h"
#include "description/models/components/KXModelComponentHealth.h"
#include "description/models/objects/KXModelObjectAssetCharacter.h"
#include "description/models/objects/KXModelObjectAssetUnit.h"
#include "engine/base/SGPoolManager.h"
#include "engine/director/SGDirector.h"
#include "engine/director/SGEGLView.h"
#include "engine/nodes/SGScene.h"
#include "engine/platform/SGGLContext.h"
#include "engine/platform/SGUserDefault.h"
#include "engine/scheduling/SGScheduler.h"
#include "player/gameplay/KXPGameplaySettings.h"
#include "player/objects/KXPObjectAsset.h"
#include "player/objects/KXPObjectAssetCharacter.h"
#include "player/objects/KXPPhysicsGuard.h"
#include "player/progress/KXPCheckpointStore.h"
#include "player/progress/KXPCurrentSceneName.h"
#include "player/progress/KXPGameLoaded.h"
#include "player/progress/KXPScoreStore.h"
#include "player/progress/KXPSettingsController.h"
#include "player/progress/KXPSettingsKeys.h"
#include "player/objects/KXPInputController.h"
#include "player/screens/KXPScreenScene.h"
#include "tests/player/SampleGameFiles.h"
#include "tests/player/screens/DirectorFixture.h"
#include "tests/support/TempDir.h"

using kxtest::named;

namespace {

constexpr float kGameOverDelay = 0.5f;

std::string worldOne()
{
    return "World1";
}

// World1 of the sample game running on a headless director, its progress saved into a fresh
// user-default store.
class RestartTest : public kxtest::DirectorFixture {
protected:
    // The user's progress goes to the test's own folders, set before the store is first made.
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
        KXPObjectAsset::resetHooks();
        KXPObjectAssetCharacter::registerAssetClass();
        KXPCurrentSceneName::setQuery(&worldOne);
        KXPScoreStore::clear();
        KXPCheckpointStore::clear();
        KXPPhysicsGuard::resetViolations();
        KXPGameplaySettings::shared()->setCurrentGameSpeed(0.0f);
        auto* delay = dynamic_cast<KXAttributeFloat*>(named<KXModelAssetCharacter>("Runner")->attribute("Game Over Delay"));
        ASSERT_NE(delay, nullptr);
        delay->setValue(kGameOverDelay, true);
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

    KXPScreenScene* present()
    {
        sg::SGScene* scene = KXPScreenScene::createScene("World1");
        if (scene == nullptr) {
            return nullptr;
        }
        director->runWithScene(scene);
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
