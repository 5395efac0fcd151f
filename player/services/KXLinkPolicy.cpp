/*
 * Vets links and social ids byte by byte and shortens text for log lines, keeping no state between
 * calls.
 */
#include "player/services/KXLinkPolicy.h"

#include <cctype>

namespace {

// Only text is folded to lower case, so prefix must already be lower case.
bool startsWithNoCase(const std::string& text, const char* prefix)
{
    std::size_t i = 0;
    for (; prefix[i] != '\0'; ++i) {
        if (i >= text.size() ||
            std::tolower(static_cast<unsigned char>(text[i])) != static_cast<unsigned char>(prefix[i])) {
            return false;
        }
    }
    return true;
}

} // namespace

bool KXLinkPolicy::isOpenable(const std::string& url)
{
    std::size_t hostStart = 0;
    if (startsWithNoCase(url, "https://")) {
        hostStart = 8;
    } else if (startsWithNoCase(url, "http://")) {
        hostStart = 7;
    } else {
        return false;
    }
    if (hostStart >= url.size() || url[hostStart] == '/') {
        return false;
    }
    // Unsigned bytes matter here: as negative chars, the bytes of UTF-8 characters would fall
    // below 0x20 and be refused.
    for (unsigned char byte : url) {
        if (byte <= 0x20 || byte == 0x7f) {
            return false;
        }
    }
    return true;
}

bool KXLinkPolicy::isSocialId(const std::string& id)
{
    if (id.empty() || id.size() > 32) {
        return false;
    }
    for (char c : id) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

std::string KXLinkPolicy::socialPageLink(const std::string& id)
{
    return isSocialId(id) ? "https://www.facebook.com/" + id : std::string();
}

std::string KXLinkPolicy::printable(const std::string& text)
{
    if (text.size() <= 512) {
        return text;
    }
    // A cut inside a character drops its first bytes too: continuation bytes start no character.
    std::size_t kept = 512;
    // With a two-byte character at offsets 511 and 512, text[512] is a continuation byte, so kept
    // drops to 511.
    while (kept > 0 && (static_cast<unsigned char>(text[kept]) & 0xC0) == 0x80) {
        --kept;
    }
    return text.substr(0, kept) + "...";
}
