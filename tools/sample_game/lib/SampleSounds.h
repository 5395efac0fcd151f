#pragma once

#include <string>

namespace kxsample {

// Synthesised sounds written through libsndfile.
class SampleSounds {
public:
    enum class Kind { Blip, Jump, Coin, Hit, Music };

    // Writes a mono 22050 Hz MP3 of the kind; throws std::runtime_error when it cannot.
    static void writeMp3(Kind kind, const std::string& path);
};

} // namespace kxsample
