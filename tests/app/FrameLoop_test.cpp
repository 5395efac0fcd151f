/*
 * Drives the frame loop against a fake driver that does no real work and writes down each call
 * with its frame number. Polling starts a frame in the fake, so input, drawing, screenshots and
 * presenting that follow carry the same number. The tests then compare the recorded list with the
 * expected order, which covers frame limits, quitting, failed screenshots and the grouping of
 * scripted touches. Pacing is switched off so that runs finish without waiting. The last test
 * replaces the engine's process-wide time source and checks that the loop removes its own clock
 * afterwards.
 */
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/FrameDriver.h"
#include "app/FrameLoop.h"
#include "engine/scheduling/SGTimeOfDay.h"

namespace {

using kx::FrameLoop;
using kx::InputEvent;
using Kind = InputEvent::Kind;

// Records every call as text, with the frame it happened in ("3:draw", "2:begin 1@(10,20)").
class FakeDriver : public kx::FrameDriver {
public:
    // Counting here numbers the first frame 1, as scripts and screenshots do. With quitAtFrame at
    // -1 the comparison never matches, so the run ends only by its limit or an error.
    bool pollEvents() override {
        ++frame;
        return frame != quitAtFrame;
    }
    void deliverTouches(Kind phase, int count, const std::int32_t* ids, const float* xs,
                        const float* ys) override {
        // Indexed by the enum value, so the four touch kinds must stay numbered 0 to 3 in this
        // order. Any other kind would read outside the table.
        static const char* names[] = {"begin", "move", "end", "cancel"};
        std::string text = std::to_string(frame) + ":" + names[static_cast<int>(phase)];
        for (int i = 0; i < count; ++i) {
            text += " " + std::to_string(ids[i]) + "@(" + std::to_string(static_cast<int>(xs[i])) +
                    "," + std::to_string(static_cast<int>(ys[i])) + ")";
        }
        calls.push_back(text);
    }
    void deliverApplicationState(Kind change) override {
        // The state is written as its enum number, so the expected texts "state 4" and "state 6"
        // depend on the order of the enum.
        calls.push_back(std::to_string(frame) + ":state " + std::to_string(static_cast<int>(change)));
    }
    void deliverKey(Kind phase, const kx::KeyCodes& codes) override {
        calls.push_back(std::to_string(frame) + (phase == Kind::KeyDown ? ":key-down " : ":key-up ") +
                        std::to_string(codes.engine) + "/" + std::to_string(codes.binding));
    }
    void deliverAlertAnswer(int buttonIndex) override {
        calls.push_back(std::to_string(frame) + ":answer " + std::to_string(buttonIndex));
    }
    void drawFrame(double now) override {
        calls.push_back(std::to_string(frame) + ":draw");
        drawTimes.push_back(now);
        // Reads the engine's clock while the frame is being drawn, which is when a fixed clock has
        // to be in force. Seconds and microseconds are joined into one number so that steps across
        // a full second can be subtracted directly.
        sg::SGTimeValue clock{};
        sg::getTimeOfDay(&clock);
        engineClock.push_back(clock.seconds * 1000000 + clock.microseconds);
    }
    bool writeScreenshot(const std::string& path, std::string& error) override {
        calls.push_back(std::to_string(frame) + ":shot " + path);
        if (path == failingPath) {
            error = "cannot write screenshot '" + path + "'";
            return false;
        }
        return true;
    }
    void presentFrame() override { calls.push_back(std::to_string(frame) + ":present"); }
    double frameInterval() const override { return 0.001; }

