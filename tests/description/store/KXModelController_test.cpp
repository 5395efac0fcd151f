/*
 * Tests how the shared model store keeps its models: lookup by id and by class, what adding or
 * removing a parent does to its children, and when the dirty flag is raised. The store outlives a
 * single test, so the fixture empties it before and after and puts the test classes back in.
 * Models made with create() have an id but are not in the store until addModel takes them or a
 * parent.
 */
#include <memory>

#include <gtest/gtest.h>

#include "description/models/KXModelGeneralSettings.h"
#include "description/store/KXModelController.h"
#include "tests/description/store/StoreTestModels.h"

namespace {

class KXModelControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        store = KXModelController::shared();
        store->clear();
        registerStoreTestClasses();
    }
    void TearDown() override { store->clear(); }

    KXModelController* store = nullptr;
};

TEST_F(KXModelControllerTest, ListsModelsByIdAndExactClass)
{
    auto thing = StoreThing::create();
    auto gadget = StoreGadget::create();
    auto early = StoreGadget::create();
    store->addModel(thing);
    store->addModel(gadget);
    // Position 0 puts early ahead of gadget in the class list, although gadget was registered
    // first.
    store->addModel(early, 0);

    EXPECT_EQ(store->getModel(thing->id()), thing);
    EXPECT_FALSE(store->getModel(12345));
    EXPECT_EQ(store->getModels<StoreGadget>(), (std::vector<std::shared_ptr<StoreGadget>>{early, gadget}));
    EXPECT_EQ(store->getModels(StoreThing::staticType()), (KXModel::List{thing}));
    // The class list goes by exact type, so asking for the base class finds nothing even though
    // three derived models are registered.
    EXPECT_TRUE(store->getModels(KXModel::staticType()).empty());
    EXPECT_EQ(store->getFirstModel<StoreGadget>(), early);
    // The family test: a gadget is a KXModel but not a thing.
    EXPECT_EQ(store->getModel<KXModel>(gadget->id()), gadget);
    EXPECT_FALSE(store->getModel<StoreThing>(gadget->id()));
    EXPECT_TRUE(store->isDirty());
}

TEST_F(KXModelControllerTest, RegistrationIsTransitiveAndKeepsRegisteredPositions)
{
    auto parent = StoreThing::create();
    auto child = StoreGadget::create();
    auto other = StoreGadget::create();
    store->addModel(child);
    store->addModel(other);
    parent->addChild(child, true);
    store->addModel(parent);
    // Adding parent reaches child a second time; child must keep its first place rather than move
    // behind other.
    EXPECT_EQ(store->getModels<StoreGadget>().front(), child);

    auto grandchild = StoreGadget::create();
    child->addChild(grandchild, true);
    auto top = StoreThing::create();
    top->addChild(parent, true);
    store->removeModel(parent);
    store->addModel(top);
    // The grandchild is never passed to addModel itself; it hangs three links below top, by way of
    // parent and child.
    EXPECT_EQ(store->getModel(grandchild->id()), grandchild);
}

TEST_F(KXModelControllerTest, RemovalTakesChildrenWithoutOtherRegisteredParent)
{
    auto first = StoreThing::create();
    auto second = StoreThing::create();
    auto shared = StoreGadget::create();
    auto own = StoreGadget::create();
    first->addChild(shared, true);
    first->addChild(own, true);
    second->addChild(shared, true);
    store->addModel(first);
    store->addModel(second);

    // Here own loses its one parent and goes too, while shared stays because second is still
    // registered.
    store->removeModel(first);
    EXPECT_FALSE(store->getModel(first->id()));
    EXPECT_FALSE(store->getModel(own->id()));
    EXPECT_EQ(store->getModel(shared->id()), shared);
    // The model itself keeps its links.
    EXPECT_EQ(first->children().size(), 2u);
}

