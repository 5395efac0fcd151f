#pragma once

#include <string>

// Checks on links that come from game data ("URL", "Facebook URL", "Facebook ID", "reviewLink")
// before anything opens them. Links are only ever handed to an opener as data, never to a shell.
class KXLinkValidation {
public:
    KXLinkValidation() = delete;

    // True for an absolute http or https address (scheme in any case, "://", a non-empty host part)
    // without blanks or control characters; false for every other scheme and for empty text.
    static bool isWebAddress(const std::string& text);
    // True for a non-empty page id made only of A-Z, a-z, 0-9, '.', '_' and '-'.
    static bool isPageId(const std::string& text);
};
