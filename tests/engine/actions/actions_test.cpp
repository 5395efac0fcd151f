/*
 * Drives interval, repeat and manager actions by hand with fixed time steps and checks what
 * reaches the innermost action. Recorder is the probe: it notes the progress values, starts and
 * stops it receives, and can run a callback from inside update so that a test changes the manager
 * in the middle of a frame. The fixture owns a manager, a node and the recorders, so expected
 * reference counts include its one reference to each. Repeats from create belong to the
 * autorelease pool, so tests that make them pop the shared pool at the end, before the fixture
 * releases the inner recorder.
 */
#include <cfloat>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/actions/SGActionInterval.h"
#include "engine/actions/SGActionManager.h"
#include "engine/nodes/SGNode.h"
#include "engine/base/SGPoolManager.h"
#include "engine/actions/SGRepeat.h"
#include "engine/actions/SGRepeatForever.h"

using sg::SGActionInterval;
using sg::SGActionManager;
using sg::SGNode;
using sg::SGRepeat;
using sg::SGRepeatForever;

namespace {

// A timed action that records every progress it is given and every start and stop.
class Recorder : public SGActionInterval {
public:
    // The caller owns the returned reference and must release it. Both log and name are kept as
    // plain pointers, so they must outlive the recorder; the tests pass string literals as names.
    static Recorder* make(float duration, std::vector<std::string>* log = nullptr, const char* name = "r") {
        Recorder* r = new Recorder();
        r->initWithDuration(duration);
        r->m_log = log;
        r->m_name = name;
        return r;
    }
    void update(float progress) override {
        progress_.push_back(progress);
        if (m_log) {
            m_log->push_back(m_name);
        }
        // Runs after the progress is recorded, so a callback already sees the current step in
        // progress_.
        if (onUpdate) {
            onUpdate();
        }
    }
    void startWithTarget(SGNode* target) override {
        SGActionInterval::startWithTarget(target);
        events.push_back("start");
    }
    void stop() override {
        SGActionInterval::stop();
        events.push_back("stop");
    }

    std::vector<float> progress_;
    std::vector<std::string> events;
    // Optional hook for changing the manager while it is still stepping this action.
    std::function<void()> onUpdate;

private:
    std::vector<std::string>* m_log = nullptr;
    const char* m_name = "r";
};

void expectProgress(const std::vector<float>& actual, const std::vector<float>& expected) {
    // A size mismatch returns from this helper before the loop could index past the end of actual.
    // The calling test goes on.
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(actual[i], expected[i], 1e-5f) << "at " << i;
    }
}

// The destructor releases the manager before the node and the recorders, so the references it
// still holds go first. The log is a member and is destroyed after the destructor body, so the
// recorders' pointers to it stay valid until they are released.
class ActionsTest : public ::testing::Test {
protected:
    ~ActionsTest() override {
        manager->release();
        node->release();
        for (Recorder* r : recorders) {
            r->release();
        }
    }
    // The fixture keeps the reference from make until its destructor, so a recorder can still be
    // inspected after a manager or a repeat has dropped it.
    Recorder* recorder(float duration, const char* name = "r") {
        recorders.push_back(Recorder::make(duration, &log, name));
        return recorders.back();
    }

    SGActionManager* manager = new SGActionManager();
    SGNode* node = new SGNode();
    std::vector<std::string> log;
    std::vector<Recorder*> recorders;
};

} // namespace

