/*
 * Checks attribute tables, which let a model class declare its attributes as rows instead of
 * writing constructor code. create runs the rows on a new model and fills the member pointers,
 * while rebind points the members of a copied model at attributes that were cloned beforehand.
 * Parent and child each have a table, and the parent's runs first because its constructor does.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "description/attributes/KXAttributeFloat.h"
#include "description/attributes/KXAttributePoint.h"
#include "description/attributes/KXAttributeString.h"
#include "description/attributes/KXAttributeTable.h"
#include "tests/description/attributes/TestOwner.h"

namespace {

// A two-level model family declared by tables, as the model classes do.
class ParentModel : public TestOwner {
public:
    explicit ParentModel(std::uint32_t id)
        : TestOwner(id)
    {
        table().create(*this);
    }
    // Copies every attribute (as the root model does) and re-binds the members.
    ParentModel(std::uint32_t id, const ParentModel& source)
        : TestOwner(id)
    {
        for (KXBaseAttribute* attribute : source.attributeList()) {
            // This form of clone takes the new owner and keeps the name. The clones arrive in
            // source order, so the copy's list matches the original's.
            attribute->clone(static_cast<KXAttributeOwner*>(this));
        }
        // The members are still null here. create would add a second set of attributes with
        // default values, so a copy may only rebind.
        table().rebind(*this);
    }

    KXAttributeFloat* speed = nullptr;
    KXAttributeFloat* clamped = nullptr;
    KXAttributePoint* offset = nullptr;

private:
    static const KXAttributeTable<ParentModel>& table()
    {
        // A static local is built once and shared by all instances. The calls in a row act in the
        // order written, but both orders of value and range end inside the range: 5 becomes 2.
        static const KXAttributeTable<ParentModel> rows = {
            kxAttribute(&ParentModel::speed, "Speed").value(5.0f).range(0.0f, 2.0f),
            kxAttribute(&ParentModel::clamped, "Clamped").range(0.0f, 2.0f).value(5.0f),
            kxAttribute(&ParentModel::offset, "Offset", 1).emptiable().empty(true).value(sg::SGPoint(1, 2)),
        };
        return rows;
    }
};

class ChildModel : public ParentModel {
public:
    explicit ChildModel(std::uint32_t id)
        : ParentModel(id)
    {
        // Runs after the parent's table, so the row that adjusts speed finds it already created.
        table().create(*this);
    }
    ChildModel(std::uint32_t id, const ChildModel& source)
        : ParentModel(id, source)
    {
        // The parent constructor has already cloned the whole list, the child's attributes
        // included, so only the child's members are left to bind.
        table().rebind(*this);
    }

    KXAttributeString* title = nullptr;
    KXAttributeString* renamed = nullptr;

private:
    static const KXAttributeTable<ChildModel>& table()
    {
        // at(0) puts Title ahead of the parent's attributes. The length limit comes before the
        // value and cuts "abcdef" to "abc". kxAdjust changes the parent's attribute without adding
        // one.
        static const KXAttributeTable<ChildModel> rows = {
            kxAttribute(&ChildModel::title, "Title").at(0).maximumLength(3).value(std::string("abcdef")),
            kxAdjust(&ParentModel::speed).value(1.5f),
            kxAttribute(&ChildModel::renamed, "Name").rename("Label", false),
        };
        return rows;
    }
};

std::vector<std::string> names(const KXAttributeOwner& owner)
{
    std::vector<std::string> result;
    for (const KXBaseAttribute* attribute : owner.attributeList()) {
        result.push_back(attribute->name());
    }
    return result;
}

} // namespace

TEST(AttributeTable, RowsCreateInOrderWithTheirDefaults)
{
    ChildModel model(1);
    EXPECT_EQ(names(model), (std::vector<std::string>{"Title", "Speed", "Clamped", "Offset", "Label"}));
    // value before range is clamped afterwards by the range; an adjusting row runs later still.
    EXPECT_EQ(model.speed->value(), 1.5f);
    EXPECT_EQ(model.clamped->value(), 2.0f);
    EXPECT_EQ(model.offset->flags(), 1);
    EXPECT_TRUE(model.offset->mayBeEmpty());
    EXPECT_TRUE(model.offset->isXEmpty());
    EXPECT_EQ(model.offset->value().y, 2.0f);
    EXPECT_EQ(model.title->value(), "abc");
    // Only the notifying rename reached the owner.
    ASSERT_EQ(model.changes.size(), 1u);
    EXPECT_EQ(model.changes[0].first, model.renamed);
}

TEST(AttributeTable, CopiesRebindMembersByNameAndExactClass)
{
    ChildModel model(1);
    // Differs from the table's 1.5, so the check below shows that copying does not run the
    // defaults again.
    model.speed->setValue(0.25f, true);
    ChildModel copy(2, model);
    EXPECT_EQ(names(copy), names(model));
    ASSERT_NE(copy.speed, nullptr);
    EXPECT_NE(copy.speed, model.speed);
    EXPECT_EQ(copy.speed->owner(), &copy);
    EXPECT_EQ(copy.speed->value(), 0.25f);
    EXPECT_EQ(copy.renamed, copy.attributeList().back());
    EXPECT_EQ(copy.title->value(), "abc");

    // A member whose copied attribute has another class is left null.
    ParentModel odd(3);
    delete odd.speed;
    // Same name but another class, so rebinding must not store it in a float pointer. The copy
    // reads the attribute list and not odd.speed, which no longer points to a live attribute.
    new KXAttributeString("Speed", &odd);
    ParentModel oddCopy(4, odd);
    EXPECT_EQ(oddCopy.speed, nullptr);
    EXPECT_NE(oddCopy.offset, nullptr);
}
