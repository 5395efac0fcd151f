/*
 * Tests how the keypad dispatcher registers delegates, calls them in order and holds back changes
 * requested while it is calling them. Delegates write each call into one shared journal, so its
 * contents show both who was called and in what order. A hook on the delegate lets a test add,
 * remove or dispatch from inside a callback. Reference counts show whether handlers take and give
 * back their hold on a delegate.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/SGArray.h"
#include "engine/SGKeypadDelegate.h"
#include "engine/SGKeypadDispatcher.h"
#include "engine/SGKeypadHandler.h"

using namespace sg;

namespace {

// Reference-counted delegate that logs its calls into a shared journal.
class RecordingDelegate : public SGObject, public SGKeypadDelegate {
public:
    RecordingDelegate(std::string name, std::vector<std::string>* journal)
        : m_name(std::move(name)), m_journal(journal) {}

    void keyBackClicked() override { note("back"); }
    void keyMenuClicked() override { note("menu"); }
    void keyDown(int code) override { note("down" + std::to_string(code)); }
    void keyUp(int code) override { note("up" + std::to_string(code)); }

    // Runs after the call is journalled, so entries from a nested dispatch follow the entry that
    // caused them.
    std::function<void()> onCall;

private:
    void note(const std::string& what) {
        m_journal->push_back(m_name + ":" + what);
        if (onCall) {
            onCall();
        }
    }

    std::string m_name;
    std::vector<std::string>* m_journal;
};

// Delegate without an SGObject side: registered, but nothing to retain.
class PlainDelegate : public SGKeypadDelegate {};

class KeypadDispatcherTest : public ::testing::Test {
protected:
    // The test's own references are given up last, after the dispatcher has been released. The
    // journal is a member, so it still exists while this body runs.
    ~KeypadDispatcherTest() override {
        dispatcher->release();
        a->release();
        b->release();
    }

    // The dispatcher's list holds handlers that wrap the delegates, hence the extra step to
    // compare with the original pointer.
    SGKeypadDelegate* delegateAt(unsigned int i) {
        return static_cast<SGKeypadHandler*>(dispatcher->getDelegates()->objectAtIndex(i))->getDelegate();
    }

    std::vector<std::string> journal;
    SGKeypadDispatcher* dispatcher = new SGKeypadDispatcher();
    RecordingDelegate* a = new RecordingDelegate("a", &journal);
    RecordingDelegate* b = new RecordingDelegate("b", &journal);
};

} // namespace

TEST_F(KeypadDispatcherTest, SameDelegateTwiceGivesTwoHandlersAndOneRemovalTakesTheFirst) {
    dispatcher->addDelegate(a);
    dispatcher->addDelegate(b);
    dispatcher->addDelegate(a);
    ASSERT_EQ(dispatcher->getDelegates()->count(), 3u);
    // One reference from the test itself and one from each of the two handlers.
    EXPECT_EQ(a->getReferenceCount(), 3u);

    dispatcher->removeDelegate(a);
    ASSERT_EQ(dispatcher->getDelegates()->count(), 2u);
    EXPECT_EQ(delegateAt(0), b);
    EXPECT_EQ(delegateAt(1), a);
    EXPECT_EQ(a->getReferenceCount(), 2u);
}

TEST_F(KeypadDispatcherTest, NullAndUnknownDelegatesChangeNothing) {
    dispatcher->addDelegate(nullptr);
    EXPECT_EQ(dispatcher->getDelegates()->count(), 0u);
    dispatcher->addDelegate(a);
    dispatcher->removeDelegate(b);
    dispatcher->removeDelegate(nullptr);
    EXPECT_EQ(dispatcher->getDelegates()->count(), 1u);
    EXPECT_EQ(b->getReferenceCount(), 1u);

    // A local object without a reference count, so it has to be removed before it goes out of
    // scope.
    PlainDelegate plain;
    dispatcher->addDelegate(&plain);
    EXPECT_EQ(dispatcher->getDelegates()->count(), 2u);
    dispatcher->removeDelegate(&plain);
    EXPECT_EQ(dispatcher->getDelegates()->count(), 1u);
}

TEST_F(KeypadDispatcherTest, DispatchCallsEveryDelegateInOrder) {
    // With no delegate registered, the dispatch reports false.
    EXPECT_FALSE(dispatcher->dispatchKeypadEvent(SGKeypadDispatcher::KeypadEventBack));
    dispatcher->addDelegate(a);
    dispatcher->addDelegate(b);
    EXPECT_TRUE(dispatcher->dispatchKeypadEvent(SGKeypadDispatcher::KeypadEventKeyDown, 4));
    dispatcher->dispatchKeypadEvent(SGKeypadDispatcher::KeypadEventKeyUp, 4);
    dispatcher->dispatchKeypadEvent(SGKeypadDispatcher::KeypadEventBack);
    dispatcher->dispatchKeypadEvent(SGKeypadDispatcher::KeypadEventMenu);
    EXPECT_EQ(journal, (std::vector<std::string>{"a:down4", "b:down4", "a:up4", "b:up4", "a:back", "b:back",
                                                 "a:menu", "b:menu"}));
}

TEST_F(KeypadDispatcherTest, ChangesDuringADispatchWaitForItsEnd) {
    dispatcher->addDelegate(a);
    dispatcher->addDelegate(b);
    RecordingDelegate* c = new RecordingDelegate("c", &journal);
    a->onCall = [&] {
        dispatcher->removeDelegate(b); // b is still called in this dispatch
        dispatcher->addDelegate(c);    // c is not
        // The list still holds a and b here: both the removal and the addition are only queued.
        EXPECT_EQ(dispatcher->getDelegates()->count(), 2u);
    };
    dispatcher->dispatchKeypadEvent(SGKeypadDispatcher::KeypadEventBack);
    EXPECT_EQ(journal, (std::vector<std::string>{"a:back", "b:back"}));
    ASSERT_EQ(dispatcher->getDelegates()->count(), 2u);
    EXPECT_EQ(delegateAt(0), a);
    EXPECT_EQ(delegateAt(1), c);
    // Only the test's own reference remains, so the removed handler has let go of b.
    EXPECT_EQ(b->getReferenceCount(), 1u);
    // Gives up the test's reference; the handler still registered keeps c alive until the
    // dispatcher goes.
    c->release();
}

// The outcome depends on the order in which queued changes are applied: doing removals before
// additions would find no b to remove and then leave it registered.
TEST_F(KeypadDispatcherTest, AddThenRemoveDuringADispatchCancelsOut) {
    dispatcher->addDelegate(a);
    a->onCall = [&] {
        dispatcher->addDelegate(b);
        dispatcher->removeDelegate(b);
    };
    dispatcher->dispatchKeypadEvent(SGKeypadDispatcher::KeypadEventMenu);
    ASSERT_EQ(dispatcher->getDelegates()->count(), 1u);
    EXPECT_EQ(delegateAt(0), a);
}

TEST_F(KeypadDispatcherTest, NestedDispatchDefersChangesToTheOuterOne) {
    dispatcher->addDelegate(a);
    int depth = 0;
    a->onCall = [&] {
        // Only the first call dispatches again; the nested one sees a depth of 1 and does nothing,
        // which stops the recursion.
        if (depth++ == 0) {
            dispatcher->dispatchKeypadEvent(SGKeypadDispatcher::KeypadEventKeyUp, 1);
            dispatcher->removeDelegate(a);
            // The inner dispatch has already ended, yet the removal still waits, because the outer
            // one is running.
            EXPECT_EQ(dispatcher->getDelegates()->count(), 1u);
        }
    };
    dispatcher->dispatchKeypadEvent(SGKeypadDispatcher::KeypadEventKeyDown, 1);
    EXPECT_EQ(journal, (std::vector<std::string>{"a:down1", "a:up1"}));
    EXPECT_EQ(dispatcher->getDelegates()->count(), 0u);
    EXPECT_EQ(a->getReferenceCount(), 1u);
}

TEST_F(KeypadDispatcherTest, ManyPendingChangesAreAllApplied) {
    std::vector<RecordingDelegate*> extra;
    for (int i = 0; i < 20; ++i) {
        extra.push_back(new RecordingDelegate("x", &journal));
    }
    dispatcher->addDelegate(a);
    a->onCall = [&] {
        for (RecordingDelegate* d : extra) {
            dispatcher->addDelegate(d);
        }
    };
    dispatcher->dispatchKeypadEvent(SGKeypadDispatcher::KeypadEventBack);
    // The 20 queued delegates plus a.
    EXPECT_EQ(dispatcher->getDelegates()->count(), 21u);
    // Replaced between dispatches, so the second one removes what the first one added.
    a->onCall = [&] {
        for (RecordingDelegate* d : extra) {
            dispatcher->removeDelegate(d);
        }
    };
    dispatcher->dispatchKeypadEvent(SGKeypadDispatcher::KeypadEventBack);
    EXPECT_EQ(dispatcher->getDelegates()->count(), 1u);
    for (RecordingDelegate* d : extra) {
        // Back to the test's own reference, which the release below then gives up.
        EXPECT_EQ(d->getReferenceCount(), 1u);
        d->release();
    }
}
