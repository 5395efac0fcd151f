/*
 * Checks reference counting and autorelease pools: when an object is destroyed, and which counts
 * it shows before that. Tests create objects that bump a counter when destroyed, hand them to the
 * current pool with autorelease, drain through pop, finalize or purge, and then read the counters.
 * The pool manager is shared by the whole process, so the pool tests end by purging it. Pools left
 * behind would upset later checks on the stack count or on a null current pool.
 */
#include <vector>

#include <gtest/gtest.h>

#include "engine/base/SGArray.h"
#include "engine/base/SGAutoreleasePool.h"
#include "engine/base/SGObject.h"
#include "engine/base/SGPoolManager.h"
#include "tests/engine/Tracked.h"

using namespace sg;
using kxtest::Tracked;

namespace {

// Counts entries, not distinct objects: one object autoreleased twice gives 2.
unsigned int pooled(SGAutoreleasePool* pool) {
    return pool->getManagedObjects()->count();
}

} // namespace

// Ids are compared relative to the first object because the counter is shared with objects made by
// earlier tests. No other object may be created between the two, or the difference would no longer
// be 1.
TEST(ObjectLifetime, NewObjectHasCountOneAndNextId) {
    SGObject* first = new SGObject();
    SGObject* second = new SGObject();
    EXPECT_EQ(first->getReferenceCount(), 1u);
    EXPECT_EQ(first->getAutoreleaseCount(), 0u);
    EXPECT_EQ(first->getScriptId(), 0);
    EXPECT_EQ(second->getId(), first->getId() + 1);
    EXPECT_TRUE(first->isEqual(first));
    EXPECT_FALSE(first->isEqual(second));
    EXPECT_EQ(first->copy(), nullptr);
    first->release();
    second->release();
}

TEST(ObjectLifetime, ReleaseAtOneDestroysAndRetainKeepsAlive) {
    int destroyed = 0;
    Tracked* object = new Tracked(&destroyed);
    object->retain();
    object->release();
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(object->getReferenceCount(), 1u);
    object->release();
    EXPECT_EQ(destroyed, 1);
}

// Autorelease creates the pool on demand. The pool takes over the caller's reference instead of
// adding one, so the reference count stays 1 and the single release at pop destroys the object.
TEST(AutoreleasePool, AutoreleaseBeforeAnyPushCreatesFirstPool) {
    int destroyed = 0;
    Tracked* object = new Tracked(&destroyed);
    EXPECT_EQ(object->autorelease(), object);
    SGPoolManager* manager = SGPoolManager::sharedPoolManager();
    ASSERT_NE(manager->getCurrentPool(), nullptr);
    EXPECT_EQ(manager->getPoolStack()->count(), 1u);
    EXPECT_EQ(object->getReferenceCount(), 1u);
    EXPECT_EQ(object->getAutoreleaseCount(), 1u);
    manager->pop();
    EXPECT_EQ(destroyed, 1);
    SGPoolManager::purgePoolManager();
}

TEST(AutoreleasePool, RetainedObjectSurvivesDrain) {
    int destroyed = 0;
    Tracked* object = new Tracked(&destroyed);
    object->autorelease();
    // Raises the count to 2, so the drain's one release brings it back to 1 and this test has to
    // give up the last reference itself.
    object->retain();
    SGPoolManager::sharedPoolManager()->pop();
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(object->getReferenceCount(), 1u);
    EXPECT_EQ(object->getAutoreleaseCount(), 0u);
    object->release();
    EXPECT_EQ(destroyed, 1);
    SGPoolManager::purgePoolManager();
}

TEST(AutoreleasePool, TwiceAutoreleasedIsReleasedTwiceAtDrain) {
    int destroyed = 0;
    Tracked* object = new Tracked(&destroyed);
    // Two autoreleases need two references to give away. The count is 2 with two pool entries, so
    // the drain takes it 2, 1, 0 and the object is destroyed exactly once.
    object->retain();
    object->autorelease();
    object->autorelease();
    EXPECT_EQ(object->getAutoreleaseCount(), 2u);
    EXPECT_EQ(pooled(SGPoolManager::sharedPoolManager()->getCurrentPool()), 2u);
    SGPoolManager::sharedPoolManager()->pop();
    EXPECT_EQ(destroyed, 1);
    SGPoolManager::purgePoolManager();
}

TEST(AutoreleasePool, DrainDestroysInReverseOrderOfAutorelease) {
    std::vector<int> order;
    struct Ordered : SGObject {
        Ordered(std::vector<int>* log, int tag) : log(log), tag(tag) {}
        // Writes through a borrowed pointer, so the vector must outlive the drain that runs this
        // destructor.
        ~Ordered() override { log->push_back(tag); }
        std::vector<int>* log;
        int tag;
    };
    for (int tag = 0; tag < 3; ++tag) {
        (new Ordered(&order, tag))->autorelease();
    }
    SGPoolManager::sharedPoolManager()->pop();
    EXPECT_EQ(order, (std::vector<int>{2, 1, 0}));
    SGPoolManager::purgePoolManager();
}

