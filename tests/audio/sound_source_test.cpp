/*
 * Plays generated WAV tones on real OpenAL sources and judges them in two ways: by the properties
 * and states read back, and by the RMS level a loopback device renders. A source object taken from
 * an engine locks one member of a source group, and the tests then put it under interrupt groups,
 * faders and actions. Loads, the making of the manager and missing contexts are followed through
 * the notification center, whose observers refer to locals and are removed by token before those
 * go. Session, notification center, manager and mixer rate belong to the whole process, so what a
 * test changes there has to be put back.
 */
#include <gtest/gtest.h>

#include <AL/al.h>
#include <AL/alc.h>

#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "audio/engine/AudioEngine.h"
#include "audio/engine/AudioEngineImpl.h"
#include "audio/music/AXAsynchBufferLoader.h"
#include "audio/music/AXAudioInterruptTargetGroup.h"
#include "audio/music/AXAudioManager.h"
#include "audio/music/AXBufferLoadRequest.h"
#include "audio/music/AXFloatInterpolator.h"
#include "audio/music/AXLongAudioSource.h"
#include "audio/music/AXLongAudioSourceFader.h"
#include "audio/music/AXNotificationCenter.h"
#include "audio/music/AXPropertyModifierAction.h"
#include "audio/music/AXSoundEngine.h"
#include "audio/music/AXSoundEngineFader.h"
#include "audio/music/AXSoundSource.h"
#include "audio/music/AXSoundSourceFader.h"
#include "audio/music/AXSoundSourcePanner.h"
#include "audio/music/AXSoundSourcePitchBender.h"
#include "audio/music/SimpleAudioEngine.h"
#include "audio/session/AudioSession.h"
#include "audio/session/AudioSessionEvent.h"
#include "engine/actions/SGActionManager.h"
#include "engine/director/SGDirector.h"
#include "engine/nodes/SGNode.h"
#include "tests/audio/AudioTestSupport.h"
#include "tests/support/TempDir.h"

using sg::experimental::AudioEngine;
using sg::experimental::AudioEngineImpl;
using sg::experimental::AudioSession;
using sg::experimental::AudioSessionEvent;
using namespace audiotest;

namespace {

// The output's 16-bit dither leaves an RMS well below one step; a tone at half scale is thousands.
constexpr double kSilence = 2.0;

// The sound engine's source objects, interrupt groups, asynchronous loads, faders and the manager's
// notifications, heard through a loopback device where sound matters.
class SoundSourceTest : public ::testing::Test {
protected:
    // Puts back the process-wide settings first and ends the engines afterwards, when the sources
    // and engines local to the test are already destroyed.
    void TearDown() override
    {
        // A route left set would decide isDeviceMuted() in a later test in place of OpenAL's
        // default device.
        AudioSession::shared().setRoute(std::nullopt);
        AudioSession::shared().setOtherAudioPlaying(false);
        // Zero stands for the default rate: mixerSampleRate() reads 44100 after it.
        AXSoundEngine::setMixerSampleRate(0);
        ::SimpleAudioEngine::end();
        // Last, because the sound layer ended above works on this engine's context.
        AudioEngine::end();
    }

    // Writes seconds × rate frames, so the defaults give 44100 frames of mono, and 0.25 seconds at
    // 22050 Hz gives 5512.
    std::string tone(const std::string& name, double seconds = 1.0, int channels = 1, int rate = 44100)
    {
        const std::string path = dir.file(name);
        EXPECT_TRUE(writeTone(path, kWav, channels, rate, static_cast<std::int64_t>(seconds * rate)));
        return path;
    }

    // Gain changes fade in over a mixer update and stops fade out: let that pass, then listen.
    double settledRms(LoopbackOutput& output, int frames = 4410)
    {
        // This block holds the fade, so its level is dropped; measured with the next one it would
        // blur a change from loud to silent.
        output.renderRms(4410);
        return output.renderRms(frames);
    }

