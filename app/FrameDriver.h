#pragma once

#include <cstdint>
#include <string>

#include "app/InputEvent.h"

namespace kx {

// What the frame loop asks of the platform side: its events, the engine frame itself, screenshots
// and presentation. The shell implements it over SDL and GL; tests implement it with a fake.
class FrameDriver {
public:
    virtual ~FrameDriver() = default;

    // Handles the platform's pending events; false when the user asked to quit.
    virtual bool pollEvents() = 0;
    // A scripted set of touches of one phase (kind is a touch kind), positions in pixels.
    virtual void deliverTouches(InputEvent::Kind phase, int count, const std::int32_t* ids,
                                const float* xs, const float* ys) = 0;
    // A scripted application-state change (kind is an application-state kind).
    virtual void deliverApplicationState(InputEvent::Kind change) = 0;
    // A scripted key going down or up (phase KeyDown or KeyUp) with its key codes.
    virtual void deliverKey(InputEvent::Kind phase, const KeyCodes& codes) {
        (void)phase;
        (void)codes;
    }
    // A scripted answer for the next alert: button index 0 (Cancel) or 1 (OK).
    virtual void deliverAlertAnswer(int buttonIndex) { (void)buttonIndex; }
    // Runs one engine frame; now is the engine clock in seconds.
    virtual void drawFrame(double now) = 0;
    // Writes the frame just drawn, before it is presented, to a PNG file; false with a one-line
    // error when that fails.
    virtual bool writeScreenshot(const std::string& path, std::string& error) = 0;
    // Shows the frame just drawn.
    virtual void presentFrame() = 0;
    // Seconds from one frame to the next that the platform keeps at the moment.
    virtual double frameInterval() const = 0;
};

} // namespace kx
