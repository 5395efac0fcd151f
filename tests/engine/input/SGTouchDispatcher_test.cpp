/*
 * Drives SGTouchDispatcher directly and checks who hears about a touch, in which order, and when
 * registration changes take effect. Each test registers RecordingDelegate objects, puts touches
 * into one shared set and calls a dispatcher phase with a null event. The delegates write to one
 * log, so the order of entries across delegates is the delivery order, and takeLog hands that log
 * to the comparison. A targeted handler receives touches one by one and claims them through the
 * result of touchBegan, while a standard handler receives a whole set. Reference counts are
 * compared as well, because registrations and claims hold references that must be given back.
 */
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/base/SGSet.h"
#include "engine/input/SGTouch.h"
#include "engine/input/SGTouchDelegate.h"
#include "engine/input/SGTouchDispatcher.h"

namespace {

using sg::SGEvent;
using sg::SGSet;
using sg::SGTouch;
using sg::SGTouchDispatcher;

// Writes every call it receives into a shared log as "<name>.<operation>[:<touch ids>]".
class RecordingDelegate : public sg::SGObject, public sg::SGTouchDelegate {
public:
    // The log is kept by reference, so it has to outlive the delegate. The fixture ensures this by
    // releasing the delegates in TearDown, before its members are destroyed.
    RecordingDelegate(std::string name, std::vector<std::string>& log, bool claims = true)
        : name(std::move(name)), log(log), claims(claims) {}

    // The entry is written before the hook runs, so the log keeps the call order even if the hook
    // changes registrations.
    bool touchBegan(SGTouch* touch, SGEvent*) override {
        record("began", touch);
        if (onBegan) {
            onBegan(touch);
        }
        // Read after the hook, so a hook can choose the answer for the very touch being delivered.
        return claims;
    }
    void touchMoved(SGTouch* touch, SGEvent*) override { record("moved", touch); }
    void touchEnded(SGTouch* touch, SGEvent*) override { record("ended", touch); }
    void touchCancelled(SGTouch* touch, SGEvent*) override { record("cancelled", touch); }
    void touchesBegan(SGSet* touches, SGEvent*) override { recordSet("touchesBegan", touches); }
    void touchesMoved(SGSet* touches, SGEvent*) override { recordSet("touchesMoved", touches); }
    void touchesEnded(SGSet* touches, SGEvent*) override { recordSet("touchesEnded", touches); }
    void touchesCancelled(SGSet* touches, SGEvent*) override {
        recordSet("touchesCancelled", touches);
    }

    std::string name;
    std::vector<std::string>& log;
    // The answer touchBegan gives. True claims the touch, and tests may change it between or
    // during dispatches.
    bool claims;
    // Optional action run from inside touchBegan. Tests use it to call back into the dispatcher
    // while it is still dispatching.
    std::function<void(SGTouch*)> onBegan;

private:
    void record(const char* what, SGTouch* touch) {
        log.push_back(name + "." + what + ":" + std::to_string(touch->getID()));
    }
    // Ids are joined without a separator, so touches 0 and 1 give "01". This stays unambiguous
    // while tests use single-digit ids. An empty set would leave nothing after the colon.
    void recordSet(const char* what, SGSet* touches) {
        // Ids in ascending order, whatever the set's pointer order.
        std::vector<int> ids;
        for (sg::SGObject* member : *touches) {
            // The set stores plain SGObject pointers. The cast holds because addTouch puts nothing
            // but SGTouch objects into it.
            ids.push_back(static_cast<SGTouch*>(member)->getID());
        }
        std::sort(ids.begin(), ids.end());
        std::string text = name + "." + what + ":";
        for (int id : ids) {
            text += std::to_string(id);
        }
        log.push_back(text);
    }
};

// Keeps the creation reference of each delegate and touch made through its helpers. Tests can
// therefore still read reference counts after the dispatcher has dropped its own references, and
// an object at rest has a count of 1.
class TouchDispatcher : public ::testing::Test {
protected:
    void SetUp() override {
        dispatcher = new SGTouchDispatcher();
        ASSERT_TRUE(dispatcher->init());
        set = new SGSet();
    }
    // The set and the dispatcher go first and give up their references while the fixture's own
    // still keep delegates and touches alive. The loops then drop the last ones.
    void TearDown() override {
        set->release();
        dispatcher->release();
        for (RecordingDelegate* delegate : delegates) {
            delegate->release();
        }
        for (SGTouch* touch : touches) {
            touch->release();
        }
    }

