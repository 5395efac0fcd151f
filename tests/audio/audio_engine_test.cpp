#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "audio/engine/AudioCache.h"
#include "audio/engine/AudioEngine.h"
#include "audio/engine/AudioEngineImpl.h"
#include "audio/engine/AudioPlayer.h"
#include "tests/audio/AudioTestSupport.h"
#include "tests/audio/HeldDecoder.h"
#include "tests/audio/ReadGate.h"
#include "tests/support/StdoutCapture.h"
#include "tests/support/TempDir.h"

using sg::experimental::AudioEngine;
using sg::experimental::AudioLimitProfile;
using namespace audiotest;

namespace {

// The engine on a loopback device that the test renders: a sound plays only as far as the test
// renders it.
class AudioEngineTest : public ::testing::Test {
protected:
    void TearDown() override { AudioEngine::end(); }

    // A mono 22050 Hz WAV tone of the given length.
    std::string tone(const std::string& name, double seconds)
    {
        const std::string path = dir.file(name);
        EXPECT_TRUE(writeTone(path, kWav, 1, 22050, static_cast<std::int64_t>(seconds * 22050)));
        return path;
    }

    // When a test sets a value on an id that is starting: before its start (its file still decoding,
    // the source not yet set up), or while the start is under way.
    enum class Moment { BeforeItsStart, WhileStarting };

    // Plays a file not decoded before (so it starts on a decoding thread) with its decode held. Before
    // its start, calls set(id, 0) once while the decode is held, then lets the decode go. While
    // starting, lets the decode go and calls set(id, step) now and then until the player has started,
    // so that the last call mostly lands while the start is under way. Returns the id once playing, -1
    // on a failure.
    int setWhileStarting(const std::string& path, bool loop, float volume, Moment moment,
                         const std::function<void(int, int)>& set)
    {
        if (!AudioEngine::ensureInitialized()) {
            ADD_FAILURE() << "no audio engine";
            return -1;
        }
        auto gate = std::make_shared<ReadGate>();
        AudioEngine::impl()->decoderFactory = [gate] { return std::make_unique<HeldDecoder>(gate); };
        gate->hold();
        const int id = AudioEngine::play2d(path, loop, volume);
        if (id == -1 || !gate->waitUntilAReadWaits()) {
            ADD_FAILURE() << "the start was refused or its decode never came";
            return -1;
        }
        const sg::experimental::AudioPlayer* player = AudioEngine::impl()->playerOf(id);
        if (moment == Moment::BeforeItsStart) {
            set(id, 0);
        }
        gate->release();
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(kHangGuard);
        for (int step = 0; moment == Moment::WhileStarting && !player->isStarted() &&
                           std::chrono::steady_clock::now() < end;
             ++step) {
            set(id, step);
            // A short spell between two calls: the start may end meanwhile, past the last one.
            for (int look = 0; look < 200 && !player->isStarted(); ++look) {
            }
        }
        const auto playing = [id] { return AudioEngine::getState(id) == AudioEngine::kStatePlaying; };
        if (!pumpUntil(playing)) {
            ADD_FAILURE() << "the sound never started playing";
            return -1;
        }
        return id;
    }

