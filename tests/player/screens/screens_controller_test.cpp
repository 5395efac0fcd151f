/*
 * Tests the screens controller on its own, without taps or running frames: which screens the stack
 * holds after a port is followed, when a scene is built or dropped, and what happens to the scores
 * on the way. Opening a connection or navigating only changes the controller's state, and a scene
 * is built when currentScene is asked for it. The fixture sets up a headless GL context, a view
 * and the sample game, because building interface screens needs them. Controller and score store
 * are shared, so both are cleared before and after each test.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "description/models/screens/KXModelScreenScene.h"
#include "engine/director/SGDirector.h"
#include "engine/director/SGEGLView.h"
#include "engine/nodes/SGScene.h"
#include "engine/platform/SGGLContext.h"
#include "player/objects/KXPInterfaceValues.h"
#include "player/progress/KXPCurrentSceneName.h"
#include "player/progress/KXPScoreStore.h"
#include "player/progress/KXSwitchStates.h"
#include "player/screens/KXPScreen.h"
#include "player/screens/KXPScreenUi.h"
#include "player/screens/KXPScreensController.h"
#include "tests/player/SampleGameFiles.h"
#include "tests/support/StdoutCapture.h"

namespace {

constexpr int kWidth = 1136;
constexpr int kHeight = 640;

// Gives the screens a value source that answers every query with an empty entry and zero loading
// progress, so they can be built with no game behind them.
class NoValues : public KXPInterfaceValues {
public:
    Entry currentEntry() const override { return Entry(); }
    Entry entry(const std::string&) const override { return Entry(); }
    std::uint64_t loadingProgress() const override { return 0; }
};

// An empty world layer standing in for the game scene.
class StubWorld : public KXPScreen {
public:
    // This layer gets no interface child, so currentUiScreen is expected to be null while such a
    // world is shown. On a failed init the object is still owned here and is deleted; otherwise
    // the autorelease pool takes it.
    static StubWorld* create()
    {
        auto* world = new StubWorld();
        if (!world->initWithModel("", false) || !world->init()) {
            delete world;
            return nullptr;
        }
        world->autorelease();
        return world;
    }
};

class ScreensControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skipped SetUp still runs TearDown. The controller pointer is null at that point, which
        // is what TearDown tests for.
        if (!kxtest::sampleGameWritten()) {
            GTEST_SKIP() << "the sample game is not written under " << kxtest::gamesFolder();
        }
        // The last argument 0 leaves a value that is already set alone, so a different video
        // driver can be chosen from outside. It has to be set before the context is created.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        context = sg::SGGLContext::create(kWidth, kHeight, true);
        ASSERT_NE(context, nullptr) << sg::SGGLContext::lastError();
        sg::SGDirector* director = sg::SGDirector::sharedDirector();
        auto* view = new sg::SGEGLView();
        // Frame and design size are equal, so design units and pixels match one to one.
        view->setFrameSize(kWidth, kHeight);
        view->setDesignResolutionSize(kWidth, kHeight, sg::kScreenFitStretch);
        director->setOpenGLView(view);
        std::string error;
        ASSERT_TRUE(kxtest::loadSampleGameFiles(&error)) << error;
        // Points at a member of the fixture and is therefore cleared in TearDown, before that
        // member is destroyed.
        KXPInterfaceValues::setShared(&values);
        KXPScoreStore::clear();
        controller = KXPScreensController::shared();
        controller->reset();
        controller->setSceneFactory(nullptr);
        controller->setGameSceneCalls(KXPScreensController::GameSceneCalls());
    }
    void TearDown() override
    {
        if (controller != nullptr) {
            controller->setSceneFactory(nullptr);
            controller->setGameSceneCalls(KXPScreensController::GameSceneCalls());
            // Resetting lets go of the built scene while the GL context still exists; the context
            // is a member and is destroyed after TearDown, together with the fixture.
            controller->reset();
        }
        KXPInterfaceValues::setShared(nullptr);
        KXPScoreStore::clear();
        kxtest::unloadSampleGame();
    }
    void installStubWorld()
    {
        controller->setSceneFactory(
            [this](const std::shared_ptr<KXModelScreenScene>& world, const std::string& key) -> sg::SGScene* {
                // Stores the key taken from the model, so an entry "World1" shows that the
                // controller found the world's model and did not just pass a name along.
                built.push_back(world ? world->key() : "(no model) " + key);
                sg::SGScene* scene = sg::SGScene::create();
                scene->addChild(StubWorld::create(), 0, 0);
                return scene;
            });
    }
    using Stack = std::vector<std::string>;

    std::unique_ptr<sg::SGGLContext> context;
    KXPScreensController* controller = nullptr;
    NoValues values;
    std::vector<std::string> built;
};

// Walks the sample graph in one go, each step starting from the stack the previous one left. The
// order matters: moving a step changes what the later checks should see.
TEST_F(ScreensControllerTest, FollowsThePortsOfTheSampleGraph)
{
    EXPECT_EQ(controller->interfaceStack(), Stack({"KXPScreenStart"}));
    EXPECT_EQ(controller->currentInterfaceName(), "KXPScreenStart");
    EXPECT_TRUE(controller->sceneName().empty());
    ASSERT_NE(controller->uiNodeConnection("Load"), nullptr);
    EXPECT_EQ(controller->sceneNodeConnection("UI"), nullptr) << "no world yet";

    // Ports that lead nowhere, or to the wrong kind of node, change nothing.
    EXPECT_FALSE(controller->openUiConnection("Nowhere", false));
    // A port only opens through the call for its kind of target, and a refused call must leave the
    // stack as it was.
    EXPECT_FALSE(controller->openSceneConnection("Load", true, 0)) << "Load leads to an interface node";
    EXPECT_EQ(controller->interfaceStack(), Stack({"KXPScreenStart"}));

    // Load: the start screen leaves the stack.
    ASSERT_TRUE(controller->openUiConnection("Load", false));
    EXPECT_EQ(controller->interfaceStack(), Stack({"Menu"}));
    EXPECT_FALSE(controller->openUiConnection("Play", false)) << "Play leads to a world";
    ASSERT_TRUE(controller->openUiConnection("Shop", false));
    EXPECT_EQ(controller->interfaceStack(), Stack({"Menu", "Shop"}));
    ASSERT_TRUE(controller->popUi());
    EXPECT_EQ(controller->currentInterfaceName(), "Menu");
    EXPECT_FALSE(controller->popUi());

    // Play: the world with its "UI" screen.
    ASSERT_TRUE(controller->openSceneConnection("Play", true, KXPScreensController::ScoresRollback));
    EXPECT_EQ(controller->sceneName(), "World1");
    EXPECT_EQ(KXPCurrentSceneName::get(), "World1");
    EXPECT_EQ(controller->interfaceStack(), Stack({"HUD"}));
    EXPECT_NE(controller->sceneNodeConnection("UI"), nullptr);
    EXPECT_NE(controller->uiNodeConnection("Pause"), nullptr);

    // HUD -> Pause, back, HUD -> End drops Pause.
    ASSERT_TRUE(controller->openUiConnection("Pause", false));
    EXPECT_EQ(controller->interfaceStack(), Stack({"HUD", "Pause"}));
    ASSERT_TRUE(controller->popUi());
    // After popUi the stack still lists Pause behind the current HUD. Opening End cuts off
    // everything after the current entry before adding its own, so the result is HUD, GameOver.
    ASSERT_TRUE(controller->openUiConnection("End", false));
    EXPECT_EQ(controller->interfaceStack(), Stack({"HUD", "GameOver"}));
    ASSERT_TRUE(controller->resetUiStack());
    EXPECT_EQ(controller->interfaceStack(), Stack({"HUD"}));

    // navigate: the running world with its own "UI" screen current is nothing to do.
    EXPECT_EQ(controller->navigate("World1", "", 0), KXPScreensController::NavigateNothing);
    EXPECT_EQ(controller->navigate("", "", 0), KXPScreensController::NavigateNothing);
    EXPECT_EQ(controller->navigate("", "Menu", 0), KXPScreensController::NavigatePresent);
    EXPECT_TRUE(controller->sceneName().empty());
    EXPECT_EQ(controller->interfaceStack(), Stack({"Menu"}));

    // Setting a world directly also replaces the interface stack with that world's "UI" screen.
    controller->setCurrentScene("World1");
    EXPECT_EQ(controller->interfaceStack(), Stack({"HUD"}));
}

TEST_F(ScreensControllerTest, BuildsScenesOnDemandThroughTheWorldFactory)
{
    // No world and no interface: nothing.
    ASSERT_TRUE(controller->openUiConnection("Load", false));
    sg::SGScene* menu = controller->currentScene();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(controller->currentScene(), menu) << "built once";
    auto* menuScreen = dynamic_cast<KXPScreenUi*>(menu->getChildByTag(0));
    ASSERT_NE(menuScreen, nullptr);
    EXPECT_FALSE(menuScreen->isLoadingMode());
    EXPECT_EQ(controller->currentUiScreen(), menuScreen);
    EXPECT_EQ(controller->currentWorldScreen(), nullptr);

    // A world without a factory: logged, nothing built.
    ASSERT_TRUE(controller->openSceneConnection("Play", true, 0));
    {
        kxtest::StdoutCapture capture;
        EXPECT_EQ(controller->currentScene(), nullptr);
        EXPECT_NE(capture.finish().find("[DARidevi] - [KXPScreensController] no world scene for \"World1\" yet\n"),
                  std::string::npos);
    }
    installStubWorld();
    // Leaves one switch state behind, so the later check for an empty list proves that building
    // the world clears them.
    KXSwitchStates::state(nullptr) = true;
    // The earlier failed attempt did not lose the chosen world, so asking again after a factory is
    // set builds it without reopening the port.
    sg::SGScene* world = controller->currentScene();
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(built, std::vector<std::string>({"World1"}));
    EXPECT_NE(controller->currentWorldScreen(), nullptr);
    EXPECT_TRUE(KXSwitchStates::entries().empty()) << "switch states cleared";
    EXPECT_EQ(controller->currentUiScreen(), nullptr) << "the stub carries no interface child";

    // With a world the interface changes keep the built scene; without one they drop it.
    ASSERT_TRUE(controller->openUiConnection("Pause", false));
    EXPECT_EQ(controller->builtScene(), world);
    EXPECT_EQ(controller->navigate("", "Menu", 0), KXPScreensController::NavigatePresent);
    EXPECT_EQ(controller->builtScene(), nullptr);
    controller->reset();
    EXPECT_EQ(controller->navigate("", "", 0), KXPScreensController::NavigateNothing);
    // From the start screen and without a world, navigating adds the menu on top of the stack, so
    // popUi can return to the start screen.
    controller->navigate("", "Menu", 0);
    ASSERT_TRUE(controller->popUi());
    EXPECT_EQ(controller->currentInterfaceName(), "KXPScreenStart");
    sg::SGScene* start = controller->currentScene();
    ASSERT_NE(start, nullptr);
    EXPECT_TRUE(static_cast<KXPScreenUi*>(start->getChildByTag(0))->isLoadingMode());
}

TEST_F(ScreensControllerTest, ScoresOperationOneSnapshotsAnyOtherValueRollsBack)
{
    ASSERT_TRUE(controller->openUiConnection("Load", false));
    ASSERT_TRUE(controller->openSceneConnection("Play", true, 0));
    // These references point into the score store, so they are not used after the clear at the end
    // of the test.
    KXPScoreEntry& world = KXPScoreStore::entry("World1");
    KXPScoreEntry& global = KXPScoreStore::global();
    world.points.current = 7;
    world.coins.current = 2;
    world.distance.current = 30.5f;
    global.points.current = 20;
    global.coins.current = 12;
    global.distance.current = 100.0f;

    // Snapshot: the world being left and the global entry keep copies of their current values.
    controller->applyScoresOperation(KXPScreensController::ScoresSnapshot);
    ASSERT_TRUE(world.points.saved);
    EXPECT_EQ(world.points.saved->current, 7);
    EXPECT_FLOAT_EQ(world.distance.saved->current, 30.5f);
    EXPECT_EQ(global.points.saved->current, 20);
    EXPECT_EQ(global.coins.saved->current, 12);

    // Roll back (0 or any value but 1): only the global entry goes back to its copies.
    for (int operation : {0, 2, -1}) {
        // The values are spoiled again on each pass; otherwise the first roll back would make the
        // checks for 2 and -1 pass without doing anything.
        global.points.current = 99;
        global.coins.current = 99;
        global.distance.current = 999.0f;
        world.points.current = 50;
        controller->applyScoresOperation(operation);
        EXPECT_EQ(global.points.current, 20) << operation;
        EXPECT_EQ(global.coins.current, 12) << operation;
        EXPECT_FLOAT_EQ(global.distance.current, 100.0f) << operation;
        EXPECT_EQ(world.points.current, 50) << operation;
    }

    // Leaving the world for the menu with a snapshot copies the world's values before it changes.
    world.points.current = 8;
    ASSERT_EQ(controller->navigate("", "Menu", KXPScreensController::ScoresSnapshot),
              KXPScreensController::NavigatePresent);
    EXPECT_EQ(KXPScoreStore::entry("World1").points.saved->current, 8);

    // Building a world takes its and the global entry's current values back from the copies.
    installStubWorld();
    ASSERT_TRUE(controller->openSceneConnection("Play", true, 1));
    // Differs from the saved 8 on purpose: building the world must overwrite 1234 with the copy.
    KXPScoreStore::entry("World1").points.current = 1234;
    ASSERT_NE(controller->currentScene(), nullptr);
    EXPECT_EQ(KXPScoreStore::entry("World1").points.current, 8);

    // Without copies the roll back gives 0.
    KXPScoreStore::clear();
    // clear removed the saved copies too, so the 5 coins have nothing to go back to and become 0.
    KXPScoreStore::global().coins.current = 5;
    controller->applyScoresOperation(0);
    EXPECT_EQ(KXPScoreStore::global().coins.current, 0);
}

TEST_F(ScreensControllerTest, NextSectionIdAndStartSection)
{
    // 0 means there is no next section, both for 0 itself and for an id that no section has.
    EXPECT_EQ(controller->nextSectionId(0), 0);
    controller->setStartSectionId(5);
    EXPECT_EQ(controller->startSectionId(), 5);
    controller->reset();
    EXPECT_EQ(controller->startSectionId(), 0);
    EXPECT_EQ(controller->nextSectionId(987654), 0) << "an unknown section has no next one";
}

} // namespace
