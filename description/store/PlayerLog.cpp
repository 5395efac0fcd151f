#include "description/store/PlayerLog.h"

#include <cstdarg>
#include <cstddef>
#include <cstdio>

#include "description/store/KXPLog.h"
#include "engine/base/SGLog.h"

namespace {

// A message cut at the buffer's end ends on a whole UTF-8 character: the bytes of a character
// that no longer fits go too.
void endOnWholeCharacter(char* message, std::size_t length) {
    std::size_t start = length;
    while (start > 0 && length - start < 3 && (static_cast<unsigned char>(message[start - 1]) & 0xC0) == 0x80) {
        --start;
    }
    if (start == 0) {
        return;
    }
    const auto lead = static_cast<unsigned char>(message[start - 1]);
    const std::size_t need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    if (need > 1 && length - (start - 1) < need) {
        message[start - 1] = '\0';
    }
}

void logLine(const char* format, va_list arguments) {
    char message[255];
    const int written = std::vsnprintf(message, sizeof message, format, arguments);
    if (written < 0) {
        message[0] = '\0';
    } else if (static_cast<std::size_t>(written) >= sizeof message) {
        endOnWholeCharacter(message, sizeof message - 1);
    }
    // The message may carry a game's texts: the writer escapes them.
    sg::SGLog::line(stdout, "[DARidevi] - ", message);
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
