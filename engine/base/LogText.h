#pragma once

#include <string>

namespace sg {

// Makes outside text (a game's texts and file names, the command line, an input file, a path) safe
// to put in a log line or on a terminal: it can neither end the line nor reorder or restyle what
// follows, and every backslash in the result starts an escape. Each writer applies it once, to the
// whole message (SGLog); escaping twice escapes the first pass's backslashes.
class LogText {
public:
    LogText() = delete;

    // These bytes become "\xHH" (two upper-case hex digits): the backslash itself ("\x5C", so a
    // game's own text "\x0A" reads "\x5Cx0A" and never as an escaped line feed), C0 controls
    // (including NUL, ESC, BEL, the carriage return and the line feed), DEL, and every byte of a
    // UTF-8 encoded C1 control (U+0080 to U+009F), line or paragraph separator (U+2028, U+2029),
    // direction mark (U+061C, U+200E, U+200F) or direction override or isolate (U+202A to U+202E,
    // U+2066 to U+2069). A byte that is not part of well-formed UTF-8 (a lone 0x9B included) is
    // escaped alone, so the result is always valid UTF-8. Every other byte is kept.
    static std::string escape(const std::string& text);
};

} // namespace sg
