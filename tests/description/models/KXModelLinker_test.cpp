/*
 * Checks KXModelLinker, a model that joins two objects through its attributes Object A and Object
 * B. Setting the objects also enters the linker among the references of each, and collectLinkers
 * finds linkers again from an object, either its own or those of the whole group reached from link
 * to link. Further tests cover packing and copying, notifications, and canJoin, which refuses
 * pairs that cannot be joined.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "description/attributes/KXAttributeObject.h"
#include "description/models/objects/KXModelCompound.h"
#include "description/models/objects/KXModelLinker.h"
#include "description/models/objects/KXModelObject.h"
#include "tests/description/models/ModelChecks.h"
#include "tests/support/StdoutCapture.h"

using namespace kxmodelchecks;

namespace {

const std::vector<AttributeRow> kLinkerRows = {
    plainRow("Object A", KXAttributeObject::staticType()),
    plainRow("Object B", KXAttributeObject::staticType()),
    floatRow("Speed", 0.0f),
    floatRow("Torque", 200.0f),
    boolRow("Button Activated", false),
};

using Linkers = std::vector<std::shared_ptr<KXModelLinker>>;

// Sorts by pointer so that lists compare equal whatever order the linkers were collected in; a
// linker listed twice still makes them differ.
Linkers sorted(Linkers linkers)
{
    std::sort(linkers.begin(), linkers.end());
    return linkers;
}

std::shared_ptr<KXModelLinker> link(const std::shared_ptr<KXModelObject>& a, const std::shared_ptr<KXModelObject>& b)
{
    auto linker = KXModelLinker::create();
    linker->setObjects(a, b, true);
    return linker;
}

class LinkerModelTest : public ModelTest {};

} // namespace

TEST_F(LinkerModelTest, AttributesPackAndCopies)
{
    auto linker = KXModelLinker::create();
    EXPECT_STREQ(linker->className(), "KXModelLinker");
    expectAttributeTable(*linker, kLinkerRows);
    EXPECT_FALSE(linker->objectA());
    EXPECT_EQ(linker->speed(), 0.0f);
    EXPECT_EQ(linker->torque(), 200.0f);
    EXPECT_FALSE(linker->buttonActivated());
    changeAll(*linker, kLinkerRows);
    // Objects made through the store can be found again by the round trip, so the loaded linker is
    // expected to hold the same two pointers.
    auto a = store()->createModel<KXModelObject>();
    auto b = store()->createModel<KXModelObject>();
    linker->setObjects(a, b, true);
    installKeysOf({linker.get()});
    auto loaded = std::static_pointer_cast<KXModelLinker>(packRoundTrip(*linker));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->objectA(), a);
    EXPECT_EQ(loaded->objectB(), b);
    EXPECT_EQ(loaded->torque(), 300.0f);
    EXPECT_TRUE(loaded->buttonActivated());
    expectCopies(*linker);
    // A copy joins the same objects, which list it among their references.
    auto copy = std::static_pointer_cast<KXModelLinker>(linker->clone(true, false));
    EXPECT_EQ(copy->objectA(), a);
    EXPECT_EQ(copy->objectB(), b);
    EXPECT_EQ(sorted(collectLinkers(a, false)), sorted({linker, loaded, copy}));
}

TEST_F(LinkerModelTest, CopiesOfACompoundKeepTheirLinkersOnTheOriginalObjects)
{
    auto section = KXModelCompound::create();
    auto a = KXModelObject::create();
    auto b = KXModelObject::create();
    auto linker = link(a, b);
    section->addChild(a, true);
    section->addChild(b, true);
    section->addChild(linker, true);
    for (bool deep : {true, false}) {
        auto copy = section->clone(deep, false);
        const auto linkers = copy->children<KXModelLinker>();
        ASSERT_EQ(linkers.size(), 1u);
        // True for the shallow copy only: it shares the linker, while the deep copy has one of its
        // own.
        EXPECT_EQ(linkers[0] == linker, !deep);
        // Re-pointing at the copied objects is the copier's work.
        EXPECT_EQ(linkers[0]->objectA(), a);
        EXPECT_EQ(linkers[0]->objectB(), b);
    }
    EXPECT_EQ(section->children<KXModelLinker>(), Linkers{linker});
    EXPECT_EQ(section->children<KXModelObject>().size(), 2u);
}

TEST_F(LinkerModelTest, SetObjectsMovesReferencesAndNotifiesOnce)
{
    auto a = KXModelObject::create();
    auto b = KXModelObject::create();
    auto c = KXModelObject::create();
    auto linker = KXModelLinker::create();
    ModelEvents listener;
    linker->addListener(&listener);
    linker->setObjects(a, b, false);
    EXPECT_EQ(listener.modelChanges, 1);
    // Both ends change here, but they are reported as one model change and not as attribute
    // changes.
    EXPECT_EQ(listener.attributeChanges, 0);
    linker->setObjects(a, b, false); // unchanged: still one notification
    EXPECT_EQ(listener.modelChanges, 2);
    // Setting the same pair again must not enter the linker a second time.
    EXPECT_EQ(a->references().size(), 1u);
    // With true the listener stays at 2, while the reference still moves from b to c.
    linker->setObjects(a, c, true);
    EXPECT_EQ(listener.modelChanges, 2);
    EXPECT_TRUE(b->references().empty());
    EXPECT_EQ(c->references().size(), 1u);
    linker->removeListener(&listener);
}

TEST_F(LinkerModelTest, CollectLinkers)
{
    auto a = KXModelObject::create();
    auto b = KXModelObject::create();
    auto c = KXModelObject::create();
    auto lonely = KXModelObject::create();
    // The links form a path: l1 joins a and b, l2 joins b and c, and both joins c to itself.
    auto l1 = link(a, b);
    auto l2 = link(b, c);
    auto both = link(c, c);
    // Another model referring to an object through an object attribute is not a linker.
    auto other = KXModelObject::create();
    KXAttributeObject* foreign = new KXAttributeObject("Target", other.get());
    foreign->setValue(a, true);
    // Without group only the object's own linkers count, so b gives l1 and l2. With it the walk
    // goes on through the far ends: from a over l1 to b, over l2 to c, and there to both. The
    // linker both holds c at either end and must still be listed once.
    const struct {
        const char* what;
        std::shared_ptr<KXModelObject> object;
        bool group;
        Linkers expected;
    } cases[] = {
        {"direct", b, false, {l1, l2}},
        {"A and B of one linker: once", c, false, {l2, both}},
        {"group from one end", a, true, {l1, l2, both}},
        {"group from the middle", b, true, {l1, l2, both}},
        {"no linkers", lonely, true, {}},
        {"no object", nullptr, true, {}},
    };
    // Here c is the case and hides the object c declared above.
    for (const auto& c : cases) {
        EXPECT_EQ(sorted(collectLinkers(c.object, c.group)), sorted(c.expected)) << c.what;
    }
    // A long chain is walked without recursion.
    std::vector<std::shared_ptr<KXModelObject>> chain{KXModelObject::create()};
    Linkers links;
    for (int i = 0; i < 20000; ++i) {
        chain.push_back(KXModelObject::create());
        // Each link joins the newest object to the one before it, so 20000 links tie 20001 objects
        // into one group.
        links.push_back(link(chain[chain.size() - 2], chain.back()));
    }
    EXPECT_EQ(collectLinkers(chain.front(), true).size(), links.size());
    // A linker whose model is gone is skipped.
    auto gone = link(lonely, a);
    // This was the sole owner, so the linker is destroyed here and lonely must list nothing,
    // although it was joined a moment ago.
    gone.reset();
    EXPECT_TRUE(collectLinkers(lonely, false).empty());
}

TEST_F(LinkerModelTest, JoiningAnObjectToItselfOrItsDescendantIsRefused)
{
    auto group = KXModelObject::create();
    auto inner = KXModelObject::create();
    auto deepest = KXModelObject::create();
    auto free = KXModelObject::create();
    group->addChild(inner, true);
    inner->addChild(deepest, true);
    // An ancestor and its descendant are refused whichever end holds which. An unset end is
    // refused as well, but without a message: an empty log means that nothing may be printed.
    const struct {
        const char* what;
        std::shared_ptr<KXModelObject> a;
        std::shared_ptr<KXModelObject> b;
        bool joins;
        const char* log;
    } cases[] = {
        {"two free objects", group, free, true, ""},
        {"itself", free, free, false, "to itself: skipped"},
        {"descendant", group, deepest, false, "to its descendant"},
        {"ancestor", deepest, group, false, "to its descendant"},
        {"unset", group, nullptr, false, ""},
    };
    for (const auto& c : cases) {
        // The linker is built before the capture starts, so out holds just what canJoin prints.
        auto linker = link(c.a, c.b);
        kxtest::StdoutCapture capture;
        EXPECT_EQ(linker->canJoin(), c.joins) << c.what;
        const std::string out = capture.finish();
        if (*c.log != '\0') {
            EXPECT_NE(out.find(c.log), std::string::npos) << c.what << ": " << out;
        } else {
            EXPECT_EQ(out, "") << c.what;
        }
    }
}