TEST_F(KXModelControllerTest, TakenIdsAreIgnoredAndNewModelsNeverCollide)
{
    auto thing = StoreThing::create();
    store->addModel(thing);
    auto clash = StoreThing::create();
    store->addModel(clash);

    // A model read with a high id pushes the counter, so the next new model registers.
    auto read = StoreThing::create();
    store->noteModelId(100);
    store->addModel(read);
    auto fresh = StoreGadget::create();
    EXPECT_GT(fresh->id(), 100u);
    store->addModel(fresh);
    EXPECT_EQ(store->getModel(fresh->id()), fresh);
    EXPECT_EQ(store->createModel<StoreGadget>("made")->name(), "made");
    // The two are fresh and the gadget named "made", so createModel registers what it builds.
    EXPECT_EQ(store->getModels<StoreGadget>().size(), 2u);
}

TEST_F(KXModelControllerTest, ChangingToATakenIdLeavesTheModelWithoutIdEntry)
{
    auto a = StoreThing::create();
    auto b = StoreThing::create();
    store->addModel(a);
    store->addModel(b);
    const std::uint32_t oldId = a->id();

    store->clear();
    store->addModel(a);
    store->addModel(b);
    // Re-key a onto b's id by hand, as an unpack of b's id would.
    msgpack::zone zone;
    // The map needs a number for its key, so a table with the single key "id" is enough here.
    KXMessagePackKeys::setKeys(KXKeyTable{{"id", 0}});
    KXMessagePackMap map(zone);
    map.put("id", b->id());
    msgpack::sbuffer buffer;
    msgpack::pack(buffer, map.toObject());
    // The handle owns the unpacked objects and has to stay alive while the map made from them is
    // read.
    auto handle = msgpack::unpack(buffer.data(), buffer.size());
    a->unpack(KXMessagePackMap::fromObject(handle.get()));

    EXPECT_FALSE(store->getModel(oldId));
    EXPECT_EQ(store->getModel(b->id()), b);
    // Losing the id entry does not take a out of its class list: b answers for the id, yet both
    // things are still listed.
    EXPECT_EQ(store->getModels<StoreThing>().size(), 2u);
    EXPECT_TRUE(store->isDirty());
}

TEST_F(KXModelControllerTest, DirtyFlagOnlyForRegisteredModels)
{
    auto loose = StoreThing::create();
    loose->setName("changed");
    loose->speed->setValue(3.0f, false);
    store->notifyModelChanged(loose);
    store->notifyAttributeChanged(loose->speed, 0);
    // A null attribute must be accepted and leave the flag alone.
    store->notifyAttributeChanged(nullptr, 0);
    EXPECT_FALSE(store->isDirty());

    store->addModel(loose);
    EXPECT_TRUE(store->isDirty());
    store->clear();
    EXPECT_FALSE(store->isDirty());
}

TEST_F(KXModelControllerTest, ClearKeepsRegistryAndDropsSettings)
{
    auto settings = KXModelGeneralSettings::shared();
    EXPECT_EQ(store->getModel(settings->id()), settings);
    const std::size_t classes = store->classCount();
    store->setArchiveMode(true);
    store->setLastError("boom");

    store->clear();
    EXPECT_FALSE(store->getModel(settings->id()));
    // The local pointer keeps the old settings alive, so the new model cannot reuse its address
    // and the comparison is sound.
    EXPECT_NE(KXModelGeneralSettings::shared(), settings);
    EXPECT_EQ(store->classCount(), classes);
    EXPECT_TRUE(store->isClassRegistered("StoreThing"));
    EXPECT_EQ(store->createModel("StoreThing")->className(), std::string("StoreThing"));
    EXPECT_FALSE(store->createModel("Nothing"));
    // Clearing empties the last error but leaves archive mode as it was set.
    EXPECT_TRUE(store->isArchiveMode());
    EXPECT_TRUE(store->lastError().empty());
    // The settings factory hands out the one shared model.
    EXPECT_EQ(store->createModel("KXModelGeneralSettings"), KXModelGeneralSettings::shared());
}

} // namespace
