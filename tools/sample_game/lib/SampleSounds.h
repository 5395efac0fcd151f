#pragma once

#include <string>

namespace kxsample {

// Synthesised sounds written through libsndfile.
class SampleSounds {
public:
    // Tune lasts 30 s: 1.3 MB of decoded PCM, more than the audio engine decodes whole (it streams).
    enum class Kind { Blip, Jump, Coin, Hit, Music, Tune };

    // Writes a mono 22050 Hz MP3 of the kind; throws std::runtime_error when it cannot.
    static void writeMp3(Kind kind, const std::string& path);
};

} // namespace kxsample
