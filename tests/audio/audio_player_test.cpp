#include <gtest/gtest.h>

#include <AL/al.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <thread>

#include "audio/engine/AudioCache.h"
#include "audio/engine/AudioEngine.h"
#include "audio/engine/AudioEngineImpl.h"
#include "audio/engine/AudioPlayer.h"
#include "tests/audio/AudioTestSupport.h"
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

} // namespace
