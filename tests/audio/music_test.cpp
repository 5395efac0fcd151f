#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "audio/decoding/AudioDecoder.h"
#include "audio/engine/AudioEngine.h"
#include "audio/facade/SimpleAudioEngine.h"
#include "audio/music/AXAudioManager.h"
#include "audio/music/AXLongAudioSource.h"
#include "audio/music/AXLongAudioSourceDelegate.h"
#include "audio/music/MusicPlayer.h"
#include "audio/music/SimpleAudioEngine.h"
#include "audio/session/AudioEngineSessionHandler.h"
#include "audio/session/AudioSession.h"
#include "engine/director/SGDirector.h"
#include "engine/platform/SGFileUtilsPosix.h"
#include "tests/audio/AudioTestSupport.h"
#include "tests/audio/HeldDecoder.h"
#include "tests/audio/ReadGate.h"
#include "tests/support/CurrentFolder.h"
#include "tests/support/StdoutCapture.h"
#include "tests/support/TempDir.h"

using sg::experimental::AudioDecoder;
using sg::experimental::AudioEngine;
using sg::experimental::AudioEngineSessionHandler;
using sg::experimental::AudioSession;
using namespace audiotest;

namespace {

constexpr double kSilence = 2.0; // the output's dither; a tone at half scale is thousands

// A mono 16-bit WAV of those samples (-1..1), repeated to that many frames.
bool writeSamples(const std::string& path, int rate, const std::vector<float>& samples, std::int64_t frames)
{
    SF_INFO info = {};
    info.channels = 1;
    info.samplerate = rate;
    info.format = kWav;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) {
        return false;
    }
    std::vector<float> all(static_cast<std::size_t>(frames));
    for (std::size_t i = 0; i < all.size(); ++i) {
        all[i] = samples[i % samples.size()];
    }
    sf_writef_float(file, all.data(), frames);
    sf_close(file);
    return true;
}

// Whether the thread of this process sleeps (waits in the kernel), as its /proc entry tells.
bool asleep(pid_t thread)
{
    std::ifstream stat("/proc/self/task/" + std::to_string(thread) + "/stat");
    std::string line;
    std::getline(stat, line);
    // "TID (NAME) STATE ...": the name may hold spaces and parentheses of its own.
    const std::size_t name = line.rfind(')');
    return name != std::string::npos && name + 2 < line.size() && line[name + 2] == 'S';
}

// The music through the game's facade, on a loopback device that the test renders: the test is the
// music's clock.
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

    // Renders that many steps of 0.1 s, each once the music's thread has taken in the step before (its
    // buffers refilled, a music played out ended) and followed by a frame (where a finish is told),
    // then lets the thread take in the last.
    ::testing::AssertionResult playSteps(int steps)
    {
        MusicPlayer* player = AXAudioManager::sharedManager()->backgroundMusic()->audioSourcePlayer();
        if (!player) {
            return ::testing::AssertionFailure() << "no music player";
        }
        for (int step = 0; step <= steps; ++step) {
            if (!passTakenIn(*player)) {
                return ::testing::AssertionFailure() << "the music's thread never ended a pass (step " << step << ")";
            }
            if (step < steps) {
                output.renderRms(LoopbackOutput::kRate / 10);
            }
            frame();
        }
        return ::testing::AssertionSuccess();
    }

    LoopbackOutput output;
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
    ASSERT_TRUE(playSteps(5));
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(music->isBackgroundMusicPlaying());
}