TEST_F(ActionsTest, IntervalProgressIgnoresTheFirstDeltaAndClamps) {
    struct Case {
        const char* name;
        float duration;
        std::vector<float> steps;
        std::vector<float> progress;
        bool done;
    };
    // With duration 2 the steps 0.7, 0.5 and 1.0 leave elapsed at 0, 0.5 and 1.5, hence 0, 0.25
    // and 0.75. With duration 1, elapsed ends at 1.2 and is clamped to 1.
    const Case cases[] = {
        {"first step gives 0 whatever its dt", 2.0f, {0.7f, 0.5f, 1.0f}, {0.0f, 0.25f, 0.75f}, false},
        {"clamped at 1 and done", 1.0f, {0.1f, 0.6f, 0.6f}, {0.0f, 0.6f, 1.0f}, true},
        {"zero duration becomes FLT_EPSILON", 0.0f, {0.3f, 0.01f}, {0.0f, 1.0f}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder* r = recorder(c.duration);
        EXPECT_GT(r->getDuration(), 0.0f);
        r->startWithTarget(node);
        for (float dt : c.steps) {
            r->step(dt);
        }
        expectProgress(r->progress_, c.progress);
        EXPECT_EQ(r->isDone(), c.done);
    }
    // Recorders are appended in case order, so index 2 is the one made with duration zero. The
    // replacement value keeps the division by duration defined.
    EXPECT_FLOAT_EQ(recorders[2]->getDuration(), FLT_EPSILON);
}

TEST_F(ActionsTest, FinishedActionIsStoppedThenRemoved) {
    Recorder* r = recorder(1.0f);
    manager->addAction(r, node, false);
    // One reference is the fixture's and one the manager's; the node likewise is held once by
    // each.
    EXPECT_EQ(r->getReferenceCount(), 2u);
    EXPECT_EQ(node->getReferenceCount(), 2u);
    EXPECT_EQ(r->getTarget(), node);
    // Elapsed goes 0, 0.6, 1.2, so the third update finishes the action.
    for (int i = 0; i < 3; ++i) {
        manager->update(0.6f);
    }
    EXPECT_EQ(r->events, std::vector<std::string>({"start", "stop"}));
    EXPECT_EQ(r->getTarget(), nullptr);
    // Stopping clears the target but leaves the start target, so the two must not be used
    // interchangeably after the end.
    EXPECT_EQ(r->getStartTarget(), node);
    EXPECT_EQ(r->getReferenceCount(), 1u);
    EXPECT_EQ(node->getReferenceCount(), 1u);
    // A further update must not reach the removed action: the progress list still has three
    // entries.
    manager->update(0.6f);
    expectProgress(r->progress_, {0.0f, 0.6f, 1.0f});
}

TEST_F(ActionsTest, RepeatRunsTheInnerActionTimesOver) {
    struct Case {
        const char* name;
        unsigned int times;
        std::vector<float> steps;
        std::vector<float> innerProgress;
        std::vector<std::string> innerEvents;
        bool done;
    };
    // In the second case the total is 3 and elapsed runs 0, 0.5, 1.25, 2.25, 3.25. At 1.25 the
    // inner action first gets the 1 it had not reached, is stopped and started again, and then
    // gets 5/12 * 3 - 1 = 0.25. The last value is clamped to 1 and ends the third run without
    // starting a fourth.
    const Case cases[] = {
        {"once ends with update 1 and stop", 1, {0.1f, 0.5f, 0.6f}, {0.0f, 0.5f, 1.0f},
         {"start", "stop"}, true},
        {"three times, crossing boundaries", 3, {0.0f, 0.5f, 0.75f, 1.0f, 1.0f},
         // t: 0, 1/6, 5/12 (crosses 1/3), 3/4 (crosses 2/3), 1
         {0.0f, 0.5f, 1.0f, 0.25f, 1.0f, 0.25f, 1.0f},
         {"start", "stop", "start", "stop", "start", "stop"}, true},
        {"twice, unfinished", 2, {0.0f, 0.5f}, {0.0f, 0.5f}, {"start"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder* inner = recorder(1.0f);
        SGRepeat* repeat = SGRepeat::create(inner, c.times);
        ASSERT_NE(repeat, nullptr);
        EXPECT_FLOAT_EQ(repeat->getDuration(), static_cast<float>(c.times));
        repeat->startWithTarget(node);
        for (float dt : c.steps) {
            repeat->step(dt);
        }
        expectProgress(inner->progress_, c.innerProgress);
        EXPECT_EQ(inner->events, c.innerEvents);
        EXPECT_EQ(repeat->isDone(), c.done);
    }
    // Releases the repeats, and with them their hold on the inner recorders. They had to stay
    // alive through the loop above.
    sg::SGPoolManager::sharedPoolManager()->pop();
}

TEST_F(ActionsTest, RepeatInManagerIsRemovedAfterItsLastRepetition) {
    Recorder* inner = recorder(1.0f);
    SGRepeat* repeat = SGRepeat::create(inner, 1);
    repeat->setTag(7);
    manager->addAction(repeat, node, false);
    manager->update(0.1f);
    manager->update(0.5f);
    EXPECT_EQ(manager->getActionByTag(7, node), repeat);
    manager->update(0.6f);
    EXPECT_EQ(manager->getActionByTag(7, node), nullptr);
    // The first stop comes from the repeat as its last repetition ends, the second from the
    // manager stopping the repeat before removing it. An inner action must therefore tolerate
    // being stopped twice.
    EXPECT_EQ(inner->events, std::vector<std::string>({"start", "stop", "stop"}));
    EXPECT_EQ(node->getReferenceCount(), 1u);
    sg::SGPoolManager::sharedPoolManager()->pop();
}

TEST_F(ActionsTest, RepeatForeverCarriesTheOvershootIntoTheNextRun) {
    Recorder* inner = recorder(1.0f);
    SGRepeatForever* forever = SGRepeatForever::create(inner);
    manager->addAction(forever, node, false);
    manager->update(0.3f);
    manager->update(0.5f);
    manager->update(0.75f);
    // The third update brings elapsed to 1.25, which gives the clamped 1. The new run ignores its
    // first delta and gives 0, so a second step is needed to carry the 0.25 left over; without it
    // each loop would lose time.
    expectProgress(inner->progress_, {0.0f, 0.5f, 1.0f, 0.0f, 0.25f});
    EXPECT_NEAR(inner->getElapsed(), 0.25f, 1e-6f);
    EXPECT_FALSE(forever->isDone());
    for (int i = 0; i < 10; ++i) {
        manager->update(0.4f);
    }
    // After 4 more seconds the manager still holds it: one reference is the pool's, the other the
    // manager's.
    EXPECT_EQ(forever->getReferenceCount(), 2u);
    sg::SGPoolManager::sharedPoolManager()->pop();
}

TEST_F(ActionsTest, RemovalsFromWithinAStep) {
    struct Case {
        const char* name;
        std::function<void(SGActionManager*, SGNode*, Recorder*, Recorder*)> fromFirst;
        std::vector<std::string> firstFrame;
        unsigned int nodeCount;
    };
    // Each callback runs inside the first action's update. The node count is 2 while the manager
    // keeps a record for it and 1 once that record is gone.
    const Case cases[] = {
        {"removing all of the target's actions stops the rest of its frame",
         [](SGActionManager* m, SGNode* n, Recorder*, Recorder*) { m->removeAllActionsFromTarget(n); },
         {"a"}, 1},
        {"removing itself lets the next action run",
         [](SGActionManager* m, SGNode*, Recorder* a, Recorder*) { m->removeAction(a); }, {"a", "b", "c"}, 2},
        {"removing the next one skips only it",
         [](SGActionManager* m, SGNode*, Recorder*, Recorder* b) { m->removeAction(b); }, {"a", "c"}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        // Each case has its own manager, because releasing it is part of what is checked: it must
        // give back its references to the node and the remaining actions.
        SGActionManager* m = new SGActionManager();
        SGNode* n = new SGNode();
        Recorder* a = Recorder::make(5.0f, &log, "a");
        Recorder* b = Recorder::make(5.0f, &log, "b");
        Recorder* cc = Recorder::make(5.0f, &log, "c");
        m->addAction(a, n, false);
        m->addAction(b, n, false);
        m->addAction(cc, n, false);
        unsigned int countInStep = 0;
        // Captures the loop's locals by reference, so it may run only within this iteration; the
        // single update below is its one use.
        a->onUpdate = [&] {
            c.fromFirst(m, n, a, b);
            countInStep = a->getReferenceCount();
        };
        m->update(0.1f);
        EXPECT_EQ(log, c.firstFrame);
        // Still alive while its step runs, released afterwards when removed.
        EXPECT_GE(countInStep, 2u);
        EXPECT_EQ(n->getReferenceCount(), c.nodeCount);
        m->release();
        EXPECT_EQ(n->getReferenceCount(), 1u);
        EXPECT_EQ(a->getReferenceCount(), 1u);
        n->release();
        a->release();
        b->release();
        cc->release();
    }
}

TEST_F(ActionsTest, RemovingAnEarlierActionDoesNotSkipTheNextOne) {
    Recorder* a = recorder(5.0f, "a");
    Recorder* b = recorder(5.0f, "b");
    Recorder* c = recorder(5.0f, "c");
    manager->addAction(a, node, false);
    manager->addAction(b, node, false);
    manager->addAction(c, node, false);
    // While b runs at index 1, removing a at index 0 shifts b to 0 and c to 1. The manager has to
    // move its position back as well, or it would step past c. The size check limits the removal
    // to the first frame.
    b->onUpdate = [&] {
        if (b->progress_.size() == 1) {
            manager->removeAction(a);
        }
    };
    manager->update(0.1f);
    manager->update(0.1f);
    EXPECT_EQ(log, std::vector<std::string>({"a", "b", "c", "b", "c"}));
    EXPECT_EQ(a->getReferenceCount(), 1u);
}

TEST_F(ActionsTest, TargetsRunInOrderOfFirstAdditionAndPausedRecordsWait) {
    SGNode* other = new SGNode();
    Recorder* a = recorder(5.0f, "a");
    Recorder* b = recorder(5.0f, "b");
    Recorder* c = recorder(5.0f, "c");
    manager->addAction(a, other, true);
    manager->addAction(b, node, false);
    manager->addAction(c, other, false);  // the record stays paused
    manager->update(0.1f);
    EXPECT_EQ(log, std::vector<std::string>({"b"}));
    manager->resumeTarget(other);
    manager->update(0.1f);
    // The record for other was created first, so after the resume its actions a and c run before
    // b, although b was the first to be stepped.
    EXPECT_EQ(log, std::vector<std::string>({"b", "a", "c", "b"}));
    manager->pauseTarget(node);
    manager->update(0.1f);
    EXPECT_EQ(log, std::vector<std::string>({"b", "a", "c", "b", "a", "c"}));
    manager->removeAllActionsFromTarget(other);
    // Removing the last actions also drops the record and its reference to the target.
    EXPECT_EQ(other->getReferenceCount(), 1u);
    other->release();
}

TEST_F(ActionsTest, GetActionByTagReturnsTheFirstMatch) {
    Recorder* a = recorder(5.0f);
    Recorder* b = recorder(5.0f);
    Recorder* c = recorder(5.0f);
    a->setTag(1);
    b->setTag(2);
    c->setTag(2);
    EXPECT_EQ(manager->getActionByTag(2, node), nullptr);
    manager->addAction(a, node, false);
    manager->addAction(b, node, false);
    manager->addAction(c, node, false);
    EXPECT_EQ(manager->getActionByTag(2, node), b);
    EXPECT_EQ(manager->getActionByTag(3, node), nullptr);
    // A null target is a valid question with no match, not an error.
    EXPECT_EQ(manager->getActionByTag(2, nullptr), nullptr);
    manager->removeAction(b);
    EXPECT_EQ(manager->getActionByTag(2, node), c);
    // An action never started, or never added, is ignored.
    Recorder* stranger = recorder(1.0f);
    manager->removeAction(stranger);
    manager->removeAction(nullptr);
    EXPECT_EQ(stranger->getReferenceCount(), 1u);
}

TEST_F(ActionsTest, CopiesAndReverses) {
    Recorder* inner = recorder(0.5f);
    SGRepeat* repeat = SGRepeat::create(inner, 4);
    repeat->setTag(9);
    // Unlike create, copy hands over a reference that the caller must release. The inner action is
    // copied too, so the copy shares no running state with the original; its duration is 4 * 0.5 =
    // 2.
    auto* copy = static_cast<SGRepeat*>(repeat->copy());
    EXPECT_EQ(copy->getReferenceCount(), 1u);
    EXPECT_EQ(copy->getTag(), 9);
    EXPECT_EQ(copy->getTimes(), 4u);
    EXPECT_FLOAT_EQ(copy->getDuration(), 2.0f);
    EXPECT_NE(copy->getInnerAction(), inner);
    EXPECT_FLOAT_EQ(copy->getInnerAction()->getDuration(), 0.5f);
    copy->release();

    // Nothing to reverse in the base, and so nothing in a repeat of it.
    EXPECT_EQ(inner->reverse(), nullptr);
    EXPECT_EQ(repeat->reverse(), nullptr);
    EXPECT_EQ(SGRepeatForever::create(inner)->reverse(), nullptr);
    EXPECT_EQ(SGRepeat::create(nullptr, 2), nullptr);
    EXPECT_EQ(SGRepeatForever::create(nullptr), nullptr);
    sg::SGPoolManager::sharedPoolManager()->pop();
    // Back to the fixture's own reference, which shows that the pooled repeats released the inner
    // action when they were destroyed.
    EXPECT_EQ(inner->getReferenceCount(), 1u);
}

#ifndef NDEBUG
// Built only when assert is active. The death test runs the second add in a child process, so this
// process's manager still holds the action once.
TEST_F(ActionsTest, AddingARunningActionAgainAssertsInDebugBuilds) {
    Recorder* a = recorder(1.0f);
    manager->addAction(a, node, false);
    EXPECT_DEATH(manager->addAction(a, node, false), "already running");
}
#endif
