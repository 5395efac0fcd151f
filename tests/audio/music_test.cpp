#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/engine/AudioEngine.h"
#include "audio/facade/SimpleAudioEngine.h"
#include "audio/music/AXAudioManager.h"
#include "audio/music/AXLongAudioSource.h"
#include "audio/music/SimpleAudioEngine.h"
#include "audio/session/AudioEngineSessionHandler.h"
#include "audio/session/AudioSession.h"
#include "engine/director/SGDirector.h"
#include "tests/audio/AudioTestSupport.h"
#include "tests/support/TempDir.h"

using sg::experimental::AudioEngine;
using sg::experimental::AudioEngineSessionHandler;
using sg::experimental::AudioSession;
using namespace audiotest;

namespace {

class MusicTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        ::SimpleAudioEngine::end();
        AudioEngine::end();
    }

    std::string tone(const std::string& name, double seconds)
    {
        const std::string path = dir.file(name);
        EXPECT_TRUE(writeTone(path, kMp3, 1, 22050, static_cast<std::int64_t>(seconds * 22050)));
        return path;
    }

    sgaudio::SimpleAudioEngine* music = sgaudio::SimpleAudioEngine::sharedEngine();
    kxtest::TempDir dir;
};

TEST_F(MusicTest, PlaysPausesResumesAndStops)
{
    EXPECT_FALSE(music->isBackgroundMusicPlaying()); // nothing loaded yet
    const std::string path = tone("music.mp3", 2.0);
    music->playBackgroundMusic(path.c_str(), true);
    EXPECT_TRUE(music->isBackgroundMusicPlaying());
    music->pauseBackgroundMusic();
    EXPECT_FALSE(music->isBackgroundMusicPlaying());
    music->resumeBackgroundMusic();
    EXPECT_TRUE(music->isBackgroundMusicPlaying());
    music->stopBackgroundMusic(true);
    music->resumeBackgroundMusic(); // only a paused music resumes
    EXPECT_FALSE(music->isBackgroundMusicPlaying());
}

TEST_F(MusicTest, SameFileRestartsTheSamePlayer)
{
    const std::string path = tone("music.mp3", 2.0);
    music->playBackgroundMusic(path.c_str(), false);
    AXLongAudioSource* channel = AXAudioManager::sharedManager()->backgroundMusic();
    MusicPlayer* player = channel->audioSourcePlayer();
    ASSERT_NE(player, nullptr);
    pumpFor(0.3);
    EXPECT_GT(player->currentTime(), 0.05);
    music->playBackgroundMusic(path.c_str(), false);
    EXPECT_EQ(channel->audioSourcePlayer(), player);
    EXPECT_LT(player->currentTime(), 0.05);
    // The rewound music plays on from its start at its own pace.
    pumpFor(0.3);
    EXPECT_GT(player->currentTime(), 0.05);
    EXPECT_LT(player->currentTime(), 0.8);
    const std::string other = tone("other.mp3", 1.0);
    music->playBackgroundMusic(other.c_str(), false);
    ASSERT_NE(channel->audioSourcePlayer(), nullptr);
    EXPECT_EQ(channel->audioSourcePlayer()->path(), other);
}

TEST_F(MusicTest, VolumeIsClamped)
{
    music->playBackgroundMusic(tone("music.mp3", 1.0).c_str(), true);
    const struct {
        float given;
        float stored;
    } cases[] = {{2.0f, 1.0f}, {-1.0f, 0.0f}, {0.4f, 0.4f}, {std::nanf(""), 1.0f}};
    for (const auto& c : cases) {
        music->setBackgroundMusicVolume(c.given);
        EXPECT_EQ(music->backgroundMusicVolume(), c.stored) << c.given;
    }
}

TEST_F(MusicTest, MusicThatPlayedOutIsNotPlayingAndTellsTheListener)
{
    int completions = 0;
    AXAudioManager::sharedManager()->setBackgroundMusicCompletionListener([&] { ++completions; });
    music->playBackgroundMusic(tone("short.mp3", 0.3).c_str(), false);
    EXPECT_TRUE(pumpUntil([&] { return completions == 1; }));
    EXPECT_FALSE(music->isBackgroundMusicPlaying());
}

TEST_F(MusicTest, LoopingMusicGoesOnPastItsEnd)
{
    music->playBackgroundMusic(tone("short.mp3", 0.2).c_str(), true);
    pumpFor(0.7);
    EXPECT_TRUE(music->isBackgroundMusicPlaying());
}

