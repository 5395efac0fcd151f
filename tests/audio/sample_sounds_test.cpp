#include <gtest/gtest.h>

#include <fcntl.h>
#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "audio/decoding/AudioDecoder.h"
#include "audio/engine/AudioEngine.h"
#include "audio/sound/KXSound.h"
#include "description/models/resources/KXModelSound.h"
#include "description/store/KXModelController.h"
#include "tests/audio/AudioTestSupport.h"
#include "tests/support/TempDir.h"

using sg::experimental::AudioEngine;
using namespace audiotest;
namespace fs = std::filesystem;

namespace {

// The first MP3 sound of the sample game that the build writes; empty when it is not there.
std::string sampleSound()
{
#ifdef KX_GAMES_DIR
    const fs::path folder = fs::path(KX_GAMES_DIR) / "sample" / "data" / "sounds";
    std::error_code error;
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        if (entry.path().extension() == ".mp3") {
            found.push_back(entry.path().string());
        }
    }
    std::sort(found.begin(), found.end());
    if (!found.empty()) {
        return found.front();
    }
#endif
    return std::string();
}

// The longest MP3 sound of the sample game (its streamed tune); empty when it is not there.
std::string longestSampleSound()
{
    std::string longest;
#ifdef KX_GAMES_DIR
    const fs::path folder = fs::path(KX_GAMES_DIR) / "sample" / "data" / "sounds";
    std::error_code error;
    std::uintmax_t size = 0;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        if (entry.path().extension() == ".mp3" && entry.file_size() > size) {
            size = entry.file_size();
            longest = entry.path().string();
        }
    }
#endif
    return longest;
}

// A stream's player starts reading a file just past the three chunks its cache holds: that step
// forward lands on the very samples a read from the start gives there, and the decoder stays quiet
// (a jump into an MP3 made it complain on standard error).
TEST(SampleSounds, AStepForwardInAnMp3GivesTheSamplesReadThroughAndSaysNothing)
{
    const std::string tune = longestSampleSound();
    if (tune.empty()) {
        GTEST_SKIP() << "the sample game's sounds are not written";
    }
    sg::experimental::AudioDecoder whole;
    ASSERT_TRUE(whole.open(tune));
    ASSERT_EQ(whole.channels(), 1);
    const std::int64_t start = 3 * (whole.sampleRate() / 10) + 1;
    std::vector<std::int16_t> through(static_cast<std::size_t>(start + 4096));
    ASSERT_EQ(whole.readFrames(through.data(), start + 4096), start + 4096);

    kxtest::TempDir dir;
    const int saved = dup(2);
    const int quiet = open(dir.file("stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(saved, 0);
    ASSERT_GE(quiet, 0);
    fflush(stderr);
    dup2(quiet, 2);
    sg::experimental::AudioDecoder stepped;
    const bool opened = stepped.open(tune);
    const bool moved = stepped.seek(start);
    std::vector<std::int16_t> after(4096);
    const std::int64_t got = stepped.readFrames(after.data(), 4096);
    fflush(stderr);
    dup2(saved, 2);
    close(saved);
    close(quiet);
    ASSERT_TRUE(opened && moved);
    ASSERT_EQ(got, 4096);
    EXPECT_TRUE(std::equal(after.begin(), after.end(), through.begin() + start));
    std::ifstream said(dir.file("stderr.txt"));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(said), std::istreambuf_iterator<char>()), "");
}

// A game sound played through a sound object on the wave-file output: the written file holds sound.
TEST(SampleSounds, SampleMp3PlaysThroughASoundObjectIntoTheWaveFile)
{
    kxtest::TempDir dir;
    const std::string wave = dir.file("out.wav");
    {
        std::ofstream conf(dir.file("alsoft.conf"));
        conf << "[wave]\nfile = " << wave << "\n";
    }
    setenv("ALSOFT_CONF", dir.file("alsoft.conf").c_str(), 1);
    setenv("ALSOFT_DRIVERS", "wave", 1);

    KXModelController::shared()->setDataDirectory(dir.path() + "/data");
    fs::create_directories(dir.path() + "/data/sounds");
    auto model = KXModelSound::create();
    const std::string source = sampleSound();
    if (!source.empty()) {
        fs::copy_file(source, model->soundPath());
    } else {
        // The sample game is not built here: an MP3 of the same kind stands in.
        ASSERT_TRUE(writeTone(model->soundPath(), kMp3, 1, 22050, 22050 / 2));
    }

    auto* sound = new KXSound(model, kKXSoundChannelInterface);
    const std::uint64_t serial = sound->serial();
    sound->deleteWhenFinished = true;
    sound->play(false, false);
    ASSERT_NE(sound->audioId(), -1);
    EXPECT_TRUE(pumpUntil([&] { return !KXSound::isLive(serial); }, 20.0)) << "the sound never finished";
    AudioEngine::end(); // closes the device, which completes the file

    SF_INFO info = {};
    SNDFILE* file = sf_open(wave.c_str(), SFM_READ, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    std::vector<float> samples(static_cast<std::size_t>(info.frames * info.channels));
    sf_readf_float(file, samples.data(), info.frames);
    sf_close(file);
    double sum = 0.0;
    for (float s : samples) {
        sum += static_cast<double>(s) * s;
    }
    const double rms = samples.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(samples.size()));
    EXPECT_GT(rms, 0.001) << "frames " << info.frames;
}

} // namespace
