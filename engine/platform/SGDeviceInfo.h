#pragma once

#include <string>

namespace sg {

// What the engine asks of the host system about the user and the screen.
class SGDeviceInfo {
public:
    // The user's locale identifier for messages: the first non-empty of LC_ALL, LC_MESSAGES and
    // LANG (for example "pt_BR.UTF-8"); empty when none is set.
    static std::string preferredLanguage();

    // Drawable size in pixels of the window whose GL context is current on this thread; false
    // (sizes untouched) when there is none.
    static bool currentDrawableSize(float& width, float& height);
};

} // namespace sg
