/*
 * Covers the attributes whose value is a rectangle, size, colour, text, enum or gradient, with the
 * emphasis on where the ways of writing a value differ. Setters may cut and notify, whereas
 * unpacking and dictionary loading leave the owner uninformed in the cases checked here. Malformed
 * input must throw and leave the previous value in place. Missing input depends on the kind: an
 * enum resets, absent colour components become 0, and a gradient merges with the stops it already
 * has.
 */
#include <gtest/gtest.h>

#include <memory>

#include "description/attributes/KXAttributeColor.h"
#include "description/attributes/KXAttributeFrameEdgeState.h"
#include "description/attributes/KXAttributeGradient.h"
#include "description/attributes/KXAttributeRect.h"
#include "description/attributes/KXAttributeSize.h"
#include "description/attributes/KXAttributeString.h"
#include "description/attributes/KXAttributeStringList.h"
#include "engine/base/SGDictionary.h"
#include "engine/base/SGString.h"
#include "tests/description/attributes/TestOwner.h"

TEST(ValueAttribute, RectAndSizeShapesAndTexts)
{
    installTestKeys();
    msgpack::zone zone;
    KXAttributeRect rect("Source Rect", nullptr);
    KXMessagePackMap map(zone);
    rect.pack(map);
    std::vector<msgpack::object> elements;
    ASSERT_TRUE(map.get("value", elements));
    EXPECT_EQ(elements.size(), 4u);

    KXMessagePackMap mixed(zone);
    // Signed, unsigned and floating numbers are all accepted as elements, in the order x, y,
    // width, height.
    mixed.put("value", std::vector<msgpack::object>{msgpack::object(1), msgpack::object(2u), msgpack::object(3.5),
                                                    msgpack::object(-4)});
    rect.unpack(mixed);
    EXPECT_EQ(rect.value().origin.x, 1.0f);
    EXPECT_EQ(rect.value().size.width, 3.5f);
    EXPECT_EQ(rect.value().size.height, -4.0f);

    KXMessagePackMap three(zone);
    // A rectangle needs exactly its four numbers; three throw, and x keeps the 1 read before
    // rather than becoming 9.
    three.put("value", std::vector<msgpack::object>{msgpack::object(9), msgpack::object(9), msgpack::object(9)});
    EXPECT_THROW(rect.unpack(three), msgpack::type_error);
    EXPECT_EQ(rect.value().origin.x, 1.0f);

    rect.storeValue(sg::SGRect(1, 2, 30, 40));
    // Rectangle and size texts use two decimals, while the point attribute's text uses three.
    EXPECT_EQ(rect.dictionary()->valueForKey("value")->getString(), "{{1.00,2.00},{30.00,40.00}}");
    KXAttributeSize size("Size", nullptr);
    size.storeValue(sg::SGSize(3.0f, 4.5f));
    EXPECT_EQ(size.dictionary()->valueForKey("value")->getString(), "{3.00,4.50}");
    KXMessagePackMap sizeMap(zone);
    size.pack(sizeMap);
    ASSERT_TRUE(sizeMap.get("value", elements));
    EXPECT_EQ(elements.size(), 2u);
}

TEST(ValueAttribute, ColourDictionaryAndClone)
{
    TestOwner owner;
    auto* color = new KXAttributeColor("Color", &owner);
    sg::SGDictionary* d = sg::SGDictionary::create();
    d->setObject(sg::SGString::create("1"), "r");
    // Starting from 0.5 in each component makes the reset visible: the dictionary holds only "r",
    // so g and a end up as 0 instead of keeping 0.5.
    color->storeValue(sg::sgColor4F{0.5f, 0.5f, 0.5f, 0.5f});
    color->initWithDictionary(d);
    EXPECT_EQ(color->value().r, 1.0f);
    EXPECT_EQ(color->value().g, 0.0f);
    EXPECT_EQ(color->value().a, 0.0f);
    // Cloning without an owner argument keeps the source's owner, but the copy starts without
    // links.
    KXBaseAttribute* copy = color->clone("Tint");
    EXPECT_EQ(copy->owner(), &owner);
    EXPECT_STREQ(copy->className(), "KXAttributeColor");
    EXPECT_EQ(static_cast<KXAttributeColor*>(copy)->value().r, 1.0f);
    EXPECT_TRUE(copy->links().empty());
    // Neither storeValue, initWithDictionary nor clone notifies the owner.
    EXPECT_TRUE(owner.changes.empty());
}

TEST(StringAttribute, SetterCutsReadingDoesNot)
{
    installTestKeys();
    TestOwner owner;
    auto* s = new KXAttributeString("Name", &owner);
    s->setMaximumLength(4);
    s->setValue("abcdef", false);
    EXPECT_EQ(s->value(), "abcd");
    // The text is cut before it is compared: "abcdxyz" becomes "abcd", which equals the current
    // value, so no second notification is sent.
    s->setValue("abcdxyz", false);
    s->setValue("abcd", false);
    EXPECT_EQ(owner.count(KXAttributeChangeValue), 1);

    msgpack::zone zone;
    KXMessagePackMap map(zone);
    map.put("value", "0123456789");
    // The limit of 4 applies in the setter only; reading keeps all ten characters and stays
    // silent.
    s->unpack(map);
    EXPECT_EQ(s->value(), "0123456789");
    EXPECT_EQ(owner.count(KXAttributeChangeValue), 1);

    sg::SGDictionary* d = sg::SGDictionary::create();
    d->setObject(sg::SGString::create(""), "value");
    s->initWithDictionary(d);
    EXPECT_EQ(s->value(), "0123456789");

    // A limit of -1 switches the cutting off.
    s->setMaximumLength(-1);
    s->setValue(std::string(300, 'x'), true);
    EXPECT_EQ(s->value().size(), 300u);
}

