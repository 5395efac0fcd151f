#pragma once

// Helpers of the audio tests: tone files written with libsndfile, a main-thread pump, and a
// loopback output whose samples the test renders itself.

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <sndfile.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "audio/engine/AudioCache.h"
#include "audio/engine/AudioEngine.h"
#include "audio/engine/AudioEngineImpl.h"
#include "audio/engine/AudioOutputDevice.h"
#include "engine/director/SGDirector.h"
#include "engine/scheduling/SGScheduler.h"

namespace audiotest {

constexpr int kWav = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
constexpr int kOgg = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
constexpr int kMp3 = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;

// A sine tone of the given length; false when libsndfile cannot write the format.
inline bool writeTone(const std::string& path, int format, int channels, int rate, std::int64_t frames,
                      double frequency = 440.0, double amplitude = 0.5)
{
    SF_INFO info = {};
    info.channels = channels;
    info.samplerate = rate;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) {
        return false;
    }
    std::vector<float> block(4096 * static_cast<std::size_t>(channels));
    std::int64_t done = 0;
    while (done < frames) {
        const std::int64_t count = std::min<std::int64_t>(4096, frames - done);
        for (std::int64_t i = 0; i < count; ++i) {
            const float value =
                static_cast<float>(amplitude * std::sin(2.0 * M_PI * frequency * static_cast<double>(done + i) / rate));
            for (int c = 0; c < channels; ++c) {
                block[static_cast<std::size_t>(i * channels + c)] = value;
            }
        }
        sf_writef_float(file, block.data(), count);
        done += count;
    }
    sf_close(file);
    return true;
}

// One main-thread frame of the engine.
inline void frame(float dt = 1.0f / 60.0f)
{
    sg::SGDirector::sharedDirector()->getScheduler()->update(dt);
}

// The bound of a wait for an event the test drives: it only ends a wait for something that (the code
// broken) never comes, and never decides a pass; a loaded machine or the sanitizer build is many
// times slower.
constexpr double kHangGuard = 20.0;

// Runs frames (with short sleeps) until the condition, an event the test drives, holds; the seconds
// only end a wait for one that never comes.
inline bool pumpUntil(const std::function<bool()>& done, double seconds = kHangGuard)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        frame();
        if (done()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
}

// Waits (a millisecond at a time, no frames) until the condition, an event, holds; false when it still
// does not once the seconds are up (a hang guard, like pumpUntil's).
inline bool waitUntil(const std::function<bool()>& done, double seconds = kHangGuard)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end) {
            return done();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Waits until the player's streaming thread has ended a pass begun after this call (the pass under
// way then may have begun before it), so whatever the test did before the call is taken in: buffers
// played are refilled, a source that ran dry is started again, a request is done. A thread that ended
// (ended tells) takes in nothing more. False (the thread hung) past the hang guard.
template <typename Player>
bool passTakenIn(const Player& player, const std::function<bool()>& ended = nullptr)
{
    const std::uint64_t begun = player.threadWaits().begun;
    return waitUntil([&] { return (ended && ended()) || player.threadWaits().begun >= begun + 2; }, kHangGuard);
}

// A file decoded through the engine's cache table: whether decoding ended in time, and how.
struct LoadedCache {
    sg::experimental::AudioCache* cache = nullptr;
    bool ended = false;
    bool ok = false;
};

// Asks the engine (set up) for the file's cache and runs frames until its decoding ends.
inline LoadedCache loadCache(const std::string& path)
{
    // Shared with the load callback, which may come after a wait that gave up.
    auto result = std::make_shared<LoadedCache>();
    result->cache = sg::experimental::AudioEngine::impl()->prepareCache(path, [result](bool ok) {
        result->ended = true;
        result->ok = ok;
    });
    pumpUntil([&] { return result->ended; });
    return *result;
}

// A loopback device at 44.1 kHz stereo 16-bit for the audio engine; the test renders its samples.
class LoopbackOutput {
public:
    static constexpr int kRate = 44100;

    LoopbackOutput()
    {
        auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
        sg::experimental::AudioOutputDevice::install(
            [this, open]() -> ALCdevice* {
                m_device = open ? open(nullptr) : nullptr;
                return m_device;
            },
            {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_SHORT_SOFT, ALC_FREQUENCY, kRate, 0});
    }
    ~LoopbackOutput() { sg::experimental::AudioOutputDevice::install(nullptr, {}); }

    // Renders the frames (main thread) and returns the RMS of the samples, 0 for silence.
    double renderRms(int frames) { return renderWindowRms(frames, frames).front(); }
    // Renders the frames at once and returns the RMS of each window of that many frames (the last
    // window may be shorter).
    std::vector<double> renderWindowRms(int frames, int window)
    {
        auto render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(m_device, "alcRenderSamplesSOFT"));
        std::vector<std::int16_t> samples(static_cast<std::size_t>(frames) * 2);
        render(m_device, samples.data(), frames);
        std::vector<double> windows;
        for (std::size_t begin = 0; begin < samples.size(); begin += static_cast<std::size_t>(window) * 2) {
            const std::size_t end = std::min(samples.size(), begin + static_cast<std::size_t>(window) * 2);
            double sum = 0.0;
            for (std::size_t i = begin; i < end; ++i) {
                sum += static_cast<double>(samples[i]) * samples[i];
            }
            windows.push_back(std::sqrt(sum / static_cast<double>(end - begin)));
        }
        return windows;
    }
    ALCdevice* device() const { return m_device; }

private:
    ALCdevice* m_device = nullptr;
};

} // namespace audiotest
