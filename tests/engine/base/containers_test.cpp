/*
 * Checks the engine's containers, from the raw C-style arrays up to the array, dictionary and set
 * classes: growth, order, lookup, copying and above all who holds a reference. Many tests compare
 * an object's reference count before and after an operation, or count destructions. Objects made
 * with new are owned by the test and released by it, while results of the create functions wait in
 * the autorelease pool until the fixture's TearDown purges the manager.
 */
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/base/RawObjectArray.h"
#include "engine/base/RawPointerArray.h"
#include "engine/base/SGArray.h"
#include "engine/base/SGDictionary.h"
#include "engine/base/SGInteger.h"
#include "engine/base/SGPoolManager.h"
#include "engine/base/SGSet.h"
#include "engine/base/SGString.h"
#include "tests/engine/Tracked.h"

using namespace sg;
using kxtest::Tracked;

namespace {

// Each test ends with a drain so that autoreleased results are freed and leaks show.
class EngineContainers : public ::testing::Test {
protected:
    // Runs after the test body, so autoreleased containers stay valid for the whole test and need
    // no release there.
    void TearDown() override { SGPoolManager::purgePoolManager(); }
};

// Lists the keys in the dictionary's own order. The dictionary must hold string keys, since the
// cast is unchecked. A null key array, which an empty dictionary returns, gives an empty vector.
std::vector<std::string> stringKeys(SGDictionary* dictionary) {
    std::vector<std::string> keys;
    SGArray* array = dictionary->allKeys();
    for (unsigned int i = 0; array != nullptr && i < array->count(); ++i) {
        keys.push_back(static_cast<SGString*>(array->objectAtIndex(i))->getString());
    }
    return keys;
}

} // namespace

// A requested capacity of 0 becomes 1. Adding the second object doubles it to 2, and inserting the
// third doubles it to 4. Asking for room for 5 more on top of 3 needs 8, which one more doubling
// gives.
TEST_F(EngineContainers, RawObjectArrayGrowsByDoublingAndRetains) {
    RawObjectArray* array = RawObjectArray::create(0);
    EXPECT_EQ(array->capacity, 1u);
    // These objects live on the stack and start with a count of 1. The array must only take that
    // count up and back down, because reaching 0 would try to delete stack memory.
    SGObject a, b, c;
    array->appendObjectWithResize(&a);
    array->appendObjectWithResize(&b);
    EXPECT_EQ(array->capacity, 2u);
    array->insertObjectAtIndex(&c, 0);
    EXPECT_EQ(array->capacity, 4u);
    EXPECT_EQ(array->items[0], &c);
    EXPECT_EQ(array->items[1], &a);
    EXPECT_EQ(a.getReferenceCount(), 2u);
    array->ensureExtraCapacity(5);
    EXPECT_EQ(array->capacity, 8u);
    // Passing false hands the array's reference to the caller, so the count stays 2 and the
    // release after it brings it back to 1.
    array->removeObject(&a, false);
    EXPECT_EQ(a.getReferenceCount(), 2u);  // not released on request
    a.release();
    EXPECT_EQ(array->indexOfObject(&a), RawObjectArray::kNotFound);
    EXPECT_EQ(array->items[1], &b);
    // Takes the address of the pointer so that it can set it to null after releasing the remaining
    // members.
    RawObjectArray::destroy(&array);
    EXPECT_EQ(array, nullptr);
    EXPECT_EQ(b.getReferenceCount(), 1u);
    EXPECT_EQ(c.getReferenceCount(), 1u);
    RawObjectArray::destroy(&array);  // null record: nothing
}

