/*
 * Judges link text by its characters and leading shape alone, without contacting anything.
 */
#include "description/models/objects/KXLinkValidation.h"

#include <cctype>

namespace {

// The prefix must be given in lower case, as only the text is lowered. A text shorter than the
// prefix fails.
bool startsWithNoCase(const std::string& text, const char* prefix)
{
    std::size_t i = 0;
    for (; prefix[i] != '\0'; ++i) {
        if (i >= text.size()
            || std::tolower(static_cast<unsigned char>(text[i])) != static_cast<unsigned char>(prefix[i])) {
            return false;
        }
    }
    return true;
}

} // namespace

bool KXLinkValidation::isWebAddress(const std::string& text)
{
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7f) {
            return false;
        }
    }
    std::size_t hostStart = 0;
    if (startsWithNoCase(text, "https://")) {
        hostStart = 8;
    } else if (startsWithNoCase(text, "http://")) {
        hostStart = 7;
    } else {
        return false;
    }
    if (hostStart >= text.size()) {
        return false;
    }
    const char first = text[hostStart];
    return first != '/' && first != '?' && first != '#';
}

bool KXLinkValidation::isPageId(const std::string& text)
{
    if (text.empty()) {
        return false;
    }
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // The 0x80 limit keeps out letters that the current locale may add.
        if (!(std::isalnum(byte) != 0 && byte < 0x80) && c != '.' && c != '_' && c != '-') {
            return false;
        }
    }
    return true;
}
