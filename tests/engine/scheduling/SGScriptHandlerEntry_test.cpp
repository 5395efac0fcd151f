/*
 * Checks the life of a touch handler entry: the fields it is created with, its place in the
 * autorelease pool, and the call to the script engine when it is destroyed. The engine is reached
 * through one shared slot, which is state common to the tests, so a test that installs an engine
 * has to take it out again.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/base/SGPoolManager.h"
#include "engine/scheduling/SGScriptEngine.h"
#include "engine/scheduling/SGScriptEngineSlot.h"
#include "engine/input/SGTouchScriptHandlerEntry.h"

using namespace sg;

namespace {

class MockScriptEngine : public SGScriptEngine {
public:
    MOCK_METHOD(int, getScriptKind, (), (const, override));
    MOCK_METHOD(void, removeScriptObject, (SGObject*), (override));
    MOCK_METHOD(void, removeScriptHandler, (int), (override));
    MOCK_METHOD(int, executeEvent, (int, const char*, SGObject*), (override));
};

} // namespace

TEST(ScriptHandlerEntry, EntryIdsCountFromOneAndKeepTheirFields) {
    SGTouchScriptHandlerEntry* first = SGTouchScriptHandlerEntry::create(7, true, -128, false);
    SGTouchScriptHandlerEntry* second = SGTouchScriptHandlerEntry::create(8, false, 3, true);
    // The exact ids hold only while nothing earlier in this process has created an entry.
    EXPECT_EQ(first->getEntryId(), 1);
    EXPECT_EQ(second->getEntryId(), 2);
    EXPECT_EQ(first->getHandler(), 7);
    EXPECT_TRUE(first->isMultipleTouches());
    EXPECT_EQ(first->getPriority(), -128);
    EXPECT_FALSE(first->getSwallowsTouches());
    EXPECT_EQ(second->getHandler(), 8);
    EXPECT_FALSE(second->isMultipleTouches());
    EXPECT_EQ(second->getPriority(), 3);
    EXPECT_TRUE(second->getSwallowsTouches());
    // Autoreleased: the pool holds the only reference.
    EXPECT_EQ(first->getAutoreleaseCount(), 1u);
    // Popping the pool drops the last references, so both pointers are dead after this.
    SGPoolManager::sharedPoolManager()->pop();
}

TEST(ScriptHandlerEntry, TheRegistryStartsEmpty) {
    SGScriptEngineSlot* slot = sharedScriptEngineSlot();
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot, sharedScriptEngineSlot());
    EXPECT_EQ(slot->getScriptEngine(), nullptr);
    // Without an engine, destroying an entry asks nobody.
    SGTouchScriptHandlerEntry::create(5, false, 0, true);
    SGPoolManager::sharedPoolManager()->pop();
}

TEST(ScriptHandlerEntry, DestroyingAnEntryDropsItsHandlerFromAnInstalledEngine) {
    MockScriptEngine engine;
    sharedScriptEngineSlot()->setScriptEngine(&engine);
    SGTouchScriptHandlerEntry* entry = SGTouchScriptHandlerEntry::create(42, false, 0, true);
    // This extra reference carries the entry past the pop, so the release below is what destroys
    // it.
    entry->retain();
    SGPoolManager::sharedPoolManager()->pop();
    EXPECT_CALL(engine, removeScriptHandler(42)).Times(1);
    entry->release();
    // The mock lives on this stack frame, so the slot must let go of it before the test returns.
    sharedScriptEngineSlot()->setScriptEngine(nullptr);
}
