#pragma once

#include <string>

#include "player/services/KXLinkLauncher.h"

// Opens links with the desktop's xdg-open, started directly with an argument vector (never through
// a shell), its standard input from /dev/null, every signal at its default and none blocked, and the
// environment the player was started with (EnvironmentDefault::forChildren); the child is reaped by
// a thread of its own. Refuses every link that KXLinkPolicy refuses.
class KXXdgOpenLauncher : public KXLinkLauncher {
public:
    bool canOpen(const std::string& url) override;
    bool open(const std::string& url) override;
};
