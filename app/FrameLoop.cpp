/*
 * Runs the frame cycle against a FrameDriver, with its timing and the hand-over of scripted
 * events. run() keeps a cursor into the event list that deliverEvents moves forward, so the list
 * has to be in frame order and no event goes out twice in one run. With the fixed clock the
 * engine's time source reads a local of run(), and a guard object removes that source on the way
 * out.
 */
#include "app/FrameLoop.h"

#include <chrono>
#include <thread>
#include <utility>

#include "app/FrameDriver.h"
#include "engine/scheduling/SGTimeOfDay.h"

namespace kx {

namespace {

double engineSeconds() {
    sg::SGTimeValue now{};
    sg::getTimeOfDay(&now);
    return static_cast<double>(now.seconds) + static_cast<double>(now.microseconds) / 1000000.0;
}

// Puts the engine's own clock back however run() leaves.
class ClockRestore {
public:
    explicit ClockRestore(bool active) : m_active(active) {}
    ~ClockRestore() {
        if (m_active) {
            sg::setTimeOfDaySource({});
        }
    }
    ClockRestore(const ClockRestore&) = delete;
    ClockRestore& operator=(const ClockRestore&) = delete;

private:
    bool m_active;
};

} // namespace

FrameLoop::FrameLoop(FrameDriver& driver) : m_driver(driver) {}

void FrameLoop::setScreenshots(std::vector<ScreenshotRequest> screenshots) {
    m_screenshots = std::move(screenshots);
}

void FrameLoop::setInputEvents(std::vector<InputEvent> events) {
    m_events = std::move(events);
}

std::int64_t FrameLoop::fixedClockMicroseconds(int frame) {
    // The added 30 is half the divisor, so the division rounds to the nearest microsecond: frame 1
    // gives 1000030 / 60 = 16667.
    return (static_cast<std::int64_t>(frame) * 1000000 + 30) / 60;
}

void FrameLoop::deliverEvents(int frame, std::size_t& next) {
    // Less-or-equal also delivers events numbered below the current frame, such as frame 0, which
    // would otherwise hold up the cursor.
    while (next < m_events.size() && m_events[next].frame <= frame) {
        const InputEvent& first = m_events[next];
        if (first.isKey()) {
            m_driver.deliverKey(first.kind, first.keys);
            ++next;
            continue;
        }
        if (first.kind == InputEvent::Kind::AlertAnswer) {
            m_driver.deliverAlertAnswer(first.code);
            ++next;
            continue;
        }
        if (!first.isTouch()) {
            m_driver.deliverApplicationState(first.kind);
            ++next;
            continue;
        }
        std::int32_t ids[kMaxTouchesPerSet] = {};
        float xs[kMaxTouchesPerSet] = {};
        float ys[kMaxTouchesPerSet] = {};
        int count = 0;
        // Twelve touches of one frame and phase go out as a set of ten and then a set of two.
        while (next < m_events.size() && count < kMaxTouchesPerSet &&
               m_events[next].frame == first.frame && m_events[next].kind == first.kind) {
            ids[count] = m_events[next].id;
            xs[count] = m_events[next].x;
            ys[count] = m_events[next].y;
            ++count;
            ++next;
        }
        m_driver.deliverTouches(first.kind, count, ids, xs, ys);
    }
}

int FrameLoop::run() {
    m_error.clear();
    m_framesDrawn = 0;

    std::int64_t clockMicroseconds = 0;
    if (m_fixedClock) {
        sg::setTimeOfDaySource([&clockMicroseconds] { return clockMicroseconds; });
    }
    // Declared after clockMicroseconds and so destroyed before it: the source that refers to that
    // local is gone first.
    ClockRestore restore(m_fixedClock);

    using Clock = std::chrono::steady_clock;
    Clock::time_point deadline = Clock::now();
    std::size_t nextEvent = 0;

    for (int frame = 1;; ++frame) {
        if (m_fixedClock) {
            clockMicroseconds = fixedClockMicroseconds(frame);
        }
        if (!m_driver.pollEvents()) {
            return 0;
        }
        deliverEvents(frame, nextEvent);

        m_driver.drawFrame(engineSeconds());
        m_framesDrawn = frame;
        for (const ScreenshotRequest& request : m_screenshots) {
            // The first failed write ends the run before this frame is presented, though
            // framesDrawn() already counts it.
            if (request.frame == frame && !m_driver.writeScreenshot(request.path, m_error)) {
                return 1;
            }
        }
        m_driver.presentFrame();

        if (m_frameLimit > 0 && frame >= m_frameLimit) {
            return 0;
        }
        if (m_paced) {
            const auto interval = std::chrono::duration_cast<Clock::duration>(
                std::chrono::duration<double>(m_driver.frameInterval()));
            // Stepping the deadline, rather than sleeping one interval from now, keeps small
            // delays from adding up.
            deadline += interval;
            const Clock::time_point now = Clock::now();
            // A late frame starts the schedule again instead of running the missed frames in a burst.
            if (deadline + interval < now) {
                deadline = now;
            }
            std::this_thread::sleep_until(deadline);
        }
    }
}

} // namespace kx
