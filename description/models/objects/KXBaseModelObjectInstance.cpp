/*
 * Makes a placed object stand in for another asset object by forwarding questions to it. The
 * queries for image and spawning each resolve the reference anew and pass the call on, so a
 * changed reference shows at the next call and nothing is cached here. The table binds the one
 * attribute this relies on, by creation or by re-binding in a copy.
 */
#include "description/models/objects/KXBaseModelObjectInstance.h"

#include "description/attributes/KXAttributeObjectAsset.h"
#include "description/models/KXModelHelpers.h"
#include "description/models/objects/KXModelObjectAsset.h"
#include "description/models/resources/KXModelSpriteContainer.h"

const KXAttributeTable<KXBaseModelObjectInstance>& KXBaseModelObjectInstance::attributeTable()
{
    static const KXAttributeTable<KXBaseModelObjectInstance> table = {
        kxAttribute(&KXBaseModelObjectInstance::m_reference, "Reference"),
    };
    return table;
}

KXBaseModelObjectInstance::KXBaseModelObjectInstance(const std::string& name)
    : KXModelObject(name)
{
    attributeTable().create(*this);
}

KXBaseModelObjectInstance::KXBaseModelObjectInstance(const KXBaseModelObjectInstance& source)
    : KXModelObject(source)
{
    attributeTable().rebind(*this);
}

std::shared_ptr<KXModelSpriteContainer> KXBaseModelObjectInstance::mainAnimation() const
{
    const std::shared_ptr<KXModelObjectAsset> object = reference();
    // The call is virtual on the target, so the answer depends on the kind of asset referenced.
    // The local shared pointer keeps the target alive during the call.
    return object ? object->mainAnimation() : nullptr;
}

bool KXBaseModelObjectInstance::hasSpawner() const
{
    const std::shared_ptr<KXModelObjectAsset> object = reference();
    return object ? object->hasSpawner() : false;
}

float KXBaseModelObjectInstance::spawnRate() const
{
    const std::shared_ptr<KXModelObjectAsset> object = reference();
    return object ? object->spawnRate() : 0.0f;
}

std::shared_ptr<KXModelObjectAsset> KXBaseModelObjectInstance::reference() const
{
    return kxModelOf(m_reference);
}
