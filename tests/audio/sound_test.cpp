#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "audio/engine/AudioEngine.h"
#include "audio/engine/AudioEngineImpl.h"
#include "audio/facade/SimpleAudioEngine.h"
#include "audio/music/SimpleAudioEngine.h"
#include "audio/sound/KXSound.h"
#include "audio/sound/KXSoundMuteFlags.h"
#include "description/models/resources/KXModelSound.h"
#include "description/store/KXModelController.h"
#include "tests/audio/AudioTestSupport.h"
#include "tests/support/TempDir.h"

using sg::experimental::AudioEngine;
using namespace audiotest;

namespace {

// Sound objects on a loopback device that the test renders: a sound plays only as far as the test
// renders it.
class SoundTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        KXModelController::shared()->setDataDirectory(dir.path());
        std::filesystem::create_directories(dir.file("sounds"));
    }
    void TearDown() override
    {
        KXSound::stopAll(0, true);
        KXSoundMuteFlags::install(nullptr, nullptr);
        ::SimpleAudioEngine::end();
        AudioEngine::end();
    }

    // A sound model whose file is a mono WAV tone of the given length (under the model's .mp3 name).
    std::shared_ptr<KXModelSound> model(double seconds)
    {
        auto sound = KXModelSound::create();
        EXPECT_TRUE(writeTone(sound->soundPath(), kWav, 1, 22050, static_cast<std::int64_t>(seconds * 22050)));
        return sound;
    }

    static bool playing(const KXSound& sound)
    {
        return AudioEngine::getState(sound.audioId()) == AudioEngine::kStatePlaying;
    }

    LoopbackOutput output;
    kxtest::TempDir dir;
};

TEST_F(SoundTest, PlayingAgainStartsANewIdAndCutsTheOldOneSilently)
{
    KXSound sound(model(2.0), kKXSoundChannelGame);
    sound.play(false, false);
    const int first = sound.audioId();
    ASSERT_NE(first, -1);
    sound.play(false, false);
    EXPECT_GT(sound.audioId(), first);
    EXPECT_EQ(AudioEngine::getState(first), -1);
    EXPECT_EQ(sound.state(), KXSound::kPlaying);
    sound.onFinished(first, ""); // a late callback of the old instance changes nothing
    EXPECT_EQ(sound.state(), KXSound::kPlaying);
}

TEST_F(SoundTest, MuteFlagsRefuseOnlyTheirKind)
{
    KXSoundMuteFlags::install([] { return true; }, [] { return false; });
    KXSound effect(model(1.0), kKXSoundChannelGame);
    effect.play(false, false);
    EXPECT_EQ(effect.state(), KXSound::kStopped);
    KXSound music(model(1.0), kKXSoundChannelInterface);
    music.play(true, true);
    EXPECT_EQ(music.state(), KXSound::kPlaying);
    EXPECT_EQ(KXSound::currentMusic(), &music);
    EXPECT_TRUE(music.isLoop());

    KXSoundMuteFlags::install([] { return false; }, [] { return true; });
    KXSound other(model(1.0), kKXSoundChannelInterface);
    other.play(false, true);
    EXPECT_EQ(other.state(), KXSound::kStopped);
    EXPECT_EQ(KXSound::currentMusic(), &music);
}

TEST_F(SoundTest, ANewMusicStopsAndDeletesTheOneShotMusic)
{
    auto* oneShot = new KXSound(model(1.0), kKXSoundChannelInterface);
    const std::uint64_t serial = oneShot->serial();
    oneShot->deleteWhenFinished = true;
    oneShot->play(true, true);
    KXSound next(model(1.0), kKXSoundChannelInterface);
    next.play(false, true);
    EXPECT_FALSE(KXSound::isLive(serial));
    EXPECT_EQ(KXSound::currentMusic(), &next);
    EXPECT_TRUE(sgaudio::SimpleAudioEngine::sharedEngine()->isBackgroundMusicPlaying());
    next.stop();
    EXPECT_EQ(KXSound::currentMusic(), nullptr);
    EXPECT_FALSE(sgaudio::SimpleAudioEngine::sharedEngine()->isBackgroundMusicPlaying());
}

