/*
 * Describes a teleport zone by five attributes and a fixed square collision polygon. Creation
 * fills the members from the table and makes the polygon; copying re-binds the members and takes
 * over the source's polygon pointer. The getters replace a null member with false or 0.
 */
#include "description/models/objects/KXModelObjectTeleport.h"

#include "description/attributes/KXAttributeBool.h"
#include "description/attributes/KXAttributeFloat.h"
#include "description/models/KXModelHelpers.h"
#include "description/models/objects/KXOwnCollisionShape.h"

const KXAttributeTable<KXModelObjectTeleport>& KXModelObjectTeleport::attributeTable()
{
    // These defaults apply at creation. They differ from the getters' null fallbacks: a new zone
    // has a search radius of 600, a null member reads as 0.
    static const KXAttributeTable<KXModelObjectTeleport> table = {
        kxAttribute(&KXModelObjectTeleport::m_groupID, "Group ID"),
        kxAttribute(&KXModelObjectTeleport::m_deleteInputObject, "Delete Input Object").value(true),
        kxAttribute(&KXModelObjectTeleport::m_singleUse, "Single Use").value(true),
        kxAttribute(&KXModelObjectTeleport::m_exitOnly, "Exit Only").value(false),
        kxAttribute(&KXModelObjectTeleport::m_searchRadius, "Search Radius").value(600.0f),
    };
    return table;
}

KXModelObjectTeleport::KXModelObjectTeleport(const std::string& name)
    : KXModelObjectAsset(name)
    , m_ownCollisionShape(kxMakeOwnCollisionShape(60.0f))
{
    attributeTable().create(*this);
}

KXModelObjectTeleport::KXModelObjectTeleport(const KXModelObjectTeleport& source)
    : KXModelObjectAsset(source)
    , m_ownCollisionShape(source.m_ownCollisionShape)
{
    // Attributes are separate per object but the polygon is shared, so changing its points through
    // one copy changes them for the other.
    attributeTable().rebind(*this);
}

std::shared_ptr<KXModelPolygon> KXModelObjectTeleport::collisionShape() const
{
    return m_ownCollisionShape;
}

sg::SGSize KXModelObjectTeleport::defaultSize(float) const
{
    return sg::SGSize(60.0f, 60.0f);
}

float KXModelObjectTeleport::groupID() const
{
    return kxValueOr(m_groupID, 0.0f);
}

bool KXModelObjectTeleport::deleteInputObject() const
{
    // Null reads as false, the opposite of the table's default of true; singleUse() does the same.
    return m_deleteInputObject != nullptr && m_deleteInputObject->value();
}

bool KXModelObjectTeleport::singleUse() const
{
    return m_singleUse != nullptr && m_singleUse->value();
}

bool KXModelObjectTeleport::exitOnly() const
{
    return m_exitOnly != nullptr && m_exitOnly->value();
}

float KXModelObjectTeleport::searchRadius() const
{
    return kxValueOr(m_searchRadius, 0.0f);
}
