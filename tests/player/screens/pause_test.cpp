// The run's one pause state and what follows it: the game objects, the channel-1 sounds and the ads
// follow each pause and each resume once, at once where the pause comes through the scene's
// setPaused (the pause button, a screen jump) and at the next frame's start where an interface
// screen's switch sets it.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "description/models/screens/KXNodeScene.h"
#include "description/models/screens/KXNodeUI.h"
#include "player/objects/KXPInputController.h"
#include "player/screens/KXPScreenScene.h"
#include "player/screens/KXPScreensController.h"
#include "tests/player/SampleGameFiles.h"
#include "tests/player/screens/RunningWorldFixture.h"
#include "tools/sample_game/lib/SampleBuilder.h"

using kxtest::named;

namespace {

class PauseTest : public kxtest::RunningWorldFixture {
protected:
    // The pause screen's Back.
    void tapBack() { tap(kxtest::kWidth / 2.0f, 380.0f); }
    float runnerX(KXPScreenScene* world) const { return world->inputController()->trackedPoint().x; }
};

// A screen jump that pauses the world (its port "Warp" here leads to the pause screen) pauses the run,
// its game objects and its channel-1 sounds in the frame that brings the pause screen: from the next
// frame on nothing runs. Whether the jump comes at once (a HUD without close animation) or at the
// end of the HUD's close, inside the world's frame. Back resumes them with one ad.
TEST_F(PauseTest, AScreenJumpPausesTheRunItsObjectsAndSoundsInTheFrameItShowsThePauseScreen)
{
    kxsample::Builder::port(named<KXNodeScene>("World1"), "Warp", named<KXNodeUI>("Pause"));
    for (const int closeFrames : {0, 6}) {
        SCOPED_TRACE(testing::Message() << "HUD close frames " << closeFrames);
        ASSERT_TRUE(setHudCloseFrames(closeFrames));
        KXPScreenScene* world = enterWorld();
        ASSERT_NE(world, nullptr);
        DirectorFixture::frames(10);
        ASSERT_TRUE(watch(world));
        int steps = objectSteps();
        DirectorFixture::frames(1);
        ASSERT_EQ(objectSteps(), steps + 1) << "the objects run before the jump";

        world->switchScene("Warp", true, 0, KXPScreensController::ScoresSnapshot);
        int waited = 0;
        while (keyOf(world->interfaceScreen()) != "Pause" && waited < 30) {
            DirectorFixture::frames(1);
            ++waited;
        }
        ASSERT_EQ(keyOf(world->interfaceScreen()), "Pause");
        EXPECT_TRUE(world->isPaused());
        EXPECT_EQ(soundState(), kSoundPaused);
        steps = objectSteps();
        const float x = runnerX(world);
        DirectorFixture::frames(3);
        EXPECT_EQ(objectSteps(), steps) << "the objects stand from the first frame after the jump";
        EXPECT_FLOAT_EQ(runnerX(world), x) << "the world stands from the first frame after the jump";

        EXPECT_EQ(adsShownBy([&] { tapBack(); }), 1);
        EXPECT_FALSE(world->isPaused());
        EXPECT_EQ(soundState(), kSoundPlaying);
        steps = objectSteps();
        DirectorFixture::frames(1);
        EXPECT_EQ(objectSteps(), steps + 1);
    }
}

// Each pause and each resume reaches the objects, sounds and ads once, whichever way it comes: no
// frame repeats them, a resume of a running run shows no ad, and a switch's pause undone within its
// frame neither pauses anything nor shows an ad.
TEST_F(PauseTest, TheObjectsSoundsAndAdsFollowEachPauseAndResumeOnce)
{
    KXPScreenScene* world = enterWorld();
    ASSERT_NE(world, nullptr);
    DirectorFixture::frames(10);
    ASSERT_TRUE(watch(world));

    EXPECT_EQ(adsShownBy([&] { DirectorFixture::frames(5); }), 0) << "a running world shows none by itself";

    // The pause button's pause (the P key, the back key and the background's take the same way).
    EXPECT_EQ(adsShownBy([&] {
                  world->pauseGame(nullptr);
                  DirectorFixture::frames(5);
              }),
              0);
    EXPECT_EQ(soundState(), kSoundPaused);
    EXPECT_EQ(adsShownBy([&] {
                  tapBack();
                  DirectorFixture::frames(5);
              }),
              1);
    EXPECT_EQ(soundState(), kSoundPlaying);

    // A resume of the running run (a child screen's close) changes nothing.
    EXPECT_EQ(adsShownBy([&] {
                  world->resumeFromChildScreen();
                  DirectorFixture::frames(2);
              }),
              0);

    // A switch's pause and resume within one frame: nothing follows.
    const int steps = objectSteps();
    world->setPauseRequest(true);
    EXPECT_TRUE(world->isPaused());
    world->setPauseRequest(false);
    EXPECT_EQ(adsShownBy([&] { DirectorFixture::frames(2); }), 0);
    EXPECT_EQ(soundState(), kSoundPlaying);
    EXPECT_EQ(objectSteps(), steps + 2);

    // A switch's pause held over frames pauses them at the next frame's start; its resume shows one
    // ad there.
    world->setPauseRequest(true);
    DirectorFixture::frames(1);
    EXPECT_EQ(soundState(), kSoundPaused);
    const int paused = objectSteps();
    DirectorFixture::frames(3);
    EXPECT_EQ(objectSteps(), paused);
    EXPECT_EQ(adsShownBy([&] {
                  world->setPauseRequest(false);
                  DirectorFixture::frames(3);
              }),
              1);
    EXPECT_EQ(soundState(), kSoundPlaying);
}

} // namespace