    kxtest::TempDir dir;
};

// Walks one source object through its whole life in a group of two: locked when made, played
// beside the engine's own sounds, disabled, muted and at last given back.
TEST_F(SoundSourceTest, SourcePlaysStopsAndHoldsItsGroupMember)
{
    LoopbackOutput output;
    ASSERT_TRUE(AudioEngine::ensureInitialized());
    AXSoundEngine engine;
    ASSERT_TRUE(engine.functioning());
    // Buffer 3 and not 0, so that a mix-up of sound id and source index shows in the checks below.
    ASSERT_TRUE(engine.loadBuffer(3, tone("a.wav")));
    // Two members are just enough: one for the source object and one for the engine's own sounds.
    engine.defineSourceGroups(std::vector<int>{2});

    // The caller owns the object, and the lock on its group member lasts as long as the object
    // does.
    std::unique_ptr<AXSoundSource> source = engine.soundSourceForSound(3, 0);
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->soundId(), 3);
    EXPECT_EQ(source->sourceIndex(), 0);
    EXPECT_TRUE(engine.sourceLocked(0));
    EXPECT_FLOAT_EQ(source->durationInSeconds(), 1.0f);
    EXPECT_FALSE(source->isPlaying());
    EXPECT_LT(settledRms(output), kSilence);

    // Keeps the one-second tone going through all the listening below, so silence can come from
    // the calls alone.
    source->setLooping(true);
    EXPECT_TRUE(source->looping());
    // Pitch and pan are read back and then returned to neutral, to leave the levels measured below
    // as they were.
    source->setPitch(1.5f);
    EXPECT_FLOAT_EQ(source->pitch(), 1.5f);
    source->setPitch(1.0f);
    source->setPan(0.25f);
    EXPECT_FLOAT_EQ(source->pan(), 0.25f);
    source->setPan(0.0f);
    ASSERT_TRUE(source->play());
    EXPECT_TRUE(source->isPlaying());
    EXPECT_GT(output.renderRms(4410), 100.0);
    source->pause();
    EXPECT_FALSE(source->isPlaying());
    EXPECT_LT(settledRms(output), kSilence);
    // The same play() starts a new source and takes up a paused one.
    ASSERT_TRUE(source->play());
    EXPECT_GT(settledRms(output), 100.0);
    source->stop();
    EXPECT_FALSE(source->isPlaying());
    EXPECT_LT(settledRms(output), kSilence);
    // Rewinding a source that is already stopped is allowed and leaves no AL error behind.
    source->rewind();
    EXPECT_EQ(source->lastError(), AL_NO_ERROR);

    // The engine's own sounds never take the locked source: the group's other member plays them,
    // then the group has nothing to give while that one plays.
    engine.setSourceGroupNonInterruptible(0, true);
    ASSERT_TRUE(source->play());
    const ALuint other = engine.playSound(3, 0, 1.0f, 0.0f, 1.0f, true);
    EXPECT_NE(other, source->sourceId());
    EXPECT_NE(other, AXSoundEngine::kNoSource);
    EXPECT_EQ(engine.playSound(3, 0, 1.0f, 0.0f, 1.0f, true), AXSoundEngine::kNoSource);
    // With one member locked and the other playing, no second source object can be had; the answer
    // is null and not a shared source.
    EXPECT_EQ(engine.soundSourceForSound(3, 0), nullptr);
    // Needed for the last part as well: the group still refuses to cut a sound off, so its members
    // have to be quiet to be handed out.
    engine.stopAllSounds();

    // A disabled source stops and refuses to play; muted, it is silent and keeps the gain aside.
    ASSERT_TRUE(source->play());
    source->setEnabled(false);
    EXPECT_FALSE(source->isPlaying());
    // Refused by the flag alone: buffer, engine and context are all still in order.
    EXPECT_FALSE(source->play());
    source->setEnabled(true);
    source->setGain(0.5f);
    ASSERT_TRUE(source->play());
    source->setMute(true);
    EXPECT_LT(settledRms(output), kSilence);
    // Set while muted, so it must not be heard yet, and after unmuting it is 0.8 and not the 0.5
    // from before that counts.
    source->setGain(0.8f);
    EXPECT_FLOAT_EQ(source->gain(), 0.8f);
    EXPECT_LT(settledRms(output), kSilence);
    source->setMute(false);
    EXPECT_GT(settledRms(output), 100.0);
    EXPECT_FLOAT_EQ(source->gain(), 0.8f);

    // Gone, the source's member is free again.
    const ALuint name = source->sourceId();
    source.reset();
    EXPECT_FALSE(engine.sourceLocked(0));
    engine.stopAllSounds();
    // Two looping sounds in a group of two that cuts nothing off must use both members, so one of
    // them has to be the member just unlocked.
    const ALuint a = engine.playSound(3, 0, 1.0f, 0.0f, 1.0f, true);
    const ALuint b = engine.playSound(3, 0, 1.0f, 0.0f, 1.0f, true);
    EXPECT_TRUE(a == name || b == name);
    EXPECT_NE(a, AXSoundEngine::kNoSource);
    EXPECT_NE(b, AXSoundEngine::kNoSource);
}

