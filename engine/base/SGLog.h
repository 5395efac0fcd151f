#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>

namespace sg {

// The one writer of the player's log lines: the engine's, the audio's, the runtime's and the
// shell's lines all leave through it. A line is its writer's own prefix, the message escaped once
// (LogText: a game's text, a file name or a driver's text can neither end the line nor restyle it)
// and "\n". The line goes out whole at once, so that a crash right after it keeps it and a reader
// following the output sees it as it is logged: whatever waits in the stream's buffer goes first,
// then the line in one write, under the stream's lock, even when the stream is a file or a pipe.
class SGLog {
public:
    SGLog() = delete;

    // Writes prefix + LogText::escape(message) + "\n". The prefix is the writer's own text, written
    // as it is; callers pass the message unescaped.
    static void line(std::FILE* stream, const std::string& prefix, const std::string& message);
    // The engine's and the audio's log call: the message formatted with printf rules, never cut,
    // as one line on standard output.
    static void print(const char* format, ...) __attribute__((format(printf, 1, 2)));
    // printf formatting into a string, never cut; an encoding error gives the empty string.
    static std::string format(const char* format, va_list arguments);
};

} // namespace sg
