// Decoding a game sound (mono 22050 Hz MP3) of 1 s and 30 s, and its first play: from play2d until
// the engine reports the sound playing (whole decode and upload for 1 s; 30 s streams, so only its
// first three chunks are read before it starts). Runs on OpenAL's null output unless
// ALSOFT_DRIVERS says otherwise.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <sndfile.h>

#include <cmath>

#include "audio/decoding/AudioDecoder.h"
#include "audio/engine/AudioEngine.h"
#include "engine/director/SGDirector.h"
#include "engine/scheduling/SGScheduler.h"

namespace {

using sg::experimental::AudioDecoder;
using sg::experimental::AudioEngine;

constexpr int kRate = 22050;

// Writes (once per length) a tone MP3 under the system's temporary folder.
std::string soundOf(int seconds)
{
    const std::string path =
        (std::filesystem::temp_directory_path() / ("kx-audio-bench-" + std::to_string(seconds) + "s.mp3")).string();
    if (std::filesystem::exists(path)) {
        return path;
    }
    SF_INFO info = {};
    info.channels = 1;
    info.samplerate = kRate;
    info.format = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) {
        return std::string();
    }
    std::vector<float> samples(static_cast<std::size_t>(seconds) * kRate);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        samples[i] = static_cast<float>(0.5 * std::sin(2.0 * M_PI * 440.0 * static_cast<double>(i) / kRate));
    }
    sf_writef_float(file, samples.data(), static_cast<sf_count_t>(samples.size()));
    sf_close(file);
    return path;
}

void BM_DecodeWholeFile(benchmark::State& state)
{
    const std::string path = soundOf(static_cast<int>(state.range(0)));
    std::vector<std::int16_t> chunk(static_cast<std::size_t>(kRate));
    std::int64_t frames = 0;
    for (auto _ : state) {
        AudioDecoder decoder;
        if (!decoder.open(path)) {
            state.SkipWithError("cannot read the sound");
            return;
        }
        frames = 0;
        while (const std::int64_t got = decoder.readFrames(chunk.data(), kRate)) {
            frames += got;
        }
        benchmark::DoNotOptimize(frames);
    }
    state.counters["frames"] = static_cast<double>(frames);
}
BENCHMARK(BM_DecodeWholeFile)->Arg(1)->Arg(30)->Unit(benchmark::kMillisecond);

void BM_FirstPlay(benchmark::State& state)
{
    setenv("ALSOFT_DRIVERS", "null", 0);
    const std::string path = soundOf(static_cast<int>(state.range(0)));
    sg::SGScheduler* scheduler = sg::SGDirector::sharedDirector()->getScheduler();
    for (auto _ : state) {
        state.PauseTiming();
        AudioEngine::end(); // a fresh engine: nothing decoded yet
        if (!AudioEngine::ensureInitialized()) {
            state.SkipWithError("no audio output");
            return;
        }
        state.ResumeTiming();
        const int id = AudioEngine::play2d(path);
        while (AudioEngine::getState(id) != AudioEngine::kStatePlaying) {
            scheduler->update(0.0f);
        }
    }
    AudioEngine::end();
}
BENCHMARK(BM_FirstPlay)->Arg(1)->Arg(30)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
