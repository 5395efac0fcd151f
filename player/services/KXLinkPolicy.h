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
    // The text for a log line: control bytes, DEL and bytes above 127 as \xHH, at most 512 bytes
    // of the text kept.
    static std::string printable(const std::string& text);
};
