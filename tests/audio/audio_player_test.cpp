#include <gtest/gtest.h>

#include <AL/al.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <utility>

#include "audio/engine/AudioCache.h"
#include "audio/engine/AudioEngine.h"
#include "audio/engine/AudioEngineImpl.h"
#include "audio/engine/AudioPlayer.h"
#include "tests/audio/AudioTestSupport.h"
#include "tests/audio/HeldDecoder.h"
#include "tests/audio/ReadGate.h"
#include "tests/support/TempDir.h"

using sg::experimental::AudioCache;
using sg::experimental::AudioEngine;
using sg::experimental::AudioPlayer;
using namespace audiotest;

namespace {

// The setup the next sound gave the source, untouched.
::testing::AssertionResult holdsTheNextSound(ALuint source, ALuint buffer)
{
    ALint bound = 0;
    ALint looping = 0;
    ALint state = 0;
    ALfloat gain = 0.0f;
    ALfloat pitch = 0.0f;
    alGetSourcei(source, AL_BUFFER, &bound);
    alGetSourcei(source, AL_LOOPING, &looping);
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    alGetSourcef(source, AL_GAIN, &gain);
    alGetSourcef(source, AL_PITCH, &pitch);
    if (static_cast<ALuint>(bound) == buffer && looping == AL_TRUE && gain == 0.25f && pitch == 0.5f &&
        state != AL_PLAYING) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "buffer " << bound << " (the next sound's: " << buffer << "), looping "
                                         << looping << ", gain " << gain << ", pitch " << pitch << ", state 0x"
                                         << std::hex << state;
}

class AudioPlayerTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(AudioEngine::ensureInitialized()); }
    void TearDown() override { AudioEngine::end(); }

    // A decoded cache of a stereo 44.1 kHz tone, through the engine's cache table.
    AudioCache* readyCache(const std::string& name, std::int64_t frames)
    {
        const std::string path = dir.file(name);
        EXPECT_TRUE(writeTone(path, kWav, 2, 44100, frames));
        const LoadedCache loaded = loadCache(path);
        EXPECT_TRUE(loaded.ended && loaded.ok) << name;
        return loaded.cache;
    }

    kxtest::TempDir dir;
};

// A sound stopped while its start runs on another thread (the decoding worker): once the stop has
// returned the source may be lent to another sound, which sets it up at once, and nothing of the
// stopped sound's start may reach it afterwards. The stop lands at a different moment of the start in
// each round, so some rounds fall between the start's first look at the stop and its source setup.
TEST_F(AudioPlayerTest, AStopDuringTheStartLeavesTheSourceToItsNextSound)
{
    const struct {
        const char* name;
        std::int64_t frames;
    } cases[] = {
        {"whole.wav", 4410},
        {"streamed.wav", 262145},
    };
    ALuint source = 0;
    alGenSources(1, &source);
    ALuint otherBuffer = 0;
    alGenBuffers(1, &otherBuffer);
    const std::int16_t silence[64] = {};
    alBufferData(otherBuffer, AL_FORMAT_MONO16, silence, sizeof(silence), 22050);
    ASSERT_EQ(alGetError(), AL_NO_ERROR);

    std::mt19937 random(59);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AudioCache* cache = readyCache(c.name, c.frames);
        ASSERT_TRUE(cache->isReady());
        for (int round = 0; round < 150; ++round) {
            auto player = std::make_unique<AudioPlayer>(source, false, 0.9f, cache);
            std::atomic<bool> waiting{false};
            std::atomic<bool> go{false};
            std::thread starter([&] {
                waiting = true;
                while (!go.load()) {
                }
                player->play2d(cache);
            });
            while (!waiting.load()) {
                std::this_thread::yield();
            }
            const int delay = std::uniform_int_distribution<int>(0, 3000)(random);
            go = true;
            for (volatile int spin = 0; spin < delay; spin = spin + 1) {
            }
            player->destroy();
            // The next sound takes the source.
            alSourcei(source, AL_BUFFER, static_cast<ALint>(otherBuffer));
            alSourcef(source, AL_GAIN, 0.25f);
            alSourcef(source, AL_PITCH, 0.5f);
            alSourcei(source, AL_LOOPING, AL_TRUE);
            starter.join();
            ASSERT_TRUE(holdsTheNextSound(source, otherBuffer)) << "round " << round;
            player.reset();
            ASSERT_TRUE(holdsTheNextSound(source, otherBuffer)) << "round " << round << ", the player gone";
            alSourcei(source, AL_BUFFER, 0);
        }
    }
    alDeleteSources(1, &source);
    alDeleteBuffers(1, &otherBuffer);
}