// Covers the two things a source depends on without owning them, the current context and its
// engine, each of which may vanish before it.
TEST_F(SoundSourceTest, SourceFailsWithoutAContextAndOutlivesItsEngine)
{
    ASSERT_TRUE(AudioEngine::ensureInitialized());
    // Held by pointer so the test can destroy it before the source.
    auto engine = std::make_unique<AXSoundEngine>();
    ASSERT_TRUE(engine->loadBuffer(0, tone("fx.wav", 0.5)));
    std::unique_ptr<AXSoundSource> source = engine->soundSourceForSound(0, 0);
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->engine(), engine.get());
    EXPECT_TRUE(source->play());
    EXPECT_TRUE(source->isPlaying());
    source->stop();
    EXPECT_FALSE(source->isPlaying());

    // Played while no context is current (an interruption the manager has not seen end), the source
    // fails and posts kAXN_BadAlContext, which ends the manager's interruption. The manager has no
    // sound engine of its own, so bringing the audio engine's context back is the audio engine's part.
    AXAudioManager* manager = AXAudioManager::sharedManager();
    int badContexts = 0;
    // The observer counts into a local by reference; the token is what takes it off again before
    // the test ends.
    const int token = AXNotificationCenter::shared().addObserver(AXNotificationCenter::kBadAlContext,
                                                                 [&] { ++badContexts; });
    // Puts the context away without any interruption of the session, so nothing else will bring it
    // back.
    manager->beginInterruption();
    ASSERT_EQ(alcGetCurrentContext(), nullptr);
    EXPECT_FALSE(source->play());
    EXPECT_EQ(badContexts, 1);
    EXPECT_FALSE(manager->interrupted());
    // Made current by hand, since no session interruption ends here whose handler would do it.
    alcMakeContextCurrent(AudioEngineImpl::context());
    EXPECT_TRUE(source->play());
    source->stop();
    AXNotificationCenter::shared().removeObserver(token);

    // A source that outlives its engine does nothing.
    engine.reset();
    // The source learns that its engine is gone, so the calls below meet a null pointer and not a
    // dangling one.
    EXPECT_EQ(source->engine(), nullptr);
    EXPECT_FALSE(source->play());
    EXPECT_FALSE(source->isPlaying());
    // Destroyed after its engine: there is no group left in which to unlock a member.
    source.reset();
}

