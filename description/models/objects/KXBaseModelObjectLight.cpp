#include "description/models/objects/KXBaseModelObjectLight.h"

#include "description/models/objects/KXOwnCollisionShape.h"

KXBaseModelObjectLight::KXBaseModelObjectLight(const std::string& name)
    : KXModelObjectAsset(name)
    , m_ownCollisionShape(kxMakeOwnCollisionShape(10.0f))
{
}

KXBaseModelObjectLight::KXBaseModelObjectLight(const KXBaseModelObjectLight& source)
    : KXModelObjectAsset(source)
    , m_ownCollisionShape(kxMakeOwnCollisionShape(10.0f))
{
}

std::shared_ptr<KXModelPolygon> KXBaseModelObjectLight::collisionShape() const
{
    return m_ownCollisionShape;
}

sg::SGSize KXBaseModelObjectLight::defaultSize(float) const
{
    return sg::SGSize(60.0f, 60.0f);
}
