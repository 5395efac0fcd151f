#pragma once

#include <AL/al.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "audio/engine/AudioEngine.h"
#include "audio/engine/AudioEngineImpl.h"
#include "audio/sound/KXSound.h"
#include "audio/sound/KXSoundChannel.h"
#include "description/attributes/KXAttributeInt.h"
#include "description/models/resources/KXModelSound.h"
#include "description/models/screens/KXModelScreen.h"
#include "description/models/screens/KXBaseModelScreen.h"
#include "engine/actions/SGAction.h"
#include "engine/base/SGArray.h"
#include "engine/nodes/SGNode.h"
#include "engine/sprites/SGSprite.h"
#include "player/gameplay/KXPGameplaySettings.h"
#include "player/objects/KXPAnimationObject.h"
#include "player/objects/KXPInputController.h"
#include "player/objects/KXPInterfaceValues.h"
#include "player/objects/KXPObjectAsset.h"
#include "player/objects/KXPObjectImage.h"
#include "player/progress/KXPCheckpointStore.h"
#include "player/progress/KXPGameLoaded.h"
#include "player/progress/KXPScoreStore.h"
#include "player/progress/KXPSettingsController.h"
#include "player/screens/KXPGameFieldCamera.h"
#include "player/screens/KXPScreenScene.h"
#include "player/screens/KXPScreensController.h"
#include "tests/player/SampleGameFiles.h"
#include "tests/player/screens/ScreensFixture.h"
#include "tests/support/StdoutCapture.h"
#include "tests/support/TempDir.h"

namespace kxtest {

// Counts the frames in which the action manager steps it; never done.
class FrameCountingAction : public sg::SGAction {
public:
    bool isDone() override { return false; }
    void step(float) override { ++steps; }
    int steps = 0;
};

// World1 entered from the menu through the screens controller, with its HUD, as the player plays it,
// and what shows whether its game objects, channel-1 sounds and ads stand paused: a counting action
// on a sprite of a game object's image (it steps while the objects run), a looping channel-1 sound
// (paused only when its object, the audio engine and its OpenAL source all say so), and the world's
// ad log lines.
class RunningWorldFixture : public ScreensFixture {
protected:
    // The user's progress goes to the test's own folders.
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
        registerSampleAssetClasses();
        KXPInterfaceValues::setShared(&values);
        KXPScoreStore::clear();
        KXPCheckpointStore::clear();
        KXPGameplaySettings::shared()->setCurrentGameSpeed(0.0f);
        prepareGame();
        if (HasFatalFailure()) {
            return;
        }
        setGameLoaded(true);
        // Made now: its first load replaces the score table.
        KXPSettingsController::shared();
        startScreens();
    }
    // What a derived fixture changes in the loaded game before the progress is read.
    virtual void prepareGame() {}
    void TearDown() override
    {
        if (sound) {
            sound->stop();
            sound.reset();
        }
        if (counter != nullptr) {
            counter->release();
            counter = nullptr;
        }
        stopScreens();
        KXPSettingsController::destroy();
        setGameLoaded(false);
        KXPInterfaceValues::setShared(nullptr);
        KXPScoreStore::clear();
        KXPCheckpointStore::clear();
        KXPObjectAsset::resetHooks();
        DirectorFixture::TearDown();
    }

    // The menu's Play: World1 with its HUD.
    KXPScreenScene* enterWorld()
    {
        controller->reset();
        EXPECT_TRUE(controller->openUiConnection("Load", false));
        EXPECT_TRUE(controller->openSceneConnection("Play", true, KXPScreensController::ScoresRollback));
        runCurrentScene();
        DirectorFixture::frames(1);
        KXPScreenScene* world = runningWorld();
        EXPECT_NE(world, nullptr);
        if (world != nullptr) {
            EXPECT_EQ(keyOf(world->interfaceScreen()), "HUD");
        }
        return world;
    }
    // The HUD's close animation made that many frames long; false when it has none.
    static bool setHudCloseFrames(int frames)
    {
        auto hud = named<KXModelScreen>("HUD");
        auto* close = hud ? dynamic_cast<KXAttributeInt*>(hud->attribute("Close Animation Frames")) : nullptr;
        if (close == nullptr) {
            return false;
        }
        close->setValue(frames, true);
        return true;
    }

