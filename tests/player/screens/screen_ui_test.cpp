/*
 * Plays the sample game's interface through its real screens, buttons and controller, and checks
 * what ends up on the interface stack, in the log and in the calls made to the game scene. Each
 * test resets the shared controller, usually opens the menu through startAndLoad, then taps or
 * calls a button action and runs enough frames for the close animation to finish before it looks
 * at the result. A small world layer and a set of recording callbacks replace the game scene, so a
 * switch into a world can be followed without any gameplay. The controller, the score store, the
 * input controller and the settings are shared between tests, so whatever a test hangs on them has
 * to be taken off again.
 */
#include <GLES2/gl2.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "description/attributes/KXAttributeFloat.h"
#include "description/models/assets/KXModelAssetCharacter.h"
#include "description/models/objects/KXModelObjectButton.h"
#include "description/models/screens/KXModelScreen.h"
#include "description/models/screens/KXModelScreenScene.h"
#include "description/store/KXModelController.h"
#include "engine/base/SGArray.h"
#include "engine/director/SGDirector.h"
#include "engine/director/SGEGLView.h"
#include "engine/nodes/SGScene.h"
#include "engine/platform/SGGLContext.h"
#include "engine/scheduling/SGScheduler.h"
#include "player/objects/KXPInterfaceValues.h"
#include "player/progress/KXLockStates.h"
#include "player/progress/KXPScoreStore.h"
#include "player/progress/KXPSettingsController.h"
#include "player/objects/KXPInputActionCode.h"
#include "player/objects/KXPInputController.h"
#include "player/screens/KXPObjectButton.h"
#include "player/screens/KXPScreen.h"
#include "player/screens/KXPScreenUi.h"
#include "player/screens/KXPScreensController.h"
#include "player/screens/KXPTransitionState.h"
#include "tests/player/SampleGameFiles.h"
#include "tests/player/screens/DirectorFixture.h"
#include "tests/player/objects/ObjectModels.h"
#include "tests/support/StdoutCapture.h"
#include "tests/support/TempDir.h"

namespace {

using kxtest::kHeight;
using kxtest::kStep;
using kxtest::kWidth;
using kxtest::NoValues;

// Stands in for the game scene: an empty screen layer that carries the
// interface child the way the game scene does.
class StubWorld : public KXPScreen {
public:
    // Builds the layer in two steps. Until autorelease is called the object belongs to this
    // function, which is why a failed init deletes it directly; afterwards the pool holds it, and
    // the caller must add it to a parent or retain it to keep it.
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
    // Brings the interface child in line with the controller's stack. KXPScreenUi::create takes no
    // key, so the stack must already have been changed when this is called. The old child is
    // removed first, and pointers to it should not be used afterwards.
    void rebuildInterface()
    {
        if (KXPScreenUi* old = KXPScreensController::interfaceChildOf(this)) {
            old->removeFromParent();
        }
        // A negative index means no interface is current, so the world is left without an
        // interface child.
        if (KXPScreensController::shared()->currentInterfaceIndex() < 0) {
            return;
        }
        if (KXPScreenUi* ui = KXPScreenUi::create()) {
            addChildScreen(ui);
        }
    }
};

// The log of everything the stub factory and callbacks receive, kept in call order so that tests
// can compare arguments as well as counts. GoogleTest makes a new fixture object for each test, so
// it starts out empty.
struct Calls {
    // World keys as passed to the factory, with " (no model)" appended when the model pointer was
    // null. A plain "World1" therefore also proves that a model was handed over.
    std::vector<std::string> worlds;
    // Restart operation codes in the order received: 14 for a plain start or restart, 10 for a
    // start that keeps the scores. A checkpoint start adds nothing.
    std::vector<int> restarts;
    int scoreResets = 0;
    int rebuilds = 0;
    // The name of the button that asked for each pause, or "(none)" when the sender was not a
    // button.
    std::vector<std::string> pauses;
    std::vector<bool> pauseRequests;
    int pops = 0;
    std::vector<bool> endGames;
};

// The sample game loaded from its files, drawn on a headless window of its design size, frames stepped
// through the director's scheduler at 1/60, taps through the GL view.
class ScreenUiTest : public kxtest::DirectorFixture {
protected:
    void SetUp() override
    {
        DirectorFixture::SetUp();
        // Returning here leaves controller null, which TearDown checks before it touches the
        // controller.
        if (setUpStopped()) {
            return;
        }
        // The shared pointer refers to a member of this fixture, so TearDown has to clear it
        // before the fixture is destroyed.
        KXPInterfaceValues::setShared(&values);
        KXPScoreStore::clear();
        controller = KXPScreensController::shared();
        // The controller is shared by the tests, so its stack, factory, callbacks and the loading
        // hook are put back to a known state before each one.
        controller->reset();
        controller->setSceneFactory(nullptr);
        controller->setGameSceneCalls(KXPScreensController::GameSceneCalls());
        KXPScreenUi::setLoadingStepHook(nullptr);
    }
    void TearDown() override
    {
        if (controller != nullptr) {
            // The factory and callbacks from installStubWorld capture this fixture. They are
            // dropped here, because calling them after the fixture is gone would use a dangling
            // pointer.
            controller->setSceneFactory(nullptr);
            controller->setGameSceneCalls(KXPScreensController::GameSceneCalls());
            controller->reset();
        }
        KXPScreenUi::setLoadingStepHook(nullptr);
        KXPInterfaceValues::setShared(nullptr);
        KXPScoreStore::clear();
        DirectorFixture::TearDown();
    }