    LoopbackOutput output;
    kxtest::TempDir dir;
};

TEST_F(AudioEngineTest, IdsCountUpAndAreNeverReused)
{
    const std::string path = tone("a.wav", 1.0);
    EXPECT_EQ(AudioEngine::play2d(path), 0);
    EXPECT_EQ(AudioEngine::play2d(path), 1);
    AudioEngine::stop(0);
    AudioEngine::stopAll();
    EXPECT_EQ(AudioEngine::play2d(path), 2);
    EXPECT_EQ(AudioEngine::play2d(dir.file("missing.wav")), -1);
    EXPECT_EQ(AudioEngine::play2d(path), 3);
}

TEST_F(AudioEngineTest, TwentyFifthStartIsRefused)
{
    const std::string path = tone("a.wav", 2.0);
    for (int i = 0; i < 24; ++i) {
        ASSERT_EQ(AudioEngine::play2d(path, true), i);
    }
    EXPECT_EQ(AudioEngine::play2d(path), -1);
    EXPECT_EQ(AudioEngine::impl()->sourcesInUse(), 24);
    AudioEngine::stop(5);
    EXPECT_EQ(AudioEngine::play2d(path), 24);
}

TEST_F(AudioEngineTest, StatesFollowStartPauseAndResume)
{
    const std::string path = tone("a.wav", 1.0);
    const int id = AudioEngine::play2d(path, true);
    EXPECT_EQ(AudioEngine::getState(id), AudioEngine::kStateStarting);
    ASSERT_TRUE(pumpUntil([&] { return AudioEngine::getState(id) == AudioEngine::kStatePlaying; }));
    AudioEngine::pause(id);
    EXPECT_EQ(AudioEngine::getState(id), AudioEngine::kStatePaused);
    AudioEngine::resume(id);
    EXPECT_EQ(AudioEngine::getState(id), AudioEngine::kStatePlaying);
    AudioEngine::stop(id);
    EXPECT_EQ(AudioEngine::getState(id), -1);
    AudioEngine::resume(id); // forgotten ids are ignored
    EXPECT_EQ(AudioEngine::getVolume(id), 0.0f);
    EXPECT_FALSE(AudioEngine::isLoop(id));
}

// A pauseAll and resumeAll pair (the application's trip to the background) leaves every id as it
// was before it: only what the pair paused comes back, and what its owner did in between stands.
TEST_F(AudioEngineTest, ResumeAllBringsBackOnlyWhatPauseAllPausedAndStillStandsPaused)
{
    const std::string path = tone("a.wav", 1.0);
    using Step = void (*)(int);
    const Step none = [](int) {};
    const Step pause = [](int id) { AudioEngine::pause(id); };
    const Step resume = [](int id) { AudioEngine::resume(id); };
    const Step resumeThenPause = [](int id) {
        AudioEngine::resume(id);
        AudioEngine::pause(id);
    };
    const Step stop = [](int id) { AudioEngine::stop(id); };
    const Step pauseAllAgain = [](int) { AudioEngine::pauseAll(); };
    const struct {
        const char* name;
        Step before; // by the id's owner, before pauseAll
        Step during; // between pauseAll and resumeAll
        int state;   // after resumeAll
    } cases[] = {
        {"playing", none, none, AudioEngine::kStatePlaying},
        {"paused before", pause, none, AudioEngine::kStatePaused},
        {"paused before, resumed by its owner during", pause, resume, AudioEngine::kStatePlaying},
        {"resumed by its owner during", none, resume, AudioEngine::kStatePlaying},
        {"resumed and paused again by its owner during", none, resumeThenPause, AudioEngine::kStatePaused},
        {"paused by its owner during", none, pause, AudioEngine::kStatePaused},
        {"stopped during", none, stop, -1},
        {"second pauseAll during", none, pauseAllAgain, AudioEngine::kStatePlaying},
        {"paused before, second pauseAll during", pause, pauseAllAgain, AudioEngine::kStatePaused},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int id = AudioEngine::play2d(path, true);
        ASSERT_TRUE(pumpUntil([&] { return AudioEngine::getState(id) == AudioEngine::kStatePlaying; }, kHangGuard));
        const ALuint source = AudioEngine::impl()->sourceOf(id);
        c.before(id);
        AudioEngine::pauseAll();
        EXPECT_NE(AudioEngine::getState(id), AudioEngine::kStatePlaying);
        c.during(id);
        AudioEngine::resumeAll();
        EXPECT_EQ(AudioEngine::getState(id), c.state);
        if (c.state != -1) {
            ALint alState = 0;
            alGetSourcei(source, AL_SOURCE_STATE, &alState);
            EXPECT_EQ(alState, c.state == AudioEngine::kStatePlaying ? AL_PLAYING : AL_PAUSED);
        }
        AudioEngine::stop(id);
    }
}

// A sound paused while it starts, by its owner, by pauseAll (the trip to the background) or both,
// starts paused: the engine says paused, its source stands paused and nothing sounds; the matching
// resume plays it. "Starting" is a file whose first decode is held at its first read, or (decoded
// before) one that started at once but whose start is marked only at the next frame. A resume or a
// stop before the decode ends leaves it starting to play, or never.
TEST_F(AudioEngineTest, ASoundPausedWhileStartingStartsPausedAndItsResumePlaysIt)
{
    using Step = void (*)(int);
    const Step none = [](int) {};
    const Step pause = [](int id) { AudioEngine::pause(id); };
    const Step resume = [](int id) { AudioEngine::resume(id); };
    const Step pauseAll = [](int) { AudioEngine::pauseAll(); };
    const Step resumeAll = [](int) { AudioEngine::resumeAll(); };
    const Step pauseAllThenPause = [](int id) {
        AudioEngine::pauseAll();
        AudioEngine::pause(id);
    };
    const Step pauseThenResume = [](int id) {
        AudioEngine::pause(id);
        AudioEngine::resume(id);
    };
    const Step pauseAllThenResumeAll = [](int) {
        AudioEngine::pauseAll();
        AudioEngine::resumeAll();
    };
    const Step pauseThenStop = [](int id) {
        AudioEngine::pause(id);
        AudioEngine::stop(id);
    };
    const int starting = AudioEngine::kStateStarting;
    const int playing = AudioEngine::kStatePlaying;
    const int paused = AudioEngine::kStatePaused;
    const struct {
        const char* name;
        bool decodedBefore;
        bool streamed;
        Step whileStarting;
        int stateWhileStarting;
        int stateStarted; // once started
        Step after;
        int stateAfter;
    } cases[] = {
        {"owner's pause, owner's resume", false, false, pause, paused, paused, resume, playing},
        {"owner's pause of a stream, owner's resume", false, true, pause, paused, paused, resume, playing},
        {"pauseAll, resumeAll", false, false, pauseAll, paused, paused, resumeAll, playing},
        {"owner's pause, resumeAll leaves it", false, false, pause, paused, paused, resumeAll, paused},
        {"pauseAll then owner's pause, resumeAll leaves it", false, false, pauseAllThenPause, paused, paused,
         resumeAll, paused},
        {"pauseAll, owner's resume", false, false, pauseAll, paused, paused, resume, playing},
        {"decoded before: owner's pause, owner's resume", true, false, pause, paused, paused, resume, playing},
        {"decoded before: pauseAll, resumeAll", true, false, pauseAll, paused, paused, resumeAll, playing},
        {"owner's pause and resume before the decode ends", false, false, pauseThenResume, starting, playing, none,
         playing},
        {"pauseAll and resumeAll before the decode ends", false, false, pauseAllThenResumeAll, starting, playing,
         none, playing},
        {"owner's pause, then stop", false, false, pauseThenStop, -1, -1, none, -1},
    };
    // The engine's state of the id, its source's state and whether anything sounds agree.
    const auto expectState = [&](int id, ALuint source, int state) {
        EXPECT_EQ(AudioEngine::getState(id), state);
        ALint alState = 0;
        alGetSourcei(source, AL_SOURCE_STATE, &alState);
        if (state == playing) {
            EXPECT_EQ(alState, AL_PLAYING);
        } else if (state == paused) {
            EXPECT_EQ(alState, AL_PAUSED);
        } else {
            EXPECT_TRUE(alState == AL_INITIAL || alState == AL_STOPPED) << alState;
        }
        // Past the fade a pause may leave (the first 10 ms).
        output.renderRms(441);
        const double rms = output.renderRms(2205);
        if (state == playing) {
            EXPECT_GT(rms, 100.0);
        } else {
            EXPECT_LT(rms, 2.0);
        }
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(AudioEngine::ensureInitialized());
        auto gate = std::make_shared<ReadGate>();
        AudioEngine::impl()->decoderFactory = [gate] { return std::make_unique<HeldDecoder>(gate); };
        // A whole-decoded file, or one of more than 1 MiB of PCM that streams.
        const std::string path = tone("tone" + std::to_string(index++) + ".wav", c.streamed ? 30.0 : 1.0);
        if (c.decodedBefore) {
            ASSERT_TRUE(loadCache(path).ok);
        } else {
            gate->hold();
        }
        // Posted after the id's start is marked, when the decode ends (or at once, decoded before).
        bool loaded = false;
        AudioEngine::impl()->prepareCache(path, [&loaded](bool) { loaded = true; });
        const int id = AudioEngine::play2d(path, true);
        ASSERT_NE(id, -1);
        const ALuint source = AudioEngine::impl()->sourceOf(id);
        if (!c.decodedBefore) {
            ASSERT_TRUE(gate->waitUntilAReadWaits());
        }
        EXPECT_EQ(AudioEngine::getState(id), starting);
        c.whileStarting(id);
        EXPECT_EQ(AudioEngine::getState(id), c.stateWhileStarting);
        gate->release();
        ASSERT_TRUE(pumpUntil([&] { return loaded; }));
        expectState(id, source, c.stateStarted);
        c.after(id);
        expectState(id, source, c.stateAfter);
        AudioEngine::stop(id);
    }
}

// The last volume set on an id while it starts reaches its source: one set before its start (kept for
// the start to read), and the last of those set while the start is under way, whether the start read
// the volume before it or not (a few starts, as the moment of the last one varies).
TEST_F(AudioEngineTest, AVolumeSetWhileASoundStartsReachesItsSource)
{
    const struct {
        const char* name;
        bool streamed;
        Moment moment;
        int starts;
    } cases[] = {
        {"decoded at once, set before its start", false, Moment::BeforeItsStart, 1},
        {"streamed, set before its start", true, Moment::BeforeItsStart, 1},
        {"decoded at once, set while starting", false, Moment::WhileStarting, 20},
        {"streamed, set while starting", true, Moment::WhileStarting, 5},
    };
    int index = 0;
    for (const auto& c : cases) {
        for (int start = 0; start < c.starts; ++start) {
            SCOPED_TRACE(std::string(c.name) + ", start " + std::to_string(start));
            const std::string path = tone("volume" + std::to_string(index++) + ".wav", c.streamed ? 30.0 : 1.0);
            float volume = 0.9f; // the start may end before the first volume set
            const int id = setWhileStarting(path, true, volume, c.moment, [&volume](int sound, int step) {
                volume = 0.1f + 0.001f * static_cast<float>(step % 500);
                AudioEngine::setVolume(sound, volume);
            });
            ASSERT_NE(id, -1);
            ALfloat gain = -1.0f;
            alGetSourcef(AudioEngine::impl()->sourceOf(id), AL_GAIN, &gain);
            EXPECT_EQ(gain, volume);
            AudioEngine::stop(id);
        }
    }
}

// The same for the loop flag of a file decoded at once, whose start sets the source's looping from the
// flag (a streamed one reads the flag each chunk): the source loops as the last flag set.
TEST_F(AudioEngineTest, ALoopFlagSetWhileASoundStartsReachesItsSource)
{
    const struct {
        const char* name;
        Moment moment;
        int starts;
    } cases[] = {
        {"set before its start", Moment::BeforeItsStart, 1},
        {"set while starting", Moment::WhileStarting, 20},
    };
    int index = 0;
    for (const auto& c : cases) {
        for (int start = 0; start < c.starts; ++start) {
            SCOPED_TRACE(std::string(c.name) + ", start " + std::to_string(start));
            bool loop = false; // the start may end before the first flag set
            const int id = setWhileStarting(tone("loop" + std::to_string(index++) + ".wav", 1.0), loop, 0.9f, c.moment,
                                            [&loop](int sound, int) {
                                                loop = !loop;
                                                AudioEngine::setLoop(sound, loop);
                                            });
            ASSERT_NE(id, -1);
            ALint looping = -1;
            alGetSourcei(AudioEngine::impl()->sourceOf(id), AL_LOOPING, &looping);
            EXPECT_EQ(looping, loop ? AL_TRUE : AL_FALSE);
            AudioEngine::stop(id);
        }
    }
}

TEST_F(AudioEngineTest, FinishCallbacksRunOnTheMainThreadOnlyForSoundsThatRanOut)
{
    const std::string shortPath = tone("short.wav", 0.05);
    const std::string longPath = tone("long.wav", 3.0);
    std::vector<std::string> log;
    const int stopped = AudioEngine::play2d(longPath);
    const int ended = AudioEngine::play2d(shortPath);
    AudioEngine::setFinishCallback(stopped, [&](int id, const std::string&) { log.push_back("stopped " + std::to_string(id)); });
    AudioEngine::setFinishCallback(ended, [&](int id, const std::string& file) {
        EXPECT_EQ(file, shortPath);
        log.push_back("ended " + std::to_string(id));
    });
    ASSERT_TRUE(pumpUntil([&] {
        return AudioEngine::getState(stopped) == AudioEngine::kStatePlaying &&
               AudioEngine::getState(ended) == AudioEngine::kStatePlaying;
    }));
    AudioEngine::stop(stopped);
    output.renderRms(LoopbackOutput::kRate / 10); // the short sound plays out
    frame();
    EXPECT_EQ(log, std::vector<std::string>({"ended 1"}));
    EXPECT_EQ(AudioEngine::getState(ended), -1);
    EXPECT_EQ(AudioEngine::impl()->playerCount(), 0u);
    EXPECT_EQ(AudioEngine::impl()->sourcesInUse(), 0);
}

TEST_F(AudioEngineTest, StopAllForgetsIdsAndPlayersLeaveWithoutCallbacks)
{
    const std::string path = tone("a.wav", 2.0);
    bool called = false;
    for (int i = 0; i < 3; ++i) {
        AudioEngine::setFinishCallback(AudioEngine::play2d(path, i == 0), [&](int, const std::string&) { called = true; });
    }
    ASSERT_TRUE(pumpUntil([&] { return AudioEngine::getState(2) == AudioEngine::kStatePlaying; }));
    AudioEngine::stopAll();
    for (int id = 0; id < 3; ++id) {
        EXPECT_EQ(AudioEngine::getState(id), -1);
    }
    EXPECT_EQ(AudioEngine::impl()->sourcesInUse(), 0);
    ASSERT_TRUE(pumpUntil([&] { return AudioEngine::impl()->playerCount() == 0; }));
    EXPECT_FALSE(called);
}

TEST_F(AudioEngineTest, VolumeIsClampedAndLoopStored)
{
    const int id = AudioEngine::play2d(tone("a.wav", 1.0), false, 7.0f);
    EXPECT_EQ(AudioEngine::getVolume(id), 1.0f);
    const struct {
        float given;
        float stored;
    } cases[] = {{1.5f, 1.0f}, {-0.2f, 0.0f}, {0.25f, 0.25f}, {std::nanf(""), 1.0f}};
    for (const auto& c : cases) {
        AudioEngine::setVolume(id, c.given);
        EXPECT_EQ(AudioEngine::getVolume(id), c.stored) << c.given;
    }
    AudioEngine::setLoop(id, true);
    EXPECT_TRUE(AudioEngine::isLoop(id));
}

TEST_F(AudioEngineTest, LimitProfilesRefuseByCountAndDelay)
{
    const std::string path = tone("a.wav", 2.0);
    AudioLimitProfile pair{"pair", 2, 0.0};
    EXPECT_NE(AudioEngine::play2d(path, false, 1.0f, &pair), -1);
    const int second = AudioEngine::play2d(path, false, 1.0f, &pair);
    EXPECT_NE(second, -1);
    EXPECT_EQ(AudioEngine::play2d(path, false, 1.0f, &pair), -1);
    AudioEngine::stop(second);
    EXPECT_NE(AudioEngine::play2d(path, false, 1.0f, &pair), -1);

    AudioLimitProfile spaced{"spaced", 0, 0.5};
    EXPECT_NE(AudioEngine::play2d(path, false, 1.0f, &spaced), -1);
    EXPECT_EQ(AudioEngine::play2d(path, false, 1.0f, &spaced), -1);
}

// An undecodable file retires its id and frees its source, so such plays never use up the sources.
TEST_F(AudioEngineTest, UndecodableFilesRetireTheirIdsAndSources)
{
    const std::string fake = dir.write("fake.mp3", std::string("not an mp3 at all, only text"));
    kxtest::StdoutCapture out;
    for (int i = 0; i < 30; ++i) {
        const int id = AudioEngine::play2d(fake);
        ASSERT_NE(id, -1) << i;
        ASSERT_TRUE(pumpUntil([&] { return AudioEngine::getState(id) == -1; })) << i;
    }
    EXPECT_EQ(AudioEngine::impl()->sourcesInUse(), 0);
    const int good = AudioEngine::play2d(tone("a.wav", 0.5));
    EXPECT_TRUE(pumpUntil([&] { return AudioEngine::getState(good) == AudioEngine::kStatePlaying; }));
    const std::string text = out.finish();
    EXPECT_NE(text.find("void sg::experimental::AudioCache::readDataTask(): ExtAudioFileOpenURL FAILED, Error = "),
              std::string::npos);
}

TEST_F(AudioEngineTest, ThreeChannelFilesNeverPlay)
{
    const std::string path = dir.file("three.wav");
    ASSERT_TRUE(writeTone(path, kWav, 3, 22050, 2205));
    kxtest::StdoutCapture out;
    const int id = AudioEngine::play2d(path);
    ASSERT_TRUE(pumpUntil([&] { return AudioEngine::getState(id) == -1; }));
    EXPECT_NE(out.finish().find("Unsupported Format, channel count is greater than stereo\n"), std::string::npos);
}

// A stopped streaming player is retired once its thread has ended; its source goes back at once.
TEST_F(AudioEngineTest, StoppedStreamsAreRetired)
{
    const std::string path = dir.file("long.wav");
    ASSERT_TRUE(writeTone(path, kWav, 2, 44100, 262145));
    const int id = AudioEngine::play2d(path, true);
    ASSERT_TRUE(pumpUntil([&] { return AudioEngine::getState(id) == AudioEngine::kStatePlaying; }));
    AudioEngine::stop(id);
    EXPECT_EQ(AudioEngine::impl()->sourcesInUse(), 0);
    EXPECT_TRUE(pumpUntil([&] { return AudioEngine::impl()->playerCount() == 0; }));
}

// A player stopped before its file was decoded never touches the source that another sound took.
TEST_F(AudioEngineTest, StopAllBeforeDecodeKeepsTheReusedSource)
{
    const std::string slow = dir.file("slow.wav");
    ASSERT_TRUE(writeTone(slow, kWav, 2, 44100, 262144));
    const std::string quick = tone("quick.wav", 2.0);
    const int first = AudioEngine::play2d(slow);
    AudioEngine::stopAll();
    const int second = AudioEngine::play2d(quick, true);
    ASSERT_TRUE(pumpUntil([&] { return AudioEngine::getState(second) == AudioEngine::kStatePlaying; }));
    ASSERT_TRUE(pumpUntil([&] { return !AudioEngine::impl()->hasPlayer(first); }));
    ALint state = 0;
    alGetSourcei(AudioEngine::impl()->sourceOf(second), AL_SOURCE_STATE, &state);
    EXPECT_EQ(state, AL_PLAYING);
    EXPECT_EQ(AudioEngine::impl()->sourcesInUse(), 1);
}

// A looping stream whose file has nothing left to read after the rewind stops instead of spinning.
TEST_F(AudioEngineTest, LoopingStreamWithNothingToReadStops)
{
    const std::string path = dir.file("long.wav");
    ASSERT_TRUE(writeTone(path, kWav, 2, 44100, 262145));
    const int id = AudioEngine::play2d(path, true);
    ASSERT_TRUE(pumpUntil([&] { return AudioEngine::getState(id) == AudioEngine::kStatePlaying; }));
    std::filesystem::resize_file(path, 0);
    // Past the three queued buffers: the thread reads for them, finds nothing even from the start and
    // ends; the next frame retires the sound that played out.
    output.renderRms(LoopbackOutput::kRate / 2);
    const sg::experimental::AudioPlayer* player = AudioEngine::impl()->playerOf(id);
    ASSERT_NE(player, nullptr);
    ASSERT_TRUE(waitUntil([&] { return player->streamThreadEnded(); }, kHangGuard)) << "the stream never ended";
    frame();
    EXPECT_EQ(AudioEngine::impl()->playerCount(), 0u);
    EXPECT_EQ(AudioEngine::getState(id), -1);
}

} // namespace