// A second rendered: five passes of the file, past the three buffers queued at the start.
TEST_F(MusicTest, LoopingMusicGoesOnPastItsEnd)
{
    music->playBackgroundMusic(tone("short.mp3", 0.2).c_str(), true);
    ASSERT_TRUE(playSteps(10));
    EXPECT_TRUE(music->isBackgroundMusicPlaying());
    EXPECT_GT(output.renderRms(441), kSilence);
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
        ASSERT_TRUE(playSteps(3));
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

// A sound named relatively is a resource of the game: decoded from under the resource root, never
// from the folder the player was started in, and its line names it as the game does.
TEST(AudioDecoderFiles, RelativeNamesAreOpenedAmongTheResourcesOnly)
{
    kxtest::TempDir game;
    kxtest::TempDir start;
    ASSERT_TRUE(writeTone(game.file("found.wav"), kWav, 1, 22050, 2205));
    ASSERT_TRUE(writeTone(start.file("stray.wav"), kWav, 1, 22050, 2205));
    sg::SGFileUtilsPosix::setResourceRoot(game.path());
    {
        const kxtest::CurrentFolder here(start.path());
        AudioDecoder found;
        EXPECT_TRUE(found.open("found.wav"));
        kxtest::StdoutCapture output;
        AudioDecoder stray;
        EXPECT_FALSE(stray.open("stray.wav"));
        EXPECT_EQ(output.finish(), "cannot read stray.wav: no such file\n");
    }
    sg::SGFileUtilsPosix::setResourceRoot("");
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
    void SetUp() override
    {
        ASSERT_TRUE(AudioEngine::ensureInitialized());
        ASSERT_NE(output.device(), nullptr);
    }
    void TearDown() override
    {
        if (gate) {
            gate->release();
        }
        player.reset();
        ::SimpleAudioEngine::end();
        AudioEngine::end();
    }

    // A looping player of a mono tone, read through a HeldDecoder (its reads pass through gate).
    void start(int rate, std::int64_t frames)
    {
        const std::string path = dir.file("music.wav");
        ASSERT_TRUE(writeTone(path, kWav, 1, rate, frames));
        startFile(path);
    }

    // A player of the file (looping by default), read through a HeldDecoder, once it sounds.
    void startFile(const std::string& path, long loops = -1)
    {
        gate = std::make_shared<ReadGate>();
        std::unique_ptr<HeldDecoder> held(new HeldDecoder(gate));
        ASSERT_TRUE(held->open(path));
        player = MusicPlayer::create(std::move(held), path, nullptr);
        ASSERT_NE(player, nullptr);
        player->setNumberOfLoops(loops);
        player->play();
        ASSERT_TRUE(soundsOnceTakenIn(*player));
    }

    // Once the music's thread has ended a pass begun after this call (what came before is taken in:
    // its buffers are filled and its source started), the next 10 ms rendered sound.
    ::testing::AssertionResult soundsOnceTakenIn(const MusicPlayer& music)
    {
        if (!passTakenIn(music)) {
            return ::testing::AssertionFailure() << "the music's thread never ended a pass";
        }
        const double rms = output.renderRms(441);
        if (rms > kSilence) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << "silent (RMS " << rms << ") once the music's thread had taken in "
                                             << "what came before";
    }

    LoopbackOutput output;
    kxtest::TempDir dir;
    // The reads of the player's decoder.
    std::shared_ptr<ReadGate> gate;
    std::unique_ptr<MusicPlayer> player;
};

// The device plays two seconds at once, far past the three quarter-second buffers: the source runs
// dry and stops. The music, still meant to play, sounds again; a source that plays but is not
// rendered costs no decoding over the thread's next passes and its time stands.
TEST_F(MusicLoopbackTest, ASourceThatRanDryPlaysOn)
{
    ASSERT_NO_FATAL_FAILURE(start(LoopbackOutput::kRate, 3 * LoopbackOutput::kRate));
    for (int stall = 0; stall < 3; ++stall) {
        SCOPED_TRACE(stall);
        output.renderRms(2 * LoopbackOutput::kRate);
        EXPECT_TRUE(player->isPlaying());
        EXPECT_TRUE(soundsOnceTakenIn(*player)) << "the music stayed silent after its buffers ran dry";
        const int reads = gate->passed();
        const double time = player->currentTime();
        for (int pass = 0; pass < 3; ++pass) {
            ASSERT_TRUE(passTakenIn(*player)) << "the music's thread never ended a pass";
        }
        EXPECT_EQ(gate->passed(), reads) << "buffers decoded that nothing plays";
        EXPECT_NEAR(player->currentTime(), time, 0.001);
    }
}

// A looping file no longer than a buffer is decoded once (a read of the whole file and the read that
// finds its end) and its passes fill every buffer from memory: 100 frames of a tone at 8 kHz (12.5 ms)
// and a single frame at 192 kHz (48,000 passes a buffer). Whenever the source starts, its three
// buffers are full: the next 0.7 s sound in every 10 ms window, the music's time always within the
// file. Only what is queued is rendered (past it the source runs dry and starts again full), so a
// thread held up on a busy machine makes no window silent.
TEST_F(MusicLoopbackTest, ALoopNoLongerThanABufferIsDecodedOnceAndFillsEveryBuffer)
{
    auto period = [](std::size_t frames, int periods) {
        std::vector<float> samples(frames);
        for (std::size_t i = 0; i < frames; ++i) {
            samples[i] = static_cast<float>(0.5 * std::sin(2.0 * M_PI * periods * static_cast<double>(i) / frames));
        }
        return samples;
    };
    const struct {
        const char* name;
        int rate;
        std::vector<float> samples;
        std::int64_t chunkFrames;
    } cases[] = {{"blip.wav", 8000, period(100, 5), 2000}, {"night.wav", 192000, {0.5f}, 48000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file(c.name);
        ASSERT_TRUE(writeSamples(path, c.rate, c.samples, static_cast<std::int64_t>(c.samples.size())));
        ASSERT_NO_FATAL_FAILURE(startFile(path));
        ASSERT_NE(player, nullptr);
        EXPECT_EQ(player->chunkFrames(), c.chunkFrames);
        for (int start = 0; start < 3; ++start) {
            int silent = 0;
            int beyondTheEnd = 0; // a buffer's passes count from its start
            for (int window = 0; window < 70; ++window) {
                silent += output.renderRms(441) <= kSilence ? 1 : 0;
                beyondTheEnd += player->currentTime() > player->duration() ? 1 : 0;
            }
            EXPECT_EQ(silent, 0) << "start " << start;
            EXPECT_EQ(beyondTheEnd, 0) << "start " << start;
            output.renderRms(LoopbackOutput::kRate); // past the queued buffers: the source runs dry
            ASSERT_TRUE(soundsOnceTakenIn(*player));
        }
        EXPECT_LE(gate->passed(), 2) << "the file was read again for its passes";
        player.reset();
        output.renderRms(882); // the output's fade of the source stopped with the player
    }
}

// A seek while the thread decodes: the chunk it read from the old place is never queued. The file
// sounds for its first second and is silent after; the thread's refill from the sounding part is held
// up while the music moves into the silent part, and from there on nothing sounds.
TEST_F(MusicLoopbackTest, AChunkReadBeforeASeekIsNeverHeard)
{
    const int rate = LoopbackOutput::kRate;
    std::vector<float> samples(static_cast<std::size_t>(3 * rate), 0.0f);
    for (int i = 0; i < rate; ++i) {
        samples[static_cast<std::size_t>(i)] = static_cast<float>(0.5 * std::sin(2.0 * M_PI * 440.0 * i / rate));
    }
    const std::string path = dir.file("half.wav");
    ASSERT_TRUE(writeSamples(path, rate, samples, 3 * rate));
    ASSERT_NO_FATAL_FAILURE(startFile(path));
    gate->hold();
    output.renderRms(rate / 4 + 441); // one buffer played: the thread refills it from 0.75 s on
    ASSERT_TRUE(gate->waitUntilAReadWaits()) << "the thread never read to refill a played buffer";
    player->setCurrentTime(2.0);
    gate->release();
    output.renderRms(882); // the output's fade of the source stopped by the seek
    // Once the thread has filled the buffers from the new place and started the source: 0.1 s of it.
    ASSERT_TRUE(passTakenIn(*player)) << "the music's thread never ended a pass";
    int sounding = 0;
    for (int window = 0; window < 10; ++window) {
        sounding += output.renderRms(441) > kSilence ? 1 : 0;
    }
    EXPECT_EQ(sounding, 0) << "sound from before the seek";
    EXPECT_GE(player->currentTime(), 2.1) << "the music did not play on from the new place";
}

// The same file again restarts the music on the same player, from its start: 0.5 s played, then the
// same file; the next 0.2 s rendered take it to 0.2 s, not on from where it was. Another file gets a
// player of its own.
TEST_F(MusicLoopbackTest, SameFileRestartsTheSamePlayer)
{
    const int rate = LoopbackOutput::kRate;
    const std::string path = dir.file("music.wav");
    ASSERT_TRUE(writeTone(path, kWav, 1, rate, 2 * rate));
    sgaudio::SimpleAudioEngine* music = sgaudio::SimpleAudioEngine::sharedEngine();
    music->playBackgroundMusic(path.c_str(), false);
    AXLongAudioSource* channel = AXAudioManager::sharedManager()->backgroundMusic();
    MusicPlayer* player = channel->audioSourcePlayer();
    ASSERT_NE(player, nullptr);
    ASSERT_TRUE(soundsOnceTakenIn(*player));
    output.renderRms(rate / 2); // within the three buffers queued when the source started
    EXPECT_GT(player->currentTime(), 0.45);
    music->playBackgroundMusic(path.c_str(), false);
    EXPECT_EQ(channel->audioSourcePlayer(), player);
    EXPECT_LT(player->currentTime(), 0.05);
    // The rewound music plays on from its start at its own pace: once it sounds again (at most a
    // window and the fade of the stopped source rendered meanwhile), 0.2 s rendered are 0.2 s played.
    output.renderRms(882); // the output's fade of the source stopped by the rewind
    ASSERT_TRUE(soundsOnceTakenIn(*player));
    output.renderRms(rate / 5);
    EXPECT_GE(player->currentTime(), 0.2);
    EXPECT_LT(player->currentTime(), 0.2 + 1323.0 / rate + 0.001);
    const std::string other = dir.file("other.wav");
    ASSERT_TRUE(writeTone(other, kWav, 1, rate, rate));
    music->playBackgroundMusic(other.c_str(), false);
    ASSERT_NE(channel->audioSourcePlayer(), nullptr);
    EXPECT_EQ(channel->audioSourcePlayer()->path(), other);
}

// The player goes (a music switch, the exit) while its thread reads a chunk that spans the end of the
// file: no read starts after the one under way, so the destructor returns as soon as that read does.
// The read is let go once the destructor waits in its join, that is once it has asked the thread to end.
TEST_F(MusicLoopbackTest, ThePlayerGoesOnceTheReadUnderWayReturns)
{
    // A frame longer than a buffer: every chunk after the first spans the file's end.
    ASSERT_NO_FATAL_FAILURE(start(LoopbackOutput::kRate, LoopbackOutput::kRate / 4 + 1));
    gate->hold();
    output.renderRms(LoopbackOutput::kRate / 4 + 441); // one buffer played: the thread refills it
    ASSERT_TRUE(gate->waitUntilAReadWaits()) << "the thread never read to refill a played buffer";
    const int started = gate->started();
    std::atomic<pid_t> endingThread{0};
    std::thread ending([&] {
        endingThread = gettid();
        player.reset();
    });
    // The ending thread can sleep nowhere but in the join: the player's thread, held in its read, holds
    // no lock the destructor takes.
    const bool joining = waitUntil([&] { return endingThread != 0 && asleep(endingThread); });
    gate->releaseOne();
    EXPECT_TRUE(waitUntil([&] { return gate->gone() || gate->started() > started; }));
    EXPECT_EQ(gate->started(), started) << "reads after the one under way";
    gate->release();
    ending.join();
    EXPECT_TRUE(joining) << "the destructor never waited for the thread";
    EXPECT_TRUE(gate->gone());
}

// A loop count set while the thread reads is taken as soon as that read returns, not after the thread
// slept out its 50 ms poll: a once-only music of three buffers is made endless while its thread reads
// on and finds the end, and the thread goes on from the start at once, its poll never run out.
TEST_F(MusicLoopbackTest, ALoopCountSetDuringAReadIsTakenOnceItReturns)
{
    const std::string path = dir.file("three.wav");
    ASSERT_TRUE(writeTone(path, kWav, 1, LoopbackOutput::kRate, 3 * LoopbackOutput::kRate / 4));
    ASSERT_NO_FATAL_FAILURE(startFile(path, 0));
    gate->hold();
    output.renderRms(LoopbackOutput::kRate / 4 + 441); // one buffer played: the thread reads on
    const int started = 4; // a read for each of the three buffers, then the one that finds the end
    ASSERT_TRUE(gate->waitUntilAReadWaits()) << "the thread never read to refill a played buffer";
    ASSERT_EQ(gate->started(), started) << "the thread did not read on after the three buffers";
    player->setNumberOfLoops(-1);
    // The thread waits in the held read: none of its polls runs meanwhile.
    const std::uint64_t ranOut = player->threadWaits().ranOut;
    gate->releaseOne(); // finds the end
    EXPECT_TRUE(gate->waitUntilStarted(started + 1)) << "the endless music stopped at the end of the file";
    EXPECT_EQ(player->threadWaits().ranOut, ranOut) << "the loop count was taken at the thread's next poll";
}

// Menu music looping, then a once-only music, and the other way round: a new player has its own loop
// count before its thread starts (the delegate, told of the new file once that thread runs, sees it),
// whatever the previous music's was. The once-only music of 100 ms sounds for one pass.
TEST_F(MusicLoopbackTest, EachMusicPlaysByItsOwnLoopCountFromItsFirstBuffer)
{
    struct LoopsSeen : AXLongAudioSourceDelegate {
        void cdAudioSourceFileDidChange(AXLongAudioSource* source) override
        {
            loops = source->audioSourcePlayer()->numberOfLoops();
        }
        long loops = 99;
    } seen;
    const std::string menu = dir.file("menu.wav");
    const std::string hud = dir.file("hud.wav");
    ASSERT_TRUE(writeTone(menu, kWav, 1, LoopbackOutput::kRate, LoopbackOutput::kRate / 10, 300.0));
    ASSERT_TRUE(writeTone(hud, kWav, 1, LoopbackOutput::kRate, LoopbackOutput::kRate / 10, 500.0));
    AXAudioManager* manager = AXAudioManager::sharedManager();
    AXLongAudioSource* channel = manager->backgroundMusic();
    for (const bool menuLoops : {true, false}) {
        SCOPED_TRACE(menuLoops);
        manager->playBackgroundMusic(menu, menuLoops);
        channel->setDelegate(&seen);
        manager->playBackgroundMusic(hud, !menuLoops);
        channel->setDelegate(manager);
        EXPECT_EQ(seen.loops, menuLoops ? 0 : -1);
        if (menuLoops) {
            ASSERT_TRUE(soundsOnceTakenIn(*channel->audioSourcePlayer()));
            int sounding = 1;
            for (int window = 0; window < 100; ++window) {
                sounding += output.renderRms(441) > kSilence ? 1 : 0;
            }
            EXPECT_LE(sounding, 12) << "windows of 10 ms the once-only music of 100 ms sounded";
        }
    }
}

// While the thread's decode is held up, the main thread's calls return at once; once it goes on, the
// chunk read from the old position is dropped and the music plays from the new one.
TEST_F(MusicLoopbackTest, MainThreadCallsNeverWaitOnADecode)
{
    ASSERT_NO_FATAL_FAILURE(start(LoopbackOutput::kRate, 3 * LoopbackOutput::kRate));
    gate->hold();
    output.renderRms(LoopbackOutput::kRate / 4 + 441); // one buffer played: the thread refills it
    ASSERT_TRUE(gate->waitUntilAReadWaits()) << "the thread never read to refill a played buffer";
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
    // Returned while the read is still held, or (waiting on it) never until the hang guard.
    const bool waited = !waitUntil([&] { return returned.load(); }, kHangGuard);
    gate->release();
    mainThread.join();
    EXPECT_FALSE(waited) << "a main-thread call waited on the decode";
    EXPECT_TRUE(soundsOnceTakenIn(*player));
    EXPECT_GE(player->currentTime(), 1.0);
    EXPECT_LT(player->currentTime(), 1.3);
}

} // namespace