    // The stub world factory and game-scene calls that record what they are asked.
    void installStubWorld()
    {
        // The interface child is built before the layer joins its scene, so the world already
        // carries the screen chosen by the stack when the controller receives the scene.
        controller->setSceneFactory(
            [this](const std::shared_ptr<KXModelScreenScene>& world, const std::string& key) -> sg::SGScene* {
                calls.worlds.push_back(key + (world ? "" : " (no model)"));
                StubWorld* layer = StubWorld::create();
                layer->rebuildInterface();
                sg::SGScene* scene = sg::SGScene::create();
                scene->addChild(layer, 0, 0);
                return scene;
            });
        KXPScreensController::GameSceneCalls game;
        game.applyScoreReset = [this](KXPScreen*) { ++calls.scoreResets; };
        game.applyRestart = [this](KXPScreen*, int operation) { calls.restarts.push_back(operation); };
        game.isGameOver = [](KXPScreen*) { return false; };
        game.rebuildInterface = [this](KXPScreen* scene) {
            ++calls.rebuilds;
            // The cast relies on the factory above, which makes a StubWorld for each world layer;
            // a factory that returned another kind of layer would break it.
            static_cast<StubWorld*>(scene)->rebuildInterface();
        };
        game.pauseGame = [this](KXPScreen*, sg::SGObject* sender) {
            // dynamic_cast gives null for a null sender as well as for one of another type, so
            // both are recorded as "(none)".
            auto* button = dynamic_cast<KXPObjectButton*>(sender);
            calls.pauses.push_back(button ? button->model()->name() : std::string("(none)"));
        };
        game.popInterface = [this](KXPScreen* scene) {
            ++calls.pops;
            // popUi reports false at the first entry. The interface is rebuilt only when the stack
            // really moved back, otherwise the present child stays.
            if (KXPScreensController::shared()->popUi()) {
                static_cast<StubWorld*>(scene)->rebuildInterface();
            }
        };
        game.endGame = [this](KXPScreen*, bool death) { calls.endGames.push_back(death); };
        game.setPauseRequest = [this](KXPScreen*, bool pause) { calls.pauseRequests.push_back(pause); };
        controller->setGameSceneCalls(game);
    }

    // Runs the controller's current scene (the first scene goes to the director directly).
    void runCurrentScene()
    {
        sg::SGScene* scene = controller->currentScene();
        // A fatal assertion leaves just this helper and not the test that called it. Callers that
        // cannot go on without a scene wrap the call in ASSERT_NO_FATAL_FAILURE, as the tests do
        // with startAndLoad.
        ASSERT_NE(scene, nullptr);
        runScene(scene);
    }
    void frames(int count)
    {
        DirectorFixture::frames(count);
        // A scene switch asked for during the frames happens here, without a real-time step.
        switchFrame();
    }
    // Frames until the screen has opened.
    void settle(KXPScreen* screen)
    {
        // Waits twice the animation's frame count plus two: an animation of 10 frames gives 22. A
        // null screen or one without a model gets two frames.
        frames(screen != nullptr && screen->model() ? 2 * screen->model()->openAnimationFrames() + 2 : 2);
    }
    // Frames past the close animation of the screen.
    void pastClose(KXPScreen* screen)
    {
        // The count is worked out before the first frame runs, because the screen may be replaced
        // and destroyed while the frames pass. After this call, fetch the screen again with
        // runningUi unless the test expects it to stay.
        frames(screen != nullptr && screen->model() ? 2 * screen->model()->closeAnimationFrames() + 2 : 1);
    }
    // The running interface screen: the stand-alone screen, or the interface child of the world.
    KXPScreenUi* runningUi()
    {
        // Works for both layouts, so a test can follow the interface from the menu into a world
        // without caring which one is running. The result is not retained and goes stale at the
        // next switch or rebuild.
        KXPScreen* screen = KXPScreen::currentScreen();
        if (auto* ui = dynamic_cast<KXPScreenUi*>(screen)) {
            return ui;
        }
        return KXPScreensController::interfaceChildOf(screen);
    }
    // Start scene, then the end of loading follows "Load" (the application's loading step, done by hand here).
    void startAndLoad()
    {
        runCurrentScene();
        // Opening the port only moves the controller's stack from the start screen to the menu.
        // The second runCurrentScene then builds the menu's scene and hands it to the director.
        ASSERT_TRUE(controller->openUiConnection("Load", false));
        runCurrentScene();
        settle(runningUi());
    }

