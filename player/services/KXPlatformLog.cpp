#include "player/services/KXPlatformLog.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

void kxPlatformLog(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    va_list measure;
    va_copy(measure, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    std::vector<char> text(length > 0 ? static_cast<std::size_t>(length) + 1 : 1, '\0');
    if (length > 0) {
        std::vsnprintf(text.data(), text.size(), format, arguments);
    }
    va_end(arguments);
    std::printf("%s\n", text.data());
    std::fflush(stdout);
}
