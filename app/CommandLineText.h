#pragma once

#include <string>

namespace kx {

// Makes text from the command line or an input file safe to print on a terminal.
class CommandLineText {
public:
    CommandLineText() = delete;

    // Control bytes become "\xHH" (two upper-case hex digits): C0 (including NUL, ESC and BEL), DEL,
    // and every byte of a UTF-8 encoded C1 control (U+0080 to U+009F) or direction override or
    // isolate (U+202A to U+202E, U+2066 to U+2069). A byte that is not part of well-formed UTF-8 (a
    // lone 0x9B included) is escaped alone, so the result is always valid UTF-8. Every other byte is
    // kept.
    static std::string escape(const std::string& text);
};

} // namespace kx
