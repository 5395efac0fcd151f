#include "description/models/objects/KXBaseModelObjectParticles.h"

#include "description/models/objects/KXOwnCollisionShape.h"

KXBaseModelObjectParticles::KXBaseModelObjectParticles(const std::string& name)
    : KXModelObjectAsset(name)
    , m_ownCollisionShape(kxMakeOwnCollisionShape(10.0f))
{
}

KXBaseModelObjectParticles::KXBaseModelObjectParticles(const KXBaseModelObjectParticles& source)
    : KXModelObjectAsset(source)
    , m_ownCollisionShape(kxMakeOwnCollisionShape(10.0f))
{
}

std::shared_ptr<KXModelPolygon> KXBaseModelObjectParticles::collisionShape() const
{
    return m_ownCollisionShape;
}
