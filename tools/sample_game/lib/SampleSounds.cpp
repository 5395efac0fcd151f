/*
 * Synthesises short mono sounds as 16-bit samples and encodes them to MP3 through libsndfile. Each
 * kind is a chain of tones that sweep appends to one buffer, so the order of calls is the order
 * heard. The whole sound is built in memory before the output is opened.
 */
#include "tools/sample_game/lib/SampleSounds.h"

#include <sndfile.h>

#include <cmath>
#include <stdexcept>
#include <vector>

namespace kxsample {

namespace {

constexpr int kRate = 22050;
constexpr double kPi = 3.14159265358979323846;

// Samples of a tone sliding from one frequency to another under a linear fade-out.
void sweep(std::vector<short>& out, double seconds, double fromHz, double toHz, double volume)
{
    const int count = static_cast<int>(seconds * kRate);
    double phase = 0.0;
    for (int i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / count;
        // Summing the phase step by step keeps the wave continuous while the frequency slides;
        // equal end frequencies give a steady tone.
        phase += 2.0 * kPi * (fromHz + (toHz - fromHz) * t) / kRate;
        // The first 100 samples, about 4.5 ms, ramp up from silence so that a note doesn't start
        // with a click.
        const double envelope = (1.0 - t) * std::min(1.0, i / 100.0);
        // Volume must stay within 1, or the product would leave the range of a short.
        out.push_back(static_cast<short>(std::sin(phase) * envelope * volume * 32767.0));
    }
}

} // namespace

void SampleSounds::writeMp3(Kind kind, const std::string& path)
{
    std::vector<short> samples;
    switch (kind) {
    case Kind::Blip:
        sweep(samples, 0.08, 880.0, 880.0, 0.5);
        break;
    case Kind::Jump:
        sweep(samples, 0.25, 300.0, 900.0, 0.5);
        break;
    case Kind::Coin:
        sweep(samples, 0.08, 988.0, 988.0, 0.5);
        sweep(samples, 0.2, 1319.0, 1319.0, 0.5);
        break;
    case Kind::Hit:
        sweep(samples, 0.4, 400.0, 60.0, 0.6);
        break;
    case Kind::Music: {
        // A short looping arpeggio.
        const double notes[] = {261.6, 329.6, 392.0, 523.3, 392.0, 329.6};
        for (int bar = 0; bar < 4; ++bar) {
            for (double note : notes) {
                sweep(samples, 0.25, note, note, 0.3);
            }
        }
        break;
    }
    case Kind::Tune: {
        // A slow melody over 30 s: 60 notes of half a second.
        const double notes[] = {392.0, 440.0, 493.9, 523.3, 587.3, 523.3, 493.9, 440.0, 392.0, 329.6};
        for (int i = 0; i < 60; ++i) {
            // Steps of 7 through ten notes visit 0, 7, 4, 1, 8 and so on, each once before
            // repeating.
            const double note = notes[(i * 7) % 10];
            sweep(samples, 0.5, note, note, 0.25);
        }
        break;
    }
    }

    SF_INFO info{};
    info.samplerate = kRate;
    info.channels = 1;
    info.format = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) {
        // With no handle from a failed open, the null argument asks for the library's last open
        // error.
        throw std::runtime_error("cannot write sound " + path + ": " + sf_strerror(nullptr));
    }
    const sf_count_t written = sf_write_short(file, samples.data(), static_cast<sf_count_t>(samples.size()));
    // Closed before the count is checked, so the handle is released on the throwing path too.
    sf_close(file);
    if (written != static_cast<sf_count_t>(samples.size())) {
        throw std::runtime_error("short write of sound " + path);
    }
}

} // namespace kxsample
