#include "description/models/objects/KXBaseModelObjectLogic.h"

#include "description/models/objects/KXOwnCollisionShape.h"

KXBaseModelObjectLogic::KXBaseModelObjectLogic(const std::string& name)
    : KXModelObjectAsset(name)
    , m_ownCollisionShape(kxMakeOwnCollisionShape(60.0f))
{
}

KXBaseModelObjectLogic::KXBaseModelObjectLogic(const KXBaseModelObjectLogic& source)
    : KXModelObjectAsset(source)
    , m_ownCollisionShape(kxMakeOwnCollisionShape(60.0f))
{
}

std::shared_ptr<KXModelPolygon> KXBaseModelObjectLogic::collisionShape() const
{
    return m_ownCollisionShape;
}

sg::SGSize KXBaseModelObjectLogic::defaultSize(float) const
{
    return sg::SGSize(60.0f, 60.0f);
}
