// Decoding a game sound (mono 22050 Hz MP3) of 1 s and 30 s, and its first play: from play2d until
// the engine reports the sound playing (whole decode and upload for 1 s; 30 s streams, so only its
// first three chunks are read before it starts). Runs on OpenAL's null output unless
// ALSOFT_DRIVERS says otherwise.
//
// BM_ClaimedRateMusic and BM_ClaimedRateEffect play a mono 16-bit WAV whose header claims the rate
// given (48,000, or 2,000,000,000 frames a second, which libsndfile reads as it is) in a child
// process each, for its time and peak resident set: the music (4,800 frames) started looping on the
// music player, played 200 ms, paused (as the trip to the background does) and deleted; the effect
// (a bit over 1 MiB of PCM, so streamed) started through the audio engine until it sounds, then the
// engine ended. The raw baseline does the same work with bare libsndfile and OpenAL calls: the whole
// file read into a buffer of its frames, uploaded and played on one source (for the music also for
// 200 ms). A file the player refuses counts the refusal as its run. Counters: ms and peak_mb of the
// player's run, raw_ms and raw_peak_mb of the baseline, and ms_ratio, peak_ratio (player over
// baseline).
//
// BM_MusicSwitch switches the background music among three looping musics of that many frames at
// 192,000 Hz (a 1-frame loop holds 48,000 passes a buffer) through the audio manager, each played
// 150 ms (9 frames at 60 a second) before the next: the time is that of the switches alone (the old
// player's end and the new one's start, on the calling thread), and busy the share of a core the
// process used while the music played (after one untimed round of the three).
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <AL/al.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <sndfile.h>

#include <cmath>

#include "audio/decoding/AudioDecoder.h"
#include "audio/engine/AudioEngine.h"
#include "audio/music/AXAudioManager.h"
#include "audio/music/MusicPlayer.h"
#include "audio/music/SimpleAudioEngine.h"
#include "engine/director/SGDirector.h"
#include "engine/scheduling/SGScheduler.h"

namespace {

using sg::experimental::AudioDecoder;
using sg::experimental::AudioEngine;

constexpr int kRate = 22050;

// Writes (once per name) a mono tone of that many frames, cycles per frame and format under the
// system's temporary folder, its header claiming the rate given; empty when libsndfile refuses.
std::string toneOnce(const std::string& name, int format, int rate, std::int64_t frames, double cyclesPerFrame)
{
    const std::string path = (std::filesystem::temp_directory_path() / name).string();
    if (std::filesystem::exists(path)) {
        return path;
    }
    SF_INFO info = {};
    info.channels = 1;
    info.samplerate = rate;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) {
        return std::string();
    }
    std::vector<float> samples(static_cast<std::size_t>(frames));
    for (std::size_t i = 0; i < samples.size(); ++i) {
        samples[i] = static_cast<float>(0.5 * std::sin(2.0 * M_PI * cyclesPerFrame * static_cast<double>(i)));
    }
    sf_writef_float(file, samples.data(), static_cast<sf_count_t>(samples.size()));
    sf_close(file);
    return path;
}

// A 440 Hz tone MP3 of that many seconds.
std::string soundOf(int seconds)
{
    return toneOnce("kx-audio-bench-" + std::to_string(seconds) + "s.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III,
                    kRate, static_cast<std::int64_t>(seconds) * kRate, 440.0 / kRate);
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

// A mono 16-bit WAV tone whose header claims that rate.
std::string wavAt(int rate, std::int64_t frames)
{
    return toneOnce("kx-audio-bench-" + std::to_string(rate) + "-" + std::to_string(frames) + ".wav",
                    SF_FORMAT_WAV | SF_FORMAT_PCM_16, rate, frames, 0.01);
}

using Clock = std::chrono::steady_clock;

// Wall time (reported by the child) and peak resident set of one child run; failed unless it
// exited with status 0.
struct ChildRun {
    bool ok = false;
    double ms = 0.0;
    double peakMegabytes = 0.0;
};

// Runs body (which returns the milliseconds it measured) in a child process.
template <class Body>
ChildRun runChild(Body body)
{
    ChildRun run;
    int channel[2];
    if (pipe(channel) != 0) {
        return run;
    }
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        const double ms = body();
        const bool written = write(channel[1], &ms, sizeof(ms)) == static_cast<ssize_t>(sizeof(ms));
        _exit(written && ms >= 0.0 ? 0 : 1);
    }
    close(channel[1]);
    if (child < 0) {
        close(channel[0]);
        return run;
    }
    const bool read_ = read(channel[0], &run.ms, sizeof(run.ms)) == static_cast<ssize_t>(sizeof(run.ms));
    close(channel[0]);
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child) {
        return run;
    }
    run.ok = read_ && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    run.peakMegabytes = static_cast<double>(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
    return run;
}

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The baseline: the file read whole with libsndfile into a buffer of its frames, uploaded to one
// OpenAL buffer and played on one source for playMs, then stopped and deleted. -1 on a failure.
double rawPlay(const std::string& path, int playMs)
{
    if (!AudioEngine::ensureInitialized()) {
        return -1.0;
    }
    const Clock::time_point start = Clock::now();
    SF_INFO info = {};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) {
        return -1.0;
    }
    std::vector<std::int16_t> samples(static_cast<std::size_t>(info.frames) * static_cast<std::size_t>(info.channels));
    const sf_count_t got = sf_readf_short(file, samples.data(), info.frames);
    sf_close(file);
    ALuint buffer = 0;
    ALuint source = 0;
    alGenBuffers(1, &buffer);
    alGenSources(1, &source);
    alBufferData(buffer, info.channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, samples.data(),
                 static_cast<ALsizei>(got * info.channels * 2), info.samplerate);
    alSourcei(source, AL_BUFFER, static_cast<ALint>(buffer));
    alSourcei(source, AL_LOOPING, AL_TRUE);
    alSourcePlay(source);
    const double startMs = msSince(start);
    std::this_thread::sleep_for(std::chrono::milliseconds(playMs));
    const Clock::time_point stop = Clock::now();
    alSourceStop(source);
    alDeleteSources(1, &source);
    alDeleteBuffers(1, &buffer);
    return startMs + msSince(stop);
}

