/*
 * Checks two process-wide stores of flags: locks keyed by name, which start locked and can be
 * written as text, and switches keyed by model pointer, which start off. In both, state() returns
 * a reference and makes the entry if it is missing, so asking also adds. Replacing or clearing the
 * locks runs their listeners. No fixture resets the stores, so the lock tests read a text first to
 * drop leftovers.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "player/progress/KXLockStates.h"
#include "player/progress/KXSwitchStates.h"

namespace {

struct ReadCase {
    const char* text;
    std::vector<std::pair<std::string, bool>> states;
};

TEST(LockStates, ReadsItemsFirstOccurrenceWinning)
{
    // A missing or unreadable value reads as 0, unlocked, unlike a name first asked for through
    // state(), which starts locked. Other numbers than 0 lock, even -1, and empty items are
    // skipped.
    const std::vector<ReadCase> cases = {
        {"a:1;b:0", {{"a", true}, {"b", false}}},
        {"a:1;a:0", {{"a", true}}},
        {";;a:0;", {{"a", false}}},
        {"a", {{"a", false}}},
        {"a:x", {{"a", false}}},
        {"a:2;b:-1", {{"a", true}, {"b", true}}},
        {"", {}},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.text);
        KXLockStates::state("stale");
        KXLockStates::deserialize(c.text);
        ASSERT_EQ(KXLockStates::entries().size(), c.states.size());
        for (const auto& [name, locked] : c.states) {
            EXPECT_EQ(KXLockStates::entries().at(name), locked) << name;
        }
    }
}

TEST(LockStates, AskedNamesStartLockedAndRoundTrip)
{
    KXLockStates::deserialize("");
    EXPECT_TRUE(KXLockStates::state("door"));
    EXPECT_EQ(KXLockStates::serialize(), "door:1") << "one entry, no ';'";
    KXLockStates::state("door") = false;
    KXLockStates::state("gate");
    // Holds the item separator: split at the ';', it would break the count of four below.
    KXLockStates::state("GATE;NIGHT") = false;
    KXLockStates::state("Meadow: Run");
    const std::string text = KXLockStates::serialize();
    KXLockStates::deserialize(text);
    ASSERT_EQ(KXLockStates::entries().size(), 4u) << text;
    EXPECT_FALSE(KXLockStates::entries().at("door"));
    EXPECT_TRUE(KXLockStates::entries().at("gate"));
    EXPECT_FALSE(KXLockStates::entries().at("GATE;NIGHT"));
    EXPECT_TRUE(KXLockStates::entries().at("Meadow: Run"));
}

TEST(LockStates, ListenersRunAfterEveryReplacementInOrder)
{
    std::vector<std::string> calls;
    // Only the addresses matter, as keys that tell the owners apart.
    int ownerA = 0;
    int ownerB = 0;
    KXLockStates::addListener(&ownerA, [&calls] { calls.push_back("a1"); });
    KXLockStates::addListener(&ownerB, [&calls] { calls.push_back("b"); });
    KXLockStates::addListener(&ownerA, [&calls] { calls.push_back("a2"); });
    // A null callback is not registered, so the count stays at 3.
    KXLockStates::addListener(&ownerB, nullptr);
    EXPECT_EQ(KXLockStates::listenerCount(), 3u);
    KXLockStates::deserialize("");
    // Calls follow the order of adding across owners; they are not grouped by owner.
    EXPECT_EQ(calls, (std::vector<std::string>{"a1", "b", "a2"}));
    calls.clear();
    KXLockStates::removeListeners(&ownerB);
    KXLockStates::clear();
    EXPECT_EQ(calls, (std::vector<std::string>{"a1", "a2"}));
    EXPECT_TRUE(KXLockStates::entries().empty());
    // The callbacks hold a reference to the local calls, so they must be gone before the test
    // returns.
    KXLockStates::removeListeners(&ownerA);
    EXPECT_EQ(KXLockStates::listenerCount(), 0u);
}

TEST(SwitchStates, ByModelIdentityStartingOff)
{
    // Made-up addresses that serve as keys; nothing may read through them.
    const KXModel* first = reinterpret_cast<const KXModel*>(0x10);
    const KXModel* second = reinterpret_cast<const KXModel*>(0x20);
    EXPECT_FALSE(KXSwitchStates::state(first));
    KXSwitchStates::state(second) = true;
    EXPECT_TRUE(KXSwitchStates::state(second));
    // Merely asking about the first model added its entry.
    EXPECT_EQ(KXSwitchStates::entries().size(), 2u);
    KXSwitchStates::clear();
    EXPECT_TRUE(KXSwitchStates::entries().empty());
}

} // namespace
