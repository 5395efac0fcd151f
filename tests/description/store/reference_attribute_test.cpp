/*
 * Exercises a reference attribute, the target of a StoreThing, in its live, packed and dictionary
 * forms. Only the id of the target is written; reading looks that id up among the models added to
 * the store and takes the model if it is of the right family. Each change also updates the
 * target's own list of references, which the tests read to see that links are dropped as well as
 * made.
 */
#include <cstdint>
#include <memory>

#include <gtest/gtest.h>

#include "description/store/KXModelController.h"
#include "engine/base/SGDictionary.h"
#include "engine/base/SGString.h"
#include "tests/description/store/StoreTestKeys.h"
#include "tests/description/store/StoreTestModels.h"

namespace {

class ReferenceAttributeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        store = KXModelController::shared();
        store->clear();
        installStoreTestKeys();
    }
    void TearDown() override { store->clear(); }

    // The connections sub-map of the attribute, read back.
    static ReadBackMap connectionsOf(KXBaseAttribute& attribute, msgpack::zone& zone)
    {
        KXMessagePackMap written(zone);
        attribute.packConnections(written);
        return readBack(written);
    }

    KXModelController* store = nullptr;
};

TEST_F(ReferenceAttributeTest, PacksTheTargetIdOnlyWhenThereIsOne)
{
    auto owner = StoreThing::create();
    msgpack::zone zone;
    KXMessagePackMap empty(zone);
    owner->target->packConnections(empty);
    EXPECT_TRUE(empty.empty());
    // Neither call writes a "value" entry for an unset target, so the same map is still empty
    // after both.
    owner->target->pack(empty);
    EXPECT_TRUE(empty.empty());

    auto target = StoreThing::create();
    // Noting id 16 makes the next created model number 17, which gives the packed id a known value
    // to compare with.
    store->noteModelId(16);
    auto seventeen = StoreThing::create();
    ASSERT_EQ(seventeen->id(), 17u);
    owner->target->setValue(seventeen, true);
    ReadBackMap read = connectionsOf(*owner->target, zone);
    std::uint32_t id = 0;
    ASSERT_TRUE(read.map.get("value", id));
    EXPECT_EQ(id, 17u);

    // Collecting is a static switch that outlasts the test, so it is on just for the one call
    // being checked.
    KXMessagePackKeys::setCollecting(true);
    owner->target->registerKeys();
    KXMessagePackKeys::setCollecting(false);
    EXPECT_EQ(KXMessagePackKeys::collectedKeys().count("value"), 1u);
    (void)target;
}

TEST_F(ReferenceAttributeTest, UnpackAcceptsOnlyModelsOfItsFamily)
{
    auto thing = StoreThing::create();
    auto gadget = StoreGadget::create();
    store->addModel(thing);
    store->addModel(gadget);
    auto owner = StoreThing::create();
    msgpack::zone zone;

    KXMessagePackMap toThing(zone);
    toThing.put("value", thing->id());
    ReadBackMap read = readBack(toThing);
    owner->target->unpackConnections(read.map);
    EXPECT_EQ(owner->target->value(), thing);
    EXPECT_EQ(thing->references().size(), 1u);

    KXMessagePackMap toGadget(zone);
    toGadget.put("value", gadget->id());
    // The gadget is registered, so its id can be found, but it is of another family. The old value
    // is cleared rather than kept, and thing loses its reference.
    read = readBack(toGadget);
    owner->target->unpackConnections(read.map);
    EXPECT_FALSE(owner->target->value());
    EXPECT_TRUE(thing->references().empty());

    owner->target->setValue(thing, true);
    // A map without a "value" entry clears the target as well, so the value set just before does
    // not survive the unpacking.
    read = readBack(KXMessagePackMap(zone));
    owner->target->unpackConnections(read.map);
    EXPECT_FALSE(owner->target->value());
}

TEST_F(ReferenceAttributeTest, SetValueMovesTheReferenceAndNotifiesOnChangeOnly)
{
    auto owner = StoreThing::create();
    auto first = StoreThing::create();
    auto second = StoreThing::create();
    RecordingListener listener;
    owner->addListener(&listener);

    owner->target->setValue(first, false);
    // Setting the same model again is no change, so the count stays at 1. Moving on to second
    // raises it to 2 and takes the attribute off the list of first.
    owner->target->setValue(first, false);
    EXPECT_EQ(listener.attributeChanges, 1);
    owner->target->setValue(second, false);
    EXPECT_EQ(listener.attributeChanges, 2);
    EXPECT_TRUE(first->references().empty());
    ASSERT_EQ(second->references().size(), 1u);
    EXPECT_EQ(second->references().front(), owner->target);
    // The listener is declared after owner and is therefore destroyed first; removing it here
    // keeps owner from holding a dead pointer.
    owner->removeListener(&listener);
}

TEST_F(ReferenceAttributeTest, CopiesShareTheTargetAndDyingAttributesLeaveIt)
{
    auto target = StoreThing::create();
    {
        auto owner = StoreThing::create();
        owner->target->setValue(target, true);
        KXModel::Pointer copy = owner->clone(false, false);
        EXPECT_EQ(std::static_pointer_cast<StoreThing>(copy)->target->value(), target);
        // One reference comes from the owner's attribute and one from the copy's. Both go when the
        // block ends and the two models are destroyed.
        EXPECT_EQ(target->references().size(), 2u);
    }
    EXPECT_TRUE(target->references().empty());
}

TEST_F(ReferenceAttributeTest, DictionaryFormsCarryTheIdAsText)
{
    auto target = StoreThing::create();
    store->addModel(target);
    auto owner = StoreThing::create();
    owner->target->setValue(target, true);
    sg::SGDictionary* dictionary = owner->target->connectionDictionary();
    ASSERT_NE(dictionary->valueForKey("value"), nullptr);
    EXPECT_EQ(dictionary->valueForKey("value")->uintValue(), target->id());

    auto reader = StoreThing::create();
    // The reader gets only the id and finds the model through the store, which is why target was
    // added above.
    reader->target->initConnectionWithDictionary(dictionary);
    EXPECT_EQ(reader->target->value(), target);
    // An empty text changes nothing.
    sg::SGDictionary* blank = sg::SGDictionary::create();
    blank->setObject(sg::SGString::create(""), "value");
    reader->target->initConnectionWithDictionary(blank);
    EXPECT_EQ(reader->target->value(), target);
}

} // namespace
