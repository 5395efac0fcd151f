/*
 * Pins down how a two-axis attribute treats its x and y parts: clamping, emptiness, random and
 * animated values, and the two stored forms, MessagePack map and dictionary. Tests that expect
 * notifications attach a TestOwner and count the changes it records, while the others pass a null
 * owner. The paths into the value differ on purpose: setValue and the dictionary clamp to the
 * limits, whereas unpack stores what it reads. Tests that pack or unpack call installTestKeys()
 * first.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cstdlib>
#include <memory>

#include "description/attributes/KXAttributePoint.h"
#include "engine/base/SGDictionary.h"
#include "engine/base/SGString.h"
#include "tests/description/attributes/TestOwner.h"

TEST(PointAttribute, SetValueClampsPerAxisAndIgnoresEpsilonChanges)
{
    TestOwner owner;
    auto* p = new KXAttributePoint("Position", &owner);
    EXPECT_EQ(p->min().x, -FLT_MAX);
    p->setMin(sg::SGPoint(0.0f, 0.0f));
    p->setMax(sg::SGPoint(1.0f, 1.0f));
    p->setValue(sg::SGPoint(5.0f, -5.0f), false);
    EXPECT_EQ(p->value().x, 1.0f);
    EXPECT_EQ(p->value().y, 0.0f);
    EXPECT_EQ(owner.count(KXAttributeChangeValue), 1);
    // Both axes move by 2^-24, half of FLT_EPSILON, so the setter treats the point as unchanged: x
    // stays exactly 1.0 and the count stays at 1.
    p->setValue(sg::SGPoint(1.0f - FLT_EPSILON / 2, FLT_EPSILON / 2), false);
    EXPECT_EQ(p->value().x, 1.0f);
    EXPECT_EQ(owner.count(KXAttributeChangeValue), 1);
}

TEST(PointAttribute, EmptinessFlags)
{
    TestOwner owner;
    auto* p = new KXAttributePoint("Position", &owner);
    // Not emptiable: both flags set, no notification.
    p->setEmpty(true, false);
    EXPECT_TRUE(p->isXEmpty());
    EXPECT_TRUE(p->isYEmpty());
    EXPECT_TRUE(owner.changes.empty());
    // Clearing emptiability on a never-emptiable attribute clears x only, silently.
    p->setEmptiable(false, false);
    EXPECT_FALSE(p->isXEmpty());
    EXPECT_TRUE(p->isYEmpty());
    EXPECT_TRUE(owner.changes.empty());

    p->setEmptiable(true, false);
    p->setEmpty(true, false);
    EXPECT_EQ(owner.count(KXAttributeChangeValue), 1);
    // Setting flags that are already set is not a change. The count therefore stays at 1, and
    // clearing two axes below brings it to 1 + 2 = 3.
    p->setEmpty(true, false);
    EXPECT_EQ(owner.count(KXAttributeChangeValue), 1);
    // Was emptiable: clearing notifies once per cleared axis.
    p->setEmptiable(false, false);
    EXPECT_FALSE(p->isXEmpty());
    EXPECT_FALSE(p->isYEmpty());
    EXPECT_EQ(owner.count(KXAttributeChangeValue), 3);
}

TEST(PointAttribute, PackAlwaysWritesTheFlagsAndCopiesKeepThemOnlyWhenEmptiable)
{
    installTestKeys();
    KXAttributePoint p("Position", nullptr);
    p.setEmpty(true, true);
    msgpack::zone zone;
    KXMessagePackMap map(zone);
    p.pack(map);
    EXPECT_EQ(map.entries().size(), 4u);
    bool x = false;
    ASSERT_TRUE(map.get("isXEmpty", x));
    EXPECT_TRUE(x);
    // The attribute was never made emptiable, so the clone starts with both flags clear although
    // the source has them set and packs them.
    std::unique_ptr<KXBaseAttribute> copy(p.clone("Other"));
    auto& c = static_cast<KXAttributePoint&>(*copy);
    EXPECT_FALSE(c.isXEmpty());
    EXPECT_FALSE(c.isYEmpty());
    EXPECT_STREQ(c.className(), "KXAttributePoint");
}

TEST(PointAttribute, RandomAndAnimatedValues)
{
    KXAttributePoint p("Position", nullptr);
    p.setValue(sg::SGPoint(3.0f, 4.0f), true);
    // With no variable value set, the random value is exactly the base value.
    const sg::SGPoint r = p.randomValue();
    EXPECT_EQ(r.x, 3.0f);
    EXPECT_EQ(r.y, 4.0f);

    p.setVariableValue(sg::SGPoint(1.0f, 2.0f), true);
    // Seeding twice with the same number lets the test draw the very numbers randomValue() will
    // use, x first and then y. Each draw r in [0, 1) becomes 2r - 1, so x spreads around 3 by up
    // to 1 and y around 4 by up to 2. A further rand() call inside randomValue() would break the
    // match.
    std::srand(7);
    const double r1 = std::rand() / 2147483648.0;
    const double r2 = std::rand() / 2147483648.0;
    std::srand(7);
    const sg::SGPoint v = p.randomValue();
    EXPECT_FLOAT_EQ(v.x, 3.0f + 1.0f * static_cast<float>(2 * r1 - 1));
    EXPECT_FLOAT_EQ(v.y, 4.0f + 2.0f * static_cast<float>(2 * r2 - 1));

    auto* x = new KXAnimationCurve();
    x->addPoint(0.0f, 0.0f);
    x->addPoint(10.0f, 1.0f);
    // One curve for two axes throws, but the x curve has already been stored for state 2. Halfway
    // between values 0 and 10 it gives 5, and y, having no curve, gives 0.
    EXPECT_THROW(p.setAnimationCurves({x}, 2), std::out_of_range);
    const sg::SGPoint a = p.animatedValue(2, 0.5f);
    EXPECT_FLOAT_EQ(a.x, 5.0f);
    EXPECT_EQ(a.y, 0.0f);
    EXPECT_EQ(p.animationCurves(2).size(), 1u);
    EXPECT_EQ(p.animatedValue(3, 0.5f).x, 0.0f);
}

TEST(PointAttribute, ReadingIsDirectAndAllOrNothing)
{
    installTestKeys();
    TestOwner owner;
    auto* p = new KXAttributePoint("Position", &owner);
    p->setMax(sg::SGPoint(1.0f, 1.0f));
    msgpack::zone zone;
    KXMessagePackMap map(zone);
    map.put("value", sg::SGPoint(5.0f, 6.0f));
    map.put("isYEmpty", true);
    // Unpacking bypasses both the clamp and the notification: 5 is kept although the maximum is 1.
    p->unpack(map);
    EXPECT_EQ(p->value().x, 5.0f);
    EXPECT_TRUE(p->isYEmpty());
    EXPECT_TRUE(owner.changes.empty());

    KXMessagePackMap bad(zone);
    bad.put("value", sg::SGPoint(8.0f, 8.0f));
    // An integer is not accepted as a flag. The valid value in the same map must not be applied
    // either, so x is still 5 after the throw.
    bad.put("isXEmpty", 1u);
    EXPECT_THROW(p->unpack(bad), msgpack::type_error);
    EXPECT_EQ(p->value().x, 5.0f);
}

TEST(PointAttribute, DictionaryForm)
{
    KXAttributePoint p("Position", nullptr);
    p.setMax(sg::SGPoint(10.0f, 10.0f));
    p.setValue(sg::SGPoint(1.5f, 2.0f), true);
    sg::SGDictionary* d = p.dictionary();
    EXPECT_EQ(d->valueForKey("value")->getString(), "{1.500,2.000}");
    EXPECT_EQ(d->objectForKey("variableValue"), nullptr);
    EXPECT_EQ(d->valueForKey("isXEmpty")->getString(), "0");

    sg::SGDictionary* in = sg::SGDictionary::create();
    in->setObject(sg::SGString::create("{20,3}"), "value");
    in->setObject(sg::SGString::create("1"), "isYEmpty");
    in->setObject(sg::SGString::create("1"), "isXEmpty");
    p.initWithDictionary(in);
    // The dictionary path does clamp: 20 is cut to the maximum of 10.
    EXPECT_EQ(p.value().x, 10.0f);
    EXPECT_EQ(p.value().y, 3.0f);
    EXPECT_TRUE(p.isXEmpty());
    EXPECT_FALSE(p.isYEmpty());
}