// A buffer holds a quarter second at the file's rate (a short looping file as many passes as fit),
// and music claiming a rate no device plays (2,000,000,000 frames a second) is refused: no player is made.
TEST_F(MusicTest, ABufferHoldsAQuarterSecondAndARateBeyondAnyDeviceIsRefused)
{
    const struct {
        const char* name;
        int rate;
        std::int64_t frames;
        std::int64_t chunkFrames; // 0: refused
    } cases[] = {
        {"fastest.wav", 768000, 4800, 192000},
        {"day.wav", 48000, 48000, 12000},
        {"blip.wav", 48000, 300, 12000},
        {"night.wav", 2000000000, 4800, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file(c.name);
        ASSERT_TRUE(writeTone(path, kWav, 1, c.rate, c.frames));
        music->playBackgroundMusic(path.c_str(), true);
        MusicPlayer* player = AXAudioManager::sharedManager()->backgroundMusic()->audioSourcePlayer();
        if (c.chunkFrames == 0) {
            EXPECT_EQ(player, nullptr);
            EXPECT_FALSE(music->isBackgroundMusicPlaying());
            continue;
        }
        ASSERT_NE(player, nullptr);
        EXPECT_EQ(player->chunkFrames(), c.chunkFrames);
        pumpFor(0.3);
        EXPECT_TRUE(music->isBackgroundMusicPlaying());
        music->pauseBackgroundMusic();
        EXPECT_FALSE(music->isBackgroundMusicPlaying());
    }
}

TEST_F(MusicTest, UnreadableMusicLeavesNoPlayer)
{
    const std::string fake = dir.write("fake.mp3", "plain text");
    music->playBackgroundMusic(fake.c_str(), true);
    EXPECT_EQ(AXAudioManager::sharedManager()->backgroundMusic()->state(), 1);
    EXPECT_EQ(AXAudioManager::sharedManager()->backgroundMusic()->audioSourcePlayer(), nullptr);
    EXPECT_FALSE(music->isBackgroundMusicPlaying());
    EXPECT_EQ(music->playEffect(fake.c_str(), false, 1.0f, 0.0f, 1.0f), ::SimpleAudioEngine::kNoBuffer);
}

// The session handler detaches and re-attaches the engine's context around interruptions.
TEST_F(MusicTest, SessionInterruptionsFollowTheApplicationState)
{
    ASSERT_TRUE(AudioEngine::ensureInitialized());
    std::vector<std::string> log;
    AudioSession::setLogSink([&](const std::string& line) { log.push_back(line); });
    AudioSession& session = AudioSession::shared();

    session.setApplicationState(AudioSession::ApplicationState::Background);
    session.beginInterruption();
    EXPECT_TRUE(AudioEngineSessionHandler::sessionInterrupted);
    EXPECT_EQ(alcGetCurrentContext(), nullptr);
    session.applicationDidBecomeActive();
    session.endInterruption();
    EXPECT_TRUE(AudioEngineSessionHandler::resumeOnBecomingActive);
    session.setApplicationState(AudioSession::ApplicationState::Active);
    session.applicationDidBecomeActive();
    EXPECT_NE(alcGetCurrentContext(), nullptr);

    session.beginInterruption();
    EXPECT_TRUE(AudioEngineSessionHandler::pauseOnResignActive);
    session.applicationWillResignActive();
    EXPECT_EQ(alcGetCurrentContext(), nullptr);
    sg::SGDirector::sharedDirector()->pause();
    session.endInterruption();
    EXPECT_NE(alcGetCurrentContext(), nullptr);
    EXPECT_FALSE(sg::SGDirector::sharedDirector()->isPaused());

    session.setRefusesCategory(true);
    session.setApplicationState(AudioSession::ApplicationState::Inactive);
    session.endInterruption();
    session.applicationDidBecomeActive();
    session.setRefusesCategory(false);
    AudioSession::setLogSink(nullptr);

    const std::vector<std::string> expected = {
        "AVAudioSessionInterruptionTypeBegan, application != UIApplicationStateActive, alcMakeContextCurrent(nullptr)",
        "UIApplicationDidBecomeActiveNotification",
        "Audio session is still interrupted, pause director!",
        "AVAudioSessionInterruptionTypeEnded, application != UIApplicationStateActive, resumeOnBecomingActive = true",
        "UIApplicationDidBecomeActiveNotification",
        "UIApplicationDidBecomeActiveNotification, alcMakeContextCurrent(s_ALContext)",
        "AVAudioSessionInterruptionTypeBegan, application == UIApplicationStateActive, pauseOnResignActive = true",
        "UIApplicationWillResignActiveNotification",
        "UIApplicationWillResignActiveNotification, alcMakeContextCurrent(nullptr)",
        "AVAudioSessionInterruptionTypeEnded, application == UIApplicationStateActive, alcMakeContextCurrent(s_ALContext)",
        "AVAudioSessionInterruptionTypeEnded, director was paused, try to resume it.",
        "AVAudioSessionInterruptionTypeEnded, application != UIApplicationStateActive, resumeOnBecomingActive = true",
        "UIApplicationDidBecomeActiveNotification",
        "UIApplicationDidBecomeActiveNotification, alcMakeContextCurrent(s_ALContext)",
        "Fail to set audio session.",
    };
    EXPECT_EQ(log, expected);
}

} // namespace
