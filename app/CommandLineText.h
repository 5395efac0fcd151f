#pragma once

#include <string>

namespace kx {

// Makes text from the command line or an input file safe to print on a terminal.
class CommandLineText {
public:
    CommandLineText() = delete;

    // The log's escaping (LogText::escape): control bytes, line and paragraph separators, direction
    // marks, overrides and isolates and bytes that are not well-formed UTF-8 become "\xHH"; every
    // other byte is kept.
    static std::string escape(const std::string& text);
};

} // namespace kx