// The flags have to pass through two levels, from the outer group to the inner one and on to the
// sources.
TEST_F(SoundSourceTest, InterruptGroupSilencesAndStopsItsTargetsDuringAnInterruption)
{
    LoopbackOutput output;
    ASSERT_TRUE(AudioEngine::ensureInitialized());
    AXSoundEngine engine;
    ASSERT_TRUE(engine.loadBuffer(0, tone("a.wav")));
    // Both come from the engine's default group, and each locks a member of its own, so the two
    // can sound together.
    std::unique_ptr<AXSoundSource> first = engine.soundSourceForSound(0, 0);
    std::unique_ptr<AXSoundSource> second = engine.soundSourceForSound(0, 0);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // No file is loaded: the music player is here for its mute and enabled flags.
    AXLongAudioSource music;

    // Groups take plain pointers and own nothing. They are declared after their first members, so
    // they are destroyed before them.
    AXAudioInterruptTargetGroup sources;
    AXAudioInterruptTargetGroup all;
    sources.addAudioInterruptTarget(first.get());
    sources.addAudioInterruptTarget(second.get());
    all.addAudioInterruptTarget(&sources);
    all.addAudioInterruptTarget(&music);
    all.addAudioInterruptTarget(&engine);
    all.addAudioInterruptTarget(&engine); // once only
    // Counts direct children: the inner group, the music and the engine. The engine's second entry
    // is dropped, and the two sources in the inner group do not count.
    EXPECT_EQ(all.children().size(), 3u);

    // The game mutes the group while the session is interrupted and unmutes it at the end.
    AudioSession& session = AudioSession::shared();
    session.setApplicationState(AudioSession::ApplicationState::Active);
    // Began gives true and mutes; the other interruption event, the end, gives false and unmutes.
    // Other kinds of session event change nothing.
    const int token = session.addObserver([&](const AudioSessionEvent& event) {
        if (event.kind == AudioSessionEvent::Interruption) {
            all.setMute(event.interruptionType == AudioSessionEvent::kInterruptionBegan);
        }
    });
    first->setLooping(true);
    second->setLooping(true);
    ASSERT_TRUE(first->play());
    ASSERT_TRUE(second->play());
    EXPECT_GT(output.renderRms(4410), 100.0);

    session.beginInterruption();
    EXPECT_TRUE(first->mute());
    EXPECT_TRUE(second->mute());
    EXPECT_TRUE(music.mute());
    EXPECT_TRUE(engine.mute());
    EXPECT_TRUE(first->isPlaying()); // silent, not stopped
    EXPECT_LT(settledRms(output), kSilence);

    session.endInterruption();
    EXPECT_FALSE(first->mute());
    EXPECT_FALSE(music.mute());
    EXPECT_FALSE(engine.mute());
    EXPECT_GT(settledRms(output), 100.0);
    // The observer refers to the local group, so it has to go before that does.
    session.removeObserver(token);

    // Disabling fans out too: the sources stop and refuse to play until enabled again.
    all.setEnabled(false);
    EXPECT_FALSE(first->isPlaying());
    EXPECT_FALSE(second->isPlaying());
    EXPECT_FALSE(music.enabled());
    // The refusal comes from the flag passed down through both groups, since nobody disabled this
    // source directly.
    EXPECT_FALSE(first->play());
    EXPECT_LT(settledRms(output), kSilence);
    all.setEnabled(true);
    EXPECT_TRUE(first->play());

    // A member added later takes the group's flags; a destroyed member leaves the group.
    all.setMute(true);
    AXLongAudioSource late;
    // The group was muted before this member existed, so the flag has to be handed over at the
    // moment of adding.
    all.addAudioInterruptTarget(&late);
    EXPECT_TRUE(late.mute());
    // Taken out while muted, this source is not reached by the unmuting that follows: it stays
    // muted while the other one is heard again.
    sources.removeAudioInterruptTarget(second.get());
    all.setMute(false);
    EXPECT_TRUE(second->mute());
    EXPECT_FALSE(first->mute());
    first.reset();
    // None left: one source was removed by hand and the other took itself out when it was
    // destroyed.
    EXPECT_EQ(sources.children().size(), 0u);
    all.setMute(true); // reaches no destroyed member
    {
        // The opposite order, in which the group goes before its member. The source must forget
        // the group, as it is used and destroyed later.
        AXAudioInterruptTargetGroup shortLived;
        shortLived.addAudioInterruptTarget(second.get());
    }
    second->setMute(false);
}

// The files are read on a loader thread, while the completion has to reach its observers on the
// thread that runs the frames.
TEST_F(SoundSourceTest, AsynchronousLoadReportsProgressAndCompletesOnTheMainThread)
{
    ASSERT_TRUE(AudioEngine::ensureInitialized());
    AXSoundEngine engine;
    ASSERT_TRUE(engine.functioning());
    // Mixes rates, channels and lengths, an id beyond the first table size and a file that is no
    // sound, which must not keep the others from loading.
    const std::vector<AXBufferLoadRequest> requests = {
        {0, tone("a.wav", 0.5)}, {1, tone("b.wav", 0.25, 2, 22050)}, {70, tone("c.wav", 0.1)},
        {2, dir.write("fake.wav", "plain text")},
    };
    const std::thread::id mainThread = std::this_thread::get_id();
    int completions = 0;
    std::thread::id completedOn;
    // Records the number of calls and the thread they came on; both are checked after the wait.
    const int token = AXNotificationCenter::shared().addObserver(AXNotificationCenter::kAsynchLoadComplete, [&] {
        ++completions;
        completedOn = std::this_thread::get_id();
    });
    engine.loadBuffersAsynchronously(requests);
    // The completion is delivered by running frames, so simply sleeping here would never see it.
    ASSERT_TRUE(pumpUntil([&] { return completions > 0; }));
    AXNotificationCenter::shared().removeObserver(token);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(completedOn, mainThread);
    // Progress counts requests dealt with, not loads that worked: it reaches 1 with three of the
    // four files loaded.
    EXPECT_FLOAT_EQ(engine.asynchLoadProgress(), 1.0f);
    EXPECT_TRUE(engine.bufferLoaded(0));
    EXPECT_TRUE(engine.bufferLoaded(1));
    EXPECT_TRUE(engine.bufferLoaded(70));
    EXPECT_FALSE(engine.bufferLoaded(2));
    EXPECT_EQ(engine.bufferFrequency(1), 22050);
    EXPECT_NE(engine.playSound(70, 0, 1.0f, 0.0f, 1.0f, false), AXSoundEngine::kCannotPlay);

    // A loader still running when the engine goes is joined first.
    {
        AXSoundEngine other;
        // Longer tones make it likely that the loader is still busy when the engine is destroyed
        // at the end of this block.
        other.loadBuffersAsynchronously({{0, tone("d.wav", 2.0)}, {1, tone("e.wav", 2.0)}});
    }
    frame(); // the late completion, posted before the join returned, runs and finds nothing to do
}

