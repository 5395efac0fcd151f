#pragma once

#include <array>
#include <cstdint>
#include <string>

// The settings from which the game archive's entry password is derived: the key text (base64) that
// the application passes to the loader and the 8-byte mask combined with its decoded bytes. Both are
// this project's own values and serve as defaults; the archive writer uses the same ones. Neither is
// ever logged. Main thread only.
class KXArchiveSettings {
public:
    KXArchiveSettings() = delete;

    using Mask = std::array<std::uint8_t, 8>;

    // The name of the game archive in the application's resources.
    static constexpr const char* kArchivePath = "data/data.pkg";

    static const std::string& keyText();
    static void setKeyText(const std::string& keyText);
    static const Mask& mask();
    static void setMask(const Mask& mask);
    // Back to the project's defaults.
    static void restoreDefaults();
};
