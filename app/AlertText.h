#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace kx {

// The alert panel's text handling, independent of any font: UTF-8 decoding and line breaking by
// the advances a font gives. Every step is linear in the text it reads.
class AlertText {
public:
    AlertText() = delete;

    // Width of one character, in the unit the line widths are given in.
    using Advance = std::function<float(char32_t)>;

    static constexpr char32_t kReplacement = 0xFFFD;
    static constexpr char32_t kEllipsis = 0x2026;

    // The code point starting at byte `at`, moving `at` past it. A byte that starts no well-formed
    // sequence (stray continuation, overlong form, surrogate, beyond U+10FFFF, cut short) is one
    // U+FFFD and moves `at` by that one byte.
    static char32_t next(const std::string& text, std::size_t& at);
    // The code point's UTF-8 bytes.
    static void append(std::string& out, char32_t code);

    // Width of the text: the sum of its characters' advances.
    static float width(const std::string& text, const Advance& advance);

    struct Wrapped {
        std::vector<std::string> lines;
        // More text followed the last line given.
        bool cut = false;
    };
    // The text in lines no wider than width: "\n" starts a line (a last one adds no empty line),
    // lines break at spaces (tabs and carriage returns count as spaces; spaces at a break are
    // dropped) and before and after each ideograph; a word wider than a line starts where the line
    // stands and fills lines broken between characters (a line holds at least one character). Stops
    // after maxLines lines; cut is set only when visible text follows.
    static Wrapped wrap(const std::string& text, float width, const Advance& advance, std::size_t maxLines);

    // The text when it fits in width; otherwise as many of its first characters as fit followed by
    // "…".
    static std::string fit(const std::string& text, float width, const Advance& advance);
    // As many of the text's first characters as fit in width followed by "…".
    static std::string withEllipsis(const std::string& text, float width, const Advance& advance);
};

} // namespace kx
