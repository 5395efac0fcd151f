#include "description/store/PlayerLog.h"

#include <cstdarg>
#include <cstdio>

void playerLog(const char* format, ...) {
    char message[255];
    va_list arguments;
    va_start(arguments, format);
    if (std::vsnprintf(message, sizeof message, format, arguments) < 0) {
        message[0] = '\0';
    }
    va_end(arguments);
    std::printf("[DARidevi] - %s\n", message);
}
