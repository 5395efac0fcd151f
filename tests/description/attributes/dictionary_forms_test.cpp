/*
 * Checks the dictionary form of attributes, where numbers and flags are stored as text and curves
 * and gradients as arrays of dictionaries. dictionary() writes the form and initWithDictionary()
 * reads it back. Unlike reading from a message pack map, reading this form clamps to the range.
 * Most attributes here have no owner, since only the stored values matter.
 */
#include <gtest/gtest.h>

#include <cfloat>

#include "description/attributes/KXAttributeBool.h"
#include "description/attributes/KXAttributeFloat.h"
#include "description/attributes/KXAttributeGradient.h"
#include "description/attributes/KXAttributeInt.h"
#include "description/attributes/KXAttributeUInt.h"
#include "engine/base/SGArray.h"
#include "engine/base/SGDictionary.h"
#include "engine/base/SGString.h"
#include "tests/description/attributes/TestOwner.h"

namespace {

// Wraps each text in a string object, so a test can supply wording that the writer itself would
// not produce.
sg::SGDictionary* dictionaryOf(std::initializer_list<std::pair<const char*, const char*>> entries)
{
    sg::SGDictionary* d = sg::SGDictionary::create();
    for (const auto& entry : entries) {
        d->setObject(sg::SGString::create(entry.second), entry.first);
    }
    return d;
}

} // namespace

TEST(DictionaryForms, FundamentalTextsPerType)
{
    KXAttributeFloat f("f", nullptr);
    f.setValue(1.5f, true);
    KXAttributeInt i("i", nullptr);
    i.setValue(-3, true);
    KXAttributeUInt u("u", nullptr);
    u.setValue(4000000000u, true);
    KXAttributeBool b("b", nullptr);
    b.setValue(true, true);
    b.setEmptiable(true);
    b.setEmpty(true, true);
    // Floats are written with six decimals. The unsigned value is above the signed 32-bit maximum
    // of 2147483647, so formatting it as signed would turn it negative.
    EXPECT_EQ(f.dictionary()->valueForKey("value")->getString(), "1.500000");
    EXPECT_EQ(i.dictionary()->valueForKey("value")->getString(), "-3");
    EXPECT_EQ(u.dictionary()->valueForKey("value")->getString(), "4000000000");
    EXPECT_EQ(b.dictionary()->valueForKey("value")->getString(), "1");
    EXPECT_EQ(b.dictionary()->valueForKey("isEmpty")->getString(), "1");
    EXPECT_EQ(f.dictionary()->valueForKey("isEmpty")->getString(), "0");
    // Without curves the entry is left out altogether, not written as an empty array.
    EXPECT_EQ(f.dictionary()->objectForKey("animations"), nullptr);
}

TEST(DictionaryForms, FundamentalReadingClampsAndClearsEmpty)
{
    TestOwner owner;
    auto* f = new KXAttributeFloat("f", &owner);
    f->setMax(2.0f);
    // The dictionary below has no "isEmpty", and reading then clears the flag instead of keeping
    // the old state.
    f->setEmpty(true, true);
    // 7.5 is above the maximum and is stored as 2. Although the value changes, the owner is not
    // notified.
    f->initWithDictionary(dictionaryOf({{"value", "7.5"}, {"variableValue", ""}}));
    EXPECT_EQ(f->value(), 2.0f);
    EXPECT_EQ(f->variableValue(), 0.0f);
    EXPECT_FALSE(f->isEmpty());
    EXPECT_TRUE(owner.changes.empty());

    // A number beyond the float range saturates into the range instead of being undefined.
    KXAttributeFloat huge("h", nullptr);
    // The text is parsed with a wider range than float: 1e300 exists as a double but not as a
    // float, so it ends at the largest finite float of the same sign.
    huge.initWithDictionary(dictionaryOf({{"value", "1e300"}, {"variableValue", "-1e300"}}));
    EXPECT_EQ(huge.value(), FLT_MAX);
    EXPECT_EQ(huge.variableValue(), -FLT_MAX);

    KXAttributeBool b("b", nullptr);
    // The writer uses "1" and "0", but the words are understood as well.
    b.initWithDictionary(dictionaryOf({{"value", "false"}, {"isEmpty", "true"}}));
    EXPECT_FALSE(b.value());
    EXPECT_TRUE(b.isEmpty());
}

TEST(DictionaryForms, CurvesByStateRoundTrip)
{
    KXAttributeFloat f("f", nullptr);
    auto* curve = new KXAnimationCurve();
    curve->addPoint(0.0f, 0.0f);
    curve->addPoint(10.0f, 1.0f);
    curve->setPreset(3);
    // The curve is stored under state 4, which is written beside it and decides where it goes on
    // reading.
    f.setAnimationCurves({curve}, 4);
    sg::SGDictionary* d = f.dictionary();
    auto* animations = dynamic_cast<sg::SGArray*>(d->objectForKey("animations"));
    ASSERT_NE(animations, nullptr);
    ASSERT_EQ(animations->count(), 1u);
    auto* element = dynamic_cast<sg::SGDictionary*>(animations->objectAtIndex(0));
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->valueForKey("state")->getString(), "4");
    auto* curveDictionary = dynamic_cast<sg::SGDictionary*>(element->objectForKey("animation"));
    ASSERT_NE(curveDictionary, nullptr);
    auto* points = dynamic_cast<sg::SGArray*>(curveDictionary->objectForKey("points"));
    ASSERT_NE(points, nullptr);
    // Two keyframes give two points each. Index 2 is therefore the first point of the second
    // keyframe, time 1 and value 10, written with three decimals.
    EXPECT_EQ(points->count(), 4u);
    EXPECT_EQ(static_cast<sg::SGString*>(points->objectAtIndex(2))->getString(), "{1.000,10.000}");
    EXPECT_EQ(curveDictionary->valueForKey("preset")->getString(), "3");

    KXAttributeFloat read("r", nullptr);
    read.initWithDictionary(d);
    ASSERT_NE(read.curve(4), nullptr);
    EXPECT_EQ(read.curve(4)->preset(), 3u);
    // Halfway between 0 and 10 the restored curve gives 10 * (0.75 - 0.25) = 5.
    EXPECT_FLOAT_EQ(read.curve(4)->value(0.5f), 5.0f);
}

TEST(DictionaryForms, GradientEntriesRoundTrip)
{
    KXAttributeGradient g("Color", nullptr);
    // A gradient without colours writes no entries at all, not even an empty array.
    EXPECT_EQ(g.dictionary()->count(), 0u);
    g.setColor({1, 0.5f, 0, 1}, true, 0.25f);
    sg::SGDictionary* d = g.dictionary();
    auto* gradients = dynamic_cast<sg::SGArray*>(d->objectForKey("gradients"));
    ASSERT_NE(gradients, nullptr);
    auto* element = dynamic_cast<sg::SGDictionary*>(gradients->objectAtIndex(0));
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->valueForKey("pos")->getString(), "0.250000");
    EXPECT_EQ(element->valueForKey("g")->getString(), "0.500000");
    KXAttributeGradient read("Color", nullptr);
    read.initWithDictionary(d);
    // Colours are keyed by their position as a float. The exact lookup works because 0.25 survives
    // the trip through "0.250000" without rounding.
    ASSERT_EQ(read.colors().count(0.25f), 1u);
    EXPECT_EQ(read.colors().at(0.25f).g, 0.5f);
}