    KXPScreensController* controller = nullptr;
    NoValues values;
    Calls calls;
};

// Counts drawn frames by visiting the scene directly, so the number of draws is exact and no
// scheduler frame slips in between.
TEST_F(ScreenUiTest, StartScreenInLoadingModeRunsOneLoadingStepPerFrameFromTheTenth)
{
    int steps = 0;
    KXPScreenUi::setLoadingStepHook([&steps] { ++steps; });
    // The capture surrounds currentScene because that call builds the start screen, and the length
    // and launch image lines are printed while it is being built.
    kxtest::StdoutCapture capture;
    sg::SGScene* scene = controller->currentScene();
    ASSERT_NE(scene, nullptr);
    const std::string out = capture.finish();
    auto* start = dynamic_cast<KXPScreenUi*>(scene->getChildByTag(0));
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(keyOf(start), "KXPScreenStart");
    EXPECT_TRUE(start->isLoadingMode());
    // The landscape sample on a 1136-pixel-wide frame; the game has no launch image of its own.
    EXPECT_NE(out.find("[DARidevi] - LENGTH: 1136.000000\n"), std::string::npos) << out;
    EXPECT_NE(out.find("[DARidevi] - [KXPScreenUi] no launch image Default-568h@2x.png: the screen's background "
                       "shows\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(start->launchImage(), nullptr);
    EXPECT_FALSE(start->nodeList().empty()) << "the screen's own background";

    director->runWithScene(scene);
    for (int i = 0; i < 9; ++i) {
        scene->visit();
    }
    EXPECT_EQ(steps, 0);
    scene->visit();
    EXPECT_EQ(steps, 1) << "the tenth drawn frame";
    scene->visit();
    scene->visit();
    // Steps begin with the tenth frame and come once per frame, so after 12 frames there are 12 -
    // 9 = 3.
    EXPECT_EQ(steps, 3);
    EXPECT_EQ(start->loadingFrames(), 12);
    // Switching the mode off stops the steps; on again does not add a second image.
    start->setLoadingMode(false);
    scene->visit();
    EXPECT_EQ(steps, 3);
}

// Checks first which file name belongs to each frame length and whether it may be turned, then
// loads a real picture under one of those names and checks how it is placed.
TEST_F(ScreenUiTest, LaunchImageFromTheGameFolderCoversTheFrameTurnedForLandscape)
{
    bool rotatable = false;
    EXPECT_EQ(KXPScreenUi::launchImageForLength(1136, &rotatable), "Default-568h@2x.png");
    EXPECT_TRUE(rotatable);
    EXPECT_EQ(KXPScreenUi::launchImageForLength(2048, &rotatable), "Default@2x~ipad.png");
    EXPECT_FALSE(rotatable);
    EXPECT_EQ(KXPScreenUi::launchImageForLength(1792, &rotatable), "Default@2x.png");
    EXPECT_TRUE(rotatable);
    // The second argument may be null when the caller does not need to know whether the image can
    // be turned.
    EXPECT_EQ(KXPScreenUi::launchImageForLength(480, nullptr), "Default.png");
    EXPECT_EQ(KXPScreenUi::launchImageForLength(1024, nullptr), "Default~ipad.png");
    EXPECT_EQ(KXPScreenUi::launchImageForLength(1334, nullptr), "Default-667h@2x.png");
    EXPECT_EQ(KXPScreenUi::launchImageForLength(2208, nullptr), "Default-736h@3x.png");
    EXPECT_EQ(KXPScreenUi::launchImageForLength(2436, nullptr), "Default-2436h@3x.png");

    // A game folder that holds the launch image: copy one of the sample's pictures under that name.
    kxtest::TempDir folder;
    const std::string data = KXModelController::shared()->dataPath();
    std::string picture;
    // Directory order is unspecified, so any PNG may be picked. The size checks further down
    // therefore work from the picture's own measurements instead of fixed numbers.
    for (const auto& file : std::filesystem::directory_iterator(data + "/images")) {
        if (file.path().extension() == ".png") {
            picture = file.path().string();
            break;
        }
    }
    ASSERT_FALSE(picture.empty());
    std::filesystem::copy_file(picture, folder.file("Default-568h@2x.png"));
    KXModelController::shared()->setDataDirectory(folder.path());
    KXPScreenUi* start = KXPScreenUi::create();
    ASSERT_NE(start, nullptr);
    kxtest::StdoutCapture capture;
    start->setLoadingMode(true);
    const std::string out = capture.finish();
    // The model controller is shared, so the sample's folder is put back before the next assertion
    // gets a chance to end the test.
    KXModelController::shared()->setDataDirectory(data);
    ASSERT_NE(start->launchImage(), nullptr) << out;
    EXPECT_EQ(start->launchImage()->getParent(), start);
    EXPECT_FLOAT_EQ(start->launchImage()->getRotation(), -90.0f);
    EXPECT_NE(out.find("[DARidevi] - scale X: 1.000000 Y: 1.000000\n"), std::string::npos) << out;
    // Turned, its height lies along the frame's width: the scale makes one side cover the frame.
    const sg::SGSize size = start->launchImage()->getContentSize();
    const float scale = start->launchImage()->getScale();
    // Exactly one side has to fit, and the two checks after this make sure the other side is not
    // too short. On a frame of 1136 by 640, a picture of 100 by 100 needs scale 11.36: its height
    // covers 1136 and its width, also 1136, reaches past 640.
    EXPECT_TRUE(std::abs(size.height * scale - kWidth) < 0.01f || std::abs(size.width * scale - kHeight) < 0.01f)
        << size.width << " x " << size.height << " at " << scale;
    EXPECT_GE(size.height * scale + 0.01f, kWidth);
    EXPECT_GE(size.width * scale + 0.01f, kHeight);
}

// Walks the whole path from the start screen to a running world. Play is tapped twice, first with
// no factory set and then with the stub installed, so both the refused and the successful switch
// start from the same menu.
TEST_F(ScreenUiTest, FollowsPortsFromLoadToMenuToPlayIntoTheWorldWithItsHud)
{
    ASSERT_NO_FATAL_FAILURE(startAndLoad());
    KXPScreenUi* menu = runningUi();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(keyOf(menu), "Menu");
    EXPECT_EQ(controller->interfaceStack(), std::vector<std::string>({"Menu"})) << "the start screen left the stack";

    // Without a world factory the world cannot be shown: the menu logs, stays and takes buttons again.
    {
        kxtest::StdoutCapture capture;
        tap(568, 320);
        pastClose(menu);
        const std::string out = capture.finish();
        EXPECT_NE(out.find("[DARidevi] - [KXPScreenUi] no world scene for \"Play\" yet: the screen stays\n"),
                  std::string::npos)
            << out;
        EXPECT_NE(out.find("[DARidevi] - [Menu] no connection for \"Play\": the screen stays\n"), std::string::npos);
    }
    EXPECT_EQ(runningUi(), menu);
    // Back to idle means the close transition was undone. Without that the menu would stay visible
    // but ignore the second tap below.
    EXPECT_EQ(menu->transitionState(), KXPTransitionStateIdle);
    EXPECT_TRUE(controller->sceneName().empty()) << "nothing changed";

    installStubWorld();
    // Capturing starts before the tap because the HUD is created during the switch, and its button
    // registration line is checked at the end.
    kxtest::StdoutCapture capture;
    tap(568, 320);
    pastClose(menu);
    const std::string out = capture.finish();
    EXPECT_EQ(calls.worlds, std::vector<std::string>({"World1"}));
    EXPECT_EQ(calls.restarts, std::vector<int>({14})) << "a plain start restarts with 14";
    EXPECT_EQ(controller->sceneName(), "World1");
    EXPECT_EQ(controller->interfaceStack(), std::vector<std::string>({"HUD"}));
    // The menu has been replaced by now, so from here on the test works with the new world layer
    // and the interface child it carries.
    KXPScreen* world = KXPScreen::currentScreen();
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(controller->currentWorldScreen(), world);
    EXPECT_EQ(controller->currentSceneLayer(), nullptr) << "the stub is no game scene";
    KXPScreenUi* hud = runningUi();
    ASSERT_NE(hud, nullptr);
    EXPECT_EQ(keyOf(hud), "HUD");
    EXPECT_EQ(controller->currentUiScreen(), hud);
    EXPECT_EQ(calls.scoreResets, 1) << "the built world resets its scores";
    // The HUD's action button is bound twice, the second time with its log line.
    KXPObjectButton* boost = buttonNamed(hud, "Boost");
    ASSERT_NE(boost, nullptr);
    EXPECT_NE(out.find("[DARidevi] - ---------- register button with ID: " + std::to_string(boost->model()->id()) +
                       "\n"),
              std::string::npos)
        << out;
}

// Compares the callbacks bound to the buttons and also taps some of them, so a button with the
// right callback but no effect would still be noticed. The HUD, Pause and Game Over screens are
// visited in turn within one world.
TEST_F(ScreenUiTest, HudPauseAndGameOverBindTheirInterfaceKeys)
{
    ASSERT_NO_FATAL_FAILURE(startAndLoad());
    installStubWorld();
    tap(568, 320);
    pastClose(runningUi());
    KXPScreenUi* hud = runningUi();
    ASSERT_EQ(keyOf(hud), "HUD");
    settle(hud);

    // "kCharacterJumpButton" presses and releases code 5 into the input controller.
    KXPObjectButton* jump = buttonNamed(hud, "Jump");
    ASSERT_NE(jump, nullptr);
    EXPECT_EQ(jump->pressCallback(), SG_MENU_SELECTOR(KXPInputController::buttonJumpPressed));
    EXPECT_EQ(jump->releaseCallback(), SG_MENU_SELECTOR(KXPInputController::buttonJumpReleased));
    KXPInputController* input = KXPInputController::shared();
    int heard = 0;
    int target = 0;
    // The address of a local variable serves as the subscriber's identity. The handler refers to
    // another local, so it has to be unsubscribed before the test ends.
    input->subscribe(KXPInputActionJump, &target, [&heard](sg::SGObject*) { ++heard; }, 0);
    tap(kWidth - 140.0f, 80);
    EXPECT_EQ(heard, 2) << "the press and the release of code 5";
    input->unsubscribeAll(&target);
    KXPObjectButton* boost = buttonNamed(hud, "Boost");
    ASSERT_NE(boost, nullptr);
    EXPECT_EQ(boost->pressCallback(), SG_MENU_SELECTOR(KXPInputController::buttonActionPressed));

    // "kPauseButton" pauses the game scene with the button as sender, after the close transition.
    KXPObjectButton* pause = buttonNamed(hud, "Pause");
    ASSERT_NE(pause, nullptr);
    EXPECT_EQ(pause->activationCallback(), SG_MENU_SELECTOR(KXPScreenUi::pauseButtonAction));
    tap(kWidth - 140.0f, 580);
    pastClose(hud);
    EXPECT_EQ(calls.pauses, std::vector<std::string>({"Pause"}));

    // The Pause screen over the world: its "kBackButton" and "kRestartButton".
    hud->switchScreen("Pause", 0, 0, KXPScreenUi::SwitchAndPause, 0);
    EXPECT_EQ(calls.pauseRequests, std::vector<bool>({true}));
    KXPScreenUi* paused = runningUi();
    ASSERT_EQ(keyOf(paused), "Pause");
    EXPECT_EQ(buttonNamed(paused, "Back")->activationCallback(), SG_MENU_SELECTOR(KXPScreenUi::backButtonAction));
    EXPECT_EQ(buttonNamed(paused, "Restart")->activationCallback(),
              SG_MENU_SELECTOR(KXPScreenUi::restartButtonAction));
    settle(paused);
    // Starting the world already recorded a 14. Clearing the list makes the next check prove that
    // the Restart button sent its own.
    calls.restarts.clear();
    const int resetsBefore = calls.scoreResets;
    tap(568, 280);
    pastClose(paused);
    EXPECT_EQ(calls.restarts, std::vector<int>({14}));
    EXPECT_EQ(calls.scoreResets, resetsBefore + 1);

    // The Game Over screen's restart.
    controller->resetUiStack();
    // resetUiStack changes the controller's stack but not the layer on screen, so the interface
    // child is rebuilt by hand and the HUD fetched again.
    static_cast<StubWorld*>(controller->currentWorldScreen())->rebuildInterface();
    hud = runningUi();
    ASSERT_EQ(keyOf(hud), "HUD");
    hud->switchScreen("End", 0, 0, KXPScreenUi::SwitchKeepPause, 0);
    KXPScreenUi* over = runningUi();
    ASSERT_EQ(keyOf(over), "GameOver");
    EXPECT_EQ(buttonNamed(over, "Restart")->activationCallback(), SG_MENU_SELECTOR(KXPScreenUi::restartButtonAction));
    // The one request is the earlier SwitchAndPause; opening the Game Over screen must add neither
    // true nor false.
    EXPECT_EQ(calls.pauseRequests.size(), 1u) << "mode 2 keeps the pause state";
}

// Follows the stack in both settings: over a world, where the interface child is exchanged and the
// world stays, and without one, where each screen gets a scene of its own.
TEST_F(ScreenUiTest, InterfaceStackPushPopAndBack)
{
    ASSERT_NO_FATAL_FAILURE(startAndLoad());
    installStubWorld();
    tap(568, 320);
    pastClose(runningUi());
    KXPScreenUi* hud = runningUi();
    ASSERT_EQ(keyOf(hud), "HUD");

    // Over the world: HUD -> Pause pushes, the Back button pops through the game scene.
    hud->switchScreen("Pause", 0, 0, KXPScreenUi::SwitchKeepPause, 0);
    EXPECT_EQ(controller->interfaceStack(), std::vector<std::string>({"HUD", "Pause"}));
    EXPECT_EQ(controller->currentInterfaceIndex(), 1);
    KXPScreenUi* paused = runningUi();
    ASSERT_EQ(keyOf(paused), "Pause");
    settle(paused);
    tap(568, 380);
    pastClose(paused);
    EXPECT_EQ(calls.pops, 1);
    // Going back moves the index from 1 to 0 and does not shorten the list, so the index, not the
    // last entry, tells which screen is current.
    EXPECT_EQ(controller->currentInterfaceIndex(), 0);
    EXPECT_EQ(keyOf(runningUi()), "HUD");
    // The later entry stays until the next opening drops it.
    EXPECT_EQ(controller->interfaceStack().size(), 2u);
    EXPECT_TRUE(controller->openUiConnection("End", false));
    EXPECT_EQ(controller->interfaceStack(), std::vector<std::string>({"HUD", "GameOver"}));
    // The stack is HUD, GameOver with index 1. The first popUi succeeds and moves to 0, the second
    // finds nothing below and returns false, which makes the whole expression false.
    EXPECT_FALSE(controller->popUi() && controller->popUi()) << "never past the first entry";
    EXPECT_EQ(controller->currentInterfaceIndex(), 0);

    // Without a world: Menu -> Shop is a new stand-alone scene; the back key goes back to Menu.
    ASSERT_EQ(controller->navigate("", "Menu", KXPScreensController::ScoresRollback),
              KXPScreensController::NavigatePresent);
    runCurrentScene();
    KXPScreenUi* menu = runningUi();
    ASSERT_EQ(keyOf(menu), "Menu");
    settle(menu);
    tap(568, 220);
    pastClose(menu);
    KXPScreenUi* shop = runningUi();
    ASSERT_EQ(keyOf(shop), "Shop");
    EXPECT_EQ(controller->interfaceStack().back(), "Shop");
    // Remembering the index keeps the later check relative, so it does not depend on how many
    // entries lie below the menu.
    const int shopAt = controller->currentInterfaceIndex();
    settle(shop);
    {
        kxtest::StdoutCapture capture;
        shop->keyBackClicked();
        pastClose(shop);
        EXPECT_NE(capture.finish().find("[DARidevi] - [KXPScreenUi] keyBackClicked\n"), std::string::npos);
    }
    EXPECT_EQ(controller->currentInterfaceIndex(), shopAt - 1);
    EXPECT_EQ(keyOf(runningUi()), "Menu");
}

// A button's name is the port it follows, so renaming Play to a port that does not exist gives a
// switch that must fail after the close transition has begun.
TEST_F(ScreenUiTest, ButtonLeadingNowhereDoesNotLockTheScreen)
{
    ASSERT_NO_FATAL_FAILURE(startAndLoad());
    KXPScreenUi* menu = runningUi();
    ASSERT_EQ(keyOf(menu), "Menu");
    KXPObjectButton* play = buttonNamed(menu, "Play");
    ASSERT_NE(play, nullptr);
    play->model()->setName("Nowhere");
    int stateAfterTap = -1;
    std::string out;
    {
        kxtest::StdoutCapture capture;
        tap(568, 320);
        // Read straight after the tap, while the screen is closing. Once the frames in pastClose
        // have run the menu is idle again, and the check could not tell whether it had ever
        // closed.
        stateAfterTap = menu->transitionState();
        pastClose(menu);
        out = capture.finish();
    }
    EXPECT_EQ(stateAfterTap, KXPTransitionStateClose);
    EXPECT_NE(out.find("[DARidevi] - [Menu] no connection for \"Nowhere\": the screen stays\n"), std::string::npos)
        << out;
    play->model()->setName("Play");
    EXPECT_EQ(menu->transitionState(), KXPTransitionStateIdle);
    EXPECT_EQ(runningUi(), menu);
    // The next button works.
    tap(568, 220);
    pastClose(menu);
    EXPECT_EQ(keyOf(runningUi()), "Shop");
}

// Calls startFromButton directly instead of tapping, so the restart code is recorded before the
// call returns and no close animation has to be waited for.
TEST_F(ScreenUiTest, StartKeepScoresAndCheckpointChooseTheirRestartOperations)
{
    ASSERT_NO_FATAL_FAILURE(startAndLoad());
    installStubWorld();
    KXPScreenUi* menu = runningUi();
    KXPObjectButton* play = buttonNamed(menu, "Play");
    ASSERT_NE(play, nullptr);
    // The button's "Action" text selects the kind of start. This one must give 10, where an
    // ordinary start gives 14.
    objects_test::setText(*play->model(), "Action", "kStartKeepScores");
    menu->startFromButton(play->model());
    EXPECT_EQ(calls.restarts, std::vector<int>({10}));
    objects_test::setText(*play->model(), "Action", "");

    // From the world back to the menu, then a checkpoint start applies no restart.
    ASSERT_EQ(controller->navigate("", "Menu", 0), KXPScreensController::NavigatePresent);
    runCurrentScene();
    menu = runningUi();
    // Returning to the menu built a new screen, so the button pointer from the first half is out
    // of date and has to be looked up again.
    play = buttonNamed(menu, "Play");
    objects_test::setText(*play->model(), "Action", "kStartCheckpointButton");
    // Removes the 10 from the first start, so an empty list afterwards means that the checkpoint
    // start sent no restart at all.
    calls.restarts.clear();
    menu->startFromButton(play->model());
    EXPECT_TRUE(calls.restarts.empty());
    objects_test::setText(*play->model(), "Action", "");
}

TEST_F(ScreenUiTest, DestructionUnsubscribesEveryEntryOfTheScreen)
{
    ASSERT_NO_FATAL_FAILURE(startAndLoad());
    // Counted before the screen exists: its lock buttons listen too, and go with it.
    const std::size_t listenersBefore = KXLockStates::listenerCount();
    KXPScreenUi* screen = KXPScreenUi::create();
    ASSERT_NE(screen, nullptr);
    // This reference keeps the screen alive after the autorelease pool and the scene have let go.
    // It is paired with the release further down, which must be the last one for the destructor to
    // run there.
    screen->retain();
    switchFrame(); // the autorelease pool lets go: the screen is ours alone
    KXPInputController* input = KXPInputController::shared();
    input->subscribe(KXPInputActionJump, screen, [](sg::SGObject*) {}, 0);
    input->subscribe(KXPInputActionJump, screen, [](sg::SGObject*) {}, 0);
    input->subscribe(KXPInputActionShoot, screen, [](sg::SGObject*) {}, 0);
    KXLockStates::addListener(screen, [] {});
    KXLockStates::addListener(screen, [] {});
    // Subscribing twice to the same action gives two entries, so two for jump and one for shoot
    // make 3. Destruction has to remove the duplicates as well.
    EXPECT_EQ(input->subscriptionCount(screen), 3);
    // Kept as a plain address to look up subscriptions after the screen is destroyed; it must not
    // be dereferenced then.
    const void* gone = screen;
    // Its frame update holds it until it is cleaned up, as when it leaves its scene.
    director->getRunningScene()->addChild(screen, 5);
    screen->removeFromParentAndCleanup(true);
    // Leaving the scene does not unsubscribe anything, so all three entries are still there. They
    // go with the last release, which shows that the destructor does the work.
    EXPECT_EQ(input->subscriptionCount(gone), 3);
    screen->release();
    EXPECT_EQ(input->subscriptionCount(gone), 0);
    EXPECT_EQ(KXLockStates::listenerCount(), listenersBefore);
}

TEST_F(ScreenUiTest, ShareHidesTheInterfaceForOneFrameAndControlsCanBeTurnedOff)
{
    ASSERT_NO_FATAL_FAILURE(startAndLoad());
    KXPScreenUi* menu = runningUi();
    ASSERT_NE(menu, nullptr);
    kxtest::StdoutCapture capture;
    menu->shareButtonAction(nullptr);
    EXPECT_TRUE(menu->isSharePending());
    // update is called by hand to see each frame separately: the first call hides the interface,
    // the second takes the shared picture and shows the interface again.
    menu->update(kStep);
    EXPECT_FALSE(menu->isVisible()) << "hidden on the frame before the screenshot";
    menu->update(kStep);
    EXPECT_TRUE(menu->isVisible());
    EXPECT_FALSE(menu->isSharePending());
    const std::string out = capture.finish();
    const char* const lines[] = {"Share Button Action", "taking screenshot entrance",
                                 "taking screenshot entrance - GameField", "setting hide for taking screenshot",
                                 "Share from UI"};
    std::size_t at = 0;
    for (const char* line : lines) {
        // Each search begins where the previous line was found, so the lines must appear in this
        // order. The closing newline keeps "taking screenshot entrance" from matching the longer
        // line that starts with the same words.
        at = out.find(std::string("[DARidevi] - ") + line + "\n", at);
        EXPECT_NE(at, std::string::npos) << line << " in\n" << out;
        if (at == std::string::npos) {
            break;
        }
    }

    // Acts on the screen's buttons and on the shared input controller alike. It is switched on
    // again below, because the input controller outlives this screen.
    menu->setControlsEnabled(false);
    EXPECT_FALSE(buttonNamed(menu, "Play")->isEnabled());
    EXPECT_FALSE(KXPInputController::shared()->isEnabled());
    menu->setControlsEnabled(true);
    EXPECT_TRUE(buttonNamed(menu, "Play")->isEnabled());
    EXPECT_TRUE(KXPInputController::shared()->isEnabled());
}

// Covers two separate parts of the menu: resetting progress, which needs the argument true to do
// anything, and buying a character with coins from the global score entry.
TEST_F(ScreenUiTest, ResetProgressAndUnlockingACharacterWithCoins)
{
    ASSERT_NO_FATAL_FAILURE(startAndLoad());
    KXPScreenUi* menu = runningUi();
    ASSERT_NE(menu, nullptr);
    int notified = 0;
    int owner = 0;
    KXLockStates::addListener(&owner, [&notified] { ++notified; });
    KXPScoreStore::entry("World1").points.current = 5;
    menu->resetProgress(false);
    EXPECT_EQ(notified, 0);
    EXPECT_FALSE(KXPScoreStore::entries().empty());
    menu->resetProgress(true);
    EXPECT_EQ(notified, 1) << "the lock-state listeners hear the reset";
    EXPECT_EQ(KXPScoreStore::entry("World1").points.current, 0);
    // The listener refers to the local counter and has to be removed before that counter goes out
    // of scope.
    KXLockStates::removeListeners(&owner);

    KXPSettingsController* settings = KXPSettingsController::shared();
    ASSERT_FALSE(settings->isCharacterUnlocked(1));
    // Prices are compared with the whole coins exactly: a price one above the wallet, equal to it as
    // a float, buys nothing.
    const auto characters = KXModelController::shared()->getModels<KXModelAssetCharacter>();
    ASSERT_GE(characters.size(), 2u);
    auto* price = dynamic_cast<KXAttributeFloat*>(characters[1]->attribute("Price"));
    ASSERT_NE(price, nullptr);
    const float listed = price->value();
    // Floats of this size are 128 apart, so 2147483519 turned into a float rounds to 2147483520
    // and would seem to equal the price. Comparing whole coins shows that the wallet is one short.
    price->setValue(2147483520.0f, true);
    KXPScoreStore::global().coins.total = 2147483519;
    KXPScoreStore::global().coins.current = 2147483519;
    menu->unlockRandomCharacter();
    EXPECT_FALSE(settings->isCharacterUnlocked(1));
    EXPECT_EQ(KXPScoreStore::global().coins.total, 2147483519);
    // Puts the listed price back, since the purchase below counts on the character costing 10.
    price->setValue(listed, true);

    // A wallet of 15 buys the green runner (price 10): debited, unlocked, selected.
    KXPScoreStore::global().coins.total = 15;
    KXPScoreStore::global().coins.current = 15;
    menu->unlockRandomCharacter();
    EXPECT_TRUE(settings->isCharacterUnlocked(1));
    EXPECT_EQ(settings->selectedCharacter(), 1);
    // 15 - 10 leaves 5 in the total. The current amount was 15 too and may not exceed the total,
    // so it drops to 5 with it.
    EXPECT_EQ(KXPScoreStore::global().coins.total, 5);
    EXPECT_EQ(KXPScoreStore::global().coins.current, 5) << "capped at the new total";
    // Nothing left to buy: the not-enough-currency alert, nothing debited.
    menu->unlockRandomCharacter();
    EXPECT_EQ(KXPScoreStore::global().coins.total, 5);
    // The settings are shared, so the unlocked and selected character is reset for the tests that
    // follow.
    settings->reset(false);
}

TEST_F(ScreenUiTest, BackToButtonNavigatesAndTheGameSceneSwitchesThroughTheController)
{
    ASSERT_NO_FATAL_FAILURE(startAndLoad());
    installStubWorld();
    KXPScreenUi* menu = runningUi();
    KXPObjectButton* play = buttonNamed(menu, "Play");
    ASSERT_NE(play, nullptr);
    // A back-to button naming the world: a new scene with the world's "UI" screen.
    const std::shared_ptr<KXModelObjectButton> playModel = play->model();
    objects_test::setText(*playModel, "Back To", "World1");
    menu->backToButtonAction(play);
    pastClose(menu);
    objects_test::setText(*playModel, "Back To", "");
    EXPECT_EQ(controller->sceneName(), "World1");
    EXPECT_EQ(keyOf(runningUi()), "HUD");
    EXPECT_EQ(controller->startSectionId(), 0);

    // The game scene's screen jump: an interface port of the world opens over it; a port that leads
    // nowhere leaves the interface child taking buttons again.
    KXPScreen* world = controller->currentWorldScreen();
    ASSERT_NE(world, nullptr);
    KXPScreenUi* hud = runningUi();
    settle(hud);
    controller->switchScene(world, "Nowhere", false, 0, 0);
    pastClose(hud);
    // Had the HUD remained in its closing state it would take no more buttons, so any other state
    // is accepted here.
    EXPECT_NE(hud->transitionState(), KXPTransitionStateClose);
    const int rebuilds = calls.rebuilds;
    // Read before the switch, because the HUD is destroyed during the frames that follow. The
    // count uses the same rule as pastClose.
    const int closeFrames = hud->model()->closeAnimationFrames();
    controller->switchScene(world, "UI", false, 0, 0);
    frames(2 * closeFrames + 2); // the HUD is rebuilt: the old one is gone
    EXPECT_EQ(calls.rebuilds, rebuilds + 1) << "UI is an interface port of the world";
}

} // namespace
