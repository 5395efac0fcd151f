#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "audio/engine/AudioEngine.h"
#include "audio/engine/AudioEngineImpl.h"
#include "audio/engine/AudioPlayer.h"
#include "audio/sound/KXSound.h"
#include "audio/sound/KXSoundMuteFlags.h"
#include "description/models/resources/KXModelSound.h"
#include "description/store/KXModelController.h"
#include "tests/audio/AudioTestSupport.h"
#include "tests/support/TempDir.h"

using sg::experimental::AudioEngine;
using sg::experimental::AudioPlayer;
using namespace audiotest;

namespace {

// The output's 16-bit dither leaves an RMS well below one step; a tone at half scale is thousands.
constexpr double kSilence = 2.0;

// Sounds rendered through a loopback device: what plays is really heard, what stops is silent.
class LoopbackTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(AudioEngine::ensureInitialized()); ASSERT_NE(output.device(), nullptr); }
    void TearDown() override
    {
        KXSoundMuteFlags::install(nullptr, nullptr);
        AudioEngine::end();
    }

    std::string tone(const std::string& name, int channels, std::int64_t frames)
    {
        const std::string path = dir.file(name);
        EXPECT_TRUE(writeTone(path, kWav, channels, 44100, frames));
        return path;
    }

    int startAndWait(const std::string& path, bool loop)
    {
        const int id = AudioEngine::play2d(path, loop);
        EXPECT_TRUE(pumpUntil([&] { return AudioEngine::getState(id) == AudioEngine::kStatePlaying; }));
        return id;
    }

    // The mixer fades a stopped source out over a few milliseconds: let that pass, then listen.
    double settledRms(int frames)
    {
        output.renderRms(441);
        return output.renderRms(frames);
    }

    // Renders the frames at once; returns the seconds heard in them, counted in 1 ms windows (a 440 Hz
    // tone at half scale is thousands in any of them).
    double renderHeard(int frames)
    {
        constexpr int kWindow = LoopbackOutput::kRate / 1000;
        const std::vector<double> windows = output.renderWindowRms(frames, kWindow);
        int heardFrames = 0;
        for (std::size_t i = 0; i < windows.size(); ++i) {
            const int length = std::min(kWindow, frames - static_cast<int>(i) * kWindow);
            heardFrames += windows[i] > kSilence ? length : 0;
        }
        return static_cast<double>(heardFrames) / LoopbackOutput::kRate;
    }

    // Output frames of the playing sound that its source holds queued past the play position: what
    // may be rendered before its stream thread refills; -1 while the source does not play (ran dry,
    // or played out and not yet ended by the engine), no bound for a sound paused or gone. The
    // stream's buffers hold 100 ms each (the test's files hold whole chunks), and the source's offset
    // counts from the first buffer in its queue.
    static int queuedAhead(int id)
    {
        if (AudioEngine::getState(id) != AudioEngine::kStatePlaying) {
            return INT_MAX;
        }
        const ALuint source = AudioEngine::impl()->sourceOf(id);
        ALint state = 0;
        ALint queued = 0;
        ALfloat offset = 0.0f;
        alGetSourcei(source, AL_SOURCE_STATE, &state);
        alGetSourcei(source, AL_BUFFERS_QUEUED, &queued);
        alGetSourcef(source, AL_SEC_OFFSET, &offset);
        const double ahead = queued * 0.1 - offset;
        return state == AL_PLAYING ? std::max(0, static_cast<int>(ahead * LoopbackOutput::kRate)) : -1;
    }

    // Lets the id's stream thread take in what was rendered: it refills the buffers played and starts
    // again a source that ran dry (a pass begun now has ended), unless it has ended. False when the
    // thread hangs.
    static bool streamTookIn(int id)
    {
        const AudioPlayer* player = AudioEngine::impl()->playerOf(id);
        if (!player || !player->isStreaming()) {
            return true;
        }
        return passTakenIn(*player, [player] { return player->streamThreadEnded(); });
    }

    // Renders the sound in steps of at most 50 ms, one engine frame after each, for the given time or
    // until done holds; returns the seconds heard. The test is the stream thread's clock: once less
    // than two steps are left queued, the thread takes in what was played before the next step, and a
    // step goes no further than the source holds queued (1 ms past it when nothing is left, so that
    // the mixer sees the end). A source that still does not play once the thread took that in (it did
    // not start it again, nor end) is taken as never started again, and the rest is rendered as it is.
    double listen(int id, double seconds, const std::function<bool()>& done = nullptr)
    {
        constexpr int kStep = LoopbackOutput::kRate / 20;
        constexpr int kPastTheEnd = LoopbackOutput::kRate / 1000;
        const int total = static_cast<int>(seconds * LoopbackOutput::kRate);
        bool starved = false;
        int rendered = 0;
        double heardSeconds = 0.0;
        while (rendered < total && !(done && done())) {
            int step = std::min(kStep, total - rendered);
            if (!starved) {
                if (queuedAhead(id) < 2 * kStep) {
                    EXPECT_TRUE(streamTookIn(id)) << "the stream thread never ended a pass";
                }
                const AudioPlayer* player = AudioEngine::impl()->playerOf(id);
                starved = queuedAhead(id) < 0 && player && !player->streamThreadEnded();
                step = starved ? step : std::min(step, std::max(queuedAhead(id), kPastTheEnd));
            }
            heardSeconds += renderHeard(step);
            rendered += step;
            frame();
        }
        return heardSeconds;
    }

    // The player held up: one second played at once, far past the three 100 ms buffers of a streamed
    // sound, so its source runs dry before the stream thread's next pass; then one engine frame.
    double stall()
    {
        const double seconds = renderHeard(LoopbackOutput::kRate);
        frame();
        return seconds;
    }

    // 1.5 s of stereo at 192 kHz: 1,152,000 bytes of PCM, streamed.
    std::string streamedTone()
    {
        const std::string path = dir.file("streamed.wav");
        EXPECT_TRUE(writeTone(path, kWav, 2, 192000, 288000));
        return path;
    }

    LoopbackOutput output;
    kxtest::TempDir dir;
};

