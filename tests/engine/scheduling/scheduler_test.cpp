/*
 * Pins down the order and timing of a scheduler pass: per-frame updates by priority, then timers
 * target by target, then functions queued for the main thread. Probes write each call into one
 * shared log, and their hooks change the schedule from inside a running pass. Reference counts
 * show what the scheduler still holds: a probe starts at one, and an update entry and a timer
 * record add one each. A timer's first pass only starts its clock, so many tests run one pass
 * before they look at firings.
 */
#include <climits>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/scheduling/SGScheduler.h"
#include "engine/scheduling/SGTimer.h"

using sg::SGScheduler;

namespace {

// A scheduler target that records its per-frame updates and timer firings into a shared log.
class Probe : public sg::SGObject {
public:
    // The log is borrowed and must outlive the probe.
    Probe(std::string name, std::vector<std::string>* log) : m_name(std::move(name)), m_log(log) {}

    void update(float dt) override {
        m_log->push_back(m_name);
        updates.push_back(dt);
        // The hook runs after the call is logged, so whatever it triggers appears later in the
        // log. It is tested first because calling an empty std::function throws.
        if (onUpdate) {
            onUpdate();
        }
    }
    void tickA(float dt) { fire("a", dt, onTickA); }
    void tickB(float dt) { fire("b", dt, onTickB); }
    void tickC(float dt) { fire("c", dt, onTickC); }

    std::vector<float> updates;
    std::vector<float> fires;
    std::function<void()> onUpdate;
    std::function<void()> onTickA;
    std::function<void()> onTickB;
    std::function<void()> onTickC;

private:
    // Shared by the three ticks: logs the name with the tick's letter, such as "p.a", keeps the
    // time the timer passed in, then runs the hook.
    void fire(const char* which, float dt, const std::function<void()>& hook) {
        m_log->push_back(m_name + "." + which);
        fires.push_back(dt);
        if (hook) {
            hook();
        }
    }

    std::string m_name;
    std::vector<std::string>* m_log;
};

// The selector together with the target identifies a timer, so scheduling and unscheduling use the
// same constants.
const sg::SGTimerSelector kTickA = SG_TIMER_SELECTOR(Probe::tickA);
const sg::SGTimerSelector kTickB = SG_TIMER_SELECTOR(Probe::tickB);
const sg::SGTimerSelector kTickC = SG_TIMER_SELECTOR(Probe::tickC);

class SchedulerTest : public ::testing::Test {
protected:
    ~SchedulerTest() override {
        // Releasing the scheduler drops the references it still holds, so the release that follows
        // is each probe's last. The log is still alive then, as members go after this body.
        scheduler->release();
        for (Probe* probe : probes) {
            probe->release();
        }
    }
    // Creates a probe whose first reference belongs to the fixture; tests must not release it
    // themselves.
    Probe* probe(const std::string& name) {
        probes.push_back(new Probe(name, &log));
        return probes.back();
    }

    SGScheduler* scheduler = new SGScheduler();
    std::vector<std::string> log;
    std::vector<Probe*> probes;
};

} // namespace

TEST_F(SchedulerTest, PerFrameUpdatesRunByPriorityThenRegistrationOrder) {
    struct Registration {
        const char* name;
        int priority;
    };
    // Registered out of order on purpose, with two pairs of equal priority. Lower numbers run
    // first, down to INT_MIN, and within a pair the one registered earlier leads, so "minus1"
    // comes before "minus1b".
    const Registration registrations[] = {{"zero1", 0},  {"minus1", -1}, {"zero2", 0},   {"plus5", 5},
                                          {"lowest", INT_MIN}, {"minus1b", -1}, {"plus3", 3}, {"minus7", -7}};
    for (const Registration& r : registrations) {
        scheduler->scheduleUpdateForTarget(probe(r.name), r.priority, false);
    }
    scheduler->update(0.5f);
    const std::vector<std::string> expected = {"lowest", "minus7", "minus1", "minus1b", "zero1",
                                               "zero2",  "plus3",  "plus5"};
    EXPECT_EQ(log, expected);
    EXPECT_FLOAT_EQ(probes[0]->updates.at(0), 0.5f);
}

