/*
 * Formats and writes log lines: print() builds the message through format(), then line() escapes
 * it and writes it to the stream.
 */
#include "engine/base/SGLog.h"

#include <vector>

#include "engine/base/LogText.h"

namespace sg {

void SGLog::line(std::FILE* stream, const std::string& prefix, const std::string& message) {
    const std::string text = prefix + LogText::escape(message) + "\n";
    // The lock is recursive, so the stdio calls below can take it again while other threads wait.
    flockfile(stream);
    std::fflush(stream);
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
    funlockfile(stream);
}

void SGLog::print(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const std::string message = SGLog::format(format, arguments);
    va_end(arguments);
    line(stdout, "", message);
}

std::string SGLog::format(const char* format, va_list arguments) {
    // Formatting uses up an argument list, so the measuring pass works on a copy and leaves the
    // original for the second pass.
    va_list measure;
    va_copy(measure, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (length <= 0) {
        return std::string();
    }
    // One extra byte for the terminator: "abc" measures 3 and needs 4.
    std::vector<char> text(static_cast<std::size_t>(length) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, arguments);
    return std::string(text.data(), static_cast<std::size_t>(length));
}

} // namespace sg
