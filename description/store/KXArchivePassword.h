#pragma once

#include <string>

#include "description/store/KXArchiveSettings.h"

// An entry password derived from a key text: the base64-decoded bytes, byte i combined by XOR with
// mask byte (i mod 8). An empty key text gives the empty password (entries opened without one).
// The bytes are wiped when the object dies; never log them. Move-only.
class KXArchivePassword {
public:
    // Throws std::runtime_error "Invalid archive key" when a non-empty key text decodes to nothing or
    // the password would hold a zero byte (the zip library would cut it there).
    explicit KXArchivePassword(const std::string& keyText, const KXArchiveSettings::Mask& mask = KXArchiveSettings::mask());
    KXArchivePassword(KXArchivePassword&& other) noexcept;
    KXArchivePassword& operator=(KXArchivePassword&& other) noexcept;
    KXArchivePassword(const KXArchivePassword&) = delete;
    KXArchivePassword& operator=(const KXArchivePassword&) = delete;
    ~KXArchivePassword();

    const std::string& text() const { return m_text; }
    bool empty() const { return m_text.empty(); }

    // Overwrites the bytes with zeros and empties the text.
    void wipe();

private:
    std::string m_text;
};
