/*
 * Tests the model base class through two small derived classes: ids, parent and child links,
 * listener calls, cloning, attribute lookup, references and packing. A model is packed into two
 * maps, one for its own values and one for its links and children. The second names other models
 * by id, and reading it looks them up in the store, so they have to be registered first. The
 * fixture empties the shared store, which restarts the ids at 1, and installs the key table that
 * the maps use.
 */
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "description/attributes/KXAttributeString.h"
#include "description/models/KXModelGeneralSettings.h"
#include "description/store/KXModel.h"
#include "description/store/KXModelController.h"
#include "tests/description/store/StoreTestKeys.h"
#include "tests/description/store/StoreTestModels.h"

namespace {

class KXModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        store = KXModelController::shared();
        store->clear();
        registerStoreTestClasses();
        // Installed before each test because the table is shared, and another test may have set
        // one that lacks these keys.
        installStoreTestKeys();
    }
    void TearDown() override { store->clear(); }

    KXModelController* store = nullptr;
};

TEST_F(KXModelTest, IdsCountFromOneAfterClearAndPassEveryIdRead)
{
    auto first = StoreThing::create();
    auto second = StoreGadget::create();
    EXPECT_EQ(first->id(), 1u);
    EXPECT_EQ(second->id(), 2u);
    EXPECT_EQ(first->name(), "Thing");

    // A map's id replaces the counter's number and pushes the counter past it.
    msgpack::zone zone;
    KXMessagePackMap written(zone);
    written.put("id", std::uint32_t(500));
    ReadBackMap read = readBack(written);
    first->unpack(read.map);
    EXPECT_EQ(first->id(), 500u);
    // The counter had reached 2, so 501 can come only from the 500 that was just read.
    EXPECT_EQ(StoreGadget::create()->id(), 501u);

    // A lower id read later never moves the counter back.
    written = KXMessagePackMap(zone);
    written.put("id", std::uint32_t(7));
    read = readBack(written);
    second->unpack(read.map);
    // Reading 7 changes second's id but not the counter: 501 went to the last gadget, so 502 is
    // next.
    EXPECT_EQ(StoreGadget::create()->id(), 502u);

    // The restart takes no account of first and second, which are still alive with ids 500 and 7.
    store->clear();
    EXPECT_EQ(StoreGadget::create()->id(), 1u);
}

TEST_F(KXModelTest, UnpackWithoutIdGivesAllOnesAndRekeysRegisteredModel)
{
    auto thing = StoreThing::create();
    store->addModel(thing);
    const std::uint32_t oldId = thing->id();

    msgpack::zone zone;
    KXMessagePackMap written(zone);
    // The map holds a key but no "id", which is the case under test.
    written.put("Class Name", "StoreThing");
    ReadBackMap read = readBack(written);
    thing->unpack(read.map);

    EXPECT_EQ(thing->id(), std::numeric_limits<std::uint32_t>::max());
    // The store must follow the change of id: the old entry goes and the thing is found under the
    // new number.
    EXPECT_FALSE(store->getModel(oldId));
    EXPECT_EQ(store->getModel(thing->id()), thing);
    // The all-ones marker does not move the counter.
    EXPECT_EQ(StoreGadget::create()->id(), oldId + 1);
}

TEST_F(KXModelTest, InsertChildRulesAndNotifications)
{
    auto parent = StoreThing::create();
    RecordingListener listener;
    parent->addListener(&listener);

    // The shared settings model is refused as a child, with or without notification, so neither
    // the list nor the listener's count may change.
    parent->addChild(KXModelGeneralSettings::shared(), false);
    parent->insertChild(KXModelGeneralSettings::shared(), 0, true);
    EXPECT_TRUE(parent->children().empty());
    EXPECT_EQ(listener.changes, 0);

    auto a = StoreGadget::create("a");
    auto b = StoreGadget::create("b");
    auto c = StoreGadget::create("c");
    auto d = StoreGadget::create("d");
    parent->addChild(a, false);
    // Adding a child that is already present does nothing, not even a notification, so the counts
    // below stay at 1.
    parent->addChild(a, false);
    EXPECT_EQ(parent->children().size(), 1u);
    EXPECT_EQ(listener.changes, 1);
    EXPECT_EQ(listener.added, 1);

    parent->addChild(b, true);
    // An index past the end appends: with a and b present, 5 puts c third. Inserting d at 0 then
    // gives d, a, b, c.
    parent->insertChild(c, 5, true);
    parent->insertChild(d, 0, true);
    EXPECT_EQ(parent->children(), (KXModel::List{d, a, b, c}));
    EXPECT_EQ(parent->indexOfChild(b), 2u);
    // A model that is not a child yields the number of children, here 4, rather than a negative
    // index.
    EXPECT_EQ(parent->indexOfChild(StoreGadget::create()), 4u);
    EXPECT_TRUE(c->hasParent(parent));
    EXPECT_EQ(c->parent(), parent);

    parent->removeChild(a, false);
    EXPECT_FALSE(a->hasParent(parent));
    EXPECT_EQ(listener.removed, 1);
    // The two changes are adding a and removing it; b, c and d went in with the silent flag set
    // and are not counted.
    EXPECT_EQ(listener.changes, 2);
    // The listener is a local declared after parent, so it is destroyed first and has to be taken
    // off before that.
    parent->removeListener(&listener);
}

