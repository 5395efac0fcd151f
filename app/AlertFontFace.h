#pragma once

#include <cstdint>

namespace kx {

// The alert panel's last fallback: a small built-in face of printable ASCII and "…", each a bitmap
// of kColumns x kRows cells, rows from the top, kAscentRows of them above the baseline. The pen
// moves kAdvanceColumns cells a character.
class AlertFontFace {
public:
    AlertFontFace() = delete;

    static constexpr int kColumns = 5;
    static constexpr int kRows = 9;
    static constexpr int kAscentRows = 7;
    static constexpr int kAdvanceColumns = 6;

    // The character's kRows rows, the leftmost cell in bit kColumns - 1; null for a character the
    // face lacks.
    static const std::uint8_t* rows(char32_t code);
};

} // namespace kx
