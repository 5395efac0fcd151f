#include "description/models/objects/KXModelObjectMirror.h"

#include "description/models/objects/KXOwnCollisionShape.h"

KXModelObjectMirror::KXModelObjectMirror(const std::string& name)
    : KXModelObjectAsset(name)
    , m_ownCollisionShape(kxMakeOwnCollisionShape(10.0f))
{
}

KXModelObjectMirror::KXModelObjectMirror(const KXModelObjectMirror& source)
    : KXModelObjectAsset(source)
    , m_ownCollisionShape(kxMakeOwnCollisionShape(10.0f))
{
}

std::shared_ptr<KXModelPolygon> KXModelObjectMirror::collisionShape() const
{
    return m_ownCollisionShape;
}

sg::SGSize KXModelObjectMirror::defaultSize(float) const
{
    return sg::SGSize(60.0f, 60.0f);
}
