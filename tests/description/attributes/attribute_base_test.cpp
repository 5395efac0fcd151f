/*
 * Checks how attributes register with an owner, link to each other, report changes and save their
 * links. A link joins one output to one input and is stored at both ends; an output holds a single
 * link, while an input may hold several. Changes go to the owner of the attribute concerned, and
 * TestOwner records them both per owner and in one shared list that shows the order across owners.
 * A saved link is a model id plus an attribute name, resolved again on reading.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "description/attributes/KXAttribute.h"
#include "description/attributes/KXAttributeFloat.h"
#include "description/attributes/KXMessagePackMap.h"
#include "tests/description/attributes/TestOwner.h"

namespace {

using Links = std::vector<KXBaseAttribute*>;

// Builds an attribute of the given kind without leaving a change record: the second argument of
// setConnectionKind suppresses the notification. Tests can therefore count changes from zero.
KXAttribute* port(TestOwner& owner, const char* name, KXAttributeConnectionKind kind)
{
    auto* attribute = new KXAttribute(name, &owner);
    attribute->setConnectionKind(kind, true);
    return attribute;
}

} // namespace

TEST(AttributeBase, ConstructionAppendsToOwner)
{
    TestOwner owner;
    auto* a = new KXAttribute("Speed", &owner);
    auto* b = new KXAttribute("Name", &owner, 1);
    EXPECT_EQ(owner.attributeList(), (Links{a, b}));
    EXPECT_EQ(b->flags(), 1);
    EXPECT_EQ(a->owner(), &owner);
    TestOwner other(2);
    // Moving to another owner removes the attribute from the old list as well as adding it to the
    // new one, so it is never listed twice.
    a->setModel(&other);
    EXPECT_EQ(owner.attributeList(), (Links{b}));
    EXPECT_EQ(other.attributeList(), (Links{a}));
    b->setName("Title", false);
    // The true flag makes this rename silent, so just the rename before it is counted.
    b->setName("Other", true);
    EXPECT_EQ(owner.count(KXAttributeChangeValue), 1);
    delete b;
    EXPECT_TRUE(owner.attributeList().empty());
}

TEST(AttributeBase, OnlyOutputsAndInputsLink)
{
    TestOwner owner;
    KXAttribute* in1 = port(owner, "in1", KXAttributeConnectionInput);
    KXAttribute* in2 = port(owner, "in2", KXAttributeConnectionInput);
    KXAttribute* out1 = port(owner, "out1", KXAttributeConnectionOutput);
    KXAttribute* out2 = port(owner, "out2", KXAttributeConnectionOutput);
    KXAttribute* none = port(owner, "none", KXAttributeConnectionNone);
    // Pairs of equal kind, pairs with an unconnectable end and null are ignored: no link is made
    // and no change is reported.
    in1->connect(in2, false);
    out1->connect(out2, false);
    none->connect(in1, false);
    out1->connect(none, false);
    out1->connect(nullptr, false);
    for (KXBaseAttribute* a : owner.attributeList()) {
        EXPECT_TRUE(a->links().empty()) << a->name();
    }
    EXPECT_TRUE(owner.changes.empty());

    // Either end may start the connection. The two further calls find the link in place, so they
    // neither duplicate it nor notify; the count of 2 is one change for each end.
    in1->connect(out1, false);
    in1->connect(out1, false);
    out1->connect(in1, false);
    EXPECT_EQ(in1->links(), (Links{out1}));
    EXPECT_EQ(out1->links(), (Links{in1}));
    EXPECT_EQ(owner.count(KXAttributeChangeLinks), 2);
}

TEST(AttributeBase, RelinkingAnOutputNotifiesOldInputNewInputThenOutput)
{
    TestOwner owner;
    KXAttribute* a = port(owner, "A", KXAttributeConnectionOutput);
    KXAttribute* b = port(owner, "B", KXAttributeConnectionInput);
    KXAttribute* c = port(owner, "C", KXAttributeConnectionInput);
    a->connect(b, true);
    // The list is static and shared by all owners, so earlier entries have to be dropped before an
    // order is checked.
    TestOwner::notified().clear();
    // An output holds one link, so joining C first releases B. B is told of its loss, then C of
    // its gain, and the output comes last, when both inputs are settled.
    a->connect(c, false);
    EXPECT_TRUE(b->links().empty());
    EXPECT_EQ(a->links(), (Links{c}));
    EXPECT_EQ(c->links(), (Links{a}));
    EXPECT_EQ(TestOwner::notified(), (Links{b, c, a}));
}

TEST(AttributeBase, DisconnectingAnInputNotifiesEachOutputThenTheInput)
{
    TestOwner owner;
    KXAttribute* in = port(owner, "in", KXAttributeConnectionInput);
    Links outs;
    for (const char* name : {"o1", "o2", "o3"}) {
        KXAttribute* out = port(owner, name, KXAttributeConnectionOutput);
        out->connect(in, true);
        outs.push_back(out);
    }
    // An input accepts several outputs and keeps them in the order they were connected.
    EXPECT_EQ(in->links(), outs);
    TestOwner::notified().clear();
    in->disconnectAll(false);
    // The outputs are reported in link order and the input once at the end, so four entries are
    // expected for three links.
    Links expected = outs;
    expected.push_back(in);
    EXPECT_EQ(TestOwner::notified(), expected);
    for (KXBaseAttribute* a : owner.attributeList()) {
        EXPECT_TRUE(a->links().empty());
    }
    // A new kind drops the links first.
    outs[0]->connect(in, true);
    in->setConnectionKind(KXAttributeConnectionOutput, true);
    EXPECT_TRUE(outs[0]->links().empty());
}

TEST(AttributeBase, DestroyingALinkedOutputNotifiesBothBeforeLeavingItsOwner)
{
    TestOwner first(1);
    TestOwner second(2);
    KXAttribute* out = port(first, "out", KXAttributeConnectionOutput);
    KXAttribute* in = port(second, "in", KXAttributeConnectionInput);
    out->connect(in, true);
    // Deleting a linked output must also clear the pointer held by the input, which would
    // otherwise dangle. Each owner records exactly one change, the output's owner included,
    // although the attribute is going away.
    delete out;
    EXPECT_TRUE(in->links().empty());
    EXPECT_EQ(second.count(KXAttributeChangeLinks), 1);
    EXPECT_EQ(first.count(KXAttributeChangeLinks), 1);
    EXPECT_TRUE(first.attributeList().empty());
}

TEST(AttributeBase, CopiesOfOutputsShareThePartnerCopiesOfInputsStartUnlinked)
{
    TestOwner owner;
    KXAttribute* out = port(owner, "out", KXAttributeConnectionOutput);
    KXAttribute* in = port(owner, "in", KXAttributeConnectionInput);
    out->connect(in, true);
    // Cloning with a name keeps the owner. The copied output can join the same input, since an
    // input takes several links. A copied input stays unlinked, because the existing output can
    // hold only one link and would have to leave the original.
    KXBaseAttribute* outCopy = out->clone("copy");
    KXBaseAttribute* inCopy = in->clone("inCopy");
    EXPECT_EQ(outCopy->owner(), &owner);
    EXPECT_EQ(outCopy->links(), (Links{in}));
    EXPECT_EQ(in->links(), (Links{out, outCopy}));
    EXPECT_EQ(inCopy->connectionKind(), KXAttributeConnectionInput);
    EXPECT_TRUE(inCopy->links().empty());
    EXPECT_STREQ(outCopy->className(), "KXAttribute");
}

TEST(AttributeBase, WithoutOwnerChangesAreSilent)
{
    // With a null owner there is nobody to notify, yet linking has to work all the same. Being
    // locals, the two are destroyed in reverse order, so the input goes first while still linked.
    KXAttribute out("out", nullptr);
    KXAttribute in("in", nullptr);
    out.setConnectionKind(KXAttributeConnectionOutput, false);
    in.setConnectionKind(KXAttributeConnectionInput, false);
    out.connect(&in, false);
    out.setName("renamed", false);
    EXPECT_EQ(in.links().size(), 1u);
}

TEST(AttributeBase, ConnectionsRoundTripThroughModelIds)
{
    installTestKeys();
    TestOwner source(5);
    TestOwner target(9);
    KXAttribute* out = port(source, "out", KXAttributeConnectionOutput);
    // A decoy with the same name but the output kind. Finding the link again by name alone would
    // stop here, so the lookup has to consider the kind too.
    port(target, "in", KXAttributeConnectionOutput);
    KXAttribute* in = port(target, "in", KXAttributeConnectionInput);
    out->connect(in, true);

    msgpack::zone zone;
    KXMessagePackMap map(zone);
    out->packConnections(map);
    std::uint32_t id = 0;
    std::string name;
    ASSERT_TRUE(map.get("connectedModelId", id));
    ASSERT_TRUE(map.get("attributeName", name));
    EXPECT_EQ(id, 9u);
    EXPECT_EQ(name, "in");
    KXMessagePackMap unlinked(zone);
    // The link is written from the output's side only; the input adds nothing to its map.
    in->packConnections(unlinked);
    EXPECT_TRUE(unlinked.empty());

    KXAttribute* reader = port(source, "reader", KXAttributeConnectionOutput);
    // Id 9 leads to the target owner and "in" to its input. Restoring the link is silent, so the
    // source has still recorded no change.
    reader->unpackConnections(map);
    EXPECT_EQ(reader->links(), (Links{in}));
    EXPECT_TRUE(source.changes.empty());
}

TEST(AttributeBase, UnpackConnectionsIgnoresUnresolvableLinks)
{
    installTestKeys();
    TestOwner source(5);
    TestOwner target(9);
    port(target, "port", KXAttributeConnectionOutput);
    KXAttribute* reader = port(source, "reader", KXAttributeConnectionOutput);
    struct Case {
        std::uint32_t id;
        const char* name;
    };
    // Ids 0 and 77 belong to neither owner here. Id 9 exists, but its "port" is an output and
    // cannot be joined to the reading output. Such links are skipped without an exception.
    for (const Case& c : {Case{0, "port"}, Case{77, "port"}, Case{9, "port"}, Case{9, ""}}) {
        msgpack::zone zone;
        KXMessagePackMap map(zone);
        map.put("connectedModelId", c.id);
        map.put("attributeName", c.name);
        reader->unpackConnections(map);
        EXPECT_TRUE(reader->links().empty()) << c.id << " " << c.name;
    }
    msgpack::zone zone;
    KXMessagePackMap bad(zone);
    // A negative number cannot be an unsigned id. That is a malformed map and not a missing
    // partner, so it throws.
    bad.put("connectedModelId", -3);
    EXPECT_THROW(reader->unpackConnections(bad), msgpack::type_error);
}

TEST(AttributeBase, KeysOfALinkedOutput)
{
    TestOwner owner;
    KXAttribute* out = port(owner, "out", KXAttributeConnectionOutput);
    KXAttribute* in = port(owner, "in", KXAttributeConnectionInput);
    // An output without a link has no connection fields to write and so registers no names for
    // them. Once linked, it registers both.
    out->registerKeys();
    EXPECT_EQ(KXMessagePackKeys::collectedKeys().count("connectedModelId"), 0u);
    out->connect(in, true);
    out->registerKeys();
    EXPECT_EQ(KXMessagePackKeys::collectedKeys().count("connectedModelId"), 1u);
    EXPECT_EQ(KXMessagePackKeys::collectedKeys().count("attributeName"), 1u);
}