TEST_F(KXModelTest, InsertChildRefusesCycles)
{
    auto top = StoreThing::create();
    auto middle = StoreThing::create();
    auto bottom = StoreGadget::create();
    top->addChild(middle, true);
    middle->addChild(bottom, true);

    // Three ways to close a loop: a model under itself, under its grandchild, and under its own
    // child by insertChild. All are dropped, whatever the silent flag says.
    top->addChild(top, false);
    bottom->addChild(top, false);
    middle->insertChild(top, 0, true);
    EXPECT_EQ(top->children(), (KXModel::List{middle}));
    EXPECT_TRUE(bottom->children().empty());
    EXPECT_EQ(middle->children(), (KXModel::List{bottom}));
    EXPECT_TRUE(top->parents().empty());

    // A connections map naming the model itself, or its parent, as a child.
    store->addModel(top);
    msgpack::zone zone;
    KXMessagePackMap written(zone);
    written.put("children", std::vector<std::uint32_t>{top->id(), middle->id()});
    ReadBackMap read = readBack(written);
    bottom->unpackConnections(read.map);
    EXPECT_TRUE(bottom->children().empty());
}

TEST_F(KXModelTest, RemoveAllChildrenDropsParentLinksWithOneNotification)
{
    auto parent = StoreThing::create();
    auto a = StoreGadget::create();
    auto b = StoreGadget::create();
    parent->addChild(a, true);
    parent->addChild(b, true);
    RecordingListener listener;
    parent->addListener(&listener);

    parent->removeAllChildren(false);
    EXPECT_TRUE(parent->children().empty());
    EXPECT_TRUE(a->parents().empty());
    EXPECT_TRUE(b->parents().empty());
    // Two children leave, but the listener hears one call for the whole list and none for the
    // single children.
    EXPECT_EQ(listener.removed, 0);
    EXPECT_EQ(listener.allRemoved, 1);
    EXPECT_EQ(listener.changes, 1);

    parent->addChild(a, true);
    parent->removeAllChildren(true);
    // The silent flag holds back modelChanged only; allChildrenRemoved is still reported.
    EXPECT_EQ(listener.allRemoved, 2);
    EXPECT_EQ(listener.changes, 1);
    parent->removeAllChildren(false);
    // With no children left there is nothing to report, even when the call is not silent.
    EXPECT_EQ(listener.allRemoved, 2);
    parent->removeListener(&listener);
}

TEST_F(KXModelTest, ShallowCopySharesChildrenAndParentIsTheFirstLinked)
{
    auto source = StoreThing::create("Source");
    auto child = StoreGadget::create();
    source->addChild(child, true);
    source->speed->setValue(4.0f, true);

    KXModel::Pointer copy = source->clone(false, false);
    EXPECT_NE(copy->id(), source->id());
    EXPECT_EQ(copy->name(), "Source");
    EXPECT_EQ(std::static_pointer_cast<StoreThing>(copy)->speed->value(), 4.0f);
    EXPECT_EQ(copy->children(), source->children());
    // A shallow copy links the same child again, so the child now has two parents, and parent()
    // gives the one linked first.
    EXPECT_EQ(child->parents().size(), 2u);
    EXPECT_EQ(child->parent(), source);

    // A deep copy has children of its own.
    KXModel::Pointer deep = source->clone(true, false);
    ASSERT_EQ(deep->children().size(), 1u);
    EXPECT_NE(deep->children().front(), child);
}

