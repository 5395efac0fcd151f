/*
 * Drives an AccelerometerDispatcher with a scripted sensor and a hand-fed clock, so the cases
 * about timing never wait for real time. Registering a delegate starts a timer whose origin is the
 * first poll; later polls deliver at most one sample each, at up to 30 per second. A sample
 * travels from the source through the dispatcher, which turns it to the current screen
 * orientation, into the delegate's didAccelerate. Registering null stops both timer and sensor.
 * The last two cases cover the process-wide dispatcher behind SGAccelerometer and the SDL source,
 * which has to behave with or without a device.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "engine/input/SGAccelerometer.h"
#include "engine/input/SGAccelerometerDelegate.h"
#include "engine/input/AccelerometerDispatcher.h"
#include "engine/platform/SGInterfaceOrientation.h"
#include "engine/platform/SGScriptedAccelerometerSource.h"
#include "engine/platform/sdl/SGSdlAccelerometerSource.h"
#include "tests/support/StdoutCapture.h"

using namespace sg;

namespace {

// Keeps a copy of each sample beside the pointer it came in. The dispatcher reuses one record, so
// the pointers alone would all show the latest values; they serve only to compare identity.
class RecordingDelegate : public SGAccelerometerDelegate {
public:
    void didAccelerate(SGAcceleration* acceleration) override {
        samples.push_back(*acceleration);
        records.push_back(acceleration);
        // Runs after the sample is stored, so a callback that unregisters or swaps the delegate
        // still leaves this sample counted.
        if (onSample) {
            onSample();
        }
    }

    std::vector<SGAcceleration> samples;
    std::vector<SGAcceleration*> records;
    std::function<void()> onSample;
};

class AccelerometerDispatcherTest : public ::testing::Test {
protected:
    AccelerometerDispatcherTest() {
        auto owned = std::make_unique<SGScriptedAccelerometerSource>();
        // The dispatcher takes ownership on the next line. This raw pointer lets the cases script
        // the sensor and is valid only while the dispatcher keeps that source.
        source = owned.get();
        dispatcher = std::make_unique<AccelerometerDispatcher>(std::move(owned));
        source->setSample(0.1, 0.2, -0.9, 12.5);
    }
    // The orientation lives outside the fixture, so it is put back to Portrait here; otherwise a
    // landscape case would change the axes seen by the cases after it.
    ~AccelerometerDispatcherTest() override { setCurrentInterfaceOrientation(SGInterfaceOrientation::Portrait); }

    // Polls like a frame loop at the given rate from `from` for `seconds`, both ends included.
    void runFrames(double from, double seconds, double fps) {
        // Adding 0.5 rounds to the nearest frame, since a product such as (0.5 - 1/60) * 60 may
        // fall just below 29 and be truncated to 28. Both ends are polled, so 29 frames make 30
        // polls.
        const int frames = static_cast<int>(seconds * fps + 0.5);
        for (int i = 0; i <= frames; ++i) {
            dispatcher->poll(from + i / fps);
        }
    }

    SGScriptedAccelerometerSource* source = nullptr;
    std::unique_ptr<AccelerometerDispatcher> dispatcher;
    RecordingDelegate first;
    RecordingDelegate second;
};

} // namespace

TEST_F(AccelerometerDispatcherTest, CreationSetsTheRateAndStartsTheSensor) {
    EXPECT_DOUBLE_EQ(source->getUpdateInterval(), 1.0 / 30.0);
    EXPECT_TRUE(source->isUpdating());
    EXPECT_FALSE(dispatcher->isTimerRunning());
}

TEST_F(AccelerometerDispatcherTest, WithoutADelegateNothingRunsOrIsDelivered) {
    runFrames(100.0, 1.0, 60.0);
    EXPECT_FALSE(dispatcher->isTimerRunning());
    EXPECT_EQ(source->getReadCount(), 0);
}

TEST_F(AccelerometerDispatcherTest, DeliversThirtySamplesPerSecondWhateverTheFrameRate) {
    // Two seconds at 30 samples per second make 60. The tolerance of one allows for a tick that
    // falls on the edge of a poll through rounding, or for a rate such as 59.94 that does not
    // divide evenly.
    for (double fps : {60.0, 120.0, 30.0, 59.94}) {
        RecordingDelegate delegate;
        dispatcher->addDelegate(&delegate);
        EXPECT_TRUE(dispatcher->isTimerRunning());
        dispatcher->poll(50.0); // the timer's origin
        runFrames(50.0 + 1.0 / fps, 2.0 - 1.0 / fps, fps);
        EXPECT_NEAR(static_cast<double>(delegate.samples.size()), 60.0, 1.0) << "at " << fps << " fps";
        // Needed before the local delegate goes out of scope. It also stops the timer, so the next
        // pass can start from a new origin although its clock goes back to 50.0.
        dispatcher->addDelegate(nullptr);
    }
}

TEST_F(AccelerometerDispatcherTest, SlowFramesGetOneSamplePerFrameAndSkipMissedTicks) {
    dispatcher->addDelegate(&first);
    runFrames(0.0, 1.0, 20.0);
    // The polls run from 0 to 1.0 in steps of 0.05, which makes 21. The first only sets the
    // origin, and each of the others is more than 1/30 after the previous one, so it delivers one
    // sample.
    EXPECT_EQ(first.samples.size(), 20u);
    // A long stall delivers one sample, not a burst.
    dispatcher->poll(5.0);
    EXPECT_EQ(first.samples.size(), 21u);
    // Half an interval after the stall nothing is due: the 120 ticks passed between 1.0 and 5.0
    // are dropped, not owed.
    dispatcher->poll(5.0 + 1.0 / 60.0);
    EXPECT_EQ(first.samples.size(), 21u);
    dispatcher->poll(5.0 + 2.0 / 30.0);
    EXPECT_EQ(first.samples.size(), 22u);
}

TEST_F(AccelerometerDispatcherTest, FirstSampleComesOneIntervalAfterTheFirstPoll) {
    dispatcher->addDelegate(&first);
    dispatcher->poll(10.0);
    dispatcher->poll(10.0 + 1.0 / 60.0);
    EXPECT_TRUE(first.samples.empty());
    dispatcher->poll(10.0 + 1.0 / 30.0);
    ASSERT_EQ(first.samples.size(), 1u);
    // The timestamp comes from the source's sample, not from the time given to poll.
    EXPECT_DOUBLE_EQ(first.samples[0].timestamp, 12.5);
}

TEST_F(AccelerometerDispatcherTest, ASecondDelegateReplacesTheFirstWithoutRestartingTheTimer) {
    dispatcher->addDelegate(&first);
    runFrames(0.0, 0.5, 60.0);
    dispatcher->addDelegate(&second);
    EXPECT_EQ(source->getStartCount(), 3); // creation and each registration start the updates (again)
    // Continues one frame after the first run, so the timer sees an unbroken clock. Ticks 1 to 15
    // go to the first delegate and 16 to 30 to the second. A restarted timer would spend the first
    // of these polls on a new origin and deliver only 14.
    runFrames(0.5 + 1.0 / 60.0, 0.5 - 1.0 / 60.0, 60.0);
    EXPECT_EQ(first.samples.size(), 15u);
    EXPECT_EQ(second.samples.size(), 15u);
}

TEST_F(AccelerometerDispatcherTest, UnregisteringStopsTheSensorAndTheTimer) {
    dispatcher->addDelegate(&first);
    runFrames(0.0, 0.2, 60.0);
    const size_t delivered = first.samples.size();
    dispatcher->addDelegate(nullptr);
    EXPECT_FALSE(dispatcher->isTimerRunning());
    EXPECT_FALSE(source->isUpdating());
    EXPECT_EQ(dispatcher->getDelegate(), nullptr);
    // One more second would hold 30 ticks, so a timer left running would show up in the count.
    runFrames(0.2, 1.0, 60.0);
    EXPECT_EQ(first.samples.size(), delivered);
}

TEST_F(AccelerometerDispatcherTest, DelegateMayUnregisterOrSwapInsideItsCallback) {
    // The dispatcher is changed while it is still inside its own delivery, so it must cope with
    // its delegate being gone when the callback returns.
    first.onSample = [&] { dispatcher->addDelegate(nullptr); };
    dispatcher->addDelegate(&first);
    runFrames(0.0, 1.0, 60.0);
    EXPECT_EQ(first.samples.size(), 1u);

    RecordingDelegate swapper;
    swapper.onSample = [&] { dispatcher->addDelegate(&second); };
    dispatcher->addDelegate(&swapper);
    runFrames(2.0, 1.0, 60.0);
    EXPECT_EQ(swapper.samples.size(), 1u);
    // Of the 30 ticks in this second the swapper takes the first. The new delegate starts with the
    // next tick and is not handed the sample already being delivered.
    EXPECT_EQ(second.samples.size(), 29u);
}

TEST_F(AccelerometerDispatcherTest, SamplesAreTurnedIntoTheScreenFrame) {
    struct Case {
        SGInterfaceOrientation orientation;
        double x, y;
    };
    // The raw sample is (0.1, 0.2). LandscapeLeft maps (x, y) to (-y, x) and LandscapeRight to (y,
    // -x), while Unknown is treated as Portrait. The z value and the timestamp pass through
    // unchanged.
    const Case cases[] = {
        {SGInterfaceOrientation::Portrait, 0.1, 0.2},
        {SGInterfaceOrientation::Unknown, 0.1, 0.2},
        {SGInterfaceOrientation::LandscapeLeft, -0.2, 0.1},
        {SGInterfaceOrientation::LandscapeRight, 0.2, -0.1},
        // Half a turn reverses both axes.
        {SGInterfaceOrientation::PortraitUpsideDown, -0.1, -0.2},
    };
    dispatcher->addDelegate(&first);
    // Sets the timer's origin and delivers nothing, so the loop yields exactly one sample per
    // case.
    dispatcher->poll(0.0);
    double now = 0.0;
    for (const Case& c : cases) {
        setCurrentInterfaceOrientation(c.orientation);
        now += 1.0 / 30.0;
        dispatcher->poll(now);
        ASSERT_FALSE(first.samples.empty());
        const SGAcceleration& got = first.samples.back();
        EXPECT_DOUBLE_EQ(got.x, c.x) << static_cast<int>(c.orientation);
        EXPECT_DOUBLE_EQ(got.y, c.y) << static_cast<int>(c.orientation);
        EXPECT_DOUBLE_EQ(got.z, -0.9);
        EXPECT_DOUBLE_EQ(got.timestamp, 12.5);
    }
    EXPECT_EQ(first.samples.size(), 5u);
    // One record is reused for every sample.
    EXPECT_EQ(first.records.front(), first.records.back());
}

TEST_F(AccelerometerDispatcherTest, AMissingSampleIsDeliveredAsZeros) {
    source->clearSample();
    // A landscape orientation makes sure the zeros survive the turn as well; a negated 0.0 still
    // compares equal to 0.0.
    setCurrentInterfaceOrientation(SGInterfaceOrientation::LandscapeLeft);
    dispatcher->addDelegate(&first);
    dispatcher->poll(0.0);
    dispatcher->poll(1.0 / 30.0);
    ASSERT_EQ(first.samples.size(), 1u);
    EXPECT_EQ(first.samples[0].x, 0.0);
    EXPECT_EQ(first.samples[0].y, 0.0);
    EXPECT_EQ(first.samples[0].z, 0.0);
    EXPECT_EQ(first.samples[0].timestamp, 0.0);
}

TEST_F(AccelerometerDispatcherTest, ReplacingTheSourceKeepsTheRateAndTheRunningState) {
    auto owned = std::make_unique<SGScriptedAccelerometerSource>();
    SGScriptedAccelerometerSource* replacement = owned.get();
    // No delegate is registered: the new source must take over the interval and the running state
    // that creation gave the old one.
    dispatcher->setSampleSource(std::move(owned));
    EXPECT_FALSE(source == replacement);
    EXPECT_DOUBLE_EQ(replacement->getUpdateInterval(), 1.0 / 30.0);
    EXPECT_TRUE(replacement->isUpdating());
}

TEST(SharedAccelerometer, RegistersThroughTheSharedDispatcherAndKeepsTheRate) {
    kxtest::StdoutCapture beforeUse;
    // Has to stay ahead of the first sharedAccelerometerDispather() call, which would end the
    // state tested here.
    AccelerometerDispatcher::pollShared(1.0); // no dispatcher yet: nothing is created or logged
    EXPECT_EQ(beforeUse.finish(), "");

    kxtest::StdoutCapture capture;
    AccelerometerDispatcher* shared = AccelerometerDispatcher::sharedAccelerometerDispather();
    auto owned = std::make_unique<SGScriptedAccelerometerSource>();
    SGScriptedAccelerometerSource* source = owned.get();
    shared->setSampleSource(std::move(owned));
    source->setSample(0.0, -1.0, 0.0, 3.0);

    SGAccelerometer accelerometer;
    RecordingDelegate delegate;
    accelerometer.setDelegate(&delegate);
    // Logged but without effect on the rate: an interval of 0.5 would give 2 samples in the polled
    // second, not the 30 expected below.
    accelerometer.setAccelerometerInterval(0.5);
    for (int i = 0; i <= 60; ++i) {
        AccelerometerDispatcher::pollShared(i / 60.0);
    }
    // The shared dispatcher outlives this case, so the local delegate must be unregistered before
    // it is destroyed.
    accelerometer.setDelegate(nullptr);
    // One line for the direct call above, one for setDelegate, two for setAccelerometerInterval
    // and one for the final setDelegate. The 61 polls add none.
    EXPECT_EQ(capture.finish(), "sharedAccelerometerDispather:\nsharedAccelerometerDispather:\n"
                                "sharedAccelerometerDispather:\nsetAccelerometerInterval:\n"
                                "sharedAccelerometerDispather:\n");
    EXPECT_EQ(delegate.samples.size(), 30u);
    EXPECT_FALSE(shared->isTimerRunning());
    EXPECT_EQ(shared->getDelegate(), nullptr);
}

TEST(SdlAccelerometerSource, StartsAndStopsWithOrWithoutADevice) {
    SGSdlAccelerometerSource source;
    SGAcceleration sample;
    // A marker value: a failed read must return false and leave the caller's sample untouched.
    sample.x = 7.0;
    EXPECT_FALSE(source.latestSample(&sample));
    EXPECT_EQ(sample.x, 7.0);
    source.setUpdateInterval(1.0 / 30.0);
    source.startUpdates();
    // Starts are not counted, so the single stop below must be enough to end the updates.
    source.startUpdates();
    // Holds even without a device: it tells that updates were requested, not that samples will
    // arrive.
    EXPECT_TRUE(source.isUpdating());
    if (source.hasDevice()) {
        EXPECT_TRUE(source.latestSample(&sample));
    } else {
        EXPECT_FALSE(source.latestSample(&sample));
    }
    source.stopUpdates();
    EXPECT_FALSE(source.isUpdating());
    EXPECT_FALSE(source.hasDevice());
    EXPECT_FALSE(source.latestSample(&sample));
}