    // Puts the counting action on the first image sprite of a game object on the field and plays
    // the looping channel-1 sound, running frames until it sounds from its OpenAL source (it decodes
    // on a worker thread first; the wall clock only ends a wait for one that never comes); false
    // when there is no such sprite or the sound does not play.
    bool watch(KXPScreenScene* world)
    {
        sg::SGSprite* sprite = firstObjectSprite(world->camera());
        if (sprite == nullptr) {
            return false;
        }
        // A case that watches again (a table of runs) lets the last run's counter go first.
        if (counter != nullptr) {
            counter->release();
        }
        counter = new FrameCountingAction();
        sprite->runAction(counter);
        sound = std::make_unique<KXSound>(named<KXModelSound>("Coin"), kKXSoundChannelGame);
        sound->play(true, false);
        worldKey = world->model() ? world->model()->key() : std::string();
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!soundPlaying() && std::chrono::steady_clock::now() < end) {
            DirectorFixture::frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return soundPlaying();
    }
    // Frames in which the game objects ran since watch.
    int objectSteps() const { return counter != nullptr ? counter->steps : -1; }
    // Where the watched sound stands: its object's state, the audio engine's state of its id and
    // the state of the OpenAL source that plays it, as "object S, engine S, source S".
    std::string soundState() const
    {
        if (!sound) {
            return "no sound";
        }
        static const char* const objectStates[] = {"stopped", "playing", "paused"};
        static const char* const engineStates[] = {"starting", "playing", "paused"};
        const int engine = sg::experimental::AudioEngine::getState(sound->audioId());
        sg::experimental::AudioEngineImpl* impl = sg::experimental::AudioEngine::impl();
        const ALuint source = impl != nullptr ? impl->sourceOf(sound->audioId()) : 0;
        ALint al = 0;
        if (source != 0) {
            alGetSourcei(source, AL_SOURCE_STATE, &al);
        }
        std::string state = std::string("object ") + objectStates[sound->state()] + ", engine " +
                            (engine >= 0 && engine <= 2 ? engineStates[engine] : "none") + ", source ";
        switch (al) {
        case AL_PLAYING: return state + "playing";
        case AL_PAUSED: return state + "paused";
        case AL_STOPPED: return state + "stopped";
        case AL_INITIAL: return state + "initial";
        default: return state + "none";
        }
    }
    static constexpr const char* kSoundPaused = "object paused, engine paused, source paused";
    static constexpr const char* kSoundPlaying = "object playing, engine playing, source playing";
    bool soundPaused() const { return soundState() == kSoundPaused; }
    bool soundPlaying() const { return soundState() == kSoundPlaying; }
    // The ads the world showed while doing what.
    template <class F>
    int adsShownBy(F what)
    {
        StdoutCapture capture;
        what();
        const std::string& out = capture.finish();
        const std::string line = "[" + worldKey + "] banner: ";
        int count = 0;
        for (std::size_t at = out.find(line); at != std::string::npos; at = out.find(line, at + 1)) {
            ++count;
        }
        return count;
    }

    TempDir dir;
    NoValues values;

private:
    static sg::SGSprite* firstObjectSprite(sg::SGNode* node)
    {
        if (node == nullptr || node->getChildren() == nullptr) {
            return nullptr;
        }
        sg::SGArray* children = node->getChildren();
        for (unsigned int i = 0; i < children->count(); ++i) {
            auto* child = static_cast<sg::SGNode*>(children->objectAtIndex(i));
            if (auto* animation = dynamic_cast<KXPAnimationObject*>(child)) {
                for (const auto& entry : animation->nodes()) {
                    auto* image = dynamic_cast<KXPObjectImage*>(entry.second);
                    if (image != nullptr && image->getChildren() != nullptr && image->getChildren()->count() != 0) {
                        if (auto* sprite = dynamic_cast<sg::SGSprite*>(image->getChildren()->objectAtIndex(0))) {
                            return sprite;
                        }
                    }
                }
            }
            if (sg::SGSprite* found = firstObjectSprite(child)) {
                return found;
            }
        }
        return nullptr;
    }

    FrameCountingAction* counter = nullptr;
    std::unique_ptr<KXSound> sound;
    std::string worldKey;
};

} // namespace kxtest