TEST_F(KXModelTest, AttributeLookupByNameAndIndex)
{
    auto thing = StoreThing::create();
    EXPECT_EQ(thing->attribute("Name"), thing->attributes().front());
    EXPECT_EQ(static_cast<KXBaseAttribute*>(thing->nameAttribute()), thing->attribute("Name"));
    // Naming thing as the owner puts twin at the end of its attribute list, under a name that is
    // already taken.
    auto* twin = new KXAttributeFloat("Speed", thing.get());
    // When two attributes share a name, the earlier one is found.
    EXPECT_EQ(thing->attribute("Speed"), thing->speed);
    EXPECT_EQ(thing->indexOfAttribute(twin), static_cast<int>(thing->attributes().size()) - 1);
    // Without an owner the attribute is in no model's list, so its index is -1.
    KXAttributeFloat loose("Loose", nullptr);
    EXPECT_EQ(thing->indexOfAttribute(&loose), -1);
    EXPECT_EQ(thing->attribute("Missing"), nullptr);

    thing->setName("Renamed");
    EXPECT_EQ(thing->name(), "Renamed");
}

TEST_F(KXModelTest, MapsRoundTripAttributesLinksAndChildren)
{
    auto a = StoreThing::create("Alpha");
    auto b = StoreThing::create("Beta");
    auto child = StoreGadget::create("Child");
    a->speed->setValue(2.5f, true);
    a->title->setValue("first", true);
    a->out->connect(b->in, true);
    a->target->setValue(b, true);
    a->addChild(child, true);

    msgpack::zone zone;
    KXMessagePackMap attributes(zone);
    a->pack(attributes);
    KXMessagePackMap connections(zone);
    a->packConnections(connections);
    ReadBackMap readAttributes = readBack(attributes);
    ReadBackMap readConnections = readBack(connections);
    std::string className;
    ASSERT_TRUE(readAttributes.map.get("Class Name", className));
    EXPECT_EQ(className, "StoreThing");

    const std::uint32_t ids[] = {a->id(), b->id(), child->id()};
    // The connections map holds ids only, so the receiver of the link and the child must be in the
    // store before it is read.
    store->addModel(b);
    store->addModel(child);
    // Letting a go removes its links from b and child, so the links checked below were made by
    // reading the maps.
    a.reset();

    auto copy = StoreThing::create();
    // The attributes come first, as they give the copy its stored id; it is then registered, and
    // the connections follow.
    copy->unpack(readAttributes.map);
    store->addModel(copy);
    copy->unpackConnections(readConnections.map);
    EXPECT_EQ(copy->id(), ids[0]);
    EXPECT_EQ(copy->name(), "Alpha");
    EXPECT_EQ(copy->speed->value(), 2.5f);
    EXPECT_EQ(copy->title->value(), "first");
    EXPECT_EQ(copy->target->value(), b);
    // Stops the test here if the list is empty, since front() on an empty vector is undefined.
    ASSERT_EQ(copy->out->links().size(), 1u);
    EXPECT_EQ(copy->out->links().front(), b->in);
    EXPECT_EQ(copy->children(), (KXModel::List{child}));
    EXPECT_EQ(child->parent()->id(), ids[0]);
    EXPECT_EQ(b->id(), ids[1]);
}

TEST_F(KXModelTest, UnpackConnectionsSkipsChildrenThatAreNotRegistered)
{
    auto a = StoreGadget::create();
    auto b = StoreGadget::create();
    store->addModel(a);
    store->addModel(b);
    auto parent = StoreThing::create();

    msgpack::zone zone;
    KXMessagePackMap written(zone);
    // The ids are 2, 999, 1, 2. Nothing is registered as 999, so it is skipped, and the second 2
    // is refused as a duplicate. The order comes from the map, which leaves b, a.
    written.put("children", std::vector<std::uint32_t>{b->id(), 999, a->id(), b->id()});
    ReadBackMap read = readBack(written);
    parent->unpackConnections(read.map);
    EXPECT_EQ(parent->children(), (KXModel::List{b, a}));
}

