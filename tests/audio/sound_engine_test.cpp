/*
 * Runs the sound engine, the classes around it and the audio session on tones written to a
 * temporary folder, and checks ids, playing states and rendered levels. Engines are made as locals
 * of a test, so they are gone before the fixture tears down, while the manager, the facade, the
 * audio engine and the session are shared by the whole process and have to be ended or put back. A
 * sound goes from file to PCM data to a numbered buffer, and is then played on a source taken from
 * a source group. The later tests follow what happens to the one shared OpenAL context when it is
 * muted, interrupted or taken away.
 */
#include <gtest/gtest.h>

#include <AL/al.h>
#include <AL/alc.h>

#include <string>
#include <vector>

#include "audio/engine/AudioEngine.h"
#include "audio/facade/SimpleAudioEngine.h"
#include "audio/music/AXAudioManager.h"
#include "audio/music/AXBufferManager.h"
#include "audio/music/AXSoundEngine.h"
#include "audio/music/AXSoundSource.h"
#include "audio/music/SimpleAudioEngine.h"
#include "audio/session/AudioEngineSessionHandler.h"
#include "audio/session/AudioSession.h"
#include "tests/audio/AudioTestSupport.h"
#include "tests/support/TempDir.h"

using sg::experimental::AudioEngine;
using sg::experimental::AudioEngineSessionHandler;
using sg::experimental::AudioSession;
using namespace audiotest;

namespace {

// GoogleTest builds a new fixture for each test, so the folder is new every time, but the
// singletons live on between tests unless TearDown ends them.
class SoundEngineTest : public ::testing::Test {
protected:
    // Runs after the test body has returned, when the engines and sources local to the test are
    // already destroyed.
    void TearDown() override
    {
        ::SimpleAudioEngine::end();
        // Comes second because the sound layer works on the audio engine's context, which should
        // still exist while that layer is taken down.
        AudioEngine::end();
    }

    // The length is counted in frames, seconds × rate cut to a whole number: the defaults give 0.5
    // × 22050 = 11025 frames, whatever the number of channels.
    std::string tone(const std::string& name, int format = kWav, int channels = 1, double seconds = 0.5,
                     int rate = 22050)
    {
        const std::string path = dir.file(name);
        // EXPECT and not ASSERT, since ASSERT returns without a value and cannot stand in a
        // function that returns a string. A failed write is reported here and the path is handed
        // back all the same.
        EXPECT_TRUE(writeTone(path, format, channels, rate, static_cast<std::int64_t>(seconds * rate)));
        return path;
    }

    bool playing(ALuint source)
    {
        ALint state = AL_STOPPED;
        alGetSourcei(source, AL_SOURCE_STATE, &state);
        return state == AL_PLAYING;
    }

