/*
 * Checks the type ids that attributes use to tell their classes apart. An id is a hash of the
 * compiler's type name, so the tests recompute it by hand, confirm that the listed classes do not
 * collide, and ask objects for their id through a base reference.
 */
#include <gtest/gtest.h>

#include <set>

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

namespace {

// Covers a nested type in an unnamed namespace, whose id must also differ from those of the
// attribute classes.
struct Outer {
    struct Inner {
        KX_DECLARE_STATIC_TYPE(Inner)
    };
};

} // namespace

TEST(TypeIdentity, IsTheDjb2XorHashOfTheTypeName)
{
    // h = 5381; h = h * 33 ^ c.
    EXPECT_EQ(kxTypeIdentityOfName(""), 5381u);
    // The multiplication comes before the XOR: 5381 * 33 = 177573, and XOR with 97 gives 177604.
    EXPECT_EQ(kxTypeIdentityOfName("a"), (5381u * 33u) ^ 'a');
    KXTypeId h = 5381;
    // The leading 16 is the length of the class name, as the Itanium C++ ABI used by GCC and Clang
    // writes it. Other ABIs name types differently, and the ids would change with them.
    for (char c : std::string("16KXAttributeFloat")) {
        // Without the cast, a negative char would be sign-extended and flip the upper bits of the
        // hash.
        h = (h * 33) ^ static_cast<unsigned char>(c);
    }
    EXPECT_STREQ(typeid(KXAttributeFloat).name(), "16KXAttributeFloat");
    EXPECT_EQ(KXAttributeFloat::staticType(), h);
    // Wraps at 64 bits instead of failing on long names.
    const std::string longName(200, 'z');
    EXPECT_NE(kxTypeIdentityOfName(longName.c_str()), 0u);
}

TEST(TypeIdentity, StableDistinctAndAnsweredByTheConcreteClass)
{
    const KXTypeId ids[] = {
        KXBaseAttribute::staticType(), KXAttribute::staticType(), KXAttributeFloat::staticType(),
        KXAttributeInt::staticType(), KXAttributeKey::staticType(), KXAttributeUInt::staticType(),
        KXAttributeBool::staticType(), KXAttributePoint::staticType(), KXAttributeRect::staticType(),
        KXAttributeSize::staticType(), KXAttributeColor::staticType(), KXAttributeString::staticType(),
        KXAttributeStringList::staticType(), KXAttributeGradient::staticType(),
        KXAttributeFrameEdgeState::staticType(), Outer::Inner::staticType(),
    };
    // A set drops duplicates, so equal sizes mean no two ids collide. Add new attribute classes to
    // the list above.
    EXPECT_EQ(std::set<KXTypeId>(std::begin(ids), std::end(ids)).size(), std::size(ids));
    EXPECT_EQ(KXAttributeFloat::staticType(), KXAttributeFloat::staticType());

    KXAttributeKey key("Move Up Key", nullptr);
    const KXBaseAttribute& asBase = key;
    EXPECT_EQ(asBase.typeId(), KXAttributeKey::staticType());
    EXPECT_NE(asBase.typeId(), KXAttributeInt::staticType());
    EXPECT_STREQ(asBase.className(), "KXAttributeKey");
    KXAttributePoint point("Position", nullptr);
    EXPECT_STREQ(point.className(), "KXAttributePoint");
    // This base class has no identity of its own and answers with KXAttribute's, so its id cannot
    // be used to recognise it.
    KXBaseAttributePoint base("Position", nullptr);
    EXPECT_STREQ(base.className(), "KXAttribute");
    EXPECT_EQ(base.typeId(), KXAttribute::staticType());
}