// The values are plain addresses of ints, so nothing can be retained. Capacity runs ahead of the
// count: 2 after one value and 4 after three.
TEST_F(EngineContainers, RawPointerArrayKeepsAFreeSlotAndRetainsNothing) {
    RawPointerArray* array = RawPointerArray::create(0);
    int values[3];
    array->appendValueWithResize(&values[0]);
    EXPECT_EQ(array->capacity, 2u);
    array->appendValueWithResize(&values[1]);
    array->appendValueWithResize(&values[2]);
    EXPECT_EQ(array->count, 3u);
    EXPECT_EQ(array->capacity, 4u);
    // Removal closes the gap, so the third value moves down to index 1 and the order is kept.
    array->removeValue(&values[1]);
    EXPECT_FALSE(array->containsValue(&values[1]));
    EXPECT_EQ(array->items[1], &values[2]);
    array->removeAllValues();
    EXPECT_EQ(array->count, 0u);
    RawPointerArray::destroy(&array);
    EXPECT_EQ(array, nullptr);
}

// The array accepts duplicates and retains for each entry: the object added twice has its own
// reference plus two, so 3. Its capacity goes 1, 2, 4 over the three additions.
TEST_F(EngineContainers, ArrayCapacityAndSearch) {
    SGArray* array = SGArray::create();
    EXPECT_EQ(array->capacity(), 1u);
    SGObject* a = new SGObject();
    SGObject* b = new SGObject();
    array->addObject(a);
    array->addObject(b);
    EXPECT_EQ(array->capacity(), 2u);
    array->addObject(a);
    EXPECT_EQ(array->capacity(), 4u);
    EXPECT_EQ(a->getReferenceCount(), 3u);
    SGObject absent;
    // A failed search gives the largest 32-bit unsigned value, which is no usable index, so
    // callers must compare before using the result.
    EXPECT_EQ(array->indexOfObject(&absent), 4294967295u);
    EXPECT_FALSE(array->containsObject(&absent));

    // The contents go from a, b, a to b, a. One entry means one release, so the count drops from 3
    // to 2.
    array->removeObject(a);  // only the first occurrence
    EXPECT_EQ(array->count(), 2u);
    EXPECT_EQ(array->objectAtIndex(0), b);
    EXPECT_EQ(array->objectAtIndex(1), a);
    EXPECT_EQ(a->getReferenceCount(), 2u);

    // Emptying releases the members but keeps the storage, so refilling up to 4 entries needs no
    // growth.
    array->removeAllObjects();
    EXPECT_EQ(array->count(), 0u);
    EXPECT_EQ(array->capacity(), 4u);
    a->release();
    b->release();
}

TEST_F(EngineContainers, ArrayReplaceReleasesTheOldObject) {
    int destroyed = 0;
    SGArray* array = SGArray::create();
    Tracked* old = new Tracked(&destroyed);
    array->addObject(old);
    // Leaves the array as the sole owner, so replacing the entry must destroy the old object at
    // once.
    old->release();
    SGObject* replacement = new SGObject();
    array->replaceObjectAtIndex(0, replacement);
    replacement->release();
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(array->count(), 1u);
    EXPECT_EQ(array->objectAtIndex(0), replacement);
}