void reportRuns(benchmark::State& state, const ChildRun& run, const ChildRun& raw)
{
    if (!run.ok || !raw.ok) {
        state.SkipWithError("a child run failed");
        return;
    }
    state.counters["ms"] = run.ms;
    state.counters["peak_mb"] = run.peakMegabytes;
    state.counters["raw_ms"] = raw.ms;
    state.counters["raw_peak_mb"] = raw.peakMegabytes;
    state.counters["ms_ratio"] = run.ms / raw.ms;
    state.counters["peak_ratio"] = run.peakMegabytes / raw.peakMegabytes;
}

constexpr int kPlayMs = 200;

void BM_ClaimedRateMusic(benchmark::State& state)
{
    setenv("ALSOFT_DRIVERS", "null", 0);
    const std::string path = wavAt(static_cast<int>(state.range(0)), 4800);
    ChildRun run;
    ChildRun raw;
    for (auto _ : state) {
        // Timed: the start on the calling thread, the pause after kPlayMs and the player's end.
        run = runChild([&path]() -> double {
            if (!AudioEngine::ensureInitialized()) {
                return -1.0;
            }
            const Clock::time_point start = Clock::now();
            std::unique_ptr<MusicPlayer> player = MusicPlayer::create(path, nullptr);
            if (!player) {
                return msSince(start); // refused: the refusal is all the work
            }
            player->setNumberOfLoops(-1);
            player->play();
            const double startMs = msSince(start);
            std::this_thread::sleep_for(std::chrono::milliseconds(kPlayMs));
            const Clock::time_point stop = Clock::now();
            player->pause();
            player.reset();
            return startMs + msSince(stop);
        });
        raw = runChild([&path] { return rawPlay(path, kPlayMs); });
    }
    reportRuns(state, run, raw);
}
BENCHMARK(BM_ClaimedRateMusic)->Arg(48000)->Arg(2000000000)->Iterations(2)->Unit(benchmark::kMillisecond);

void BM_ClaimedRateEffect(benchmark::State& state)
{
    setenv("ALSOFT_DRIVERS", "null", 0);
    const std::string path = wavAt(static_cast<int>(state.range(0)), 1048576 / 2 + 1);
    ChildRun run;
    ChildRun raw;
    for (auto _ : state) {
        // Timed: from the start until the engine reports the sound playing, and the engine's end.
        run = runChild([&path]() -> double {
            if (!AudioEngine::ensureInitialized()) {
                return -1.0;
            }
            sg::SGScheduler* scheduler = sg::SGDirector::sharedDirector()->getScheduler();
            const Clock::time_point start = Clock::now();
            const int id = AudioEngine::play2d(path);
            while (id >= 0 && AudioEngine::getState(id) != AudioEngine::kStatePlaying &&
                   AudioEngine::getState(id) != -1) {
                scheduler->update(0.0f);
            }
            AudioEngine::end();
            return msSince(start);
        });
        raw = runChild([&path] { return rawPlay(path, 0); });
    }
    reportRuns(state, run, raw);
}
BENCHMARK(BM_ClaimedRateEffect)->Arg(48000)->Arg(2000000000)->Iterations(2)->Unit(benchmark::kMillisecond);

double cpuSeconds()
{
    rusage usage = {};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void BM_MusicSwitch(benchmark::State& state)
{
    setenv("ALSOFT_DRIVERS", "null", 0);
    const std::int64_t frames = state.range(0);
    std::vector<std::string> musics;
    for (const char* name : {"menu", "hud", "pause"}) {
        musics.push_back(toneOnce("kx-audio-bench-switch-" + std::string(name) + "-" + std::to_string(frames) + ".wav",
                                  SF_FORMAT_WAV | SF_FORMAT_PCM_16, 192000, frames, 0.01 + 0.001 * musics.size()));
    }
    if (!AudioEngine::ensureInitialized()) {
        state.SkipWithError("no audio output");
        return;
    }
    AXAudioManager* manager = AXAudioManager::sharedManager();
    for (const std::string& music : musics) {
        manager->playBackgroundMusic(music, true); // untimed: the first sources and threads of the process
    }
    std::size_t next = 0;
    double playedSeconds = 0.0;
    double busySeconds = 0.0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        manager->playBackgroundMusic(musics[next], true);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        next = (next + 1) % musics.size();
        const double cpu = cpuSeconds();
        const Clock::time_point playing = Clock::now();
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        busySeconds += cpuSeconds() - cpu;
        playedSeconds += std::chrono::duration<double>(Clock::now() - playing).count();
    }
    state.counters["busy"] = playedSeconds > 0.0 ? busySeconds / playedSeconds : 0.0;
    ::SimpleAudioEngine::end();
    AudioEngine::end();
}
BENCHMARK(BM_MusicSwitch)->Arg(1)->Arg(1000)->Iterations(24)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
