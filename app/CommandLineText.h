#pragma once

#include <string>

namespace kx {

// Makes text from the command line or an input file safe to print on a terminal.
class CommandLineText {
public:
    CommandLineText() = delete;

    // Control bytes become "\xHH" (two upper-case hex digits): C0 (including NUL, ESC and BEL), DEL,
    // and both bytes of a UTF-8 encoded C1 control (U+0080 to U+009F). Every other byte is kept.
    static std::string escape(const std::string& text);
};

} // namespace kx