// Pins the curves at hand-computed points, the ends above all, because a fade has to start and
// finish exactly on its given values.
TEST_F(SoundSourceTest, InterpolatorsFollowTheirCurves)
{
    // From 1 to 3 a quarter of the time gives 1 + 0.25 × 2 = 1.5, and a time beyond 1 is held at
    // the end value 3.
    AXFloatInterpolator linear(AXFloatInterpolator::kIT_Linear, 1.0f, 3.0f);
    EXPECT_FLOAT_EQ(linear.interpolate(0.0f), 1.0f);
    EXPECT_FLOAT_EQ(linear.interpolate(0.25f), 1.5f);
    EXPECT_FLOAT_EQ(linear.interpolate(2.0f), 3.0f);
    EXPECT_FLOAT_EQ(linear.lastValue(), 3.0f);

    // The curve is t² × (3 − 2t): at 0.25 this is 0.0625 × 2.5 = 0.15625, below the straight line,
    // and at 0.5 it meets the line.
    AXFloatInterpolator scurve(AXFloatInterpolator::kIT_SCurve, 0.0f, 1.0f);
    EXPECT_FLOAT_EQ(scurve.interpolate(0.5f), 0.5f);
    EXPECT_FLOAT_EQ(scurve.interpolate(0.25f), 0.15625f);

    // Fits 2^(10(t−1)) − 0.001, at half time 0.03125 − 0.001 = 0.03025. That formula would miss
    // both ends, giving about −0.00002 and 0.999, so 0 and 1 are checked to be exact.
    AXFloatInterpolator rising(AXFloatInterpolator::kIT_Exponential, 0.0f, 1.0f);
    EXPECT_FLOAT_EQ(rising.interpolate(0.0f), 0.0f);
    EXPECT_NEAR(rising.interpolate(0.5f), std::pow(2.0f, -5.0f) - 0.001f, 1e-6);
    EXPECT_FLOAT_EQ(rising.interpolate(1.0f), 1.0f);
    // A falling fade drops fast at first: at half time 0.96875 of the way is done and 0.03125 is
    // left.
    AXFloatInterpolator falling(AXFloatInterpolator::kIT_Exponential, 1.0f, 0.0f);
    EXPECT_FLOAT_EQ(falling.interpolate(0.0f), 1.0f);
    EXPECT_NEAR(falling.interpolate(0.5f), 1.0f - (1.0f - std::pow(2.0f, -5.0f)), 1e-6);

    // An unknown type gives 0 on the way, although that lies outside 1 to 2, yet still arrives at
    // the end value.
    AXFloatInterpolator unknown(7, 1.0f, 2.0f);
    EXPECT_FLOAT_EQ(unknown.interpolate(0.5f), 0.0f);
    EXPECT_FLOAT_EQ(unknown.interpolate(1.0f), 2.0f);
}

