#include "description/models/objects/KXModelObjectTrail.h"

#include "description/models/objects/KXOwnCollisionShape.h"

KXModelObjectTrail::KXModelObjectTrail(const std::string& name)
    : KXModelObjectAsset(name)
    , m_ownCollisionShape(kxMakeOwnCollisionShape(10.0f))
{
}

KXModelObjectTrail::KXModelObjectTrail(const KXModelObjectTrail& source)
    : KXModelObjectAsset(source)
    , m_ownCollisionShape(kxMakeOwnCollisionShape(10.0f))
{
}

std::shared_ptr<KXModelPolygon> KXModelObjectTrail::collisionShape() const
{
    return m_ownCollisionShape;
}

sg::SGSize KXModelObjectTrail::defaultSize(float) const
{
    return sg::SGSize(60.0f, 60.0f);
}