    // The returned pointer is borrowed: the fixture releases it in TearDown, so a test must not
    // release it itself.
    RecordingDelegate* makeDelegate(const std::string& name, bool claims = true) {
        delegates.push_back(new RecordingDelegate(name, log, claims));
        return delegates.back();
    }
    // A touch with the given id, put into the dispatch set.
    SGTouch* addTouch(int id) {
        SGTouch* touch = new SGTouch();
        // Ids alone matter to these tests, so each touch sits at the origin.
        touch->setTouchInfo(id, 0.0f, 0.0f);
        touches.push_back(touch);
        // The set adds its own reference, which makes the resting count of a touch 2: one from new
        // and one from the set.
        set->addObject(touch);
        return touch;
    }
    // Swapping empties the log as it is read, so the next expectation sees only calls made after
    // this one.
    std::vector<std::string> takeLog() {
        std::vector<std::string> out;
        out.swap(log);
        return out;
    }

    using Log = std::vector<std::string>;
    SGTouchDispatcher* dispatcher = nullptr;
    SGSet* set = nullptr;
    std::vector<RecordingDelegate*> delegates;
    std::vector<SGTouch*> touches;
    Log log;
};

// The registration order differs from the expected order on purpose. Priorities -128, 0, 0, 7 are
// served from low to high, and of the two handlers at 0 the one added last, "second", comes first.
TEST_F(TouchDispatcher, TargetedHandlersAreServedByPriorityNewestFirstAmongEquals) {
    // These handlers decline the touch. With swallowing on, a claim by "menu" would end the
    // delivery and the rest of the order could not be seen.
    RecordingDelegate* first = makeDelegate("first", false);
    RecordingDelegate* second = makeDelegate("second", false);
    RecordingDelegate* menu = makeDelegate("menu", false);
    RecordingDelegate* late = makeDelegate("late", false);
    dispatcher->addTargetedDelegate(first, 0, true);
    dispatcher->addTargetedDelegate(second, 0, true);
    dispatcher->addTargetedDelegate(late, 7, true);
    dispatcher->addTargetedDelegate(menu, -128, true);
    addTouch(0);

    dispatcher->touchesBegan(set, nullptr);

    EXPECT_EQ(takeLog(), (Log{"menu.began:0", "second.began:0", "first.began:0", "late.began:0"}));
}

TEST_F(TouchDispatcher, StandardHandlersComeAfterTargetedOnesInPriorityOrder) {
    RecordingDelegate* five = makeDelegate("five");
    RecordingDelegate* zero = makeDelegate("zero");
    RecordingDelegate* targeted = makeDelegate("targeted", false);
    dispatcher->addStandardDelegate(five, 5);
    dispatcher->addStandardDelegate(zero, 0);
    // Priority 10 is higher than both standard priorities, yet this handler is still served first:
    // priorities are compared within a kind, not between the kinds.
    dispatcher->addTargetedDelegate(targeted, 10, false);
    addTouch(0);
    addTouch(1);

    dispatcher->touchesBegan(set, nullptr);
    dispatcher->touchesCancelled(set, nullptr);

    Log log = takeLog();
    // Two began entries from the targeted handler, one per touch, plus two set entries for began
    // and two for cancelled. The targeted handler gets no cancelled call because it claimed
    // nothing. Entries 0 and 1 are not compared, as their order depends on the set.
    ASSERT_EQ(log.size(), 6u);
    // The targeted handler sees each touch on its own (set order), then the sets follow.
    EXPECT_EQ(log[2], "zero.touchesBegan:01");
    EXPECT_EQ(log[3], "five.touchesBegan:01");
    EXPECT_EQ(log[4], "zero.touchesCancelled:01");
    EXPECT_EQ(log[5], "five.touchesCancelled:01");
}

TEST_F(TouchDispatcher, ASwallowedTouchReachesNoLaterHandlerAndLeavesTheGivenSetIntact) {
    RecordingDelegate* swallower = makeDelegate("swallower");
    RecordingDelegate* after = makeDelegate("after");
    RecordingDelegate* standard = makeDelegate("standard");
    dispatcher->addTargetedDelegate(swallower, -1, true);
    dispatcher->addTargetedDelegate(after, 0, true);
    dispatcher->addStandardDelegate(standard, 0);
    SGTouch* claimed = addTouch(0);
    // Makes the answer depend on the touch: touch 0 is claimed and touch 1 declined, in whichever
    // order the set yields them.
    swallower->onBegan = [&](SGTouch* touch) { swallower->claims = touch == claimed; };
    addTouch(1);

    dispatcher->touchesBegan(set, nullptr);

    Log log = takeLog();
    // Entries are counted instead of comparing the whole log, because the two touches may arrive
    // in either order.
    EXPECT_EQ(std::count(log.begin(), log.end(), "after.began:0"), 0);
    EXPECT_EQ(std::count(log.begin(), log.end(), "after.began:1"), 1);
    // "after" claimed and swallowed touch 1 too, so the standard handler gets nothing.
    EXPECT_EQ(std::count(log.begin(), log.end(), "standard.touchesBegan:"), 0);
    // Swallowing must not shrink the caller's set. The same set is passed again for the moved
    // phase below and has to hold both touches then.
    EXPECT_EQ(set->count(), 2u);

    // Moves go only to the handler that claimed each touch.
    dispatcher->touchesMoved(set, nullptr);
    log = takeLog();
    // Sorted so that the comparison does not depend on which touch is handled first.
    std::sort(log.begin(), log.end());
    EXPECT_EQ(log, (Log{"after.moved:1", "swallower.moved:0"}));
}

TEST_F(TouchDispatcher, UnswallowedAndUnclaimedTouchesGoOnToTheStandardHandlers) {
    RecordingDelegate* sharer = makeDelegate("sharer");
    RecordingDelegate* standard = makeDelegate("standard");
    // Swallowing is off, so a claim by this handler does not keep the touch from the standard one.
    // Both then get began and ended, with the targeted handler first in each phase.
    dispatcher->addTargetedDelegate(sharer, 0, false);
    dispatcher->addStandardDelegate(standard, 0);
    addTouch(3);

    dispatcher->touchesBegan(set, nullptr);
    dispatcher->touchesEnded(set, nullptr);

    EXPECT_EQ(takeLog(), (Log{"sharer.began:3", "standard.touchesBegan:3", "sharer.ended:3",
                              "standard.touchesEnded:3"}));
}

TEST_F(TouchDispatcher, OnlyClaimedTouchesGetMovesAndEndsAndEndingUnclaimsThem) {
    RecordingDelegate* picky = makeDelegate("picky");
    dispatcher->addTargetedDelegate(picky, 0, true);
    SGTouch* touch = addTouch(2);

    dispatcher->touchesBegan(set, nullptr);
    EXPECT_EQ(set->count(), 1u) << "without standard handlers nothing is taken out of the set";
    dispatcher->touchesMoved(set, nullptr);
    dispatcher->touchesEnded(set, nullptr);
    EXPECT_EQ(takeLog(), (Log{"picky.began:2", "picky.moved:2", "picky.ended:2"}));
    // The two references left are the creation one and the one in the dispatch set. A claim that
    // outlived the ended phase would show up as a third.
    EXPECT_EQ(touch->getReferenceCount(), 2u) << "the claimed set let the touch go";

    // The same touch object starts again, unclaimed this time: later changes skip the handler.
    picky->claims = false;
    // The handler is asked again since the earlier claim ended with the touch. It declines, so
    // neither the move nor the cancel is logged.
    dispatcher->touchesBegan(set, nullptr);
    dispatcher->touchesMoved(set, nullptr);
    dispatcher->touchesCancelled(set, nullptr);
    EXPECT_EQ(takeLog(), (Log{"picky.began:2"}));
}

TEST_F(TouchDispatcher, RegistrationRetainsTheDelegateAndIgnoresDuplicates) {
    RecordingDelegate* delegate = makeDelegate("d");
    dispatcher->addTargetedDelegate(delegate, 0, false);
    // A second targeted registration is ignored even with another priority. Registering the same
    // delegate as a standard handler still counts, because the kinds are kept apart.
    dispatcher->addTargetedDelegate(delegate, -5, false);
    dispatcher->addStandardDelegate(delegate, 0);
    // One reference from new, one from the targeted registration and one from the standard one.
    // The ignored duplicate adds none.
    EXPECT_EQ(delegate->getReferenceCount(), 3u);
    addTouch(0);

    dispatcher->touchesBegan(set, nullptr);
    EXPECT_EQ(takeLog(), (Log{"d.began:0", "d.touchesBegan:0"}));

    // One call takes the delegate out of both lists, bringing the count from 3 down to 1. The
    // repeated call and the null arguments below must change nothing.
    dispatcher->removeDelegate(delegate);
    dispatcher->removeDelegate(delegate);
    dispatcher->removeDelegate(nullptr);
    dispatcher->addTargetedDelegate(nullptr, 0, true);
    EXPECT_EQ(delegate->getReferenceCount(), 1u);
    dispatcher->touchesBegan(set, nullptr);
    EXPECT_TRUE(takeLog().empty());
}

TEST_F(TouchDispatcher, NothingIsDeliveredWhileDispatchEventsIsOff) {
    dispatcher->addStandardDelegate(makeDelegate("d"), 0);
    addTouch(0);
    dispatcher->setDispatchEvents(false);
    dispatcher->touchesBegan(set, nullptr);
    EXPECT_TRUE(takeLog().empty());
    dispatcher->setDispatchEvents(true);
    // The dispatch made while delivery was off is lost, not queued: a single entry appears after
    // switching back on.
    dispatcher->touchesBegan(set, nullptr);
    EXPECT_EQ(takeLog(), (Log{"d.touchesBegan:0"}));
}

TEST_F(TouchDispatcher, RemovalDuringADispatchTakesEffectAfterIt) {
    RecordingDelegate* quitter = makeDelegate("quitter", false);
    RecordingDelegate* standard = makeDelegate("standard");
    dispatcher->addTargetedDelegate(quitter, 0, false);
    dispatcher->addStandardDelegate(standard, 0);
    // Runs once per touch, so both removals are requested twice during one dispatch. The repeats
    // must not release a delegate a second time.
    quitter->onBegan = [&](SGTouch*) {
        dispatcher->removeDelegate(quitter);
        dispatcher->removeDelegate(standard);
    };
    addTouch(0);
    addTouch(1);

    dispatcher->touchesBegan(set, nullptr);
    Log log = takeLog();
    // Two began calls for the quitter and one set call for the standard handler. The requested
    // removals do not cut short the dispatch in progress.
    EXPECT_EQ(log.size(), 3u);
    EXPECT_EQ(log.back(), "standard.touchesBegan:01");

    dispatcher->touchesBegan(set, nullptr);
    EXPECT_TRUE(takeLog().empty());
    // Back to the creation reference alone, so the delayed removal gave back what registration had
    // retained.
    EXPECT_EQ(quitter->getReferenceCount(), 1u);
    EXPECT_EQ(standard->getReferenceCount(), 1u);
}

TEST_F(TouchDispatcher, AdditionDuringADispatchTakesEffectAfterIt) {
    RecordingDelegate* host = makeDelegate("host", false);
    RecordingDelegate* guest = makeDelegate("guest", false);
    RecordingDelegate* watcher = makeDelegate("watcher");
    dispatcher->addTargetedDelegate(host, 0, false);
    // The guest's priority -1 lies before the host, whose callback is running, and the watcher
    // belongs to the standard phase still to come. Neither may join the current dispatch.
    host->onBegan = [&](SGTouch*) {
        dispatcher->addTargetedDelegate(guest, -1, false);
        dispatcher->addStandardDelegate(watcher, 0);
    };
    addTouch(0);

    dispatcher->touchesBegan(set, nullptr);
    EXPECT_EQ(takeLog(), (Log{"host.began:0"}));

    // The hook is cleared so that the second dispatch shows the earlier additions without new
    // requests.
    host->onBegan = nullptr;
    dispatcher->touchesBegan(set, nullptr);
    EXPECT_EQ(takeLog(), (Log{"guest.began:0", "host.began:0", "watcher.touchesBegan:0"}));
}

TEST_F(TouchDispatcher, RemoveThenReAddDuringADispatchKeepsTheOldHandler) {
    RecordingDelegate* layer = makeDelegate("layer");
    RecordingDelegate* other = makeDelegate("other");
    dispatcher->addTargetedDelegate(layer, 0, true);
    // At priority 5 this handler would be served before the layer if the layer really moved to 10,
    // so the order tells which registration is in force.
    dispatcher->addTargetedDelegate(other, 5, false);
    addTouch(0);
    // A priority change from inside the dispatch: removal, then registration at the new priority.
    layer->onBegan = [&](SGTouch*) {
        dispatcher->removeDelegate(layer);
        dispatcher->addTargetedDelegate(layer, 10, false);
    };

    dispatcher->touchesBegan(set, nullptr);
    EXPECT_EQ(takeLog(), (Log{"layer.began:0"}));
    // The ended call reaches a targeted handler through the claim made at began. Its arrival shows
    // that the claim survived the removal and new registration, and "other" hears nothing because
    // the touch was swallowed.
    dispatcher->touchesEnded(set, nullptr);
    EXPECT_EQ(takeLog(), (Log{"layer.ended:0"})) << "still first and still swallowing";
}

TEST_F(TouchDispatcher, AddThenRemoveDuringADispatchAddsNothing) {
    RecordingDelegate* host = makeDelegate("host", false);
    RecordingDelegate* guest = makeDelegate("guest");
    dispatcher->addTargetedDelegate(host, 0, false);
    // The pair cancels out: the removal has to find an addition that is still waiting, not just
    // handlers already in the lists.
    host->onBegan = [&](SGTouch*) {
        dispatcher->addStandardDelegate(guest, 0);
        dispatcher->removeDelegate(guest);
    };
    addTouch(0);

    dispatcher->touchesBegan(set, nullptr);
    host->onBegan = nullptr;
    dispatcher->touchesBegan(set, nullptr);
    EXPECT_EQ(takeLog(), (Log{"host.began:0", "host.began:0"}));
    // Neither the waiting addition nor its removal may leave a reference behind.
    EXPECT_EQ(guest->getReferenceCount(), 1u);
}

TEST_F(TouchDispatcher, RemoveAllDuringADispatchEmptiesBothListsAfterIt) {
    RecordingDelegate* first = makeDelegate("first", false);
    RecordingDelegate* second = makeDelegate("second", false);
    RecordingDelegate* standard = makeDelegate("standard");
    dispatcher->addTargetedDelegate(first, 0, false);
    dispatcher->addTargetedDelegate(second, 1, false);
    dispatcher->addStandardDelegate(standard, 0);
    // Called from the first of three handlers. The other two must still be served in this
    // dispatch, and none of them in the next.
    first->onBegan = [&](SGTouch*) { dispatcher->removeAllDelegates(); };
    addTouch(0);

    dispatcher->touchesBegan(set, nullptr);
    EXPECT_EQ(takeLog(), (Log{"first.began:0", "second.began:0", "standard.touchesBegan:0"}));
    dispatcher->touchesBegan(set, nullptr);
    EXPECT_TRUE(takeLog().empty());

    // Outside a dispatch the removal works at once: the count is back to 1 with no dispatch in
    // between.
    dispatcher->addStandardDelegate(standard, 0);
    dispatcher->removeAllDelegates();
    EXPECT_EQ(standard->getReferenceCount(), 1u);
}

} // namespace
