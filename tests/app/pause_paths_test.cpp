// Every way into a pause of a run, each taken as the player takes it: a tap on the heads-up
// display's Pause button, the P key and the back key through the app's key routing, an event
// observer that pauses the world, the runner touching a screen jump that pauses it, a trip to the
// background through the application state tracker, and an alert shown by a button of the display.
#include <memory>
#include <string>

#include <box2d/box2d.h>
#include <gtest/gtest.h>

#include "app/AppDelegate.h"
#include "app/ApplicationStateTracker.h"
#include "app/KXPAppDelegate.h"
#include "app/KeyMap.h"
#include "app/KeyRouter.h"
#include "app/ShellAlertPresenter.h"
#include "description/models/objects/KXBaseModelObject.h"
#include "description/models/resources/KXModelSpriteContainer.h"
#include "description/models/screens/KXModelScreen.h"
#include "description/models/screens/KXNodeScene.h"
#include "description/models/screens/KXNodeUI.h"
#include "engine/director/SGDirector.h"
#include "player/objects/KXPInputController.h"
#include "player/objects/KXPObject.h"
#include "player/progress/KXPScoreStore.h"
#include "player/screens/KXPScreenScene.h"
#include "player/services/KXServices.h"
#include "tests/player/SampleGameFiles.h"
#include "tests/player/screens/RunningWorldFixture.h"
#include "tests/support/StdoutCapture.h"
#include "tools/sample_game/lib/SampleBuilder.h"

using kxtest::named;

namespace {

enum class Way { PauseButton, PKey, BackKey, Observer, ScreenJump, Background, Alert };

const char* nameOf(Way way)
{
    switch (way) {
    case Way::PauseButton: return "the Pause button";
    case Way::PKey: return "the P key";
    case Way::BackKey: return "the back key";
    case Way::Observer: return "an event observer";
    case Way::ScreenJump: return "a screen jump";
    case Way::Background: return "a trip to the background";
    case Way::Alert: return "an alert";
    }
    return "?";
}

// World1 with its heads-up display, on which an observer "Pause" pauses the world through the
// display's Pause port once the session's points reach 1000, and a button "Reset" (reset progress)
// asks first in an alert; the world's node has a port "Warp" to the pause screen, which a screen
// jump of that name made on the runner's place leads to. The alerts go to the shell's panel.
class PausePathsTest : public kxtest::RunningWorldFixture {
protected:
    void SetUp() override
    {
        RunningWorldFixture::SetUp();
        if (setUpStopped()) {
            return;
        }
        auto hud = named<KXModelScreen>("HUD");
        auto image = named<KXModelSpriteContainer>("Button Small");
        ASSERT_TRUE(hud && image);
        kxsample::Builder b;
        const std::shared_ptr<KXModel> observer = b.place(hud, "KXModelObjectEventObserver", "Pause", 0, 0);
        kxsample::Builder::set(observer, "Event Type", "kScoreSessionPoints");
        kxsample::Builder::set(observer, "Limit Number", 1000.0);
        kxsample::Builder::set(observer, "Pause Current World", "1");
        const std::shared_ptr<KXModel> reset = b.place(hud, "KXModelObjectButton", "Reset", kResetX, kResetY, 30);
        kxsample::Builder::refer(reset, "Image", image);
        kxsample::Builder::set(reset, "Action", "kResetButton");
        kxsample::Builder::port(named<KXNodeScene>("World1"), "Warp", named<KXNodeUI>("Pause"));
        jump = b.make("KXModelObjectScreenJump", "Warp");
        kxsample::Builder::set(jump, "Pause Current World", "1");
        alerts = std::make_shared<kx::ShellAlertPresenter>(false);
        KXServices::shared()->setAlertPresenter(alerts);
    }
    void TearDown() override
    {
        KXServices::shared()->setAlertPresenter(nullptr);
        if (director != nullptr) {
            director->resume();
        }
        RunningWorldFixture::TearDown();
    }

    // One frame as the shell runs it: an open alert holds the director paused first, and a paused
    // director's frame updates nothing; then the frame that switches to a presented scene.
    void frame()
    {
        alerts->holdGamePaused();
        if (director->isPaused()) {
            director->mainLoop();
            return;
        }
        DirectorFixture::frames(1);
        switchFrame();
    }
    // A key of the desktop, down or up, through the key map and the key router.
    static void key(SDL_Keycode sdlKey, bool down)
    {
        const kx::KeyCodes codes = kx::KeyMap::codesForKey(sdlKey);
        if (down) {
            kx::KeyRouter::keyDown(codes);
        } else {
            kx::KeyRouter::keyUp(codes);
        }
    }
    // The runner's body: it rises from a push, so that it moves while the world runs.
    static b2Body* pushedRunner(KXPScreenScene* world)
    {
        sg::SGArray* characters = world->inputController()->characters();
        auto* runner = characters != nullptr && characters->count() != 0
                           ? dynamic_cast<KXPObject*>(static_cast<sg::SGObject*>(characters->objectAtIndex(0)))
                           : nullptr;
        b2Body* body = runner != nullptr ? runner->getBody() : nullptr;
        if (body != nullptr) {
            body->SetLinearVelocity(b2Vec2(0.0f, 4.0f));
        }
        return body;
    }