TEST_F(SoundTest, ChannelsPauseResumeAndStopApart)
{
    KXSound game(model(2.0), kKXSoundChannelGame);
    KXSound button(model(2.0), kKXSoundChannelInterface);
    KXSound death(model(2.0), kKXSoundChannelDeath);
    auto* oneShot = new KXSound(model(2.0), kKXSoundChannelGame);
    const std::uint64_t serial = oneShot->serial();
    oneShot->deleteWhenFinished = true;
    for (KXSound* sound : {&game, &button, &death, oneShot}) {
        sound->play(true, false);
    }
    ASSERT_TRUE(pumpUntil([&] { return playing(game) && playing(button) && playing(death); }));
    KXSound::pauseAll(kKXSoundChannelGame);
    EXPECT_EQ(game.state(), KXSound::kPaused);
    EXPECT_EQ(AudioEngine::getState(game.audioId()), AudioEngine::kStatePaused);
    EXPECT_EQ(button.state(), KXSound::kPlaying);
    EXPECT_EQ(death.state(), KXSound::kPlaying);
    KXSound::resumeAll(kKXSoundChannelGame);
    EXPECT_EQ(AudioEngine::getState(game.audioId()), AudioEngine::kStatePlaying);

    KXSound::stopAll(kKXSoundChannelGame, false);
    EXPECT_EQ(game.state(), KXSound::kStopped);
    EXPECT_FALSE(KXSound::isLive(serial));
    EXPECT_EQ(button.state(), KXSound::kPlaying);
    EXPECT_EQ(game.getVolume(), 0.0f);
    game.setVolume(0.5f);
    EXPECT_EQ(game.getVolume(), 0.0f);
}

TEST_F(SoundTest, FinishLoopLetsALoopEndAndDeletesTheOneShot)
{
    auto* sound = new KXSound(model(0.1), kKXSoundChannelDeath);
    const std::uint64_t serial = sound->serial();
    sound->deleteWhenFinished = true;
    sound->play(true, false);
    ASSERT_TRUE(pumpUntil([&] { return playing(*sound); }));
    output.renderRms(3 * LoopbackOutput::kRate / 10); // loops past its end without a finish
    frame();
    ASSERT_TRUE(KXSound::isLive(serial));
    EXPECT_TRUE(sound->isLoop());
    sound->finishLoop();
    // The pass under way plays out within 0.1 s; a frame or two after it the one-shot is gone.
    for (int step = 0; step < 5 && KXSound::isLive(serial); ++step) {
        output.renderRms(LoopbackOutput::kRate / 10);
        frame();
    }
    EXPECT_FALSE(KXSound::isLive(serial));
}

// One-shot sounds that can never finish are reclaimed on a later frame.
TEST_F(SoundTest, OneShotsThatCannotFinishAreReclaimed)
{
    auto makeOneShot = [&](double seconds) {
        auto* sound = new KXSound(model(seconds), kKXSoundChannelGame);
        sound->deleteWhenFinished = true;
        return sound;
    };
    KXSoundMuteFlags::install([] { return true; }, nullptr);
    KXSound* refused = makeOneShot(1.0);
    const std::uint64_t refusedSerial = refused->serial();
    refused->play(false, false);
    KXSoundMuteFlags::install(nullptr, nullptr);

    auto missing = KXModelSound::create(); // no file: the engine gives -1
    auto* idless = new KXSound(missing, kKXSoundChannelGame);
    idless->deleteWhenFinished = true;
    const std::uint64_t idlessSerial = idless->serial();
    idless->play(false, false);
    EXPECT_EQ(idless->audioId(), -1);

    KXSound* muted = makeOneShot(2.0);
    const std::uint64_t mutedSerial = muted->serial();
    muted->play(true, false);
    AudioEngine::stopAll(); // what muting the effects does

    auto fake = KXModelSound::create();
    std::filesystem::copy_file(dir.write("x.txt", "no sound here"), fake->soundPath());
    auto* undecodable = new KXSound(fake, kKXSoundChannelGame);
    undecodable->deleteWhenFinished = true;
    const std::uint64_t undecodableSerial = undecodable->serial();
    undecodable->play(false, false);

    EXPECT_TRUE(pumpUntil([&] {
        return !KXSound::isLive(refusedSerial) && !KXSound::isLive(idlessSerial) && !KXSound::isLive(mutedSerial) &&
               !KXSound::isLive(undecodableSerial);
    }));
    EXPECT_TRUE(KXSound::liveSounds().empty());
}

