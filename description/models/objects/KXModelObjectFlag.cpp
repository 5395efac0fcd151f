#include "description/models/objects/KXModelObjectFlag.h"

#include "description/models/objects/KXOwnCollisionShape.h"

KXModelObjectFlag::KXModelObjectFlag(const std::string& name)
    : KXModelObjectAsset(name)
    , m_ownCollisionShape(kxMakeOwnCollisionShape(10.0f))
{
}

KXModelObjectFlag::KXModelObjectFlag(const KXModelObjectFlag& source)
    : KXModelObjectAsset(source)
    , m_ownCollisionShape(kxMakeOwnCollisionShape(10.0f))
{
}

std::shared_ptr<KXModelPolygon> KXModelObjectFlag::collisionShape() const
{
    return m_ownCollisionShape;
}

sg::SGSize KXModelObjectFlag::defaultSize(float) const
{
    return sg::SGSize(60.0f, 60.0f);
}
