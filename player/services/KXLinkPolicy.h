#pragma once

#include <string>

// Which links may leave the player: only http and https links, with a host, and without blanks or
// control bytes (so a link can never read as an option or carry a second argument).
class KXLinkPolicy {
public:
    // "http://" or "https://" (scheme in any case) followed by a host, every byte above a blank
    // and none the DEL byte.
    static bool isOpenable(const std::string& url);
    // A social-page id: 1 to 32 ASCII digits.
    static bool isSocialId(const std::string& id);
    // The social page of an id; empty unless the id passes isSocialId.
    static std::string socialPageLink(const std::string& id);
    // The text for a log line: at most its first 512 bytes, back to the end of the last whole UTF-8
    // character, and "..." when cut. The log's writer escapes it (sg::SGLog).
    static std::string printable(const std::string& text);
};
