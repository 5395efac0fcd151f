#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "audio/decoding/AudioDecoder.h"
#include "audio/engine/AudioEngine.h"
#include "audio/facade/SimpleAudioEngine.h"
#include "audio/music/AXAudioManager.h"
#include "audio/music/AXLongAudioSource.h"
#include "audio/music/MusicPlayer.h"
#include "audio/music/SimpleAudioEngine.h"
#include "audio/session/AudioEngineSessionHandler.h"
#include "audio/session/AudioSession.h"
#include "engine/director/SGDirector.h"
#include "tests/audio/AudioTestSupport.h"
#include "tests/audio/HeldDecoder.h"
#include "tests/support/TempDir.h"

using sg::experimental::AudioDecoder;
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

// The music player on a loopback device that the test renders: the test is the music's clock, so
// a render longer than the queued buffers is a thread held up past them.
class MusicLoopbackTest : public ::testing::Test {
protected:
    static constexpr double kSilence = 2.0; // the output's dither; a tone at half scale is thousands

    void SetUp() override
    {
        ASSERT_TRUE(AudioEngine::ensureInitialized());
        ASSERT_NE(output.device(), nullptr);
    }
    void TearDown() override
    {
        if (decoder) {
            decoder->release();
        }
        player.reset();
        AudioEngine::end();
    }

    // A looping player of a mono tone, read through a HeldDecoder (kept in decoder).
    void start(int rate, std::int64_t frames)
    {
        const std::string path = dir.file("music.wav");
        ASSERT_TRUE(writeTone(path, kWav, 1, rate, frames));
        std::unique_ptr<HeldDecoder> held(new HeldDecoder());
        ASSERT_TRUE(held->open(path));
        decoder = held.get();
        player = MusicPlayer::create(std::move(held), path, nullptr);
        ASSERT_NE(player, nullptr);
        player->setNumberOfLoops(-1);
        player->play();
        ASSERT_TRUE(soundsWithin(2.0));
    }

    // Renders 10 ms windows (with short waits) until one sounds.
    bool soundsWithin(double seconds)
    {
        return pumpUntil([&] { return output.renderRms(441) > kSilence; }, seconds);
    }

    LoopbackOutput output;
    kxtest::TempDir dir;
    HeldDecoder* decoder = nullptr;
    std::unique_ptr<MusicPlayer> player;
};

// The device plays two seconds at once, far past the three quarter-second buffers: the source runs
// dry and stops. The music, still meant to play, sounds again; a source that plays but is not
// rendered costs no decoding and its time stands.
TEST_F(MusicLoopbackTest, ASourceThatRanDryPlaysOn)
{
    start(LoopbackOutput::kRate, 3 * LoopbackOutput::kRate);
    for (int stall = 0; stall < 3; ++stall) {
        SCOPED_TRACE(stall);
        output.renderRms(2 * LoopbackOutput::kRate);
        EXPECT_TRUE(player->isPlaying());
        EXPECT_TRUE(soundsWithin(1.0)) << "the music stayed silent after its buffers ran dry";
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        const int reads = decoder->reads;
        const double time = player->currentTime();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_EQ(decoder->reads, reads) << "buffers decoded that nothing plays";
        EXPECT_NEAR(player->currentTime(), time, 0.001);
    }
}

// A looping file of 100 frames at 8 kHz (12.5 ms) fills each buffer with a quarter second of passes:
// half a second after the start it still sounds, and it sounds in every window of a second played
// at the pace of the wall clock, its time always within the file.
TEST_F(MusicLoopbackTest, ALoopShorterThanOneBufferSoundsOn)
{
    start(8000, 100);
    EXPECT_EQ(player->chunkFrames(), 2000);
    output.renderRms(LoopbackOutput::kRate / 2);
    EXPECT_GT(output.renderRms(LoopbackOutput::kRate / 10), kSilence);
    const auto begin = std::chrono::steady_clock::now();
    int rendered = 0;
    int silent = 0;
    int beyondTheEnd = 0; // times read past the file's length: a buffer's passes count from its start
    while (rendered < LoopbackOutput::kRate) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        const int due = std::min(LoopbackOutput::kRate, static_cast<int>(elapsed * LoopbackOutput::kRate));
        if (due > rendered && output.renderRms(due - rendered) <= kSilence) {
            ++silent;
        }
        beyondTheEnd += player->currentTime() > player->duration() ? 1 : 0;
        rendered = std::max(rendered, due);
    }
    EXPECT_EQ(silent, 0);
    EXPECT_EQ(beyondTheEnd, 0);
}

// While the thread's decode is held up, the main thread's calls return at once; once it goes on, the
// chunk read from the old position is dropped and the music plays from the new one.
TEST_F(MusicLoopbackTest, MainThreadCallsNeverWaitOnADecode)
{
    start(LoopbackOutput::kRate, 3 * LoopbackOutput::kRate);
    decoder->hold();
    output.renderRms(LoopbackOutput::kRate / 4 + 441); // one buffer played: the thread refills it
    ASSERT_TRUE(decoder->waitUntilAReadWaits());
    std::atomic<bool> returned{false};
    std::thread mainThread([&] {
        player->pause();
        player->setVolume(0.5f);
        player->currentTime();
        player->setCurrentTime(1.0);
        player->setNumberOfLoops(-1);
        player->play();
        returned = true;
    });
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!returned && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const bool waited = !returned;
    decoder->release();
    mainThread.join();
    EXPECT_FALSE(waited) << "a main-thread call waited on the decode";
    EXPECT_TRUE(soundsWithin(2.0));
    EXPECT_GE(player->currentTime(), 1.0);
    EXPECT_LT(player->currentTime(), 1.3);
}

} // namespace