// The last pool is emptied but stays on the stack, which the pointer comparison after pop
// confirms. Three entries grow its array 1, 2, 4, and that capacity of 4 is still there once the
// count is back to 0.
TEST(AutoreleasePool, PopWithOnePoolKeepsItCurrentAndReusesIt) {
    SGPoolManager* manager = SGPoolManager::sharedPoolManager();
    manager->push();
    SGAutoreleasePool* pool = manager->getCurrentPool();
    int destroyed = 0;
    (new Tracked(&destroyed))->autorelease();
    (new Tracked(&destroyed))->autorelease();
    (new Tracked(&destroyed))->autorelease();
    manager->pop();
    EXPECT_EQ(destroyed, 3);
    EXPECT_EQ(manager->getCurrentPool(), pool);
    EXPECT_EQ(manager->getPoolStack()->count(), 1u);
    // Storage is reused: draining does not shrink the array.
    EXPECT_EQ(pool->getManagedObjects()->capacity(), 4u);
    EXPECT_EQ(pooled(pool), 0u);
    SGPoolManager::purgePoolManager();
}

TEST(AutoreleasePool, PopWithTwoPoolsDestroysTopAndLowerBecomesCurrent) {
    SGPoolManager* manager = SGPoolManager::sharedPoolManager();
    manager->push();
    SGAutoreleasePool* bottom = manager->getCurrentPool();
    int bottomDestroyed = 0;
    (new Tracked(&bottomDestroyed))->autorelease();
    manager->push();
    int topDestroyed = 0;
    Tracked* topObject = new Tracked(&topDestroyed);
    topObject->autorelease();
    EXPECT_NE(manager->getCurrentPool(), bottom);
    // With two pools on the stack, pop drains and removes only the top one. The object in the
    // lower pool must stay alive until the second pop.
    manager->pop();
    EXPECT_EQ(topDestroyed, 1);
    EXPECT_EQ(bottomDestroyed, 0);
    EXPECT_EQ(manager->getCurrentPool(), bottom);
    EXPECT_EQ(manager->getPoolStack()->count(), 1u);
    manager->pop();
    EXPECT_EQ(bottomDestroyed, 1);
    SGPoolManager::purgePoolManager();
}

// Destroying a pooled object has to take out all its entries. Of the three entries here, two
// belong to the destroyed object, so one remains. A stale entry would make the later pop release
// freed memory.
TEST(AutoreleasePool, ObjectDestroyedBeforeDrainLeavesThePool) {
    SGPoolManager* manager = SGPoolManager::sharedPoolManager();
    int destroyed = 0;
    int other = 0;
    (new Tracked(&other))->autorelease();
    Tracked* object = new Tracked(&destroyed);
    object->autorelease();
    object->autorelease();  // count still 1; the pool holds it twice
    object->release();      // the caller's extra release destroys it while pooled
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(pooled(manager->getCurrentPool()), 1u);
    manager->pop();
    EXPECT_EQ(other, 1);
    SGPoolManager::purgePoolManager();
}

TEST(AutoreleasePool, FinalizeDrainsEveryPoolAndKeepsThem) {
    SGPoolManager* manager = SGPoolManager::sharedPoolManager();
    int destroyed = 0;
    manager->push();
    (new Tracked(&destroyed))->autorelease();
    manager->push();
    SGAutoreleasePool* top = manager->getCurrentPool();
    (new Tracked(&destroyed))->autorelease();
    // Drains both pools, not just the top one, yet leaves the stack at 2 with the same pool
    // current.
    manager->finalize();
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(manager->getPoolStack()->count(), 2u);
    EXPECT_EQ(manager->getCurrentPool(), top);
    SGPoolManager::purgePoolManager();
}

// Purging destroys the pools along with the manager, so pending objects are released without a
// pop. The next access builds a manager that has no pool until a push or an autorelease.
TEST(AutoreleasePool, PurgeFreesPooledObjectsAndNextUseStartsAfresh) {
    int destroyed = 0;
    (new Tracked(&destroyed))->autorelease();
    SGPoolManager::purgePoolManager();
    EXPECT_EQ(destroyed, 1);
    SGPoolManager::purgePoolManager();  // no manager: nothing
    EXPECT_EQ(SGPoolManager::sharedPoolManager()->getCurrentPool(), nullptr);
    SGPoolManager::sharedPoolManager()->pop();  // no pool: nothing
    SGPoolManager::purgePoolManager();
}

#ifndef NDEBUG
namespace {
// Exposes the count so that an over-release can be provoked without touching freed memory.
class Drained : public SGObject {
public:
    // Sets the count to 0 without running the destructor, so the object is still valid memory when
    // release is called on it.
    void forgetReferences() { referenceCount = 0; }
    void restoreReference() { referenceCount = 1; }
};
} // namespace

TEST(ObjectLifetimeDeathTest, OverReleaseAssertsInDebugBuilds) {
    Drained* object = new Drained();
    object->forgetReferences();
    // The death test runs the release in a child process, so the object here still exists with
    // count 0. It needs its reference back before the final release can destroy it normally.
    EXPECT_DEATH(object->release(), "already 0");
    object->restoreReference();
    object->release();
}
#endif
