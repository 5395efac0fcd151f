/*
 * Adds sorting attributes to a group and keeps a running count of its character children, so the
 * number is known without walking the children. The count changes only in the three child
 * notifications, each of which first passes the event to the base class.
 */
#include "description/models/objects/KXBaseModelObjectGroup.h"

#include "description/attributes/KXAttributeBool.h"
#include "description/attributes/KXAttributeStringList.h"
#include "description/models/KXModelHelpers.h"
#include "description/models/objects/KXModelObjectAssetCharacter.h"

namespace {

using Group = KXBaseModelObjectGroup;

// Compares the exact type id, and a null child counts as no character. Adding and removing must
// share this test, or the count would drift.
bool isCharacter(const KXModel::Pointer& child)
{
    return child && child->typeId() == KXModelObjectAssetCharacter::staticType();
}

} // namespace

const KXAttributeTable<KXBaseModelObjectGroup>& KXBaseModelObjectGroup::attributeTable()
{
    static const KXAttributeTable<Group> table = {
        kxAttribute(&Group::m_autoDepthSorting, "Auto Depth Sorting"),
        kxAttribute(&Group::m_sortDirection, "Sort Direction"),
        kxAttribute(&Group::m_sortOrder, "Sort Order"),
    };
    return table;
}

KXBaseModelObjectGroup::KXBaseModelObjectGroup(const std::string& name)
    : KXModelObject(name)
{
    attributeTable().create(*this);
}

KXBaseModelObjectGroup::KXBaseModelObjectGroup(const KXBaseModelObjectGroup& source)
    : KXModelObject(source)
{
    attributeTable().rebind(*this);
}

void KXBaseModelObjectGroup::childAdded(const Pointer& child)
{
    KXModelObject::childAdded(child);
    if (isCharacter(child)) {
        ++m_characterCount;
    }
}

void KXBaseModelObjectGroup::childRemoved(const Pointer& child)
{
    KXModelObject::childRemoved(child);
    if (isCharacter(child)) {
        // Relies on each removed character having been counted when it was added.
        --m_characterCount;
    }
}

void KXBaseModelObjectGroup::allChildrenRemoved()
{
    KXModelObject::allChildrenRemoved();
    // Set directly, since this notification carries no child to test.
    m_characterCount = 0;
}

bool KXBaseModelObjectGroup::autoDepthSorting() const
{
    return m_autoDepthSorting != nullptr && m_autoDepthSorting->value();
}

const std::string& KXBaseModelObjectGroup::sortDirection() const
{
    return kxTextOf(m_sortDirection);
}

const std::string& KXBaseModelObjectGroup::sortOrder() const
{
    return kxTextOf(m_sortOrder);
}
