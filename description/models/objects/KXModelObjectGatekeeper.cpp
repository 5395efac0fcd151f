#include "description/models/objects/KXModelObjectGatekeeper.h"

#include "description/models/objects/KXOwnCollisionShape.h"

KXModelObjectGatekeeper::KXModelObjectGatekeeper(const std::string& name)
    : KXModelObjectAsset(name)
    , m_ownCollisionShape(kxMakeOwnCollisionShape(60.0f))
{
}

KXModelObjectGatekeeper::KXModelObjectGatekeeper(const KXModelObjectGatekeeper& source)
    : KXModelObjectAsset(source)
    , m_ownCollisionShape(kxMakeOwnCollisionShape(60.0f))
{
}

std::shared_ptr<KXModelPolygon> KXModelObjectGatekeeper::collisionShape() const
{
    return m_ownCollisionShape;
}

sg::SGSize KXModelObjectGatekeeper::defaultSize(float) const
{
    return sg::SGSize(60.0f, 60.0f);
}
