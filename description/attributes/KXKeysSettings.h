#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

// The settings of the scrambled key dictionary "Keys.pack", shared by the player's reader and by the
// archive writer: the 64-byte scramble table, the seed rule and the key stream built from them.
class KXKeysSettings {
public:
    KXKeysSettings() = delete;

    static constexpr std::size_t kStreamLength = 64;
    using Stream = std::array<std::uint8_t, kStreamLength>;

    // The file name of the dictionary in the archive and in the data folder.
    static constexpr const char* kFileName = "Keys.pack";

    // The project's own 64-byte scramble table.
    static const Stream& scrambleTable();

    // The generator seed for a "User ID" text: its leading signed decimal number (white space skipped,
    // optional sign, saturated to the 32-bit range, 0 when the text does not begin with a number), or,
    // when that number is 0, the CRC-32 of the text's bytes.
    static std::uint32_t seedForUserId(const std::string& userId);

    // Byte i = low byte of the i-th MT19937 draw (low 31 bits kept) XOR scrambleTable()[i].
    static Stream keyStream(const std::string& userId);
};
