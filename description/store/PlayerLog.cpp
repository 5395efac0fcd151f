#include "description/store/PlayerLog.h"

#include <cstdarg>
#include <cstddef>
#include <cstdio>

#include "description/store/KXPLog.h"

namespace {

// The line goes out whole at once, so that a crash right after it keeps it and a reader following
// the output sees it as it is logged: whatever other output waits in the stream's buffer goes first,
// then the line in one write, under the stream's lock.
void logLine(const char* format, va_list arguments) {
    char message[255];
    if (std::vsnprintf(message, sizeof message, format, arguments) < 0) {
        message[0] = '\0';
    }
    char line[sizeof message + 32];
    const int length = std::snprintf(line, sizeof line, "[DARidevi] - %s\n", message);
    if (length <= 0) {
        return;
    }
    flockfile(stdout);
    std::fflush(stdout);
    std::fwrite(line, 1, static_cast<std::size_t>(length), stdout);
    std::fflush(stdout);
    funlockfile(stdout);
}

} // namespace

void KXPLog(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    logLine(format, arguments);
    va_end(arguments);
}

void playerLog(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    logLine(format, arguments);
    va_end(arguments);
}
