#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/InputEvent.h"
#include "app/ScreenshotRequest.h"

namespace kx {

class FrameDriver;

// Drives frames through a FrameDriver, counted from 1: for each frame it advances the clock,
// handles the platform's events, hands over the scripted events of that frame, draws, writes the
// screenshots asked for that frame, presents, and waits for the next frame when paced.
// Runs until the user quits, the frame limit is reached or a screenshot cannot be written.
class FrameLoop {
public:
    explicit FrameLoop(FrameDriver& driver);

    // Exit after this many drawn frames; 0 (the default) runs until the user quits.
    void setFrameLimit(int frames) { m_frameLimit = frames; }
    void setScreenshots(std::vector<ScreenshotRequest> screenshots);
    // Events in frame order; consecutive touches of one frame and phase are handed over as one set
    // of at most kMaxTouchesPerSet touches.
    void setInputEvents(std::vector<InputEvent> events);
    // Paced frames wait for the driver's frame interval in real time; unpaced frames run back to
    // back. Paced is the default.
    void setPaced(bool paced) { m_paced = paced; }
    // With a fixed clock the engine clock (getTimeOfDay) reads frame n x 1/60 s, rounded to the
    // microsecond, from the start of frame n until the next frame, so every run sees the same
    // frame deltas. The engine's own clock comes back when run() returns. Off by default.
    void setFixedClock(bool fixed) { m_fixedClock = fixed; }

    // 0 when the user quit or the frame limit was reached; 1 when a screenshot failed (error()).
    int run();

    const std::string& error() const { return m_error; }
    // Frames drawn by the last run().
    int framesDrawn() const { return m_framesDrawn; }

    static constexpr int kMaxTouchesPerSet = 10;
    static constexpr double kFixedFrameSeconds = 1.0 / 60.0;

    // Engine clock value of frame n under the fixed clock, in microseconds.
    static std::int64_t fixedClockMicroseconds(int frame);

private:
    void deliverEvents(int frame, std::size_t& next);

    FrameDriver& m_driver;
    int m_frameLimit = 0;
    bool m_paced = true;
    bool m_fixedClock = false;
    std::vector<ScreenshotRequest> m_screenshots;
    std::vector<InputEvent> m_events;
    std::string m_error;
    int m_framesDrawn = 0;
};

} // namespace kx
