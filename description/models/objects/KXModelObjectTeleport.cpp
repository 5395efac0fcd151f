#include "description/models/objects/KXModelObjectTeleport.h"

#include "description/models/objects/KXOwnCollisionShape.h"

KXModelObjectTeleport::KXModelObjectTeleport(const std::string& name)
    : KXModelObjectAsset(name)
    , m_ownCollisionShape(kxMakeOwnCollisionShape(60.0f))
{
}

KXModelObjectTeleport::KXModelObjectTeleport(const KXModelObjectTeleport& source)
    : KXModelObjectAsset(source)
    , m_ownCollisionShape(source.m_ownCollisionShape)
{
}

std::shared_ptr<KXModelPolygon> KXModelObjectTeleport::collisionShape() const
{
    return m_ownCollisionShape;
}

sg::SGSize KXModelObjectTeleport::defaultSize(float) const
{
    return sg::SGSize(60.0f, 60.0f);
}