// Calls modify() by hand with a progress from 0 to 1, so the values can be checked without a
// scheduler or any passing of time.
TEST_F(SoundSourceTest, FadersMoveTheirPropertiesAndStopAtTheEnd)
{
    ASSERT_TRUE(AudioEngine::ensureInitialized());
    AXSoundEngine engine;
    ASSERT_TRUE(engine.loadBuffer(0, tone("a.wav")));
    std::unique_ptr<AXSoundSource> source = engine.soundSourceForSound(0, 0);
    ASSERT_NE(source, nullptr);
    source->setLooping(true);

    // From −1 to 1, a progress of 0.75 gives −1 + 0.75 × 2 = 0.5, and targetProperty() must report
    // the same pan as the source.
    AXSoundSourcePanner panner(source.get(), AXFloatInterpolator::kIT_Linear, -1.0f, 1.0f);
    panner.modify(0.75f);
    EXPECT_FLOAT_EQ(source->pan(), 0.5f);
    EXPECT_FLOAT_EQ(panner.targetProperty(), 0.5f);
    AXSoundSourcePitchBender bender(source.get(), AXFloatInterpolator::kIT_Linear, 1.0f, 2.0f);
    bender.setStopTargetWhenComplete(true);
    ASSERT_TRUE(source->play());
    bender.modify(0.5f);
    EXPECT_FLOAT_EQ(source->pitch(), 1.5f);
    EXPECT_TRUE(source->isPlaying());
    // Full progress first sets the end value and then stops the target, so the pitch reads 2 on a
    // source that no longer plays.
    bender.modify(1.0f);
    EXPECT_FLOAT_EQ(source->pitch(), 2.0f);
    EXPECT_FALSE(source->isPlaying());

    // The accessors keep the interpolator in step.
    AXSoundSourceFader fader(source.get(), AXFloatInterpolator::kIT_Linear, 1.0f, 0.0f);
    fader.setStartValue(0.5f);
    fader.setEndValue(0.1f);
    fader.setInterpolationType(AXFloatInterpolator::kIT_SCurve);
    EXPECT_EQ(fader.interpolator().start(), 0.5f);
    EXPECT_EQ(fader.interpolator().end(), 0.1f);
    EXPECT_EQ(fader.interpolationType(), AXFloatInterpolator::kIT_SCurve);
    // Half way on the S curve from 0.5 to 0.1 is 0.3; with the values given at construction, 1 and
    // 0, it would be 0.5.
    fader.modify(0.5f);
    EXPECT_FLOAT_EQ(source->gain(), 0.3f);

    // A sound of the engine's own, on a member other than the locked source, to show what stopping
    // means when the target is an engine.
    const ALuint looping = engine.playSound(0, 0, 1.0f, 0.0f, 1.0f, true);
    AXSoundEngineFader engineFader(&engine, AXFloatInterpolator::kIT_Linear, 1.0f, 0.2f);
    engineFader.setStopTargetWhenComplete(true);
    engineFader.modify(0.5f);
    // 1 + 0.5 × (0.2 − 1) = 0.6. The fader moves the master gain, and the sound plays on until the
    // fade is complete.
    EXPECT_FLOAT_EQ(engine.masterGain(), 0.6f);
    EXPECT_TRUE(engine.isPlaying(looping));
    engineFader.modify(1.0f);
    EXPECT_FLOAT_EQ(engine.masterGain(), 0.2f);
    EXPECT_FALSE(engine.isPlaying(looping));

    AXLongAudioSource music;
    music.load(tone("music.wav", 2.0));
    music.setNumberOfLoops(-1);
    music.play();
    EXPECT_TRUE(music.isPlaying());
    AXLongAudioSourceFader musicFader(&music, AXFloatInterpolator::kIT_Linear, 1.0f, 0.0f);
    musicFader.setStopTargetWhenComplete(true);
    musicFader.modify(0.5f);
    EXPECT_FLOAT_EQ(music.volume(), 0.5f);
    musicFader.modify(1.0f);
    EXPECT_FLOAT_EQ(music.volume(), 0.0f);
    // For music, stopping at the end of a fade means a pause: paused() is true afterwards.
    EXPECT_TRUE(music.paused());
    EXPECT_FALSE(music.isPlaying());
}

// A fade run by the action manager over the scheduler's frames: the rendered level falls step by
// step to silence and the source stops at the end.
TEST_F(SoundSourceTest, FadeActionLowersTheLevelOverTimeToSilence)
{
    LoopbackOutput output;
    ASSERT_TRUE(AudioEngine::ensureInitialized());
    AXSoundEngine engine;
    ASSERT_TRUE(engine.loadBuffer(0, tone("a.wav", 1.0)));
    std::unique_ptr<AXSoundSource> source = engine.soundSourceForSound(0, 0);
    ASSERT_NE(source, nullptr);
    source->setLooping(true);
    ASSERT_TRUE(source->play());
    // The level at full gain is the measure for all the others, so the checks do not depend on how
    // loud the tone was written.
    const double full = settledRms(output);
    // Far above the dither, so that margins of 5 percent of this level mean something.
    ASSERT_GT(full, 1000.0);

    auto fader = std::make_shared<AXSoundSourceFader>(source.get(), AXFloatInterpolator::kIT_Linear, 1.0f, 0.0f);
    fader->setStopTargetWhenComplete(true);
    // The node does nothing but serve as the target that the action manager files the action
    // under. It is counted by hand and given up with release() at the end.
    sg::SGNode* node = new sg::SGNode();
    node->init();
    sg::SGActionManager* actions = sg::SGDirector::sharedDirector()->getActionManager();
    actions->addAction(AXPropertyModifierAction::create(0.5f, fader), node, false);

    std::vector<double> levels;
    // Step i hears progress 0.2 × i, so step 5 is the end of the half-second fade. The seventh
    // frame runs after it, and the gain and state checked below must still hold then.
    for (int i = 0; i < 7; ++i) {
        frame(0.1f); // the first step counts no time: progress 0, 0.2, ..., 1
        // Rendering does not move the scheduler on, so the gain stands still while a step is
        // measured.
        levels.push_back(settledRms(output));
    }
    EXPECT_NEAR(levels[0], full, full * 0.05);
    // Stops at step 4: step 5 is silent and has a limit of its own, below which just the dither is
    // left to compare.
    for (int i = 1; i < 5; ++i) {
        EXPECT_LT(levels[static_cast<std::size_t>(i)], levels[static_cast<std::size_t>(i - 1)]) << "step " << i;
    }
    // Progress 0.4 of a straight fade from 1 to 0 leaves a gain of 0.6.
    EXPECT_NEAR(levels[2], full * 0.6, full * 0.05);
    EXPECT_LT(levels[5], kSilence);
    EXPECT_FLOAT_EQ(source->gain(), 0.0f);
    EXPECT_FALSE(source->isPlaying());
    // Drops whatever the action manager still files under the node before the test gives it up.
    actions->removeAllActionsFromTarget(node);
    node->release();
}

