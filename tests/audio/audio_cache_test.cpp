#include <sys/stat.h>

#include <gtest/gtest.h>

#include <AL/al.h>

#include <string>

#include "audio/engine/AudioCache.h"
#include "audio/engine/AudioEngine.h"
#include "audio/engine/AudioEngineImpl.h"
#include "tests/audio/AudioTestSupport.h"
#include "tests/support/TempDir.h"

using sg::experimental::AudioCache;
using sg::experimental::AudioEngine;
using namespace audiotest;

namespace {

class AudioCacheTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(AudioEngine::ensureInitialized()); }
    void TearDown() override { AudioEngine::end(); }

    // Decodes the file through the engine's cache table; *ok gets the load callback's value.
    AudioCache* load(const std::string& path, bool* ok)
    {
        const LoadedCache loaded = loadCache(path);
        EXPECT_TRUE(loaded.ended) << path;
        *ok = loaded.ok;
        return loaded.cache;
    }

    kxtest::TempDir dir;
};

TEST_F(AudioCacheTest, DecodesWholeUpToOneMebibyteAndStreamsBeyond)
{
    const struct {
        const char* name;
        int format;
        int channels;
        std::int64_t frames;
        bool streamed;
    } cases[] = {
        {"whole.wav", kWav, 2, 262144, false},   // exactly 1,048,576 bytes of PCM
        {"streamed.wav", kWav, 2, 262145, true}, // one frame more
        {"mono.wav", kWav, 1, 524288, false},
        {"tiny.wav", kWav, 1, 100, false},       // shorter than one 0.3 s chunk
        {"tone.ogg", kOgg, 2, 44100, false},
        {"tone.mp3", kMp3, 1, 44100, false},
        {"long.ogg", kOgg, 2, 44100 * 8, true},
    };
    for (const auto& c : cases) {
        const std::string path = dir.file(c.name);
        ASSERT_TRUE(writeTone(path, c.format, c.channels, 44100, c.frames)) << c.name;
        bool ok = false;
        AudioCache* cache = load(path, &ok);
        EXPECT_TRUE(ok) << c.name;
        EXPECT_TRUE(cache->isReady()) << c.name;
        EXPECT_EQ(cache->isStreamed(), c.streamed) << c.name;
        EXPECT_EQ(cache->alFormat, c.channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16) << c.name;
        if (c.format == kWav) {
            EXPECT_EQ(cache->dataSize, c.frames * c.channels * 2) << c.name;
        }
        if (c.streamed) {
            EXPECT_EQ(cache->streamChunkFrames, 4410u) << c.name;
            EXPECT_EQ(cache->streamBufferSizes[2], 4410u * cache->bytesPerFrame) << c.name;
        } else {
            ALint size = 0;
            alGetBufferi(cache->bufferId, AL_SIZE, &size);
            EXPECT_GT(size, 0) << c.name;
            if (c.format == kWav) {
                EXPECT_EQ(size, c.frames * c.channels * 2) << c.name;
            }
        }
    }
}

// A header may claim any rate (libsndfile reads 2,000,000,000 a second as it is). Beyond what sound
// devices play the file is refused in one line naming it, before anything is sized by the rate; at
// the ceiling a streamed file keeps chunks of 100 ms that hold only the frames read.
TEST_F(AudioCacheTest, AClaimedRateBeyondAnyDeviceIsRefusedAndNoChunkOutgrowsTheFile)
{
    const struct {
        const char* name;
        int rate;
        int channels;
        std::int64_t frames;
        bool refused;
    } cases[] = {
        {"click.wav", 2000000000, 1, 4800, true},
        {"long.wav", 2000000000, 1, AudioCache::kWholeDecodeLimit / 2 + 1, true},
        {"fastest.wav", 768000, 2, AudioCache::kWholeDecodeLimit / 4 + 7, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file(c.name);
        ASSERT_TRUE(writeTone(path, kWav, c.channels, c.rate, c.frames));
        ::testing::internal::CaptureStdout();
        bool ok = !c.refused;
        AudioCache* cache = load(path, &ok);
        const std::string log = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(ok, !c.refused);
        EXPECT_EQ(cache->decodeFailed(), c.refused);
        if (c.refused) {
            EXPECT_NE(log.find("cannot read " + path + ": a rate of 2000000000 frames a second is beyond any sound device\n"),
                      std::string::npos)
                << log;
            EXPECT_TRUE(cache->streamBuffers[0].empty());
            continue;
        }
        ASSERT_TRUE(cache->isStreamed());
        EXPECT_EQ(cache->streamChunkFrames, 76800u);
        for (int i = 0; i < AudioCache::kStreamChunks; ++i) {
            EXPECT_LE(cache->streamBuffers[i].capacity(), 76800u * c.channels) << "chunk " << i;
            EXPECT_EQ(cache->streamBuffers[i].size() * 2, cache->streamBufferSizes[i]) << "chunk " << i;
        }
    }
}

TEST_F(AudioCacheTest, FailedDecodesReportFalseAndDropPlayCallbacks)
{
    const std::string fake = dir.write("fake.mp3", "ID3 but nothing else");
    const std::string three = dir.file("three.wav");
    ASSERT_TRUE(writeTone(three, kWav, 3, 22050, 1000));
    // A FIFO is refused on the decoding worker at once; opened as a file it would block it for good.
    const std::string fifo = dir.file("fifo.wav");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {fake, three, fifo}) {
        bool ok = true;
        AudioCache* cache = load(path, &ok);
        EXPECT_FALSE(ok) << path;
        EXPECT_TRUE(cache->decodeFailed()) << path;
        bool ran = false;
        cache->addPlayCallback([&] { ran = true; });
        EXPECT_FALSE(ran);
        // A later load callback hears the result at once.
        bool again = true;
        cache->addLoadCallback([&](bool result) { again = result; });
        EXPECT_FALSE(again);
    }
}

TEST_F(AudioCacheTest, EachPathDecodesOnce)
{
    const std::string path = dir.file("a.wav");
    ASSERT_TRUE(writeTone(path, kWav, 1, 22050, 2205));
    bool ok = false;
    AudioCache* first = load(path, &ok);
    EXPECT_EQ(AudioEngine::impl()->prepareCache(path, nullptr), first);
    int calls = 0;
    first->addPlayCallback([&] { ++calls; });
    EXPECT_EQ(calls, 1); // ready: at once, on the calling thread
}

} // namespace
