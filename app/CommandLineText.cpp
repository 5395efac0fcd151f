/*
 * Hands the text to LogText::escape and returns its result.
 */
#include "app/CommandLineText.h"

#include "description/store/LogText.h"

namespace kx {

std::string CommandLineText::escape(const std::string& text) {
    return LogText::escape(text);
}

} // namespace kx