    int frame = 0;
    int quitAtFrame = -1;
    std::string failingPath;
    std::vector<std::string> calls;
    std::vector<double> drawTimes;
    std::vector<std::int64_t> engineClock;
};

// Looks for the kind right after the colon, so the frame number does not matter. It is a plain
// text search: a kind that begins another kind's name would match both.
std::vector<std::string> callsOf(const std::vector<std::string>& calls, const std::string& kind) {
    std::vector<std::string> out;
    for (const std::string& call : calls) {
        if (call.find(":" + kind) != std::string::npos) {
            out.push_back(call);
        }
    }
    return out;
}

// Builds a touch without a source line, as if it had been read from a script.
InputEvent touch(int frame, Kind kind, std::int32_t id, float x, float y) {
    InputEvent event;
    event.frame = frame;
    event.kind = kind;
    event.id = id;
    event.x = x;
    event.y = y;
    return event;
}

InputEvent state(int frame, Kind kind) {
    InputEvent event;
    event.frame = frame;
    event.kind = kind;
    return event;
}

TEST(FrameLoop, DrawsTheFrameLimitThenStopsWithScreenshotsBeforePresenting) {
    FakeDriver driver;
    FrameLoop loop(driver);
    loop.setFrameLimit(3);
    loop.setPaced(false);
    // Frame 2 has two requests that are not neighbours in the list. Both are served, in list
    // order, before the frame is presented. The one for frame 9 lies beyond the limit of 3 and is
    // dropped without making the run fail.
    loop.setScreenshots({{2, "two.png"}, {3, "three.png"}, {2, "again.png"}, {9, "never.png"}});
    EXPECT_EQ(loop.run(), 0);
    EXPECT_EQ(loop.framesDrawn(), 3);
    const std::vector<std::string> expected = {
        "1:draw", "1:present",
        "2:draw", "2:shot two.png", "2:shot again.png", "2:present",
        "3:draw", "3:shot three.png", "3:present"};
    EXPECT_EQ(driver.calls, expected);
}

TEST(FrameLoop, QuitEndsTheRunBeforeTheFrameIsDrawn) {
    FakeDriver driver;
    // Polling for frame 4 reports the quit, so frames 1 to 3 are the ones drawn and counted.
    driver.quitAtFrame = 4;
    FrameLoop loop(driver);
    loop.setPaced(false);
    EXPECT_EQ(loop.run(), 0);
    EXPECT_EQ(loop.framesDrawn(), 3);
    EXPECT_EQ(callsOf(driver.calls, "draw").size(), 3u);
}

TEST(FrameLoop, AFailedScreenshotStopsTheRunWithItsError) {
    FakeDriver driver;
    driver.failingPath = "bad.png";
    FrameLoop loop(driver);
    loop.setFrameLimit(5);
    loop.setPaced(false);
    loop.setScreenshots({{2, "bad.png"}});
    EXPECT_EQ(loop.run(), 1);
    EXPECT_EQ(loop.error(), "cannot write screenshot 'bad.png'");
    // Frame 2 was drawn before its screenshot failed, so it counts. It was not presented, which
    // leaves frame 1 as the only present call.
    EXPECT_EQ(loop.framesDrawn(), 2);
    EXPECT_TRUE(callsOf(driver.calls, "present").size() == 1u);
}

TEST(FrameLoop, ScriptedEventsArriveBeforeTheirFrameIsDrawnAndTouchesGroupByPhase) {
    FakeDriver driver;
    FrameLoop loop(driver);
    loop.setFrameLimit(4);
    loop.setPaced(false);
    // This list is replaced by the next setInputEvents call before anything runs. None of its
    // extra events may show up in the first run's calls, which proves that setting events does not
    // append.
    loop.setInputEvents({
        touch(2, Kind::TouchBegin, 1, 10, 20),
        touch(2, Kind::TouchBegin, 2, 30, 40),
        touch(2, Kind::TouchMove, 1, 11, 21),
        state(2, Kind::ResignActive),
        touch(2, Kind::TouchBegin, 3, 50, 60),
        touch(3, Kind::TouchEnd, 1, 12, 22),
        touch(4, Kind::TouchCancel, 2, 0, 0),
        state(4, Kind::EnterBackground),
        touch(9, Kind::TouchEnd, 3, 0, 0),
    });
    // Keys and alert answers keep their place among the frame's events.
    InputEvent key;
    key.frame = 3;
    key.kind = Kind::KeyDown;
    key.keys.engine = 23;
    key.keys.binding = 0x1000004;
    // Copying the key event keeps frame 3. The key codes that come along have no effect, because
    // an answer is delivered by its button index alone.
    InputEvent answer = key;
    answer.kind = Kind::AlertAnswer;
    answer.code = 1;
    // The two touch ends of frame 3 have the same phase, but the answer lies between them. They
    // must arrive as two sets, since joining them would move one past the answer.
    loop.setInputEvents({touch(2, Kind::TouchBegin, 1, 10, 20), key, touch(3, Kind::TouchEnd, 1, 12, 22), answer,
                         touch(3, Kind::TouchEnd, 2, 1, 1)});
    EXPECT_EQ(loop.run(), 0);
    EXPECT_EQ(driver.calls, (std::vector<std::string>{"1:draw", "1:present", "2:begin 1@(10,20)", "2:draw",
                                                      "2:present", "3:key-down 23/16777220", "3:end 1@(12,22)", "3:answer 1",
                                                      "3:end 2@(1,1)", "3:draw", "3:present", "4:draw", "4:present"}));
    driver.calls.clear();
    // The fake's count must go back to 0 so that the second run is recorded from frame 1 again.
    // The loop itself is reused, and its limit of 4 applies afresh.
    driver.frame = 0;
    loop.setInputEvents({
        touch(2, Kind::TouchBegin, 1, 10, 20),
        touch(2, Kind::TouchBegin, 2, 30, 40),
        touch(2, Kind::TouchMove, 1, 11, 21),
        state(2, Kind::ResignActive),
        touch(2, Kind::TouchBegin, 3, 50, 60),
        touch(3, Kind::TouchEnd, 1, 12, 22),
        touch(4, Kind::TouchCancel, 2, 0, 0),
        state(4, Kind::EnterBackground),
        touch(9, Kind::TouchEnd, 3, 0, 0),
    });
    EXPECT_EQ(loop.run(), 0);
    // Touches 1 and 2 begin next to each other and share one set. Touch 3 begins in the same frame
    // but after a move and a state change, so it gets its own. The event for frame 9 is never
    // reached.
    const std::vector<std::string> expected = {
        "1:draw", "1:present",
        "2:begin 1@(10,20) 2@(30,40)", "2:move 1@(11,21)", "2:state 4", "2:begin 3@(50,60)",
        "2:draw", "2:present",
        "3:end 1@(12,22)", "3:draw", "3:present",
        "4:cancel 2@(0,0)", "4:state 6", "4:draw", "4:present"};
    EXPECT_EQ(driver.calls, expected);
}

TEST(FrameLoop, MoreThanTenTouchesOfOnePhaseAreSplitIntoSets) {
    FakeDriver driver;
    FrameLoop loop(driver);
    loop.setFrameLimit(1);
    loop.setPaced(false);
    std::vector<InputEvent> events;
    // Twelve touches with ids 0 to 11 must give a full set of ten, ids 0 to 9, followed by a set
    // with the remaining two.
    for (int id = 0; id < 12; ++id) {
        events.push_back(touch(1, Kind::TouchBegin, id, 0, 0));
    }
    loop.setInputEvents(events);
    loop.run();
    const std::vector<std::string> sets = callsOf(driver.calls, "begin");
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_EQ(std::count(sets[0].begin(), sets[0].end(), '@'), 10);
    EXPECT_NE(sets[0].find(" 9@"), std::string::npos);
    EXPECT_EQ(sets[1], "1:begin 10@(0,0) 11@(0,0)");
}

TEST(FrameLoop, FixedClockStepsOneSixtiethPerFrameAndIsRemovedAfterTheRun) {
    // A recognisable time of 5000 seconds, in microseconds. If the loop failed to install its
    // clock, the readings would stand still at this value.
    sg::setTimeOfDaySource([] { return std::int64_t{5'000'000'000}; });
    FakeDriver driver;
    FrameLoop loop(driver);
    // Sixty frames make exactly one second, and one more shows that the clock carries on correctly
    // past it.
    loop.setFrameLimit(61);
    loop.setPaced(false);
    loop.setFixedClock(true);
    ASSERT_EQ(loop.run(), 0);
    ASSERT_EQ(driver.engineClock.size(), 61u);
    // Frame n reads n/60 of a second, rounded to a microsecond: 16666.67 becomes 16667, 33333.33
    // becomes 33333, and frame 60 is exactly 1000000. Working from the frame number keeps rounding
    // errors from adding up.
    EXPECT_EQ(driver.engineClock[0], 16667);
    EXPECT_EQ(driver.engineClock[1], 33333);
    EXPECT_EQ(driver.engineClock[59], 1'000'000);
    for (std::size_t i = 1; i < driver.engineClock.size(); ++i) {
        // Because of that rounding, neighbouring readings differ by 16666 or 16667. The time
        // passed to drawFrame is in seconds and must advance at the same rate.
        const std::int64_t step = driver.engineClock[i] - driver.engineClock[i - 1];
        EXPECT_TRUE(step == 16666 || step == 16667) << step;
        EXPECT_NEAR(driver.drawTimes[i] - driver.drawTimes[i - 1], 1.0 / 60.0, 1e-6);
    }
    // The test's own source was replaced by the fixed clock and the engine's clock came back.
    sg::SGTimeValue after{};
    sg::getTimeOfDay(&after);
    EXPECT_NE(after.seconds, 5000);
}

} // namespace