TEST_F(SoundSourceTest, ManagerPostsInitialisedOnTheMakingThreadOrTheMainThread)
{
    // A manager left from before would be returned as it is and post nothing, so the test starts
    // with none.
    AXAudioManager::end();
    std::vector<std::thread::id> posts;
    const int token = AXNotificationCenter::shared().addObserver(AXNotificationCenter::kAudioManagerInitialised,
                                                                 [&] { posts.push_back(std::this_thread::get_id()); });
    AXAudioManager* manager = AXAudioManager::sharedManager();
    // No frame has run since, so the post came from within the call, on this thread.
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0], std::this_thread::get_id());
    EXPECT_EQ(AXAudioManager::sharedManager(), manager); // made once, posted once
    EXPECT_EQ(posts.size(), 1u);
    // The manager itself listens for bad contexts. The count must fall back to 0 with its end, or
    // a later post would call into a destroyed manager.
    EXPECT_EQ(AXNotificationCenter::shared().observerCount(AXNotificationCenter::kBadAlContext), 1);
    AXAudioManager::end();
    EXPECT_EQ(AXNotificationCenter::shared().observerCount(AXNotificationCenter::kBadAlContext), 0);

    // Made by initAsynchronously's thread: the notification arrives on the main thread.
    posts.clear();
    AXAudioManager::initAsynchronously(AXAudioManager::kAMM_FxPlusMusic);
    // Frames have to run here, as the post made for the other thread waits for the main loop.
    ASSERT_TRUE(pumpUntil([&] { return !posts.empty(); }));
    EXPECT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0], std::this_thread::get_id());
    EXPECT_EQ(AXAudioManager::sharedManagerState(), AXAudioManager::kAMStateInitialised);
    AXNotificationCenter::shared().removeObserver(token);
    AXAudioManager::end();
    // With no manager in being this sets the mode for the next one, so the mode asked for above
    // does not leak into later tests.
    AXAudioManager::configure(AXAudioManager::kAMM_FxPlusMusicIfNoOtherAudio);
}

// The session's route has three cases: a name means there is an output, an empty name means muted,
// and no value leaves the answer to OpenAL.
TEST_F(SoundSourceTest, ManagerAsksTheSessionForRouteAndOtherAudio)
{
    AXAudioManager* manager = AXAudioManager::sharedManager();
    AudioSession& session = AudioSession::shared();
    session.setRoute(std::string("Speaker"));
    EXPECT_FALSE(manager->isDeviceMuted());
    session.setRoute(std::string());
    EXPECT_TRUE(manager->isDeviceMuted());
    session.setRoute(std::nullopt); // OpenAL's default output names the route
    // Asked in the same way as a comparison, so the check holds on a machine with a sound device
    // and on one without.
    const ALCchar* name = alcGetString(nullptr, ALC_DEFAULT_DEVICE_SPECIFIER);
    EXPECT_EQ(manager->isDeviceMuted(), !name || !*name);

    session.setOtherAudioPlaying(true);
    EXPECT_TRUE(manager->isOtherAudioPlaying());
    // The same mode is set once for each answer of the session: with other audio playing the music
    // is given up and the category mixes, without it the music plays and the category is the solo
    // one.
    manager->setMode(AXAudioManager::kAMM_FxPlusMusicIfNoOtherAudio);
    EXPECT_FALSE(manager->willPlayBackgroundMusic());
    EXPECT_EQ(session.category(), "AVAudioSessionCategoryAmbient");
    session.setOtherAudioPlaying(false);
    manager->setMode(AXAudioManager::kAMM_FxPlusMusicIfNoOtherAudio);
    EXPECT_TRUE(manager->willPlayBackgroundMusic());
    EXPECT_EQ(session.category(), "AVAudioSessionCategorySoloAmbient");

    // With the application events handled, termination stops the music.
    manager->playBackgroundMusic(tone("music.wav", 2.0), true);
    EXPECT_TRUE(manager->isBackgroundMusicPlaying());
    manager->setResignBehavior(AXAudioManager::kAMRBDoNothing, true);
    session.applicationWillTerminate();
    EXPECT_FALSE(manager->isBackgroundMusicPlaying());
    // Stopped and not merely paused, unlike the music at the end of a fade.
    EXPECT_TRUE(manager->backgroundMusic()->stopped());
}

