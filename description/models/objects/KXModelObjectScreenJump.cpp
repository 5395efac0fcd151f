#include "description/models/objects/KXModelObjectScreenJump.h"

#include "description/models/objects/KXOwnCollisionShape.h"

KXModelObjectScreenJump::KXModelObjectScreenJump(const std::string& name)
    : KXModelObjectAsset(name)
    , m_ownCollisionShape(kxMakeOwnCollisionShape(60.0f))
{
}

KXModelObjectScreenJump::KXModelObjectScreenJump(const KXModelObjectScreenJump& source)
    : KXModelObjectAsset(source)
    , m_ownCollisionShape(kxMakeOwnCollisionShape(60.0f))
{
}

std::shared_ptr<KXModelPolygon> KXModelObjectScreenJump::collisionShape() const
{
    return m_ownCollisionShape;
}

sg::SGSize KXModelObjectScreenJump::defaultSize(float) const
{
    return sg::SGSize(60.0f, 60.0f);
}
