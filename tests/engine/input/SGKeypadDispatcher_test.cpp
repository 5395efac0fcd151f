/*
 * Checks how an SGKeypadDispatcher registers delegates and passes key messages to them. Each
 * registration is wrapped in an SGKeypadHandler that retains the delegate if it is an SGObject, so
 * the cases read reference counts to see handlers come and go. Recording delegates write into one
 * shared journal, which makes the order of delivery across delegates visible. Additions and
 * removals made from inside a callback are held back until the delivery has finished.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/base/SGArray.h"
#include "engine/input/SGKeypadDelegate.h"
#include "engine/input/SGKeypadDispatcher.h"
#include "engine/input/SGKeypadHandler.h"

using namespace sg;

namespace {

// Reference-counted delegate that logs its calls into a shared journal.
class RecordingDelegate : public SGObject, public SGKeypadDelegate {
public:
    // The journal is borrowed and must outlive the delegate; several delegates share it.
    RecordingDelegate(std::string name, std::vector<std::string>* journal)
        : m_name(std::move(name)), m_journal(journal) {}

    void keyBackClicked() override { note("back"); }
    void keyMenuClicked() override { note("menu"); }
    void keyDown(int code) override { note("down" + std::to_string(code)); }
    void keyUp(int code) override { note("up" + std::to_string(code)); }

    std::function<void()> onCall;

private:
    // Writes the entry before running the callback, so the journal shows the message ahead of
    // whatever the callback sets off. Entries look like "a:down23".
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
    // Releasing the dispatcher lets go of handlers still registered. The last two calls then give
    // up the reference that the fixture has held on each delegate since creating it.
    ~KeypadDispatcherTest() override {
        dispatcher->release();
        a->release();
        b->release();
    }

    SGKeypadDelegate* delegateAt(unsigned int i) {
        // The array holds handlers, not delegates, hence the cast and the extra step. Neither the
        // cast nor the index is checked here, so callers assert the count first.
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
    // One reference from creation plus one for each of the two handlers.
    EXPECT_EQ(a->getReferenceCount(), 3u);

    dispatcher->removeDelegate(a);
    ASSERT_EQ(dispatcher->getDelegates()->count(), 2u);
    // The list was a, b, a. Dropping the first match leaves b, a, while dropping the last would
    // have left a, b.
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

    PlainDelegate plain;
    dispatcher->addDelegate(&plain);
    EXPECT_EQ(dispatcher->getDelegates()->count(), 2u);
    // Nothing retains a plain delegate and this one lives on the stack, so it must leave the list
    // before the case ends and the fixture releases the dispatcher.
    dispatcher->removeDelegate(&plain);
    EXPECT_EQ(dispatcher->getDelegates()->count(), 1u);
}

TEST_F(KeypadDispatcherTest, DeliversEachMessageToTheDelegatesInOrder) {
    // With no delegates the result is false, and the message is not kept for those added later:
    // the journal below holds a single down23 for each delegate.
    EXPECT_FALSE(dispatcher->dispatchKeypadMessage(SGKeypadMessage::KeyDown, 23));
    dispatcher->addDelegate(a);
    dispatcher->addDelegate(b);
    EXPECT_TRUE(dispatcher->dispatchKeypadMessage(SGKeypadMessage::KeyDown, 23));
    dispatcher->dispatchKeypadMessage(SGKeypadMessage::KeyUp, 4);
    dispatcher->dispatchKeypadMessage(SGKeypadMessage::BackClicked);
    dispatcher->dispatchKeypadMessage(SGKeypadMessage::MenuClicked);
    EXPECT_EQ(journal, (std::vector<std::string>{"a:down23", "b:down23", "a:up4", "b:up4", "a:back", "b:back",
                                                 "a:menu", "b:menu"}));
    EXPECT_TRUE(dispatcher->hasDelegate(b));
}

TEST_F(KeypadDispatcherTest, ChangesMadeDuringADeliveryWaitForItsEnd) {
    dispatcher->addDelegate(a);
    dispatcher->addDelegate(b);
    RecordingDelegate* c = new RecordingDelegate("c", &journal);
    // a removes b (which then hears nothing more) and adds c (which hears only the next message).
    a->onCall = [&] {
        a->onCall = nullptr;
        dispatcher->removeDelegate(b);
        dispatcher->addDelegate(c);
        // An addition applied on its own at this point would give 3, a removal on its own 1.
        EXPECT_EQ(dispatcher->getDelegates()->count(), 2u);
    };
    dispatcher->dispatchKeypadMessage(SGKeypadMessage::KeyUp, 19);
    // The removal takes effect for delivery at once, although the list itself changes later: b is
    // skipped even within the current message.
    EXPECT_EQ(journal, (std::vector<std::string>{"a:up19"}));
    EXPECT_FALSE(dispatcher->hasDelegate(b));
    // Only the fixture's own reference is left, so the handler was really let go and not just
    // marked.
    EXPECT_EQ(b->getReferenceCount(), 1u);

    journal.clear();
    dispatcher->dispatchKeypadMessage(SGKeypadMessage::KeyUp, 20);
    EXPECT_EQ(journal, (std::vector<std::string>{"a:up20", "c:up20"}));
    dispatcher->removeDelegate(c);
    // Not a fixture member, so the reference from its creation is given up here, after the
    // dispatcher has dropped its own.
    c->release();
}
