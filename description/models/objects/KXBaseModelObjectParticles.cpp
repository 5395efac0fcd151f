/*
 * Describes a particle effect whose emitters are tracked through its child models. Each child
 * event goes to the asset base and then to the emitter list, which keeps the list in step with the
 * children. The collision polygon and default size are fixed and do not depend on the emitters.
 */
#include "description/models/objects/KXBaseModelObjectParticles.h"

#include "description/models/objects/KXAttributeParticlesEmitters.h"
#include "description/models/objects/KXOwnCollisionShape.h"

const KXAttributeTable<KXBaseModelObjectParticles>& KXBaseModelObjectParticles::attributeTable()
{
    static const KXAttributeTable<KXBaseModelObjectParticles> table = {
        kxAttribute(&KXBaseModelObjectParticles::m_emitters, "Emitters"),
    };
    return table;
}

KXBaseModelObjectParticles::KXBaseModelObjectParticles(const std::string& name)
    : KXModelObjectAsset(name)
    , m_ownCollisionShape(kxMakeOwnCollisionShape(10.0f))
{
    attributeTable().create(*this);
}

KXBaseModelObjectParticles::KXBaseModelObjectParticles(const KXBaseModelObjectParticles& source)
    : KXModelObjectAsset(source)
    , m_ownCollisionShape(kxMakeOwnCollisionShape(10.0f))
{
    attributeTable().rebind(*this);
}

void KXBaseModelObjectParticles::childAdded(const Pointer& child)
{
    KXModelObjectAsset::childAdded(child);
    // The list is told after the base has handled the event. An override that skipped either call
    // would let the children and the emitter list drift apart.
    m_emitterList.childAdded(child);
}

void KXBaseModelObjectParticles::childRemoved(const Pointer& child)
{
    KXModelObjectAsset::childRemoved(child);
    m_emitterList.childRemoved(child);
}

void KXBaseModelObjectParticles::allChildrenRemoved()
{
    KXModelObjectAsset::allChildrenRemoved();
    // Bulk removal has its own hook, so the list is emptied here in one go.
    m_emitterList.clear();
}

std::shared_ptr<KXModelPolygon> KXBaseModelObjectParticles::collisionShape() const
{
    return m_ownCollisionShape;
}

sg::SGSize KXBaseModelObjectParticles::defaultSize(float) const
{
    return sg::SGSize(60.0f, 60.0f);
}