TEST(StringAttribute, ListCloneKeepsClassAndText)
{
    KXAttributeStringList list("Collision", nullptr);
    list.setValue("kNoCollision", true);
    std::unique_ptr<KXBaseAttribute> copy(list.clone("Other"));
    // The clone must be a string list, not a plain string attribute, even though it is reached
    // through the base class.
    EXPECT_EQ(copy->typeId(), KXAttributeStringList::staticType());
    EXPECT_EQ(static_cast<KXAttributeStringList&>(*copy).value(), "kNoCollision");
}

TEST(EnumAttribute, ReadsResetsAndKeepsOutOfRangeValues)
{
    installTestKeys();
    msgpack::zone zone;
    KXAttributeFrameEdgeState edge("Edge 0", nullptr);
    KXMessagePackMap one(zone);
    one.put("enum", std::int32_t(1));
    edge.unpack(one);
    EXPECT_EQ(edge.value(), KXObjectFrameEdgeState::Blocking);
    KXMessagePackMap none(zone);
    // A map without the key resets the enum to 0 instead of keeping the earlier value of 1.
    edge.unpack(none);
    EXPECT_EQ(edge.rawValue(), 0);

    KXMessagePackMap minusOne(zone);
    // Values without a named enumerator are kept, and the type check below shows that -1 is packed
    // as a signed number rather than as a large unsigned one.
    minusOne.put("enum", std::int32_t(-1));
    edge.unpack(minusOne);
    EXPECT_EQ(edge.rawValue(), -1);
    KXMessagePackMap packed(zone);
    edge.pack(packed);
    ASSERT_NE(packed.find("enum"), nullptr);
    EXPECT_EQ(packed.find("enum")->type, msgpack::type::NEGATIVE_INTEGER);

    KXMessagePackMap tooBig(zone);
    // One more than the largest 32-bit int, so it cannot be stored; the read throws and the
    // earlier -1 stays.
    tooBig.put("enum", 2147483648u);
    EXPECT_THROW(edge.unpack(tooBig), msgpack::type_error);
    EXPECT_EQ(edge.rawValue(), -1);

    edge.setValue(KXObjectFrameEdgeState::Deadly, true);
    sg::SGDictionary* d = edge.dictionary();
    EXPECT_EQ(d->count(), 1u);
    EXPECT_EQ(d->valueForKey("value")->getString(), "2");
}

TEST(GradientAttribute, PacksPairsAndMergesOnReading)
{
    installTestKeys();
    TestOwner owner;
    auto* g = new KXAttributeGradient("Color", &owner);
    msgpack::zone zone;
    KXMessagePackMap empty(zone);
    // A gradient without stops writes no key at all, not an empty list.
    g->pack(empty);
    EXPECT_TRUE(empty.empty());

    g->setColor({1, 1, 1, 1}, true, 0.0f);
    g->setColor({0, 0, 0, 1}, true, 1.0f);
    g->setFlag(true);
    EXPECT_TRUE(owner.changes.empty());
    // The second argument suppresses the notification when true, so this is the first call the
    // owner hears about. It replaces the stop at 1.0, leaving two stops.
    g->setColor({0.5f, 0, 0, 1}, false, 1.0f);
    EXPECT_EQ(owner.count(KXAttributeChangeValue), 1);
    EXPECT_EQ(g->colors().size(), 2u);

    KXMessagePackMap map(zone);
    g->pack(map);
    std::vector<msgpack::object> list;
    ASSERT_TRUE(map.get("gradients", list));
    EXPECT_EQ(list.size(), 2u);

    KXMessagePackMap first(zone);
    first.put("pos", 0.5f);
    first.put("color", sg::sgColor4F{1, 0, 0, 1});
    KXMessagePackMap second(zone);
    second.put("pos", 0.5f);
    second.put("color", sg::sgColor4F{0, 1, 0, 1});
    KXMessagePackMap noPos(zone);
    noPos.put("color", sg::sgColor4F{0, 0, 1, 1});
    KXMessagePackMap input(zone);
    // Two entries share position 0.5, where the later one wins, and the entry without a position
    // lands at 0. Together with the existing stop at 0.75 that makes three stops, as reading
    // merges instead of clearing first.
    input.put("gradients", std::vector<msgpack::object>{first.toObject(), second.toObject(), noPos.toObject()});
    KXAttributeGradient read("Color", nullptr);
    read.setColor({0.2f, 0.2f, 0.2f, 0.2f}, true, 0.75f);
    read.unpack(input);
    ASSERT_EQ(read.colors().size(), 3u);
    EXPECT_EQ(read.colors().at(0.5f).g, 1.0f);
    EXPECT_EQ(read.colors().at(0.0f).b, 1.0f);
    EXPECT_EQ(read.colors().at(0.75f).r, 0.2f);

    // Passing a null owner explicitly detaches the copy, which the test then owns; flag and stops
    // are copied.
    std::unique_ptr<KXBaseAttribute> copy(g->clone("Copy", nullptr));
    auto& c = static_cast<KXAttributeGradient&>(*copy);
    EXPECT_TRUE(c.flag());
    EXPECT_EQ(c.colors().size(), 2u);

    KXMessagePackMap badColor(zone);
    badColor.put("pos", 0.25f);
    // A point in place of a colour makes the whole read fail. The valid first entry must not be
    // stored either, so the gradient stays empty.
    badColor.put("color", sg::SGPoint(1, 1));
    KXMessagePackMap bad(zone);
    bad.put("gradients", std::vector<msgpack::object>{first.toObject(), badColor.toObject()});
    KXAttributeGradient whole("Whole", nullptr);
    EXPECT_THROW(whole.unpack(bad), msgpack::type_error);
    EXPECT_TRUE(whole.colors().empty());
}
