#pragma once

#include <string>

// Hands a link to whatever opens links on this desktop. The services check every link against
// KXLinkPolicy before it gets here.
class KXLinkLauncher {
public:
    virtual ~KXLinkLauncher() = default;

    // Whether a link of this form can be opened at all.
    virtual bool canOpen(const std::string& url) = 0;
    // Starts opening the link; false when that could not be started.
    virtual bool open(const std::string& url) = 0;
};