TEST_F(EngineContainers, ArrayCreateFromListAndCopy) {
    // The argument list ends at the first null. If the first argument is already null the result
    // is null, not an empty array.
    EXPECT_EQ(SGArray::create(static_cast<SGObject*>(nullptr)), nullptr);
    SGString* a = SGString::create("a");
    SGString* b = SGString::create("b");
    SGArray* array = SGArray::create(a, b, nullptr);
    ASSERT_NE(array, nullptr);
    ASSERT_EQ(array->count(), 2u);
    EXPECT_EQ(array->objectAtIndex(1), b);

    // The copy is deep: elements are new, equal objects with a count of 1, held by the new array
    // alone. The array itself comes back autoreleased.
    SGArray* copy = SGArray::createWithArray(array);
    ASSERT_EQ(copy->count(), 2u);
    EXPECT_EQ(copy->capacity(), 2u);
    EXPECT_NE(copy->objectAtIndex(0), a);
    EXPECT_TRUE(copy->objectAtIndex(0)->isEqual(a));
    EXPECT_EQ(copy->objectAtIndex(0)->getReferenceCount(), 1u);
    EXPECT_EQ(copy->getReferenceCount(), 1u);
    EXPECT_EQ(copy->getAutoreleaseCount(), 1u);

    // Elements that cannot be copied are left out instead of storing null.
    SGObject* plain = new SGObject();
    array->addObject(plain);
    plain->release();
    // Unlike createWithArray, copy returns an object the caller owns and must release. The source
    // has three elements, but the plain object's copy is null, so two arrive.
    SGArray* partial = static_cast<SGArray*>(array->copy());
    EXPECT_EQ(partial->count(), 2u);
    partial->release();

    // Objects whose SGObject part does not start the object are stored by their SGObject address.
    struct Mixed : std::string, SGObject {};
    // The string base comes first, so the address of the whole object differs from that of its
    // SGObject part. The array has to receive the converted pointer, or later calls through it
    // would hit the string.
    Mixed* mixed = new Mixed();
    SGArray* mixedList = SGArray::create(a, mixed, nullptr);
    ASSERT_EQ(mixedList->count(), 2u);
    EXPECT_EQ(mixedList->objectAtIndex(1), static_cast<SGObject*>(mixed));
    mixed->release();

    // Zero is raised to 1, while other requests are taken as given.
    EXPECT_EQ(SGArray::createWithCapacity(0)->capacity(), 1u);
    EXPECT_EQ(SGArray::createWithCapacity(8)->capacity(), 8u);
}

TEST_F(EngineContainers, DictionarySetSameObjectChangesNothing) {
    SGDictionary* dictionary = SGDictionary::create();
    SGObject* value = new SGObject();
    dictionary->setObject(value, "a");
    dictionary->setObject(SGString::create("x"), "b");
    EXPECT_EQ(value->getReferenceCount(), 2u);
    // Storing the object already held under the key must be a no-op. The count stays 2, and the
    // key stays in first place, whereas a real replacement would move it to the end.
    dictionary->setObject(value, "a");
    EXPECT_EQ(value->getReferenceCount(), 2u);
    EXPECT_EQ(stringKeys(dictionary), (std::vector<std::string>{"a", "b"}));
    value->release();
}

