#include "description/models/objects/KXBaseModelObject.h"

#include "description/models/resources/KXModelSpriteContainer.h"
#include "description/models/shapes/KXModelPolygon.h"

KXBaseModelObject::KXBaseModelObject(const std::string& name)
    : KXModelCompound(name)
{
}

KXBaseModelObject::KXBaseModelObject(const KXBaseModelObject& source)
    : KXModelCompound(source)
{
}

std::shared_ptr<KXModelSpriteContainer> KXBaseModelObject::mainAnimation() const
{
    return nullptr;
}

std::shared_ptr<KXModelPolygon> KXBaseModelObject::collisionShape() const
{
    return nullptr;
}

sg::SGSize KXBaseModelObject::defaultSize(float) const
{
    return sg::SGSize(100.0f, 100.0f);
}

bool KXBaseModelObject::hasSpawner() const
{
    return false;
}

float KXBaseModelObject::spawnRate() const
{
    return 0.0f;
}
