/*
 * Checks that the clock moves forward with its microseconds in range, and that a test source can
 * replace it and be removed again.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/scheduling/SGTimeOfDay.h"

using namespace sg;

namespace {

// Joins both parts so that differences survive a change of second: from 1 s 999000 to 2 s 1000
// gives 2000.
int64_t asMicroseconds(const SGTimeValue& t) {
    return t.seconds * 1000000 + t.microseconds;
}

} // namespace

TEST(TimeOfDay, MonotonicClockAdvancesAndNullOutIsAccepted) {
    EXPECT_EQ(getTimeOfDay(nullptr), 0);
    SGTimeValue first;
    SGTimeValue second;
    EXPECT_EQ(getTimeOfDay(&first), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    getTimeOfDay(&second);
    EXPECT_GE(asMicroseconds(second) - asMicroseconds(first), 2000);
    EXPECT_GE(first.microseconds, 0);
    EXPECT_LT(first.microseconds, 1000000);
}

TEST(TimeOfDay, TestSourceDrivesTheClockUntilCleared) {
    int64_t now = 5'250'000;
    setTimeOfDaySource([&] { return now; });
    SGTimeValue t;
    getTimeOfDay(&t);
    EXPECT_EQ(t.seconds, 5);
    EXPECT_EQ(t.microseconds, 250000);

    now = -1; // splits with the microseconds kept in range
    getTimeOfDay(&t);
    EXPECT_EQ(t.seconds, -1);
    EXPECT_EQ(t.microseconds, 999999);

    // The source refers to the local variable above, so it must be removed before the test ends.
    setTimeOfDaySource(nullptr);
    getTimeOfDay(&t);
    EXPECT_GT(asMicroseconds(t), 0);
}