// A whole (not streamed) sound that played to its end before a pause, before the engine's next
// update retired it, stays ended after the resume: a slow save between a click and the pause of every
// sound lets the click end first, and the resume must not play it again. One paused while it sounds
// goes on. The test renders the loopback device: it is the sound's clock.
TEST(AudioPlayerPause, AWholeSoundThatEndedBeforeThePauseIsNotStartedOverByTheResume)
{
    LoopbackOutput output;
    ASSERT_TRUE(AudioEngine::ensureInitialized());
    ASSERT_NE(output.device(), nullptr);
    kxtest::TempDir dir;
    const double kSilence = 2.0;  // the output's dither; a tone at half scale is thousands
    ALuint source = 0;
    alGenSources(1, &source);
    const struct {
        const char* name;
        int framesBeforePause;
        bool soundsAfterResume;
    } cases[] = {{"ended", LoopbackOutput::kRate * 6 / 10, false}, {"sounding", LoopbackOutput::kRate / 10, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Half a second of tone.
        const std::string path = dir.file(std::string(c.name) + ".wav");
        ASSERT_TRUE(writeTone(path, kWav, 2, LoopbackOutput::kRate, LoopbackOutput::kRate / 2));
        const LoadedCache loaded = loadCache(path);
        ASSERT_TRUE(loaded.ended && loaded.ok);
        ASSERT_FALSE(loaded.cache->isStreamed());
        auto player = std::make_unique<AudioPlayer>(source, false, 1.0f, loaded.cache);
        ASSERT_TRUE(player->play2d(loaded.cache));
        ASSERT_GT(output.renderRms(441), kSilence);
        output.renderRms(c.framesBeforePause);
        EXPECT_EQ(player->pause(), AL_NO_ERROR);
        // The mixer takes the pause in at its next update: the last 10 ms of 0.1 s are silent.
        EXPECT_LT(output.renderWindowRms(LoopbackOutput::kRate / 10, 441).back(), kSilence);
        EXPECT_EQ(player->resume(), AL_NO_ERROR);
        EXPECT_EQ(output.renderRms(441) > kSilence, c.soundsAfterResume);
        player->destroy();
        player.reset();
    }
    alDeleteSources(1, &source);
    AudioEngine::end();
}

// A streaming player on a source of its own, on a loopback device the test renders (the test is the
// sound's clock), its stream thread reading through a HeldDecoder.
class StreamThreadTest : public ::testing::Test {
protected:
    static constexpr double kSilence = 2.0; // the output's dither; a tone at half scale is thousands

    void SetUp() override
    {
        ASSERT_TRUE(AudioEngine::ensureInitialized());
        ASSERT_NE(output.device(), nullptr);
        alGenSources(1, &source);
        ASSERT_EQ(alGetError(), AL_NO_ERROR);
    }
    void TearDown() override
    {
        if (gate) {
            gate->release();
        }
        player.reset();
        alDeleteSources(1, &source);
        AudioEngine::end();
    }

    // Starts eight seconds of a stereo tone (streamed) and renders its first 10 ms.
    void start()
    {
        const std::string path = dir.file("streamed.wav");
        ASSERT_TRUE(writeTone(path, kWav, 2, LoopbackOutput::kRate, 8 * LoopbackOutput::kRate));
        const LoadedCache loaded = loadCache(path);
        ASSERT_TRUE(loaded.ended && loaded.ok);
        ASSERT_TRUE(loaded.cache->isStreamed());
        player = std::make_unique<AudioPlayer>(source, false, 1.0f, loaded.cache);
        gate = std::make_shared<ReadGate>();
        auto held = std::make_shared<std::unique_ptr<HeldDecoder>>(std::make_unique<HeldDecoder>(gate));
        player->decoderFactory = [held] { return std::unique_ptr<sg::experimental::AudioDecoder>(std::move(*held)); };
        ASSERT_TRUE(player->play2d(loaded.cache));
        ASSERT_GT(output.renderRms(441), kSilence);
    }

    // Runs the call on another thread while the stream thread's read is held; false when it has not
    // returned by the hang guard (one that waits on the read never returns before the read does).
    bool returnsAtOnce(const std::function<void()>& call)
    {
        std::atomic<bool> returned{false};
        std::thread caller([&] {
            call();
            returned = true;
        });
        const bool waited = !waitUntil([&] { return returned.load(); }, kHangGuard);
        if (waited) {
            gate->release(); // lets the call end
        }
        caller.join();
        return !waited;
    }

    // The next 10 ms rendered sound.
    bool soundsNow() { return output.renderRms(441) > kSilence; }

    // The source's queue: buffers on it, and those of them played.
    std::pair<int, int> queue() const
    {
        ALint queued = 0;
        ALint played = 0;
        alGetSourcei(source, AL_BUFFERS_QUEUED, &queued);
        alGetSourcei(source, AL_BUFFERS_PROCESSED, &played);
        return {queued, played};
    }

    LoopbackOutput output;
    kxtest::TempDir dir;
    ALuint source = 0;
    // The reads of the stream thread's decoder (which the thread owns).
    std::shared_ptr<ReadGate> gate;
    std::unique_ptr<AudioPlayer> player;
};

// The game's pause and resume while the stream thread's read is held up (a slow disk, a starved
// thread) return at once, whether the source still plays or already ran dry; the sound then does what
// the game asked last: a paused one stays silent until resumed, a resumed one sounds. The stream ends
// at the read after the held one, so the thread's end shows it is done with the source: a paused
// sound is listened to only once nothing of the thread can start it any more.
TEST_F(StreamThreadTest, PauseAndResumeNeverWaitOnADecode)
{
    const struct {
        const char* name;
        int rendered; // frames played at once: two buffers (the third still plays), or far past all three
        bool resumed;
    } cases[] = {
        {"playing, paused", 2 * LoopbackOutput::kRate / 10 + 441, false},
        {"playing, paused and resumed", 2 * LoopbackOutput::kRate / 10 + 441, true},
        {"ran dry, paused", LoopbackOutput::kRate, false},
        {"ran dry, paused and resumed", LoopbackOutput::kRate, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(start());
        gate->hold();
        output.renderRms(c.rendered);
        ASSERT_TRUE(gate->waitUntilAReadWaits()) << "the thread never read to refill a played buffer";
        // The held read brings a chunk, the next (at least two buffers are wanted) finds the end.
        gate->endAfter(gate->started());
        EXPECT_TRUE(returnsAtOnce([&] {
            player->pause();
            if (c.resumed) {
                player->resume();
            }
        })) << "the call waited on the decode";
        output.renderRms(441); // the mixer's fade of a paused source
        gate->release();
        ASSERT_TRUE(waitUntil([&] { return player->streamThreadEnded(); }, kHangGuard)) << "the stream never ended";
        // Nothing of the thread is left to start the source: it sounds now or never.
        if (!c.resumed) {
            EXPECT_LT(output.renderRms(LoopbackOutput::kRate / 5), kSilence) << "a paused sound sounded";
            EXPECT_EQ(player->resume(), AL_NO_ERROR);
        }
        EXPECT_TRUE(soundsNow()) << "the resumed sound stayed silent";
        player.reset();
    }
}

// A resume of a sound whose source ran dry while paused (the thread asleep between its passes) wakes
// the thread, which refills the source and starts it at once, not at its next 75 ms poll: no poll of
// the thread runs out between the resume and the refill's first read. A go in which the thread read
// for the dry source on its own before the pause (its poll ran out during the render or right after
// it) proves nothing and is made again.
TEST_F(StreamThreadTest, AResumeOfADrySourceWakesTheThreadAtOnce)
{
    const int started = 1; // the stream's first read
    bool asleepThroughThePause = false;
    for (int go = 0; go < 10 && !asleepThroughThePause; ++go) {
        SCOPED_TRACE(go);
        if (gate) {
            gate->release(); // lets the last go's thread end
        }
        player.reset();
        ASSERT_NO_FATAL_FAILURE(start());
        gate->hold();
        output.renderRms(LoopbackOutput::kRate / 10 + 441); // one buffer played: the thread refills it
        ASSERT_TRUE(gate->waitUntilAReadWaits()) << "the thread never read to refill a played buffer";
        ASSERT_EQ(gate->started(), started) << "the thread did not refill the played buffer";
        gate->releaseOne();
        ASSERT_TRUE(waitUntil([&] { return queue() == std::make_pair(3, 0); }, kHangGuard))
            << "the chunk let through was never queued";
        output.renderRms(LoopbackOutput::kRate); // all three buffers: the source runs dry
        const std::uint64_t ranOutWhenDry = player->threadWaits().ranOut;
        player->pause();
        asleepThroughThePause = player->threadWaits().ranOut == ranOutWhenDry && gate->started() == started;
    }
    ASSERT_TRUE(asleepThroughThePause) << "the thread refilled the dry source before every pause";
    player->resume();
    const std::uint64_t ranOut = player->threadWaits().ranOut;
    EXPECT_TRUE(gate->waitUntilStarted(started + 1)) << "the resumed source was never refilled";
    EXPECT_EQ(player->threadWaits().ranOut, ranOut) << "the resume waited for the thread's next poll";
    gate->release();
    ASSERT_TRUE(passTakenIn(*player)) << "the stream thread never ended a pass";
    EXPECT_TRUE(soundsNow()) << "the resumed sound stayed silent";
}

// A stop while the stream thread's read is held up returns at once; the thread ends after that read,
// without another, and leaves the source to its next sound.
TEST_F(StreamThreadTest, AStopNeverWaitsOnADecodeAndTheThreadEndsAfterIt)
{
    ALuint otherBuffer = 0;
    alGenBuffers(1, &otherBuffer);
    const std::int16_t silence[64] = {};
    alBufferData(otherBuffer, AL_FORMAT_MONO16, silence, sizeof(silence), 22050);
    ASSERT_NO_FATAL_FAILURE(start());
    gate->hold();
    output.renderRms(LoopbackOutput::kRate); // dry: the thread means to read all three buffers
    ASSERT_TRUE(gate->waitUntilAReadWaits()) << "the thread never read to refill a played buffer";
    EXPECT_TRUE(returnsAtOnce([&] { player->destroy(); })) << "the stop waited on the decode";
    alSourcei(source, AL_BUFFER, static_cast<ALint>(otherBuffer));
    alSourcef(source, AL_GAIN, 0.25f);
    alSourcef(source, AL_PITCH, 0.5f);
    alSourcei(source, AL_LOOPING, AL_TRUE);
    gate->releaseOne();
    // A second read would wait: the thread would never end.
    if (!waitUntil([&] { return player->streamThreadEnded(); })) {
        ADD_FAILURE() << "the thread read on after the stop";
        gate->release();
    }
    player.reset();
    EXPECT_TRUE(holdsTheNextSound(source, otherBuffer));
    alSourcei(source, AL_BUFFER, 0);
    alDeleteBuffers(1, &otherBuffer);
}

} // namespace