TEST_F(LoopbackTest, PlayingEffectSoundsAndStopPauseStopAllSilenceIt)
{
    const std::string path = tone("a.wav", 1, 44100 * 2);
    int id = startAndWait(path, false);
    EXPECT_GT(output.renderRms(4410), 100.0);
    AudioEngine::pause(id);
    EXPECT_LT(settledRms(4410), kSilence);
    AudioEngine::resume(id);
    EXPECT_GT(output.renderRms(4410), 100.0);
    AudioEngine::stop(id);
    EXPECT_LT(settledRms(4410), kSilence);

    id = startAndWait(path, true);
    EXPECT_GT(output.renderRms(4410), 100.0);
    AudioEngine::stopAll(); // what muting the effects does
    EXPECT_LT(settledRms(4410), kSilence);
}

TEST_F(LoopbackTest, MutedSoundObjectsStaySilent)
{
    KXModelController::shared()->setDataDirectory(dir.path());
    auto model = KXModelSound::create();
    std::filesystem::create_directories(dir.file("sounds"));
    ASSERT_TRUE(writeTone(model->soundPath(), kWav, 1, 44100, 44100));
    KXSoundMuteFlags::install([] { return true; }, nullptr);
    KXSound sound(model, kKXSoundChannelGame);
    sound.play(false, false);
    frame();
    EXPECT_EQ(sound.state(), KXSound::kStopped);
    EXPECT_EQ(AudioEngine::impl()->playerCount(), 0u) << "a muted sound went to the engine";
    EXPECT_LT(settledRms(4410), kSilence);
    KXSoundMuteFlags::install(nullptr, nullptr);
    sound.play(false, false);
    ASSERT_TRUE(pumpUntil([&] { return AudioEngine::getState(sound.audioId()) == AudioEngine::kStatePlaying; }));
    EXPECT_GT(output.renderRms(4410), 100.0);
}