// Replacing works like a removal followed by an append: a, b becomes b, a, the count stays 2, and
// the old value loses its last reference.
TEST_F(EngineContainers, DictionaryReplacingMovesKeyToEndAndReleasesOldValue) {
    int destroyed = 0;
    SGDictionary* dictionary = SGDictionary::create();
    Tracked* old = new Tracked(&destroyed);
    dictionary->setObject(old, "a");
    old->release();
    dictionary->setObject(SGString::create("b"), "b");
    dictionary->setObject(SGString::create("new"), "a");
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(stringKeys(dictionary), (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(dictionary->count(), 2u);
    EXPECT_STREQ(dictionary->valueForKey("a")->getCString(), "new");
}

TEST_F(EngineContainers, DictionaryLookupsAndRemoval) {
    SGDictionary* dictionary = SGDictionary::create();
    // Both kinds of lookup must work before any key has been stored, when the dictionary has no
    // entries to search.
    EXPECT_EQ(dictionary->objectForKey("a"), nullptr);
    EXPECT_EQ(dictionary->objectForKey(static_cast<int64_t>(1)), nullptr);
    EXPECT_EQ(dictionary->allKeys(), nullptr);
    EXPECT_EQ(dictionary->count(), 0u);

    dictionary->setObject(SGArray::create(), "array");
    dictionary->setObject(SGString::create("text"), "text");
    EXPECT_STREQ(dictionary->valueForKey("text")->getCString(), "text");
    // Gives a usable empty string for a missing key, and likewise for a value that is not a
    // string, so callers can chain calls on the result without a null check.
    SGString* missing = dictionary->valueForKey("missing");
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->length(), 0u);
    EXPECT_EQ(dictionary->valueForKey("array")->length(), 0u);

    // Removing an absent key changes nothing, so only the second call lowers the count from 2 to
    // 1.
    dictionary->removeObjectForKey("missing");
    dictionary->removeObjectForKey("array");
    EXPECT_EQ(dictionary->count(), 1u);
    dictionary->removeObjectForElement(dictionary->firstElement());
    EXPECT_EQ(dictionary->count(), 0u);
    EXPECT_EQ(dictionary->firstElement(), nullptr);
}

TEST_F(EngineContainers, DictionaryIntegerKeysGiveIntegerKeyObjects) {
    SGDictionary* dictionary = SGDictionary::create();
    // The last key needs more than 32 bits. It tells apart code that compares whole keys from code
    // that cuts them short.
    const int64_t keys[] = {7, -3, (int64_t(1) << 40) + 5};
    for (int64_t key : keys) {
        dictionary->setObject(SGString::create(std::to_string(key)), key);
    }
    EXPECT_EQ(dictionary->getKeyKind(), SGDictionary::kKeyKindInteger);
    for (int64_t key : keys) {
        ASSERT_NE(dictionary->objectForKey(key), nullptr);
        EXPECT_EQ(static_cast<SGString*>(dictionary->objectForKey(key))->getString(), std::to_string(key));
    }
    // The low half of the large key is 5, so this lookup would succeed if only 32 bits were
    // compared.
    EXPECT_EQ(dictionary->objectForKey(static_cast<int64_t>(5)), nullptr);
    SGArray* all = dictionary->allKeys();
    ASSERT_EQ(all->count(), 3u);
    EXPECT_EQ(static_cast<SGInteger*>(all->objectAtIndex(0))->getValue(), 7);
    EXPECT_EQ(static_cast<SGInteger*>(all->objectAtIndex(1))->getValue(), -3);
    // Key objects hold 32-bit integers, so 2^40 + 5 comes back as 5. Such a key object can't be
    // used to look up the original entry.
    EXPECT_EQ(static_cast<SGInteger*>(all->objectAtIndex(2))->getValue(), 5);  // low 32 bits
    dictionary->removeObjectForKey(static_cast<int64_t>(-3));
    EXPECT_EQ(dictionary->count(), 2u);
}

// The keys have 295 and 296 characters and differ only at the front. Cutting them to a fixed
// length from the end would merge them into one entry, and the second value would replace the
// first.
TEST_F(EngineContainers, DictionaryKeepsLongKeysWhole) {
    SGDictionary* dictionary = SGDictionary::create();
    const std::string common(290, 'k');
    const std::string first = "first" + common;
    const std::string second = "second" + common;  // same last 256 characters as first
    dictionary->setObject(SGString::create("1"), first);
    dictionary->setObject(SGString::create("2"), second);
    EXPECT_EQ(dictionary->count(), 2u);
    EXPECT_STREQ(dictionary->valueForKey(first)->getCString(), "1");
    EXPECT_STREQ(dictionary->valueForKey(second)->getCString(), "2");
    EXPECT_EQ(dictionary->objectForKey(common.substr(0, 256)), nullptr);
    EXPECT_EQ(stringKeys(dictionary), (std::vector<std::string>{first, second}));
}

TEST_F(EngineContainers, DictionaryStringAndIntegerKeysNeverMatchEachOther) {
    SGDictionary* dictionary = SGDictionary::create();
    int64_t integerKey = 0;
    const char bytes[8] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};
    // Gives the integer the same eight bytes as the string key. Only the kind of key separates the
    // two entries, so a lookup that compared bytes and length alone would mix them up.
    std::memcpy(&integerKey, bytes, sizeof(bytes));
    dictionary->setObject(SGString::create("string"), std::string(bytes, 8));
    dictionary->setObject(SGString::create("integer"), integerKey);
    EXPECT_EQ(dictionary->count(), 2u);
    EXPECT_STREQ(static_cast<SGString*>(dictionary->objectForKey(integerKey))->getCString(), "integer");
    EXPECT_STREQ(dictionary->valueForKey("abcdefgh")->getCString(), "string");
    // The empty key is a key like any other.
    dictionary->setObject(SGString::create("empty"), "");
    EXPECT_STREQ(dictionary->valueForKey("")->getCString(), "empty");
}