// The music player follows the session's interruptions: paused when one begins, played again when
// it ends, unless the manager wants no music on the background channel.
TEST_F(SoundSourceTest, LongAudioSourcesFollowInterruptionsOfTheirPlayers)
{
    AudioSession& session = AudioSession::shared();
    session.setApplicationState(AudioSession::ApplicationState::Active);
    AXAudioManager* manager = AXAudioManager::sharedManager();
    const std::string path = tone("music.wav", 3.0);
    manager->playBackgroundMusic(path, true);
    AXLongAudioSource* music = manager->backgroundMusic();
    ASSERT_TRUE(music->isPlaying());
    session.beginInterruption();
    EXPECT_FALSE(music->isPlaying());
    EXPECT_FALSE(music->paused()); // the system paused the player, not the game
    session.endInterruption();
    EXPECT_TRUE(music->isPlaying());

    // A channel that was not playing stays quiet.
    AXLongAudioSource* other = manager->audioSourceLoad(tone("other.wav", 1.0), 1);
    session.beginInterruption();
    session.endInterruption();
    EXPECT_FALSE(other->isPlaying());

    // In this mode the end of an interruption must leave the background channel quiet, while the
    // other channel is judged by its own state.
    manager->setMode(AXAudioManager::kAMM_FxOnly); // no background music wanted
    session.beginInterruption();
    session.endInterruption();
    EXPECT_FALSE(music->isPlaying());
    other->play();
    session.beginInterruption();
    EXPECT_FALSE(other->isPlaying());
    session.endInterruption();
    EXPECT_TRUE(other->isPlaying()); // not the background music: plays again
    manager->setMode(AXAudioManager::kAMM_FxPlusMusicIfNoOtherAudio);
}

// The mixer output rate reaches the shared device through OpenAL Soft's device reset.
TEST_F(SoundSourceTest, MixerRateIsSetOnTheDevice)
{
    LoopbackOutput output;
    ASSERT_TRUE(AudioEngine::ensureInitialized());
    ALCint rate = 0;
    alcGetIntegerv(AudioEngineImpl::device(), ALC_FREQUENCY, 1, &rate);
    EXPECT_EQ(rate, LoopbackOutput::kRate);
    EXPECT_EQ(AXSoundEngine::mixerSampleRate(), AXSoundEngine::kDefaultMixerSampleRate);

    // Set before the engine is made, since the device is checked for the new rate once an engine
    // exists.
    AXSoundEngine::setMixerSampleRate(22050);
    {
        AXSoundEngine engine;
        ASSERT_TRUE(engine.functioning());
        alcGetIntegerv(AudioEngineImpl::device(), ALC_FREQUENCY, 1, &rate);
        EXPECT_EQ(rate, 22050);
        // Still heard, at the new rate.
        ASSERT_TRUE(engine.loadBuffer(0, tone("a.wav", 1.0)));
        EXPECT_NE(engine.playSound(0, 0, 1.0f, 0.0f, 1.0f, true), AXSoundEngine::kNoSource);
        // 2205 frames are a tenth of a second at the new rate, as 4410 are at 44100 Hz.
        EXPECT_GT(output.renderRms(2205), 100.0);
    }
    AXSoundEngine::setMixerSampleRate(0);
    EXPECT_EQ(AXSoundEngine::mixerSampleRate(), 44100);
    // Nothing is played on this one: it is made so that the default rate reaches the device, which
    // is read straight after.
    AXSoundEngine engine;
    alcGetIntegerv(AudioEngineImpl::device(), ALC_FREQUENCY, 1, &rate);
    EXPECT_EQ(rate, 44100);
}

} // namespace
