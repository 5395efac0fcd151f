#pragma once

// What the shell does for the fullscreen, windowed and exit buttons: switch its window between
// desktop fullscreen and a window, and end the player orderly. None is installed by default; the
// shell installs its own at start-up.
class KXWindowHooks {
public:
    virtual ~KXWindowHooks() = default;
    virtual void setFullscreen(bool fullscreen) = 0;
    virtual void exitGame() = 0;
};