TEST_F(LoopbackTest, LoopingSoundGoesOnPastTheEndOfItsFile)
{
    const std::string path = tone("short.wav", 1, 4410); // 0.1 s
    startAndWait(path, true);
    output.renderRms(44100); // ten passes
    EXPECT_GT(output.renderRms(4410), 100.0);

    const int once = startAndWait(tone("once.wav", 1, 4410), false);
    AudioEngine::stopAll();
    EXPECT_EQ(AudioEngine::getState(once), -1);
    EXPECT_LT(settledRms(4410), kSilence);
}

// 262,145 stereo frames stream: the sound goes on well past the three queued 100 ms buffers.
TEST_F(LoopbackTest, StreamedSoundPlaysThroughItsRefilledBuffers)
{
    const std::string path = tone("long.wav", 2, 262145);
    const int id = startAndWait(path, false);
    const ALuint source = AudioEngine::impl()->sourceOf(id);
    double late = 0.0;
    for (int i = 0; i < 24; ++i) { // 1.2 s in 50 ms steps
        // Render only once the stream thread has refilled what the last step used up.
        ASSERT_TRUE(streamTookIn(id)) << "the stream thread never ended a pass (step " << i << ")";
        ALint processed = 1;
        alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
        ASSERT_EQ(processed, 0) << "the stream thread did not refill what step " << i - 1 << " played";
        const double rms = output.renderRms(2205);
        if (i >= 8) {
            late = std::min(late == 0.0 ? rms : late, rms);
        }
        EXPECT_GT(rms, 100.0) << "step " << i;
    }
    EXPECT_GT(late, 100.0);
    EXPECT_EQ(AudioEngine::getState(id), AudioEngine::kStatePlaying);
    AudioEngine::stop(id);
    EXPECT_LT(settledRms(2205), kSilence);
}

// A streamed sound whose player is held up past its buffers goes on where it stopped, to its end:
// it is heard for its whole length and finishes once, when it has played out. One that is never
// held up ends the same way.
TEST_F(LoopbackTest, AStreamedSoundThatRanDryPlaysOnToItsEndAndFinishesOnce)
{
    const std::string path = streamedTone();
    for (int stalls : {0, 3}) {
        SCOPED_TRACE(stalls);
        const int id = startAndWait(path, false);
        int finishes = 0;
        AudioEngine::setFinishCallback(id, [&](int, const std::string&) { ++finishes; });
        double audible = 0.0;
        for (int i = 0; i < stalls && finishes == 0; ++i) {
            audible += listen(id, 0.25);
            audible += stall();
        }
        audible += listen(id, 4.0, [&] { return finishes > 0; });
        EXPECT_EQ(finishes, 1);
        EXPECT_NEAR(audible, 1.5, 0.05) << "seconds heard before the finish";
        // The output's limiter delays the samples by a few milliseconds: the last may come in the
        // window after the finish.
        EXPECT_LE(listen(id, 0.3), 0.01);
        EXPECT_EQ(finishes, 1);
        EXPECT_EQ(AudioEngine::getState(id), -1);
        EXPECT_EQ(AudioEngine::impl()->playerCount(), 0u);
    }
}

// A looping streamed sound held up goes on past the end of its file. Paused while its source is dry
// it stays silent until resumed; stopped while dry it ends at once, with no finish.
TEST_F(LoopbackTest, ALoopingStreamedSoundThatRanDryPlaysOnPausesAndStops)
{
    const int id = startAndWait(streamedTone(), true);
    int finishes = 0;
    AudioEngine::setFinishCallback(id, [&](int, const std::string&) { ++finishes; });
    stall();
    EXPECT_GT(listen(id, 2.0), 1.7) << "the sound stayed silent after its buffers ran dry";
    stall();
    AudioEngine::pause(id);
    EXPECT_LE(listen(id, 0.3), 0.02) << "a paused sound sounded"; // a window may hold the fade

    AudioEngine::resume(id);
    EXPECT_GT(listen(id, 0.5), 0.3);
    stall();
    AudioEngine::stop(id);
    EXPECT_LE(listen(id, 0.3), 0.02);
    EXPECT_TRUE(pumpUntil([] { return AudioEngine::impl()->playerCount() == 0; }));
    EXPECT_EQ(finishes, 0);
}

} // namespace
