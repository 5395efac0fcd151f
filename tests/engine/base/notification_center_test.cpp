/*
 * Checks how the notification centre registers and removes observers; no notification is posted.
 * Tests add listeners through the shared centre and inspect the observer array through the
 * fixture's helpers. Both the centre and the pool manager are shared, so TearDown purges them to
 * give the next test an empty list.
 */
#include <gtest/gtest.h>

#include "engine/base/SGArray.h"
#include "engine/base/SGNotificationCenter.h"
#include "engine/base/SGPoolManager.h"

using namespace sg;

namespace {

// The handlers are empty because they are never called here; the tests need only their member
// pointers.
class Listener : public SGObject {
public:
    void onForeground(SGObject*) {}
    void onOther(SGObject*) {}
};

// Casting to the base class's member pointer type is valid only while the target really is a
// Listener.
const SGNotificationSelector kForeground = static_cast<SGNotificationSelector>(&Listener::onForeground);
const SGNotificationSelector kOther = static_cast<SGNotificationSelector>(&Listener::onOther);

class NotificationCenterTest : public ::testing::Test {
protected:
    // Listeners are locals of the test body and aren't retained, so they are already gone when the
    // purge runs. Destroying the centre must not touch its targets.
    void TearDown() override {
        SGNotificationCenter::purgeNotificationCenter();
        SGPoolManager::purgePoolManager();
    }
    // The index must be below observerCount, and the result is borrowed from the centre's array.
    SGNotificationObserver* observer(unsigned int index) {
        return static_cast<SGNotificationObserver*>(
            SGNotificationCenter::sharedNotificationCenter()->getObservers()->objectAtIndex(index));
    }
    unsigned int observerCount() { return SGNotificationCenter::sharedNotificationCenter()->getObservers()->count(); }
};

} // namespace

// Target and name together form the key. The second call differs in selector and sender, yet it's
// ignored and the first registration stays as it was.
TEST_F(NotificationCenterTest, SameTargetAndNameIsRegisteredOnce) {
    Listener listener;
    SGObject sender;
    SGNotificationCenter* centre = SGNotificationCenter::sharedNotificationCenter();
    centre->addObserver(&listener, kForeground, "event_come_to_foreground", nullptr);
    centre->addObserver(&listener, kOther, "event_come_to_foreground", &sender);
    ASSERT_EQ(observerCount(), 1u);
    EXPECT_TRUE(observer(0)->getSelector() == kForeground);
    EXPECT_EQ(observer(0)->getObject(), nullptr);
    EXPECT_EQ(observer(0)->getTarget(), &listener);
    EXPECT_STREQ(observer(0)->getName(), "event_come_to_foreground");
    EXPECT_EQ(observer(0)->getHandler(), 0);
    EXPECT_EQ(listener.getReferenceCount(), 1u);  // targets are not retained
    EXPECT_EQ(centre->getScriptHandler(), 0);
}

TEST_F(NotificationCenterTest, ObserversKeepRegistrationOrderAndNameCopies) {
    Listener first;
    Listener second;
    SGNotificationCenter* centre = SGNotificationCenter::sharedNotificationCenter();
    char name[] = "event_a";
    centre->addObserver(&first, kForeground, name, nullptr);
    // Turns the caller's buffer into "event_b". If the centre had stored the pointer, the first
    // observer would now report that name.
    name[6] = 'b';  // the centre keeps its own copy
    centre->addObserver(&second, kForeground, "event_a", nullptr);
    centre->addObserver(&first, kForeground, "event_b", nullptr);
    ASSERT_EQ(observerCount(), 3u);
    EXPECT_EQ(observer(0)->getTarget(), &first);
    EXPECT_STREQ(observer(0)->getName(), "event_a");
    EXPECT_EQ(observer(1)->getTarget(), &second);
    EXPECT_STREQ(observer(2)->getName(), "event_b");
}

// Both parts have to match: the right target with a wrong name, or the reverse, removes nothing.
TEST_F(NotificationCenterTest, RemoveMatchesTargetAndName) {
    Listener listener;
    Listener other;
    SGNotificationCenter* centre = SGNotificationCenter::sharedNotificationCenter();
    centre->addObserver(&listener, kForeground, "event_come_to_foreground", nullptr);
    centre->removeObserver(&listener, "another_event");
    centre->removeObserver(&other, "event_come_to_foreground");
    EXPECT_EQ(observerCount(), 1u);
    centre->removeObserver(&listener, "event_come_to_foreground");
    EXPECT_EQ(observerCount(), 0u);
}

TEST_F(NotificationCenterTest, PurgeGivesANewEmptyCentre) {
    Listener listener;
    SGNotificationCenter* centre = SGNotificationCenter::sharedNotificationCenter();
    centre->addObserver(&listener, kForeground, "event_come_to_foreground", nullptr);
    // Compares ids because a new centre may be allocated at the old one's address, so pointers
    // would prove nothing.
    unsigned int oldId = centre->getId();
    SGNotificationCenter::purgeNotificationCenter();
    SGNotificationCenter* fresh = SGNotificationCenter::sharedNotificationCenter();
    EXPECT_NE(fresh->getId(), oldId);
    EXPECT_EQ(observerCount(), 0u);
    EXPECT_EQ(fresh, SGNotificationCenter::sharedNotificationCenter());
}
