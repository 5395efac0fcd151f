#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "description/models/objects/KXModelObjectAssetUnit.h"
#include "description/models/screens/KXModelScreen.h"
#include "engine/base/SGPoolManager.h"
#include "engine/director/SGDirector.h"
#include "engine/director/SGEGLView.h"
#include "engine/nodes/SGScene.h"
#include "engine/platform/SGGLContext.h"
#include "engine/scheduling/SGScheduler.h"
#include "player/objects/KXPInterfaceValues.h"
#include "player/objects/KXPObjectAsset.h"
#include "player/objects/KXPObjectAssetCharacter.h"
#include "player/progress/KXPScoreStore.h"
#include "player/screens/KXPSceneNavigation.h"
#include "player/screens/KXPScreen.h"
#include "player/screens/KXPScreenScene.h"
#include "player/screens/KXPScreenUi.h"
#include "player/screens/KXPScreensController.h"
#include "tests/player/SampleGameFiles.h"
#include "tests/player/screens/ScreensFixture.h"

namespace {

using kxtest::kHeight;
using kxtest::kStep;
using kxtest::kWidth;
using kxtest::NoValues;

// The sample game played through the screens controller with the real game scene: the director
// runs headless, frames are stepped through its scheduler at 1/60 and taps go through the GL view.
class NavigationTest : public kxtest::ScreensFixture {
protected:
    void SetUp() override
    {
        DirectorFixture::SetUp();
        if (setUpStopped()) {
            return;
        }
        // The game scene makes characters and units through the asset classes registered here.
        registerSampleAssetClasses();
        KXPInterfaceValues::setShared(&values);
        KXPScoreStore::clear();
        startScreens();
    }
    void TearDown() override
    {
        stopScreens();
        KXPInterfaceValues::setShared(nullptr);
        KXPScoreStore::clear();
        KXPObjectAsset::resetHooks();
        DirectorFixture::TearDown();
    }

    // The game scene of the running scene (its child with tag 0), or null.
    KXPScreenScene* runningWorld() const
    {
        sg::SGScene* running = director->getRunningScene();
        auto* layer = running != nullptr ? dynamic_cast<KXPScreen*>(running->getChildByTag(0)) : nullptr;
        return layer != nullptr ? layer->asScreenScene() : nullptr;
    }
    static float worldDistance() { return KXPScoreStore::entry("World1").distance.current; }

    NoValues values;
};

TEST_F(NavigationTest, PlaysFromTheStartScreenIntoWorldOneAndPausesThroughTheHud)
{
    ASSERT_NE(KXPScreenScene::navigation(), nullptr) << "the controller installs its navigation";

    // Start, then the end of loading follows "Load" to the menu.
    ASSERT_NO_FATAL_FAILURE(runCurrentScene());
    ASSERT_TRUE(controller->openUiConnection("Load", false));
    ASSERT_NO_FATAL_FAILURE(runCurrentScene());
    frames(30);
    auto* menu = dynamic_cast<KXPScreenUi*>(director->getRunningScene()->getChildByTag(0));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(keyOf(menu), "Menu");

    // Play: the running scene is the game scene of World1 carrying the HUD.
    tap(568, 320);
    frames(30);
    KXPScreenScene* world = runningWorld();
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(keyOf(world), "World1");
    EXPECT_EQ(controller->sceneName(), "World1");
    EXPECT_EQ(controller->currentSceneLayer(), world);
    KXPScreenUi* hud = KXPScreensController::interfaceChildOf(world);
    ASSERT_NE(hud, nullptr);
    EXPECT_EQ(keyOf(hud), "HUD");
    EXPECT_EQ(world->interfaceScreen(), hud);

    // The world frame runs: the distance rises.
    const float early = worldDistance();
    frames(20);
    EXPECT_GT(worldDistance(), early);
    ASSERT_FALSE(world->isGameOver());

    // Pause: the Pause interface over the held world.
    tap(kWidth - 140.0f, 580.0f);
    frames(30);
    EXPECT_TRUE(world->isPaused());
    EXPECT_EQ(controller->interfaceStack(), std::vector<std::string>({"HUD", "Pause"}));
    KXPScreenUi* pause = KXPScreensController::interfaceChildOf(world);
    ASSERT_NE(pause, nullptr);
    EXPECT_EQ(keyOf(pause), "Pause");
    const float held = worldDistance();
    frames(60);
    EXPECT_FLOAT_EQ(worldDistance(), held);
    EXPECT_EQ(runningWorld(), world) << "the same world under the interface";

    // Back: the HUD again and the world resumes.
    tap(568, 380);
    frames(30);
    EXPECT_FALSE(world->isPaused());
    EXPECT_EQ(keyOf(KXPScreensController::interfaceChildOf(world)), "HUD");
    EXPECT_EQ(controller->currentInterfaceName(), "HUD");
    frames(5);
    EXPECT_GT(worldDistance(), held);
}

} // namespace

namespace {

TEST_F(NavigationTest, TheGameScenesNavigationFollowsTheControllersPortsAndResetsTheStack)
{
    KXPSceneNavigation* navigation = KXPScreenScene::navigation();
    ASSERT_NE(navigation, nullptr);
    ASSERT_TRUE(controller->openUiConnection("Load", false));
    EXPECT_FALSE(navigation->resetUiStack()) << "no world yet";
    EXPECT_EQ(controller->interfaceStack(), std::vector<std::string>({"Menu"}));
    EXPECT_EQ(navigation->openSceneConnection("Shop", 0), nullptr) << "a port to an interface screen";
    EXPECT_EQ(controller->sceneName(), "");

    // A port of the interface node to a world: the world's scene, built.
    sg::SGScene* scene = navigation->openSceneConnection("Play", 0);
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene, controller->builtScene());
    EXPECT_EQ(controller->sceneName(), "World1");
    ASSERT_NO_FATAL_FAILURE(runScene(scene));

    // Down to the world's "UI" screen alone.
    ASSERT_TRUE(controller->openUiConnection("Pause", false));
    EXPECT_EQ(controller->interfaceStack(), std::vector<std::string>({"HUD", "Pause"}));
    EXPECT_TRUE(navigation->resetUiStack());
    EXPECT_EQ(controller->interfaceStack(), std::vector<std::string>({"HUD"}));
    EXPECT_EQ(controller->currentInterfaceName(), "HUD");
}

} // namespace