TEST_F(SchedulerTest, RegisteringAgainKeepsPriorityAndSetsPausedFlag) {
    Probe* a = probe("a");
    Probe* b = probe("b");
    scheduler->scheduleUpdateForTarget(a, 1, false);
    scheduler->scheduleUpdateForTarget(b, 2, false);
    // Only the paused flag takes effect. Once a is unpaused it still runs before b, which has
    // priority 2, so its own priority stayed 1 rather than becoming 10.
    scheduler->scheduleUpdateForTarget(a, 10, true);
    scheduler->update(0.1f);
    EXPECT_EQ(log, std::vector<std::string>({"b"}));
    scheduler->scheduleUpdateForTarget(a, 10, false);
    scheduler->update(0.1f);
    EXPECT_EQ(log, std::vector<std::string>({"b", "a", "b"}));
    // One reference from the fixture and one from the scheduler: three registrations left a single
    // entry.
    EXPECT_EQ(a->getReferenceCount(), 2u);
}

TEST_F(SchedulerTest, TimerFiringsFollowIntervalRepeatAndDelay) {
    struct Case {
        const char* name;
        float interval;
        unsigned int repeat;
        float delay;
        float dt;
        int passes;
        std::vector<int> firingPasses;  // 1-based pass numbers
        std::vector<float> firedWith;
        bool removed;
    };
    // Pass 1 brings every clock to zero. With interval 1 and steps of 0.4, the clock then reads
    // 0.4, 0.8 and 1.2, so pass 4 fires with 1.2. Steps of 0.7 fire at 1.4 and restart from zero.
    // After a delay the surplus stays: a delay of 0.5 with steps of 0.75 fires at 0.75, keeps
    // 0.25, and reaches 1.0 one pass later. The repeat count excludes the first firing, so repeat
    // 2 fires three times.
    const Case cases[] = {
        {"interval 0 fires from the second pass", 0.0f, sg::kSGRepeatForever, 0.0f, 0.25f, 4, {2, 3, 4},
         {0.25f, 0.25f, 0.25f}, false},
        {"repeat 0 fires once", 1.0f, 0, 0.0f, 0.4f, 8, {4}, {1.2f}, true},
        {"repeat 2 after delay 1.5", 1.0f, 2, 1.5f, 0.5f, 12, {4, 6, 8}, {1.5f, 1.0f, 1.0f}, true},
        {"overshoot is not carried", 1.0f, sg::kSGRepeatForever, 0.0f, 0.7f, 5, {3, 5}, {1.4f, 1.4f}, false},
        {"delay then interval for ever", 0.5f, sg::kSGRepeatForever, 1.0f, 0.5f, 5, {3, 4, 5},
         {1.0f, 0.5f, 0.5f}, false},
        {"delay keeps its overshoot", 1.0f, 1, 0.5f, 0.75f, 6, {2, 3}, {0.75f, 1.0f}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SGScheduler* s = new SGScheduler();
        Probe* p = new Probe("p", &log);
        s->scheduleSelector(kTickA, p, c.interval, c.repeat, c.delay, false);
        std::vector<int> passes;
        for (int pass = 1; pass <= c.passes; ++pass) {
            // Comparing the count around a single pass tells which pass fired, not just how often.
            size_t before = p->fires.size();
            s->update(c.dt);
            if (p->fires.size() != before) {
                passes.push_back(pass);
            }
        }
        EXPECT_EQ(passes, c.firingPasses);
        // Fatal on a mismatch, since the loop below indexes both lists.
        ASSERT_EQ(p->fires.size(), c.firedWith.size());
        for (size_t i = 0; i < c.firedWith.size(); ++i) {
            EXPECT_NEAR(p->fires[i], c.firedWith[i], 1e-5f);
        }
        // The record holds the only scheduler-side reference to the target.
        EXPECT_EQ(p->getReferenceCount(), c.removed ? 1u : 2u);
        // Frees the scheduler with timers possibly still running; the count of 1 afterwards shows
        // that it let go of the target.
        s->release();
        EXPECT_EQ(p->getReferenceCount(), 1u);
        p->release();
    }
}

TEST_F(SchedulerTest, SchedulingTheSameSelectorAgainOnlyChangesTheInterval) {
    Probe* p = probe("p");
    scheduler->scheduleSelector(kTickA, p, 1.0f, 0, 0.0f, false);
    scheduler->scheduleSelector(kTickA, p, 0.5f, 5, 3.0f, false);
    // With the new interval the clock reaches 0.5 in pass 2 and fires. The other eight passes
    // would show a second firing if the new repeat count of 5 had been taken.
    for (int i = 0; i < 10; ++i) {
        scheduler->update(0.5f);
    }
    // Repeat 0 and no delay are kept: a single firing at the new interval.
    ASSERT_EQ(p->fires.size(), 1u);
    EXPECT_FLOAT_EQ(p->fires[0], 0.5f);
    EXPECT_EQ(p->getReferenceCount(), 1u);
}

TEST_F(SchedulerTest, PausedFlagOfAnExistingTimerRecordIsIgnored) {
    Probe* p = probe("p");
    scheduler->scheduleSelector(kTickA, p, 0.0f, false);
    // The target already has a running record from the line above, so this paused flag changes
    // nothing and both timers fire in the second pass.
    scheduler->scheduleSelector(kTickB, p, 0.0f, true);
    scheduler->update(0.1f);
    scheduler->update(0.1f);
    EXPECT_EQ(log, std::vector<std::string>({"p.a", "p.b"}));
}

TEST_F(SchedulerTest, TimersRunAfterUpdatesInOrderOfFirstScheduling) {
    Probe* first = probe("first");
    Probe* second = probe("second");
    // The record of "second" is made first, so its timers lead, including the one added after
    // "first" was scheduled. The update of "first" still precedes them all.
    scheduler->scheduleSelector(kTickA, second, 0.0f, false);
    scheduler->scheduleSelector(kTickA, first, 0.0f, false);
    scheduler->scheduleSelector(kTickB, second, 0.0f, false);
    scheduler->scheduleUpdateForTarget(first, 0, false);
    // Starts the timers without firing them; the log is cleared to leave only the pass of
    // interest.
    scheduler->update(0.1f);
    log.clear();
    scheduler->update(0.1f);
    EXPECT_EQ(log, std::vector<std::string>({"first", "second.a", "second.b", "first.a"}));
}

TEST_F(SchedulerTest, UnschedulingItselfDuringItsUpdateKeepsTheEntryUntilThePassEnds) {
    Probe* a = probe("a");
    Probe* b = probe("b");
    scheduler->scheduleUpdateForTarget(a, 0, false);
    scheduler->scheduleUpdateForTarget(b, 0, false);
    unsigned int countDuringPass = 0;
    a->onUpdate = [&] {
        scheduler->unscheduleUpdateForTarget(a);
        // Still 2 while the pass runs: the entry is only marked, and its reference is dropped when
        // the pass ends.
        countDuringPass = a->getReferenceCount();
    };
    scheduler->update(0.1f);
    EXPECT_EQ(countDuringPass, 2u);
    EXPECT_EQ(a->getReferenceCount(), 1u);
    scheduler->update(0.1f);
    EXPECT_EQ(log, std::vector<std::string>({"a", "b", "b"}));
}

TEST_F(SchedulerTest, UnscheduledEntryIsNotCalledLaterInThePassAndRescheduleCancelsTheMark) {
    Probe* a = probe("a");
    Probe* b = probe("b");
    Probe* c = probe("c");
    scheduler->scheduleUpdateForTarget(a, -1, false);
    scheduler->scheduleUpdateForTarget(b, 0, false);
    scheduler->scheduleUpdateForTarget(c, 1, false);
    // Both b and c are unscheduled before their turn. Scheduling c again takes back its mark, so
    // it runs in this same pass, while b is skipped and released.
    a->onUpdate = [&] {
        scheduler->unscheduleUpdateForTarget(b);
        scheduler->unscheduleUpdateForTarget(c);
        scheduler->scheduleUpdateForTarget(c, 1, false);
    };
    scheduler->update(0.1f);
    EXPECT_EQ(log, std::vector<std::string>({"a", "c"}));
    EXPECT_EQ(b->getReferenceCount(), 1u);
    EXPECT_EQ(c->getReferenceCount(), 2u);
}

TEST_F(SchedulerTest, EntryAddedDirectlyAfterTheRunningOneWaitsOneAddedFurtherOnRuns) {
    Probe* a = probe("a");
    Probe* c = probe("c");
    Probe* direct = probe("direct");
    Probe* further = probe("further");
    scheduler->scheduleUpdateForTarget(a, 1, false);
    scheduler->scheduleUpdateForTarget(c, 5, false);
    // The successor is settled before a is called. An entry slipped in right behind a is therefore
    // passed over until the next pass, while one placed behind c is met when c moves on. The
    // captured flag limits the additions to the first call.
    a->onUpdate = [&, first = true]() mutable {
        if (first) {
            first = false;
            scheduler->scheduleUpdateForTarget(direct, 2, false);   // between a and c
            scheduler->scheduleUpdateForTarget(further, 9, false);  // behind c
        }
    };
    scheduler->update(0.1f);
    EXPECT_EQ(log, std::vector<std::string>({"a", "c", "further"}));
    log.clear();
    scheduler->update(0.1f);
    EXPECT_EQ(log, std::vector<std::string>({"a", "direct", "c", "further"}));
}

TEST_F(SchedulerTest, TimerRemovalsDuringThePass) {
    struct Case {
        const char* name;
        std::function<void(SGScheduler*, Probe*)> fromTickA;
        std::vector<std::string> firstPass;
        unsigned int countAfter;
    };
    // Each row acts from inside tick a while b and c are waiting behind it. Removing a or b must
    // not make the walk skip c. In the last row the record survives because it has a timer again
    // by the time the walk leaves it, but the new timer for c has yet to start its clock, so it
    // does not fire in this pass.
    const Case cases[] = {
        {"a removes itself: b and c still fire", [](SGScheduler* s, Probe* p) { s->unscheduleSelector(kTickA, p); },
         {"p.a", "p.b", "p.c"}, 2},
        {"a removes b: c fires", [](SGScheduler* s, Probe* p) { s->unscheduleSelector(kTickB, p); },
         {"p.a", "p.c"}, 2},
        {"a removes all: nothing else fires and the record goes",
         [](SGScheduler* s, Probe* p) { s->unscheduleAllForTarget(p); }, {"p.a"}, 1},
        {"a removes all and schedules again: the record stays",
         [](SGScheduler* s, Probe* p) {
             s->unscheduleAllForTarget(p);
             s->scheduleSelector(kTickC, p, 0.0f, false);
         },
         {"p.a"}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        SGScheduler* s = new SGScheduler();
        Probe* p = new Probe("p", &log);
        s->scheduleSelector(kTickA, p, 0.0f, false);
        s->scheduleSelector(kTickB, p, 0.0f, false);
        s->scheduleSelector(kTickC, p, 0.0f, false);
        bool once = true;
        p->onTickA = [&] {
            if (once) {
                once = false;
                c.fromTickA(s, p);
            }
        };
        // The first pass only starts the three timers; the removal happens in the second.
        s->update(0.1f);
        s->update(0.1f);
        EXPECT_EQ(log, c.firstPass);
        EXPECT_EQ(p->getReferenceCount(), c.countAfter);
        s->release();
        p->release();
    }
}

TEST_F(SchedulerTest, TimerCallbackMayRemoveTheNextTargetsRecord) {
    Probe* a = probe("a");
    Probe* b = probe("b");
    Probe* c = probe("c");
    scheduler->scheduleSelector(kTickA, a, 0.0f, false);
    scheduler->scheduleSelector(kTickA, b, 0.0f, false);
    scheduler->scheduleSelector(kTickA, c, 0.0f, false);
    // Removes the record that comes directly after the running one, so the walk has to go on to c
    // without touching b's.
    a->onTickA = [&] { scheduler->unscheduleAllForTarget(b); };
    scheduler->update(0.1f);
    scheduler->update(0.1f);
    EXPECT_EQ(log, std::vector<std::string>({"a.a", "c.a"}));
    EXPECT_EQ(b->getReferenceCount(), 1u);
}

TEST_F(SchedulerTest, PauseAndResumeCoverTimersAndUpdate) {
    Probe* p = probe("p");
    scheduler->scheduleUpdateForTarget(p, 0, false);
    scheduler->scheduleSelector(kTickA, p, 0.0f, false);
    scheduler->update(0.1f);
    scheduler->pauseTarget(p);
    scheduler->update(0.1f);
    scheduler->update(0.1f);
    EXPECT_EQ(log, std::vector<std::string>({"p"}));
    scheduler->resumeTarget(p);
    // The timer had started its clock before the pause, so it fires in the first pass after
    // resuming.
    scheduler->update(0.1f);
    EXPECT_EQ(log, std::vector<std::string>({"p", "p", "p.a"}));
    // Unknown targets and null arguments are ignored.
    Probe* stranger = probe("stranger");
    scheduler->pauseTarget(stranger);
    scheduler->resumeTarget(nullptr);
    scheduler->unscheduleSelector(kTickA, stranger);
    scheduler->unscheduleSelector(nullptr, p);
    scheduler->unscheduleAllForTarget(stranger);
    scheduler->unscheduleUpdateForTarget(nullptr);
    EXPECT_EQ(stranger->getReferenceCount(), 1u);
    // The fixture, the update entry and the timer record hold one reference each; unscheduling
    // everything drops the last two.
    EXPECT_EQ(p->getReferenceCount(), 3u);
    scheduler->unscheduleAllForTarget(p);
    EXPECT_EQ(p->getReferenceCount(), 1u);
}

TEST_F(SchedulerTest, QueuedFunctionsRunLastInPostingOrderAndLaterPostsWait) {
    Probe* p = probe("p");
    scheduler->scheduleUpdateForTarget(p, 0, false);
    scheduler->scheduleSelector(kTickA, p, 0.0f, false);
    scheduler->update(0.1f);
    log.clear();
    scheduler->postToMainThread([&] {
        log.push_back("q1");
        // Posted while the queue is being run, so it belongs to the next pass; a function that
        // keeps posting itself cannot hold up a pass.
        scheduler->postToMainThread([&] { log.push_back("q3"); });
    });
    scheduler->postToMainThread([&] { log.push_back("q2"); });
    scheduler->update(0.1f);
    EXPECT_EQ(log, std::vector<std::string>({"p", "p.a", "q1", "q2"}));
    log.clear();
    scheduler->update(0.1f);
    EXPECT_EQ(log, std::vector<std::string>({"p", "p.a", "q3"}));
}

TEST_F(SchedulerTest, FunctionsPostedFromOtherThreadsWaitForTheNextPass) {
    // While no pass runs (the director is paused), posted functions wait.
    std::vector<int> order;
    std::thread poster([&] {
        for (int i = 0; i < 100; ++i) {
            // The index is captured by value because the loop has moved on by the time the
            // function runs.
            scheduler->postToMainThread([&order, i] { order.push_back(i); });
        }
    });
    poster.join();
    EXPECT_TRUE(order.empty());
    scheduler->update(0.0f);
    ASSERT_EQ(order.size(), 100u);
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(order[static_cast<size_t>(i)], i);
    }
    // A second pass adds nothing: each function is taken off the queue when it runs.
    scheduler->update(0.0f);
    EXPECT_EQ(order.size(), 100u);
}

TEST_F(SchedulerTest, ConcurrentPostsAreAllDelivered) {
    std::vector<int> seen;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 250; ++i) {
                // Only the posting happens on these threads. The functions run inside update on
                // the test's own thread, so the list needs no lock.
                scheduler->postToMainThread([&seen, t] { seen.push_back(t); });
            }
        });
    }
    // Passes run while the posters are still at work, so posting and draining overlap until all 4
    // times 250 functions have arrived.
    while (seen.size() < 1000) {
        scheduler->update(0.0f);
        if (seen.size() < 1000) {
            std::this_thread::yield();
        }
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    // One more pass after the join would expose a function delivered twice.
    scheduler->update(0.0f);
    EXPECT_EQ(seen.size(), 1000u);
}