// The copy belongs to the caller and isn't in the pool. Its values are copies too, each string
// equal to the original but a different object, while key order and key kind carry over.
TEST_F(EngineContainers, DictionaryCopyCopiesValuesInOrder) {
    SGDictionary* dictionary = SGDictionary::create();
    dictionary->setObject(SGString::create("1"), "one");
    dictionary->setObject(SGString::create("2"), "two");
    dictionary->setObject(SGArray::create(), "list");
    SGDictionary* copy = static_cast<SGDictionary*>(dictionary->copy());
    EXPECT_EQ(copy->getReferenceCount(), 1u);
    EXPECT_EQ(copy->getAutoreleaseCount(), 0u);
    EXPECT_EQ(copy->getKeyKind(), SGDictionary::kKeyKindString);
    EXPECT_EQ(stringKeys(copy), (std::vector<std::string>{"one", "two", "list"}));
    EXPECT_NE(copy->objectForKey("one"), dictionary->objectForKey("one"));
    EXPECT_TRUE(copy->objectForKey("one")->isEqual(dictionary->objectForKey("one")));
    EXPECT_EQ(copy->objectForKey("one")->getReferenceCount(), 1u);
    copy->release();
}

TEST_F(EngineContainers, DictionaryReleasesValuesWhenDestroyed) {
    int destroyed = 0;
    SGDictionary* dictionary = new SGDictionary();
    for (int i = 0; i < 100; ++i) {
        Tracked* value = new Tracked(&destroyed);
        dictionary->setObject(value, "key" + std::to_string(i));
        // Drops the test's reference, leaving the dictionary as sole owner. Releasing the
        // dictionary then has to destroy all 100 values right away, with no pool involved.
        value->release();
    }
    EXPECT_EQ(dictionary->count(), 100u);
    dictionary->release();
    EXPECT_EQ(destroyed, 100);
}

// Membership decides whether the set retains or releases. Adding the same object twice still costs
// one reference, so the count is 2, and a single removal brings it back to 1.
TEST_F(EngineContainers, SetRetainsEachMemberOnce) {
    SGObject* object = new SGObject();
    SGSet* set = new SGSet();
    set->addObject(object);
    set->addObject(object);
    EXPECT_EQ(set->count(), 1u);
    EXPECT_EQ(object->getReferenceCount(), 2u);

    // A set's copy is shallow: it shares the member and retains it once more, giving 3, where
    // arrays and dictionaries copy their elements.
    SGSet* copy = set->copy();
    EXPECT_EQ(copy->count(), 1u);
    EXPECT_EQ(object->getReferenceCount(), 3u);
    copy->release();

    SGObject* stranger = new SGObject();
    set->removeObject(stranger);  // not a member: not released
    EXPECT_EQ(stranger->getReferenceCount(), 1u);
    stranger->release();

    set->removeObject(object);
    EXPECT_FALSE(set->containsObject(object));
    EXPECT_EQ(object->getReferenceCount(), 1u);
    set->removeObject(object);  // second removal releases nothing
    EXPECT_EQ(object->getReferenceCount(), 1u);

    // Added again so that the set's destruction, rather than a removal, is what gives the
    // reference back.
    set->addObject(object);
    set->release();
    EXPECT_EQ(object->getReferenceCount(), 1u);
    object->release();
}

TEST_F(EngineContainers, SetIteratesInPointerOrder) {
    // Elements of one array have rising addresses, which makes the expected order known whatever
    // the order of insertion.
    SGObject objects[3];
    SGSet set;
    set.addObject(&objects[2]);
    set.addObject(&objects[0]);
    set.addObject(&objects[1]);
    std::vector<SGObject*> seen(set.begin(), set.end());
    EXPECT_EQ(seen, (std::vector<SGObject*>{&objects[0], &objects[1], &objects[2]}));
    // Takes back the set's references so that the stack objects are left with their initial count
    // of 1.
    for (SGObject& object : objects) {
        set.removeObject(&object);
    }
}