// One-shots still alive at exit, whatever they are doing, are freed without touching the engines;
// a sound owned elsewhere stays and plays on.
TEST_F(SoundTest, ReleasingDetachedSoundsFreesEveryOneShotAndKeepsOwnedOnes)
{
    KXSound owned(model(2.0), kKXSoundChannelGame);
    owned.play(true, false);
    KXSound::playDetached(model(2.0), kKXSoundChannelGame, true);
    KXSound::playDetached(model(2.0), kKXSoundChannelInterface, true, true);
    KXSound::playDetached(KXModelSound::create(), kKXSoundChannelGame); // no file: waits to be reclaimed
    KXSoundMuteFlags::install([] { return true; }, nullptr);
    KXSound::playDetached(model(1.0), kKXSoundChannelGame); // refused
    KXSoundMuteFlags::install(nullptr, nullptr);
    auto* paused = new KXSound(model(2.0), kKXSoundChannelDeath);
    paused->deleteWhenFinished = true;
    paused->play(true, false);
    KXSound::pauseAll(kKXSoundChannelDeath);
    ASSERT_EQ(KXSound::liveSounds().size(), 6u);
    ASSERT_NE(KXSound::currentMusic(), nullptr);

    KXSound::releaseDetached();
    EXPECT_EQ(KXSound::liveSounds(), std::vector<KXSound*>{&owned});
    EXPECT_EQ(KXSound::currentMusic(), nullptr);
    EXPECT_TRUE(pumpUntil([&] { return playing(owned); }));
    KXSound::releaseDetached(); // nothing left to free
    EXPECT_EQ(KXSound::liveSounds().size(), 1u);
}

// A one-shot that finishes during the stop pass of stopAll (the engine's stop runs finish callbacks)
// is deleted there and never visited afterwards.
TEST_F(SoundTest, StopAllSkipsSoundsDeletedByCallbacksDuringThePass)
{
    auto* owned = new KXSound(model(2.0), kKXSoundChannelGame); // deleted by stopAll with destroy
    auto* quick = new KXSound(model(0.02), kKXSoundChannelGame);
    quick->deleteWhenFinished = true;
    const std::uint64_t quickSerial = quick->serial();
    owned->play(true, false);
    quick->play(false, false);
    const ALuint ownedSource = AudioEngine::impl()->sourceOf(owned->audioId());
    const ALuint quickSource = AudioEngine::impl()->sourceOf(quick->audioId());
    auto stateOf = [](ALuint source) {
        ALint state = 0;
        alGetSourcei(source, AL_SOURCE_STATE, &state);
        return state;
    };
    // Both started (on the engine's worker); then 50 ms rendered with no frame run, so quick has played
    // out without anyone noticing yet.
    ASSERT_TRUE(waitUntil([&] { return stateOf(ownedSource) == AL_PLAYING && stateOf(quickSource) == AL_PLAYING; },
                          kHangGuard));
    output.renderRms(LoopbackOutput::kRate / 20);
    ASSERT_EQ(stateOf(ownedSource), AL_PLAYING);
    ASSERT_EQ(stateOf(quickSource), AL_STOPPED);
    ASSERT_TRUE(KXSound::isLive(quickSerial));
    KXSound::stopAll(kKXSoundChannelGame, true);
    EXPECT_FALSE(KXSound::isLive(quickSerial));
    EXPECT_EQ(KXSound::liveSounds().size(), 0u);
}

} // namespace