    static constexpr float kResetX = 400.0f;
    static constexpr float kResetY = 580.0f;
    std::shared_ptr<KXModel> jump;
    std::shared_ptr<kx::ShellAlertPresenter> alerts;
};

// In the frame that first shows the pause screen (or the alert), whichever way the pause came, the
// run stands paused, its game objects stand (no action steps in that frame when the pause came
// before it, none from the next frame when it came during it; the runner's body stays where it is)
// and its sounds are paused in their objects, in the audio engine and at their OpenAL sources. An
// alert pauses the frames and the sounds under it, not the run itself. The pause screen's Back, or
// the alert's answer, lets everything go on.
TEST_F(PausePathsTest, EveryWayIntoAPauseStandsTheRunItsObjectsAndSoundsInTheFrameThatShowsIt)
{
    const struct {
        Way way;
        int hudCloseFrames;
    } rows[] = {
        {Way::PauseButton, 0}, {Way::PKey, 0},       {Way::BackKey, 0},    {Way::Observer, 0},  {Way::Observer, 6},
        {Way::ScreenJump, 0},  {Way::ScreenJump, 6}, {Way::Background, 0}, {Way::Alert, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << nameOf(row.way) << ", HUD close frames " << row.hudCloseFrames);
        ASSERT_TRUE(setHudCloseFrames(row.hudCloseFrames));
        KXPScreenScene* world = enterWorld();
        ASSERT_NE(world, nullptr);
        DirectorFixture::frames(10);
        ASSERT_TRUE(watch(world)) << soundState();
        const bool alert = row.way == Way::Alert;
        auto shown = [&] { return alert ? alerts->isOpen() : keyOf(world->interfaceScreen()) == "Pause"; };

        // The way taken; a key goes down a frame before it comes up, the pause coming with its release.
        for (const SDL_Keycode sdlKey : {SDLK_p, SDLK_ESCAPE}) {
            if ((row.way == Way::PKey && sdlKey == SDLK_p) || (row.way == Way::BackKey && sdlKey == SDLK_ESCAPE)) {
                key(sdlKey, true);
                frame();
            }
        }
        b2Body* body = pushedRunner(world);
        ASSERT_NE(body, nullptr);
        int steps = objectSteps();
        b2Vec2 at = body->GetPosition();
        kx::AppDelegate platform;
        kx::ApplicationStateTracker states(platform);
        std::unique_ptr<KXPAppDelegate> application;
        bool betweenFrames = true;
        {
            kxtest::StdoutCapture quiet;
            switch (row.way) {
            case Way::PauseButton:
                tap(kxtest::kWidth - 140.0f, 580.0f);
                break;
            case Way::PKey:
                key(SDLK_p, false);
                break;
            case Way::BackKey:
                key(SDLK_ESCAPE, false);
                break;
            case Way::Observer:
                KXPScoreStore::current().points.current = 1000;
                betweenFrames = false;
                break;
            case Way::ScreenJump: {
                sg::SGArray* characters = world->inputController()->characters();
                auto* runner = dynamic_cast<sg::SGNode*>(static_cast<sg::SGObject*>(characters->objectAtIndex(0)));
                kxsample::Builder::setPoint(jump, "Position", runner->getPositionX(), runner->getPositionY());
                ASSERT_NE(world->createObject(std::dynamic_pointer_cast<KXBaseModelObject>(jump), 0,
                                              sg::SGPoint(0.0f, 0.0f), false),
                          nullptr);
                betweenFrames = false;
                break;
            }
            case Way::Background:
                application = std::make_unique<KXPAppDelegate>();
                states.enterBackground();
                states.becomeActive();
                break;
            case Way::Alert:
                tap(kResetX, kResetY);
                break;
            }
            quiet.finish();
        }
        if (betweenFrames) {
            ASSERT_TRUE(shown()) << "the way shows its screen before the next frame";
        }
        // The frame that first shows it.
        int waited = 0;
        for (bool first = true; first || (!shown() && waited < 30); first = false) {
            if (!betweenFrames) {
                steps = objectSteps();
                at = body->GetPosition();
            }
            frame();
            ++waited;
        }
        ASSERT_TRUE(shown());
        // The observer's event is over: the display shown again after the pause asks for nothing.
        KXPScoreStore::current().points.current = 0;
        if (betweenFrames) {
            EXPECT_EQ(objectSteps(), steps) << "the objects stand in the frame that shows it";
            EXPECT_EQ(body->GetPosition().y, at.y) << "the runner stands in the frame that shows it";
        }
        if (alert) {
            EXPECT_TRUE(director->isPaused());
            EXPECT_EQ(soundState(), "object playing, engine paused, source paused");
        } else {
            EXPECT_TRUE(world->isPaused());
            EXPECT_EQ(soundState(), kSoundPaused);
        }
        steps = objectSteps();
        at = body->GetPosition();
        frame();
        EXPECT_EQ(objectSteps(), steps) << "the objects stand from the next frame on";
        EXPECT_EQ(body->GetPosition().y, at.y) << "the runner stands from the next frame on";

        // The way on: the pause screen's Back, or the alert's Cancel.
        {
            kxtest::StdoutCapture quiet;
            if (alert) {
                alerts->pressKey(kx::KeyMap::kBack);
            } else {
                tap(kxtest::kWidth / 2.0f, 380.0f);
            }
            quiet.finish();
        }
        steps = objectSteps();
        frame();
        EXPECT_FALSE(world->isPaused());
        EXPECT_EQ(objectSteps(), steps + 1) << "the objects run again";
        EXPECT_EQ(soundState(), kSoundPlaying);
    }
}

} // namespace
