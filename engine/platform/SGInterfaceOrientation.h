#pragma once

namespace sg {

// How the interface is turned relative to the device held upright (the device's top edge up).
// Landscape left: the device's top edge is on the left of the screen; landscape right: on the right.
enum class SGInterfaceOrientation {
    Unknown = 0,
    Portrait = 1,
    PortraitUpsideDown = 2,
    LandscapeRight = 3,
    LandscapeLeft = 4,
};

// The current interface orientation, Portrait until the application sets another. Main thread only.
SGInterfaceOrientation currentInterfaceOrientation();
void setCurrentInterfaceOrientation(SGInterfaceOrientation orientation);

} // namespace sg