TEST_F(KXModelTest, DyingModelReleasesChildrenAndLinks)
{
    auto child = StoreGadget::create();
    std::weak_ptr<KXModel> watch = child;
    auto receiver = StoreThing::create();
    {
        auto parent = StoreThing::create();
        parent->addChild(child, true);
        parent->out->connect(receiver->in, true);
        // From here on the parent alone keeps the child alive, so the weak pointer shows when the
        // parent lets go.
        child.reset();
        EXPECT_FALSE(watch.expired());
        EXPECT_EQ(receiver->in->links().size(), 1u);
    }
    EXPECT_TRUE(watch.expired());
    // The dying model must also take its port off the receiver's list, or a pointer to a deleted
    // attribute would remain there.
    EXPECT_TRUE(receiver->in->links().empty());
}

} // namespace

// The references of a model keep the order they came in through any run of removals; one removed
// and added again comes back at the end, and none is listed twice.
TEST_F(KXModelTest, ReferencesKeepTheirOrderThroughRemovalsAndReadds)
{
    auto target = StoreThing::create();
    // The target lists plain attribute pointers, so the gadgets that own the attributes are held
    // here for the whole test.
    std::vector<std::shared_ptr<StoreGadget>> owners;
    std::vector<KXBaseAttribute*> expected;
    for (int i = 0; i < 300; ++i) {
        owners.push_back(StoreGadget::create());
        KXBaseAttribute* attribute = owners.back()->nameAttribute();
        target->addReference(attribute);
        target->addReference(attribute);
        expected.push_back(attribute);
    }
    target->addReference(nullptr);
    EXPECT_EQ(target->references(), expected);

    // Every third one goes, from the front; then the first of those comes back.
    std::vector<KXBaseAttribute*> kept;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        if (i % 3 == 0) {
            target->removeReference(expected[i]);
            // Removing a reference that is already gone must change nothing.
            target->removeReference(expected[i]);
        } else {
            kept.push_back(expected[i]);
        }
    }
    EXPECT_EQ(target->references(), kept);
    target->addReference(expected[0]);
    // This one was not removed (1 % 3 is not 0), so adding it again must not move it to the end.
    target->addReference(expected[1]);
    kept.push_back(expected[0]);
    EXPECT_EQ(target->references(), kept);

    // Removing all but the last, one at a time, reading the list between removals.
    for (std::size_t i = 0; i + 1 < kept.size(); ++i) {
        target->removeReference(kept[i]);
        ASSERT_EQ(target->references().size(), kept.size() - i - 1);
        ASSERT_EQ(target->references().front(), kept[i + 1]);
    }
    target->removeReference(kept.back());
    EXPECT_TRUE(target->references().empty());
    target->addReference(expected[2]);
    EXPECT_EQ(target->references(), std::vector<KXBaseAttribute*>{expected[2]});
}

// A parent of many children finds a present one, refuses it twice, and forgets it once removed,
// whichever way it leaves.
TEST_F(KXModelTest, ManyChildrenStayInOrderAndArePresentExactlyWhileLinked)
{
    auto parent = StoreThing::create();
    KXModel::List expected;
    for (int i = 0; i < 500; ++i) {
        auto child = StoreGadget::create();
        parent->addChild(child, true);
        parent->addChild(child, true);
        expected.push_back(child);
    }
    auto first = StoreGadget::create();
    parent->insertChild(first, 0, true);
    expected.insert(expected.begin(), first);
    EXPECT_EQ(parent->children(), expected);
    for (const KXModel::Pointer& child : expected) {
        ASSERT_TRUE(parent->hasChild(child));
        // Comparing the whole list shows that the refused second add left no second parent link
        // either.
        ASSERT_EQ(child->parents(), (KXModel::List{parent}));
    }

    parent->removeChild(expected[10], true);
    EXPECT_FALSE(parent->hasChild(expected[10]));
    EXPECT_TRUE(expected[10]->parents().empty());
    parent->addChild(expected[10], true);
    // The child comes back at the end, so from here the order differs from expected and only the
    // size is compared.
    EXPECT_EQ(parent->children().back(), expected[10]);
    EXPECT_EQ(parent->children().size(), expected.size());

    parent->removeAllChildren(true);
    for (const KXModel::Pointer& child : expected) {
        ASSERT_FALSE(parent->hasChild(child));
    }
    // A child dropped by removeAllChildren must be accepted again, which fails if any trace of its
    // presence is left behind.
    parent->addChild(expected[3], true);
    EXPECT_EQ(parent->children(), (KXModel::List{expected[3]}));
    EXPECT_TRUE(parent->hasChild(expected[3]));
}