    // As a member it is destroyed after TearDown, so the files outlast the engines that may be
    // reading them.
    kxtest::TempDir dir;
};

TEST_F(SoundEngineTest, ReadsOnlyTheFilesItCanHold)
{
    struct Case {
        const char* name;
        int format;
        int channels;
        bool loads;
        // Compared just where loads is true; the refused rows carry 0.
        ALenum alFormat;
    };
    // One channel must give the mono format and two the stereo one, while three channels and float
    // samples are refused. The name matters little: upper case and a missing extension both load.
    const Case cases[] = {
        {"mono.wav", kWav, 1, true, AL_FORMAT_MONO16},
        {"stereo.WAV", kWav, 2, true, AL_FORMAT_STEREO16},
        {"tone.ogg", kOgg, 1, true, AL_FORMAT_MONO16},
        {"tone.mp3", kMp3, 2, true, AL_FORMAT_STEREO16},
        {"three.wav", kWav, 3, false, 0},
        {"three.ogg", kOgg, 3, false, 0},
        {"float.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, false, 0},
        {"noextension", kWav, 1, true, AL_FORMAT_MONO16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A quarter second is 5512.5 frames, cut to 5512, enough to tell a decoded file from an
        // empty one.
        const std::string path = tone(c.name, c.format, c.channels, 0.25);
        // Made anew for each row, so a format or data left by the row before cannot make a check
        // pass.
        std::vector<std::uint8_t> data;
        ALenum format = 0;
        int rate = 0;
        EXPECT_EQ(AXSoundEngine::loadPcmData(path, data, format, rate), c.loads);
        if (c.loads) {
            EXPECT_EQ(format, c.alFormat);
            EXPECT_EQ(rate, 22050);
            EXPECT_FALSE(data.empty());
        }
    }
    std::vector<std::uint8_t> data;
    ALenum format = 0;
    int rate = 0;
    // The content is what fails here, as the name has a known extension; the missing file below
    // must give the same plain false.
    EXPECT_FALSE(AXSoundEngine::loadPcmData(dir.write("fake.mp3", "plain text"), data, format, rate));
    EXPECT_FALSE(AXSoundEngine::loadPcmData(dir.file("missing.wav"), data, format, rate));
}

// Two failure values are kept apart: kCannotPlay answers a request refused by a rule (buffer not
// loaded, group unknown or disabled, engine disabled), and kNoSource one that was allowed but got
// no source.
TEST_F(SoundEngineTest, LoadsPlaysAndRefusesByBufferGroupAndSwitches)
{
    AXSoundEngine engine;
    // ASSERT, as no check below says anything about an engine that failed to start.
    ASSERT_TRUE(engine.functioning());
    EXPECT_EQ(engine.sourceTotal(), AXSoundEngine::kMaxSources);
    EXPECT_EQ(engine.sourceGroupTotal(), 1);
    EXPECT_TRUE(engine.getGainWorks());

    const std::string path = tone("a.wav", kWav, 2, 1.0);
    EXPECT_EQ(engine.playSound(0, 0, 1.0f, 0.0f, 1.0f, false), AXSoundEngine::kCannotPlay); // nothing loaded
    ASSERT_TRUE(engine.loadBuffer(0, path));
    // One second of stereo 16-bit sound: 22050 frames of 2 × 2 bytes make 88200 bytes, and the
    // duration below is that size divided back to 1 second.
    EXPECT_EQ(engine.bufferSizeInBytes(0), 22050 * 4);
    EXPECT_EQ(engine.bufferFrequency(0), 22050);
    EXPECT_FLOAT_EQ(engine.bufferDurationInSeconds(0), 1.0f);
    // An id with no buffer gives -1, so a caller can tell it from an empty size of 0.
    EXPECT_EQ(engine.bufferSizeInBytes(1), -1);

    // An id beyond the table grows it in steps of 16.
    ASSERT_TRUE(engine.loadBuffer(70, path));
    // Id 70 needs 71 entries: 64 are too few, so the table ends at 5 × 16 = 80.
    EXPECT_EQ(engine.bufferTotal(), 80);

    // Looping, so the sound cannot run out by itself and be mistaken for one that was paused or
    // stopped.
    const ALuint source = engine.playSound(0, 0, 1.0f, 0.0f, 1.0f, true);
    // Source names and failure values share one return type, so both failures have to be ruled out
    // before the value is used as a source.
    ASSERT_NE(source, AXSoundEngine::kCannotPlay);
    ASSERT_NE(source, AXSoundEngine::kNoSource);
    EXPECT_TRUE(engine.isPlaying(source));
    engine.pauseSound(source);
    EXPECT_FALSE(engine.isPlaying(source));
    engine.resumeSound(source);
    EXPECT_TRUE(engine.isPlaying(source));
    engine.stopSound(source);
    engine.resumeSound(source); // only a paused sound resumes
    EXPECT_FALSE(engine.isPlaying(source));

    engine.setSourceGroupEnabled(0, false);
    EXPECT_EQ(engine.playSound(0, 0, 1.0f, 0.0f, 1.0f, false), AXSoundEngine::kCannotPlay);
    engine.setSourceGroupEnabled(0, true);
    EXPECT_EQ(engine.playSound(0, 5, 1.0f, 0.0f, 1.0f, false), AXSoundEngine::kCannotPlay); // no such group

    const ALuint looping = engine.playSound(0, 0, 1.0f, 0.0f, 1.0f, true);
    engine.setEnabled(false); // stops every sound and refuses new ones
    EXPECT_FALSE(engine.isPlaying(looping));
    EXPECT_EQ(engine.playSound(0, 0, 1.0f, 0.0f, 1.0f, false), AXSoundEngine::kCannotPlay);
    engine.setEnabled(true);

    // Unloading stops the sounds of the buffer; the id plays again only once reloaded.
    const ALuint again = engine.playSound(0, 0, 1.0f, 0.0f, 1.0f, true);
    ASSERT_TRUE(engine.unloadBuffer(0));
    EXPECT_FALSE(engine.isPlaying(again));
    EXPECT_EQ(engine.playSound(0, 0, 1.0f, 0.0f, 1.0f, false), AXSoundEngine::kCannotPlay);
    ASSERT_TRUE(engine.loadBuffer(0, path));
    EXPECT_NE(engine.playSound(0, 0, 1.0f, 0.0f, 1.0f, false), AXSoundEngine::kCannotPlay);
}

TEST_F(SoundEngineTest, GroupsHandOutTheirSourcesInTurn)
{
    AXSoundEngine engine;
    ASSERT_TRUE(engine.functioning());
    ASSERT_TRUE(engine.loadBuffer(0, tone("a.wav", kWav, 1, 1.0)));
    // The sizes are wishes met in order from one pool: 2 and 1 are granted in full, and 100 is cut
    // down to what remains.
    engine.defineSourceGroups(std::vector<int>{2, 1, 100});
    ASSERT_EQ(engine.sourceGroupTotal(), 3);

    // An interruptible group takes its members round, cutting off the oldest sound.
    const ALuint first = engine.playSound(0, 0, 1.0f, 0.0f, 1.0f, true);
    const ALuint second = engine.playSound(0, 0, 1.0f, 0.0f, 1.0f, true);
    EXPECT_NE(first, second);
    // The third request finds both members busy and comes round to the first one, whose sound it
    // replaces.
    EXPECT_EQ(engine.playSound(0, 0, 1.0f, 0.0f, 1.0f, true), first);
    EXPECT_NE(engine.playSound(0, 1, 1.0f, 0.0f, 1.0f, true), first); // group 1 has its own source

    // A non-interruptible group never cuts a playing sound off.
    engine.setSourceGroupNonInterruptible(1, true);
    // The group's single source still plays the loop started just before, and the flag now forbids
    // cutting it off.
    EXPECT_EQ(engine.playSound(0, 1, 1.0f, 0.0f, 1.0f, true), AXSoundEngine::kNoSource);
    engine.stopAllSounds();
    EXPECT_NE(engine.playSound(0, 1, 1.0f, 0.0f, 1.0f, true), AXSoundEngine::kNoSource);

    // The last group got what was left: 29 sources.
    std::vector<ALuint> sources;
    engine.setSourceGroupNonInterruptible(2, true);
    // One request more than the group has sources: index 28 is the 29th and last to succeed, index
    // 29 finds none. The sounds loop because one that ended early would free its source for the
    // last request.
    for (int i = 0; i < 30; ++i) {
        sources.push_back(engine.playSound(0, 2, 1.0f, 0.0f, 1.0f, true));
    }
    EXPECT_NE(sources[28], AXSoundEngine::kNoSource);
    EXPECT_EQ(sources[29], AXSoundEngine::kNoSource);
}

// The second argument says whether an unknown file may be loaded; with false the call is a mere
// lookup. Ids given back are handed out again before new ones, so the table of buffers does not
// grow with files that failed or were released.
TEST_F(SoundEngineTest, BufferManagerReusesTheIdsOfReleasedAndFailedFiles)
{
    AXSoundEngine engine;
    // Declared after the engine it points to, so it is destroyed first.
    AXBufferManager buffers(&engine);
    const std::string a = tone("a.wav");
    const std::string b = tone("b.ogg", kOgg);
    const std::string fake = dir.write("fake.mp3", "plain text");

    EXPECT_EQ(buffers.bufferForFile(a, false), -1);
    EXPECT_EQ(buffers.bufferForFile(a, true), 0);
    // A file already loaded keeps its id; asking again takes no second buffer.
    EXPECT_EQ(buffers.bufferForFile(a, true), 0);
    EXPECT_EQ(buffers.bufferForFile(fake, true), -1); // id 1 goes back to the freed list
    EXPECT_EQ(buffers.bufferForFile(b, true), 1);
    buffers.releaseBufferForFile(a);
    EXPECT_FALSE(engine.bufferLoaded(0));
    EXPECT_EQ(buffers.bufferForFile(a, false), -1);
    // The release of the first file freed id 0, so the third good file gets 0 and not 2.
    EXPECT_EQ(buffers.bufferForFile(tone("c.mp3", kMp3), true), 0);

    // Without an engine there is nowhere to load to, and the answer is the same -1 as for a bad
    // file.
    AXBufferManager noEngine(nullptr);
    EXPECT_EQ(noEngine.bufferForFile(a, true), -1);
}

// The audio manager makes no sound engine, not even once music plays: the facade's effect operations
// reach none and a good sound file still gives no buffer.
TEST_F(SoundEngineTest, ManagerMakesNoEngineAndFacadeEffectsAnswerNoBuffer)
{
    // Two types share the name: this one in sgaudio and the global one, which the leading :: picks
    // below and whose kNoBuffer the facade's effects answer with.
    sgaudio::SimpleAudioEngine* facade = sgaudio::SimpleAudioEngine::sharedEngine();
    const std::string music = dir.file("music.mp3");
    ASSERT_TRUE(writeTone(music, kMp3, 1, 22050, 22050));
    facade->playBackgroundMusic(music.c_str(), true);
    EXPECT_TRUE(facade->isBackgroundMusicPlaying());
    EXPECT_EQ(AXAudioManager::sharedManager()->soundEngine(), nullptr);

    const std::string path = tone("fx.wav", kWav, 1, 1.0);
    EXPECT_EQ(facade->playEffect(path.c_str(), false, 1.0f, 0.0f, 1.0f), ::SimpleAudioEngine::kNoBuffer);
    EXPECT_EQ(facade->playEffect(path.c_str(), true, 1.0f, 0.0f, 1.0f), ::SimpleAudioEngine::kNoBuffer);
    facade->preloadEffect(path.c_str());
    EXPECT_EQ(::SimpleAudioEngine::sharedEngine()->soundSourceForFile(path), nullptr);
    facade->setEffectsVolume(0.5f);
    // No engine holds a volume, so the getter answers 0 and not the 0.5 just set.
    EXPECT_EQ(facade->effectsVolume(), 0.0f);
    // No effect was ever started, so 1 is an id nobody was given; these calls have to return
    // without touching anything.
    facade->pauseEffect(1);
    facade->resumeEffect(1);
    facade->stopEffect(1);
    facade->pauseAllEffects();
    facade->resumeAllEffects();
    facade->stopAllEffects();
    facade->unloadEffect(path.c_str());
    ::SimpleAudioEngine::sharedEngine()->setMute(true);
    ::SimpleAudioEngine::sharedEngine()->setEnabled(false);
    ::SimpleAudioEngine::sharedEngine()->setEnabled(true);
    ::SimpleAudioEngine::sharedEngine()->setMute(false);
    // Asked again after all the operations, to show that none of them made an engine along the
    // way.
    EXPECT_EQ(AXAudioManager::sharedManager()->soundEngine(), nullptr);
    EXPECT_TRUE(facade->isBackgroundMusicPlaying()) << "the effect operations leave the music alone";
}

// Highest RMS level that still counts as silence. It is above zero because the 16-bit dither of
// the output leaves a little noise.
constexpr double kSilence = 2.0;

// Heard through a loopback device: a sound engine shares the audio engine's context, and its master
// gain and mute touch only its own sounds.
TEST_F(SoundEngineTest, LoopbackEffectsSoundAndMuteOnlyThemselves)
{
    // The loopback comes before the audio engine is initialised, as the levels have to be those of
    // the device the engine plays on.
    LoopbackOutput output;
    ASSERT_TRUE(AudioEngine::ensureInitialized());
    // Gain changes fade in over a mixer update: let that pass, then listen.
    const auto settledRms = [&] {
        output.renderRms(4410);
        return output.renderRms(4410);
    };
    AXSoundEngine engine;
    const std::string path = tone("fx.wav", kWav, 1, 1.0, 44100);
    ASSERT_TRUE(engine.loadBuffer(0, path));
    const ALuint sound = engine.playSound(0, 0, 1.0f, 0.0f, 1.0f, true);
    ASSERT_NE(sound, AXSoundEngine::kNoSource);
    ASSERT_NE(sound, AXSoundEngine::kCannotPlay);
    EXPECT_GT(output.renderRms(4410), 100.0);
    // The looping sound plays on underneath at gain 0, which is why the level comes back below
    // without a new playSound.
    engine.setMasterGain(0.0f);
    EXPECT_LT(settledRms(), kSilence);
    engine.setMasterGain(1.0f);
    EXPECT_GT(settledRms(), 100.0);
    engine.setMute(true);
    EXPECT_LT(settledRms(), kSilence);

    // The audio engine's own effects still sound while the sound engine is muted.
    const int id = AudioEngine::play2d(path, true);
    // The sound need not be playing yet when play2d returns, so frames are run until it is.
    ASSERT_TRUE(pumpUntil([&] { return AudioEngine::getState(id) == AudioEngine::kStatePlaying; }));
    // The sound engine's loop is muted, so this level comes from the audio engine's effect alone.
    EXPECT_GT(settledRms(), 100.0);
}

// As the session's delegate the manager takes the context away during an interruption; at its end
// the audio engine's session handler gives it back (the manager has no sound engine of its own).
TEST_F(SoundEngineTest, ManagerFollowsInterruptionsAndBadContexts)
{
    ::SimpleAudioEngine::sharedEngine();
    AXAudioManager* manager = AXAudioManager::sharedManager();
    AudioSession& session = AudioSession::shared();
    session.setApplicationState(AudioSession::ApplicationState::Active);
    // A static flag that outlives a test, given a known value here; the expected log shows it true
    // once an interruption has begun.
    AudioEngineSessionHandler::pauseOnResignActive = false;
    session.setDelegate(manager);
    std::vector<std::string> log;
    // The sink refers to the local log, so it must be taken off before the log goes.
    AudioSession::setLogSink([&](const std::string& line) { log.push_back(line); });
    ASSERT_TRUE(manager->audioSessionSetActive(true));
    AXSoundEngine engine;
    const std::string path = tone("fx.wav");
    ASSERT_TRUE(engine.loadBuffer(0, path));
    // Kept to check that the very same context returns, not just some context.
    ALCcontext* context = alcGetCurrentContext();
    ASSERT_NE(context, nullptr);

    session.beginInterruption();
    EXPECT_TRUE(manager->interrupted());
    EXPECT_FALSE(session.isActive());
    EXPECT_EQ(alcGetCurrentContext(), nullptr);
    manager->audioSessionInterrupted(); // only once
    session.endInterruption();
    EXPECT_FALSE(manager->interrupted());
    EXPECT_TRUE(session.isActive());
    EXPECT_EQ(alcGetCurrentContext(), context);

    // An effect started while interrupted fails for want of a context and ends the manager's
    // interruption; the context comes back with the end of the session's interruption.
    session.setDelegate(nullptr);
    session.beginInterruption(); // the audio engine's handler keeps the context: the application is active
    // Called directly, as the manager is no longer the session's delegate and does not hear of the
    // interruption.
    manager->beginInterruption();
    ASSERT_EQ(alcGetCurrentContext(), nullptr);
    // The buffer and the group are in order, so the answer is kNoSource and not kCannotPlay.
    EXPECT_EQ(engine.playSound(0, 0, 1.0f, 0.0f, 1.0f, false), AXSoundEngine::kNoSource);
    EXPECT_FALSE(manager->interrupted());
    session.endInterruption();
    EXPECT_EQ(alcGetCurrentContext(), context);
    EXPECT_NE(engine.playSound(0, 0, 1.0f, 0.0f, 1.0f, false), AXSoundEngine::kNoSource);
    AudioSession::setLogSink(nullptr);

    // One pair of lines for each of the two session interruptions. The repeated
    // audioSessionInterrupted and the direct call on the manager add none.
    const std::vector<std::string> expected = {
        "AVAudioSessionInterruptionTypeBegan, application == UIApplicationStateActive, pauseOnResignActive = true",
        "AVAudioSessionInterruptionTypeEnded, application == UIApplicationStateActive, alcMakeContextCurrent(s_ALContext)",
        "AVAudioSessionInterruptionTypeBegan, application == UIApplicationStateActive, pauseOnResignActive = true",
        "AVAudioSessionInterruptionTypeEnded, application == UIApplicationStateActive, alcMakeContextCurrent(s_ALContext)",
    };
    EXPECT_EQ(log, expected);
    AudioEngineSessionHandler::pauseOnResignActive = false;

    // The manager stops being the delegate when it goes.
    session.setDelegate(manager);
    ::SimpleAudioEngine::end();
    // The session holds a bare pointer, which would dangle if the manager left it set.
    EXPECT_EQ(session.delegate(), nullptr);
}

TEST_F(SoundEngineTest, InitialisesAsynchronouslyOnce)
{
    AXAudioManager::end();
    ASSERT_EQ(AXAudioManager::sharedManagerState(), AXAudioManager::kAMStateUninitialised);
    AXAudioManager::initAsynchronously(AXAudioManager::kAMM_FxPlusMusic);
    // The making thread may or may not be done by now, so all that can be said is that the state
    // has left its first value.
    EXPECT_NE(AXAudioManager::sharedManagerState(), AXAudioManager::kAMStateUninitialised);
    AXAudioManager* manager = AXAudioManager::sharedManager(); // waits for the making thread
    EXPECT_EQ(AXAudioManager::sharedManagerState(), AXAudioManager::kAMStateInitialised);
    EXPECT_EQ(manager->mode(), AXAudioManager::kAMM_FxPlusMusic);
    AXAudioManager::initAsynchronously(AXAudioManager::kAMM_FxOnly); // already made: nothing
    EXPECT_EQ(AXAudioManager::sharedManager(), manager);
    EXPECT_EQ(manager->mode(), AXAudioManager::kAMM_FxPlusMusic);
    AXAudioManager::end();
    // Called while no manager exists, so that a manager made by a later test does not take over
    // the mode used here.
    AXAudioManager::configure(AXAudioManager::kAMM_FxPlusMusicIfNoOtherAudio);
}

} // namespace
