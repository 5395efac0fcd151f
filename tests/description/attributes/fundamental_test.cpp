/*
 * Checks the behaviour shared by the float, int, unsigned and bool attributes: range, change
 * notification, empty state, packing and curves per state. Setters clamp and may notify the owner,
 * whereas unpack stores what the map holds, unclamped and silently. A map is read in full before
 * anything is stored, so a bad field leaves the attribute unchanged. The tests using maps install
 * the key table first.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <memory>

#include "description/attributes/KXAttributeBool.h"
#include "description/attributes/KXAttributeFloat.h"
#include "description/attributes/KXAttributeInt.h"
#include "description/attributes/KXAttributeUInt.h"
#include "tests/description/attributes/TestOwner.h"

TEST(FundamentalAttribute, DefaultRanges)
{
    KXAttributeFloat f("f", nullptr);
    KXAttributeInt i("i", nullptr);
    KXAttributeUInt u("u", nullptr);
    KXAttributeBool b("b", nullptr);
    // The lower bound is -FLT_MAX because FLT_MIN is the smallest positive normal float, not the
    // most negative one.
    EXPECT_EQ(f.min(), -FLT_MAX);
    EXPECT_EQ(f.max(), FLT_MAX);
    EXPECT_EQ(i.min(), INT_MIN);
    EXPECT_EQ(i.max(), INT_MAX);
    EXPECT_EQ(u.min(), 0u);
    EXPECT_EQ(u.max(), 4294967295u);
    EXPECT_FALSE(b.min());
    EXPECT_TRUE(b.max());
    EXPECT_EQ(f.value(), 0.0f);
    EXPECT_FALSE(f.isEmpty());
}

TEST(FundamentalAttribute, SettersClampAndNotifyOncePerChange)
{
    TestOwner owner;
    auto* f = new KXAttributeFloat("Speed", &owner);
    // Changing the range is silent, even when it moves the value, as the last count in this test
    // shows.
    f->setMin(0.0f);
    f->setMax(1.0f);
    EXPECT_TRUE(owner.changes.empty());
    f->setValue(5.0f, false);
    EXPECT_EQ(f->value(), 1.0f);
    EXPECT_EQ(owner.count(KXAttributeChangeValue), 1);
    // The new value is clamped before it is compared: 7 becomes 1, which is already stored, so
    // there is no second change.
    f->setValue(7.0f, false);
    EXPECT_EQ(owner.count(KXAttributeChangeValue), 1);
    f->setValue(0.5f, true);
    EXPECT_EQ(f->value(), 0.5f);
    EXPECT_EQ(owner.count(KXAttributeChangeValue), 1);

    // Raising min moves value and spread up to it.
    f->setVariableValue(0.25f, true);
    f->setMin(0.75f);
    EXPECT_EQ(f->value(), 0.75f);
    EXPECT_EQ(f->variableValue(), 0.75f);
    EXPECT_EQ(owner.count(KXAttributeChangeValue), 1);
}

TEST(FundamentalAttribute, ReadingStoresValuesUnclampedAndSilently)
{
    installTestKeys();
    TestOwner owner;
    auto* f = new KXAttributeFloat("Speed", &owner);
    f->setMax(1.0f);
    msgpack::zone zone;
    KXMessagePackMap map(zone);
    // An unsigned integer is accepted for a float attribute. The result 3 stays above the maximum
    // of 1, because the range is applied by the setters and not on reading.
    map.put("value", 3u);
    map.put("isEmpty", true);
    f->unpack(map);
    EXPECT_EQ(f->value(), 3.0f);
    // The flag is taken from the map even though the attribute is not emptiable; reading does not
    // consult mayBeEmpty.
    EXPECT_TRUE(f->isEmpty());
    EXPECT_FALSE(f->mayBeEmpty());
    EXPECT_TRUE(owner.changes.empty());

    // A map without "value" keeps the value.
    KXMessagePackMap none(zone);
    f->unpack(none);
    EXPECT_EQ(f->value(), 3.0f);
}

TEST(FundamentalAttribute, PackWritesEmptyOnlyWhenEmptiable)
{
    installTestKeys();
    KXAttributeFloat f("f", nullptr);
    f.setEmpty(true, true);
    msgpack::zone zone;
    KXMessagePackMap map(zone);
    f.pack(map);
    // Without curves there are three entries; the curves add a fourth only when present.
    EXPECT_EQ(map.entries().size(), 3u);
    // Starts as true so that the check below proves get has overwritten it. The attribute is empty
    // but not emptiable, so false is written.
    bool isEmpty = true;
    ASSERT_TRUE(map.get("isEmpty", isEmpty));
    EXPECT_FALSE(isEmpty);

    // A copy drops the empty state unless the source may be empty.
    std::unique_ptr<KXBaseAttribute> copy(f.clone("g"));
    EXPECT_FALSE(static_cast<KXAttributeFloat&>(*copy).isEmpty());
    f.setEmptiable(true);
    std::unique_ptr<KXBaseAttribute> copy2(f.clone("h"));
    EXPECT_TRUE(static_cast<KXAttributeFloat&>(*copy2).isEmpty());
}

TEST(FundamentalAttribute, WrongTypesThrowAndLeaveTheAttributeWhole)
{
    installTestKeys();
    msgpack::zone zone;
    KXMessagePackMap floatValue(zone);
    floatValue.put("value", 1.5f);
    KXMessagePackMap intValue(zone);
    intValue.put("value", std::int32_t(1));
    KXMessagePackMap negative(zone);
    negative.put("value", std::int32_t(-1));
    KXMessagePackMap goodThenBad(zone);
    goodThenBad.put("value", std::int32_t(9));
    // The first field is valid and the second is text. Had 9 been stored before the second was
    // read, the attribute would be left half changed; it must still hold 4.
    goodThenBad.put("variableValue", "nine");

    KXAttributeInt i("i", nullptr);
    // Conversions are strict: an int refuses a float, a bool refuses the number 1 and an unsigned
    // refuses -1.
    EXPECT_THROW(i.unpack(floatValue), msgpack::type_error);
    KXAttributeBool b("b", nullptr);
    EXPECT_THROW(b.unpack(intValue), msgpack::type_error);
    KXAttributeUInt u("u", nullptr);
    EXPECT_THROW(u.unpack(negative), msgpack::type_error);
    i.setValue(4, true);
    EXPECT_THROW(i.unpack(goodThenBad), msgpack::type_error);
    EXPECT_EQ(i.value(), 4);
}

TEST(FundamentalAttribute, CurvesByState)
{
    installTestKeys();
    TestOwner owner;
    auto* f = new KXAttributeFloat("Speed", &owner);
    EXPECT_TRUE(f->animationCurves(1).empty());
    // Setting no curves where none exist changes nothing, so no notification follows.
    f->setAnimationCurves({}, 1);
    EXPECT_TRUE(owner.changes.empty());
    auto* curve = new KXAnimationCurve();
    curve->addPoint(0.0f, 0.0f);
    curve->addPoint(10.0f, 1.0f);
    f->setAnimationCurves({curve}, 1);
    // Passing the stored curve again has to keep it alive: releasing the old curve before storing
    // the new one would free the very object being set. It still counts as a change, which makes
    // two.
    f->setAnimationCurves({curve}, 1);
    EXPECT_EQ(owner.count(KXAttributeChangeValue), 2);
    EXPECT_EQ(f->curve(1), curve);
    f->setAnimationCurves({new KXAnimationCurve()}, 1);
    // Compares addresses without reading the old curve. The replacement was allocated while the
    // old one still existed, so the two addresses must differ.
    EXPECT_NE(f->curve(1), curve);
    f->setAnimationCurves({curve = new KXAnimationCurve()}, 3);

    msgpack::zone zone;
    KXMessagePackMap map(zone);
    f->pack(map);
    // The three basic entries plus one for the curves; both states share that single entry.
    EXPECT_EQ(map.entries().size(), 4u);
    KXAttributeFloat read("r", nullptr);
    read.unpack(map);
    EXPECT_EQ(read.curves().size(), 2u);
    EXPECT_NE(read.curve(3), nullptr);

    // An empty "animations" array keeps the present curves.
    KXMessagePackMap emptyList(zone);
    emptyList.put("animations", std::vector<msgpack::object>());
    read.unpack(emptyList);
    EXPECT_EQ(read.curves().size(), 2u);
}
