/*
 * Formats the arguments into one string and passes it to the engine's log writer for standard
 * output.
 */
#include "player/services/KXPlatformLog.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "engine/base/SGLog.h"

void kxPlatformLog(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const std::string message = sg::SGLog::format(format, arguments);
    va_end(arguments);
    sg::SGLog::line(stdout, "", message);
}
