/*
 * Checks that attributes keep their state through real MessagePack bytes, not just through an
 * in-memory map. A table supplies, for each kind, a factory and a comparison; one test loops over
 * it, packs a configured attribute, serialises it, decodes the bytes and unpacks them into a
 * freshly constructed attribute. The comparison is made against what the original holds after its
 * setters ran, not against the literals in the table. A new attribute kind is covered by adding a
 * table entry.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "description/attributes/KXAttributeBool.h"
#include "description/attributes/KXAttributeColor.h"
#include "description/attributes/KXAttributeFloat.h"
#include "description/attributes/KXAttributeFrameEdgeState.h"
#include "description/attributes/KXAttributeGradient.h"
#include "description/attributes/KXAttributeInt.h"
#include "description/attributes/KXAttributeKey.h"
#include "description/attributes/KXAttributePoint.h"
#include "description/attributes/KXAttributeRect.h"
#include "description/attributes/KXAttributeSize.h"
#include "description/attributes/KXAttributeString.h"
#include "description/attributes/KXAttributeStringList.h"
#include "description/attributes/KXAttributeUInt.h"
#include "description/attributes/KXMessagePackReader.h"
#include "tests/description/attributes/TestOwner.h"

namespace {

// Builds a curve that rises from 0 to the given scale at time 1 and falls back to 0 at time 2;
// addPoint takes the value first and the time second. Different scales make curves
// distinguishable, so one stored under the wrong state or axis shows up.
KXAnimationCurve* rampCurve(float scale)
{
    auto* curve = new KXAnimationCurve();
    curve->addPoint(0.0f, 0.0f);
    curve->addPoint(scale, 1.0f);
    curve->addPoint(0.0f, 2.0f);
    curve->setPreset(6);
    return curve;
}

void expectSameCurves(const KXCurvesByState& a, const KXCurvesByState& b)
{
    // Equal sizes plus a lookup of each key of a prove that both maps hold the same states. A
    // state missing from b makes at() throw, which also fails the test.
    ASSERT_EQ(a.size(), b.size());
    for (const auto& entry : a) {
        const KXAnimationCurve& x = *entry.second;
        const KXAnimationCurve& y = *b.at(entry.first);
        EXPECT_EQ(x.preset(), y.preset());
        // Must stop here on a mismatch, because the loop below indexes both point lists by the
        // length of the first. ASSERT only leaves this helper; the calling test carries on.
        ASSERT_EQ(x.pointCount(), y.pointCount());
        for (std::size_t i = 0; i < x.points().size(); ++i) {
            // Times, values and handles are compared exactly, so any loss of float precision on
            // the way through the bytes fails.
            EXPECT_EQ(x.points()[i].time, y.points()[i].time);
            EXPECT_EQ(x.points()[i].value, y.points()[i].value);
            EXPECT_EQ(x.points()[i].inHandle, y.points()[i].inHandle);
            EXPECT_EQ(x.points()[i].outHandle, y.points()[i].outHandle);
        }
    }
}

// Shared comparison for the kinds with a single value and a single curve map. The casts are
// unchecked, so A must be the class that the same case's factory creates. Whether the attribute is
// emptiable is not compared, only whether it is empty.
template <class A>
void expectSameFundamental(const KXBaseAttribute& x, const KXBaseAttribute& y)
{
    const A& a = static_cast<const A&>(x);
    const A& b = static_cast<const A&>(y);
    EXPECT_EQ(a.value(), b.value());
    EXPECT_EQ(a.variableValue(), b.variableValue());
    EXPECT_EQ(a.isEmpty(), b.isEmpty());
    expectSameCurves(a.curves(), b.curves());
}

struct Case {
    // Labels failures through SCOPED_TRACE, since all kinds run inside one test.
    const char* kind;
    // Builds the attribute with the case's values, or in its constructed state when not configured.
    std::function<KXBaseAttribute*(bool configured)> make;
    // Receives the configured original first and the unpacked attribute second.
    std::function<void(const KXBaseAttribute&, const KXBaseAttribute&)> expectSame;
};

// Each factory returns a new attribute that the caller must delete. Both states of a case come
// from one lambda, so the original and the blank have the same class and name.
std::vector<Case> cases()
{
    return {
        {"float",
         [](bool configured) {
             auto* a = new KXAttributeFloat("Speed", nullptr);
             if (!configured) {
                 return a;
             }
             a->setValue(-2.75f, true);
             a->setVariableValue(0.5f, true);
             a->setEmptiable(true);
             a->setEmpty(true, true);
             // Two states that are not adjacent show that curves are stored by state key rather
             // than by position.
             a->setAnimationCurves({rampCurve(3.0f)}, 0);
             a->setAnimationCurves({rampCurve(-1.0f)}, 5);
             return a;
         },
         expectSameFundamental<KXAttributeFloat>},
        {"int",
         [](bool configured) {
             auto* a = new KXAttributeInt("Speed", nullptr);
             if (!configured) {
                 return a;
             }
             // The smallest 32-bit int, written as a subtraction because 2147483648 does not fit
             // in an int and its negation would have a wider type.
             a->setValue(-2147483647 - 1, true);
             a->setVariableValue(17, true);
             return a;
         },
         expectSameFundamental<KXAttributeInt>},
        {"key",
         [](bool configured) {
             auto* a = new KXAttributeKey("Speed", nullptr);
             if (!configured) {
                 return a;
             }
             a->setValue(65, true);
             return a;
         },
         expectSameFundamental<KXAttributeKey>},
        {"uint",
         [](bool configured) {
             auto* a = new KXAttributeUInt("Speed", nullptr);
             if (!configured) {
                 return a;
             }
             // The largest 32-bit unsigned value, which would come back changed if it passed
             // through a signed 32-bit integer. The curve below likewise uses the largest 32-bit
             // int as its state key.
             a->setValue(4294967295u, true);
             a->setAnimationCurves({rampCurve(2.0f)}, 2147483647);
             return a;
         },
         expectSameFundamental<KXAttributeUInt>},
        {"bool",
         [](bool configured) {
             auto* a = new KXAttributeBool("Speed", nullptr);
             if (!configured) {
                 return a;
             }
             a->setValue(true, true);
             return a;
         },
         expectSameFundamental<KXAttributeBool>},
        {"point",
         [](bool configured) {
             auto* a = new KXAttributePoint("Offset", nullptr);
             if (!configured) {
                 return a;
             }
             a->setValue(sg::SGPoint(1.25f, -8.0f), true);
             a->setVariableValue(sg::SGPoint(0.5f, 0.25f), true);
             // The flags are set without making the point emptiable, as packing writes them
             // regardless.
             a->setEmpty(true, true);
             // The first curve is for x and the second for y; peaks of 1 and 4 make swapped axes
             // visible.
             a->setAnimationCurves({rampCurve(1.0f), rampCurve(4.0f)}, 1);
             return a;
         },
         [](const KXBaseAttribute& x, const KXBaseAttribute& y) {
             const auto& a = static_cast<const KXAttributePoint&>(x);
             const auto& b = static_cast<const KXAttributePoint&>(y);
             EXPECT_TRUE(a.value().equals(b.value()));
             EXPECT_TRUE(a.variableValue().equals(b.variableValue()));
             EXPECT_EQ(a.isXEmpty(), b.isXEmpty());
             EXPECT_EQ(a.isYEmpty(), b.isYEmpty());
             expectSameCurves(a.curvesX(), b.curvesX());
             expectSameCurves(a.curvesY(), b.curvesY());
         }},
        {"rect",
         [](bool configured) {
             auto* a = new KXAttributeRect("Offset", nullptr);
             if (!configured) {
                 return a;
             }
             // The negative width has to come back with its sign, not as a normalised rectangle.
             a->setValue(sg::SGRect(1, 2, -3, 4.5f), true);
             return a;
         },
         [](const KXBaseAttribute& x, const KXBaseAttribute& y) {
             EXPECT_TRUE(static_cast<const KXAttributeRect&>(x).value().equals(
                 static_cast<const KXAttributeRect&>(y).value()));
         }},
        {"size",
         [](bool configured) {
             auto* a = new KXAttributeSize("Offset", nullptr);
             if (!configured) {
                 return a;
             }
             a->setValue(sg::SGSize(640, 1136), true);
             return a;
         },
         [](const KXBaseAttribute& x, const KXBaseAttribute& y) {
             EXPECT_TRUE(static_cast<const KXAttributeSize&>(x).value().equals(
                 static_cast<const KXAttributeSize&>(y).value()));
         }},
        {"color",
         [](bool configured) {
             auto* a = new KXAttributeColor("Offset", nullptr);
             if (!configured) {
                 return a;
             }
             // 0.1, 0.2 and 0.3 have no exact binary form, yet the exact comparison below holds as
             // long as components travel as floats without a detour through text or bytes per
             // channel.
             a->setValue(sg::sgColor4F{0.1f, 0.2f, 0.3f, 1.5f}, true);
             return a;
         },
         [](const KXBaseAttribute& x, const KXBaseAttribute& y) {
             const sg::sgColor4F a = static_cast<const KXAttributeColor&>(x).value();
             const sg::sgColor4F b = static_cast<const KXAttributeColor&>(y).value();
             EXPECT_EQ(a.r, b.r);
             EXPECT_EQ(a.g, b.g);
             EXPECT_EQ(a.b, b.b);
             EXPECT_EQ(a.a, b.a);
         }},
        {"string",
         [](bool configured) {
             auto* a = new KXAttributeString("Name", nullptr);
             if (!configured) {
                 return a;
             }
             // The explicit length is needed because a plain C string would end at the embedded
             // NUL after "na". The literal has 8 bytes, the last two being one UTF-8 character,
             // and the ninth is its terminating NUL, so a NUL at the end must survive too.
             a->setValue(std::string("na\0me \xc3\xa9", 9), true);
             return a;
         },
         [](const KXBaseAttribute& x, const KXBaseAttribute& y) {
             EXPECT_EQ(static_cast<const KXAttributeString&>(x).value(), static_cast<const KXAttributeString&>(y).value());
         }},
        {"string list",
         [](bool configured) {
             auto* a = new KXAttributeStringList("Name", nullptr);
             if (!configured) {
                 return a;
             }
             a->setValue("kMovementLinear", true);
             return a;
         },
         [](const KXBaseAttribute& x, const KXBaseAttribute& y) {
             EXPECT_EQ(static_cast<const KXAttributeStringList&>(x).value(),
                       static_cast<const KXAttributeStringList&>(y).value());
         }},
        {"enum",
         [](bool configured) {
             auto* a = new KXAttributeFrameEdgeState("Title", nullptr);
             if (!configured) {
                 return a;
             }
             // A raw value of -7 shows that numbers are carried through as they are, negative ones
             // included; hence the comparison uses rawValue().
             a->setValue(static_cast<KXObjectFrameEdgeState>(-7), true);
             return a;
         },
         [](const KXBaseAttribute& x, const KXBaseAttribute& y) {
             EXPECT_EQ(static_cast<const KXAttributeFrameEdgeState&>(x).rawValue(),
                       static_cast<const KXAttributeFrameEdgeState&>(y).rawValue());
         }},
        {"gradient",
         [](bool configured) {
             auto* a = new KXAttributeGradient("Title", nullptr);
             if (!configured) {
                 return a;
             }
             a->setColor({1, 1, 1, 1}, true, 0.0f);
             a->setColor({0, 0.5f, 0, 1}, true, 0.4f);
             a->setColor({0, 0, 0, 1}, true, 1.0f);
             return a;
         },
         [](const KXBaseAttribute& x, const KXBaseAttribute& y) {
             const auto& a = static_cast<const KXAttributeGradient&>(x).colors();
             const auto& b = static_cast<const KXAttributeGradient&>(y).colors();
             ASSERT_EQ(a.size(), b.size());
             // Stops are looked up by their exact float position, so 0.4f must come back bit for
             // bit. Comparing green alone is enough to tell these stops apart, as it is 1, 0.5 and
             // 0.
             for (const auto& entry : a) {
                 ASSERT_EQ(b.count(entry.first), 1u);
                 EXPECT_EQ(entry.second.g, b.at(entry.first).g);
             }
         }},
    };
}

} // namespace

TEST(RoundTrip, EveryAttributeKindSurvivesPackBytesUnpack)
{
    installTestKeys();
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.kind);
        std::unique_ptr<KXBaseAttribute> original(c.make(true));
        msgpack::zone zone;
        KXMessagePackMap attributes(zone);
        // Mirrors a nested layout: an outer map keyed by attribute name, with the attribute's own
        // fields in an inner map. The inner map is filled before it is put into the outer one.
        KXMessagePackMap sub(zone);
        original->pack(sub);
        attributes.put(original->name(), sub);
        msgpack::sbuffer buffer;
        msgpack::pack(buffer, attributes.toObject());

        std::size_t offset = 0;
        // The reader advances offset past what it consumed, so equality with the buffer size
        // proves that no bytes are left over. The handle owns the memory behind the decoded
        // objects and must stay alive until the blank attribute has been unpacked.
        msgpack::object_handle handle = KXMessagePackReader::unpack(buffer.data(), buffer.size(), offset);
        EXPECT_EQ(offset, buffer.size());
        const KXMessagePackMap read = KXMessagePackMap::fromObject(handle.get());
        KXMessagePackMap readSub;
        ASSERT_TRUE(read.get(original->name(), readSub));
        // Starts from the constructed state, so whatever matches the configured original beyond
        // the defaults must have come from the bytes.
        std::unique_ptr<KXBaseAttribute> blank(c.make(false));
        blank->unpack(readSub);
        c.expectSame(*original, *blank);
    }
}
