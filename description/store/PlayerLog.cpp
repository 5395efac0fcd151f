#include "description/store/PlayerLog.h"

#include <cstdarg>
#include <cstdio>

#include "description/store/KXPLog.h"

namespace {

void logLine(const char* format, va_list arguments) {
    char message[255];
    if (std::vsnprintf(message, sizeof message, format, arguments) < 0) {
        message[0] = '\0';
    }
    std::printf("[DARidevi] - %s\n", message);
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
